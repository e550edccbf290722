/*
 * Drives a ModulationEngine by hand, one tick per sample, and compares what it reports with values
 * worked out from formulas. The usual path is install, which prepares the engine, adds a modulator
 * and hands it settings, then ticks, then a reading by id. Settings are taken over inside a tick,
 * so readings come after at least one. Follower tests first push a block into the analysis rings
 * and then tick through it. The global rate, sync and smoothing belong to the engine and outlast a
 * new install, so tests that depend on them set them first.
 */
#include "AllocationCounter.h"
#include "TestHelpers.h"

#include "blocks/ModulatedParameter.h"
#include "blocks/ModulationEngine.h"

#include <gtest/gtest.h>

using bo::modulation::ModulationEngine;
using bo::modulation::ModulationSettings;
using bo::modulation::ModulationValue;

namespace
{
    // One second is 2000 ticks, so a 1 Hz cycle is 2000 ticks long and a quarter cycle 500. The
    // tick counts and expected phases below are worked out from this rate and change with it.
    constexpr double slowRate = 2000.0;   // a low sample rate keeps the long runs short
    const juce::String id = "target";

    // Leaves the other fields at the record's defaults, with the follower off. A test that depends
    // on a certain rate, phase or smoothing has to set it on the returned copy.
    ModulationSettings lfo (int waveform = ModulationSettings::sine, float depth = 1.0f)
    {
        ModulationSettings s;
        s.lfoEnabled = true;
        s.lfoDepth = depth;
        s.waveform = waveform;
        return s;
    }

    /** An LFO frozen at +1: no rate (global rate 0) and a phase of three quarters, so the sine
        of the first phase argument (-pi) plus the offset is sin (pi / 2). */
    ModulationSettings heldLfo (float depth)
    {
        auto s = lfo (ModulationSettings::sine, depth);
        s.phase = 0.75f;
        return s;
    }

    // At 2000 Hz the 1 ms attack is a time constant of 2 ticks and the 10 ms release one of 20, so
    // a few hundred ticks at a constant level are enough to settle. The LFO stays off, which
    // leaves the envelope as the sole source.
    ModulationSettings follower (float amount = 1.0f)
    {
        ModulationSettings s;
        s.envEnabled = true;
        s.envAmount = amount;
        s.envAttackMs = 1.0f;
        s.envReleaseMs = 10.0f;
        return s;
    }

    /** Feeds one block of a constant level to all three analysis rings and ticks through it. */
    void runBlock (ModulationEngine& e, float level, int n, float sidechain = 0.0f)
    {
        // Input and player share one level, so a test can tell the side-chain from the other two
        // but not those two from each other. Without a fourth argument the side-chain carries
        // silence.
        std::vector<float> in ((size_t) n, level), side ((size_t) n, sidechain);
        e.pushInputSamples (in.data(), n);
        e.pushSidechainSamples (side.data(), n);
        e.pushPlayerSamples (in.data(), n);

        // As many ticks as samples pushed, so the follower has gone through the whole block when
        // the caller reads it.
        for (int i = 0; i < n; ++i)
            e.tick();
    }

    /** The normalised modulation, sample by sample, for numTicks ticks. */
    std::vector<float> trace (ModulationEngine& e, int numTicks)
    {
        std::vector<float> out;

        for (int i = 0; i < numTicks; ++i)
        {
            // Tick before reading, so that element 0 is the value of the first tick. Reading first
            // would shift the trace by one sample against the formulas that index it by tick.
            e.tick();
            out.push_back (e.getNormalisedModulation (id));
        }

        return out;
    }

    /** Cycles per second of a trace sampled at the given rate, from its upward zero crossings. */
    double measuredFrequency (const std::vector<float>& v, double sampleRate)
    {
        std::vector<size_t> ups;

        for (size_t i = 1; i < v.size(); ++i)
            if (v[i - 1] < 0.0f && v[i] >= 0.0f)
                ups.push_back (i);

        // One crossing gives no period. The result 0 differs from the positive frequencies
        // expected below, so a stalled LFO fails there instead of dividing by zero.
        if (ups.size() < 2)
            return 0.0;

        // Whole periods between the first and last crossing, so the partial cycles at both ends do
        // not count. At 2 Hz, 12000 ticks hold crossings at about 500, 1500 and so on to 11500: 11
        // periods in 11000 ticks, 2000 x 11 / 11000 = 2. One sample of error at an end changes
        // this by about 0.0002.
        return sampleRate * (double) (ups.size() - 1) / (double) (ups.back() - ups.front());
    }

    // GoogleTest builds a new fixture for each test, so an engine starts from its defaults and
    // nothing carries over from one test to the next. Inside a test the same engine is used
    // throughout.
    struct EngineFixture : ::testing::Test
    {
        ModulationEngine engine;

        void install (const ModulationSettings& s, juce::NormalisableRange<float> range = { 0.0f, 1.0f }, double sampleRate = slowRate)
        {
            // Prepare comes first so that the modulator starts at the right sample rate, and the
            // modulator must exist before its settings arrive, because settings for an unknown id
            // are dropped. Adding the same id again replaces the modulator, which lets loops call
            // install once per case.
            engine.prepare (sampleRate, 64);
            engine.addModulator (id, range);
            engine.setSettings (id, s);
        }
    };
}

//==================================================================================================
TEST_F (EngineFixture, UnknownIdsAndInactiveSettingsGiveNoModulation)
{
    // An unknown id answers with a neutral value: no amount, mode 0 and the range 0 to 1. Callers
    // can use the result without first asking whether a modulator exists.
    const auto none = engine.getModulation ("nothing");
    EXPECT_EQ (none.amount, 0.0f);
    EXPECT_EQ (none.mode, 0);
    EXPECT_EQ (none.rangeStart, 0.0f);
    EXPECT_EQ (none.rangeEnd, 1.0f);
    EXPECT_EQ (engine.getNormalisedModulation ("nothing"), 0.0f);
    EXPECT_FALSE (engine.isActive ("nothing"));
    engine.setSettings ("nothing", lfo());       // harmless
    engine.removeModulator ("nothing");

    // Rate 0 together with the held phase puts the LFO at its top, so the zero amount below comes
    // from the small depth and not from a moment when the wave crosses zero.
    engine.setGlobalRate (0.0f);
    install (heldLfo (0.0005f));                  // below the activity threshold
    engine.tick();
    EXPECT_FALSE (engine.isActive (id));
    EXPECT_EQ (engine.getModulation (id).amount, 0.0f);

    // The span is 0.00005, and a held LFO at full depth would move the value by all of it. The
    // amount must be exactly 0, not merely small.
    engine.addModulator ("narrow", { 0.5f, 0.50005f });   // a span too narrow to move
    engine.setSettings ("narrow", heldLfo (1.0f));
    engine.tick();
    EXPECT_EQ (engine.getModulation ("narrow").amount, 0.0f);
}

TEST_F (EngineFixture, LfoAmountFollowsDepthAndTheRangeSkew)
{
    // With the LFO held at +1, the amount depends on depth and range alone.
    engine.setGlobalRate (0.0f);

    struct Case { juce::NormalisableRange<float> range; float depth; float expectedAmount; const char* what; };
    // Amounts are in the parameter's own units. In the third row a skew of 0.4 turns a proportion
    // into a value by raising it to 1 / 0.4 = 2.5, so half depth gives 99 x 0.1768 = 17.5 and not
    // the 49.5 of a linear range.
    const Case cases[] = {
        { { -24.0f, 24.0f }, 1.0f, 48.0f, "full depth moves a linear range by its whole span" },
        { { -24.0f, 24.0f }, 0.5f, 24.0f, "half depth, half the span" },
        { { 0.0f, 99.0f, 0.0f, 0.4f }, 0.5f, 99.0f * std::pow (0.5f, 2.5f), "depth converts through the skew" },
    };

    for (const auto& c : cases)
    {
        install (heldLfo (c.depth), c.range);
        engine.tick();
        const auto m = engine.getModulation (id);
        EXPECT_NEAR (m.amount, c.expectedAmount, 1.0e-3f) << c.what;
        EXPECT_EQ (m.rangeStart, c.range.start);
        EXPECT_EQ (m.rangeEnd, c.range.end);
    }
}

TEST_F (EngineFixture, WaveformsFollowTheirFormulas)
{
    // At 1 Hz and 2 kHz, tick k sees the phase argument x = -pi + 2 pi k / 2000.
    engine.setGlobalRate (2.0f);

    // The function gives the expected output for the phase argument x before the case's own phase
    // is added, so formulas with a phase add it themselves: 0.25 of a cycle is 1.5707964.
    struct Case { int waveform; float phase; std::function<float (float)> f; };
    const auto twoPi = juce::MathConstants<float>::twoPi;
    // std::fmod keeps the sign of its first argument, so a negative remainder is lifted by one
    // turn to bring the result into 0 to 2 pi. At x = -pi it gives pi, and the falling saw there
    // is 1 - 2 x pi / (2 pi) = 0.
    auto wrap = [twoPi] (float u) { u = std::fmod (u, twoPi); return u < 0.0f ? u + twoPi : u; };

    const Case cases[] = {
        { ModulationSettings::sine, 0.0f, [] (float x) { return std::sin (x); } },
        { ModulationSettings::sine, 0.25f, [] (float x) { return std::sin (x + 1.5707964f); } },
        { ModulationSettings::triangle, 0.0f, [] (float x) { return std::asin (std::sin (x)) * 0.63661975f; } },
        { ModulationSettings::sawFalling, 0.0f, [=] (float x) { return 1.0f - 2.0f * wrap (x) / twoPi; } },
        { ModulationSettings::rampRising, 0.5f, [=] (float x) { return 2.0f * wrap (x + juce::MathConstants<float>::pi) / twoPi - 1.0f; } },
        { ModulationSettings::square, 0.0f, [] (float x) { return std::sin (x) >= 0.0f ? 1.0f : -1.0f; } },
    };

    for (const auto& c : cases)
    {
        auto s = lfo (c.waveform);
        s.rate = 0.5f;                            // 2 Hz x 0.5 = 1 Hz
        s.phase = c.phase;
        install (s);

        // The LFO starts at its own rate from the first tick (no glide from another frequency).
        const auto values = trace (engine, 3000);

        // 3000 ticks cover one and a half cycles, so the wrap at tick 2000 is included. 2000 is
        // not a multiple of 7, so the samples after the wrap fall on other phases than those
        // before it.
        for (int k = 0; k < 3000; k += 7)
        {
            // The whole cycles are removed in double precision before the cast, which keeps x
            // between -pi and pi however far k runs.
            const auto x = -juce::MathConstants<float>::pi + twoPi * (float) std::fmod (k / slowRate, 1.0);
            const auto expected = c.f (x);

            // Square and saw jump: skip the samples right at their edges.
            if (std::abs (c.f (x - 0.01f) - c.f (x + 0.01f)) > 0.5f)
                continue;

            // Near its zero crossing the sine moves 2 pi / 2000 = 0.0031 per tick, so a tolerance
            // of 0.002 still notices a trace that is one tick early or late.
            ASSERT_NEAR (values[(size_t) k], expected, 2.0e-3f) << "waveform " << c.waveform << " phase " << c.phase << " tick " << k;
        }
    }
}

TEST_F (EngineFixture, RandomWaveformsStayInRangeAndHoldWithoutRate)
{
    for (int waveform : { (int) ModulationSettings::sampleAndHold, (int) ModulationSettings::smoothRandom,
                          (int) ModulationSettings::chaos, (int) ModulationSettings::perlin })
    {
        // Set again in each pass, because the previous waveform left the global rate at 0.
        engine.setGlobalRate (20.0f);
        auto s = lfo (waveform);
        s.rate = 1.0f;
        install (s);

        // 4000 ticks are two seconds, or 40 cycles at 20 Hz, which gives a random source many
        // chances to move before its spread is judged.
        const auto moving = trace (engine, 4000);
        const auto [lo, hi] = std::minmax_element (moving.begin(), moving.end());
        EXPECT_GE (*lo, -1.0f) << waveform;
        EXPECT_LE (*hi, 1.0f) << waveform;
        EXPECT_GT (*hi - *lo, 0.05f) << "waveform " << waveform << " should move at 20 Hz";

        // Global rate 0: sample and hold, chaos and Perlin hold; smooth random settles.
        engine.setGlobalRate (0.0f);
        // Ten seconds thrown away, so the smooth random source can finish its last glide. The
        // spread is then measured on a separate trace.
        trace (engine, 20000);
        const auto held = trace (engine, 2000);
        const auto [hlo, hhi] = std::minmax_element (held.begin(), held.end());
        EXPECT_LT (*hhi - *hlo, 1.0e-4f) << "waveform " << waveform << " should stand still without rate";
    }
}

TEST_F (EngineFixture, PerlinSeedIsUsedAsAnInteger)
{
    engine.setGlobalRate (10.0f);
    engine.prepare (slowRate, 64);

    // The seeds are chosen so that rounding and truncation give different results. With truncation
    // 3.7 and 3.0 are both seed 3; with rounding 3.7 would be seed 4 and match the third modulator
    // instead.
    auto a = lfo (ModulationSettings::perlin);
    a.perlinOffset = 3.7f;
    a.perlinOctaves = 1.0f;
    auto b = a;
    b.perlinOffset = 3.0f;
    auto c = a;
    c.perlinOffset = 4.0f;

    // Three ids in one engine advance with the same ticks, so they can be compared sample by
    // sample. The install helper handles a single id, hence the separate calls here.
    engine.addModulator ("a", { 0.0f, 1.0f });
    engine.addModulator ("b", { 0.0f, 1.0f });
    engine.addModulator ("c", { 0.0f, 1.0f });
    engine.setSettings ("a", a);
    engine.setSettings ("b", b);
    engine.setSettings ("c", c);

    float largestDifference = 0.0f;

    for (int i = 0; i < 2000; ++i)
    {
        engine.tick();
        // Exact equality is intended: the same seed at the same position must give the same
        // arithmetic, not just similar noise.
        ASSERT_EQ (engine.getNormalisedModulation ("a"), engine.getNormalisedModulation ("b")) << i;
        // Different noise curves may meet at single ticks, so just the largest distance over the
        // whole run is judged.
        largestDifference = std::max (largestDifference, std::abs (engine.getNormalisedModulation ("a") - engine.getNormalisedModulation ("c")));
    }

    EXPECT_GT (largestDifference, 0.01f) << "another seed gives other noise";
}

TEST_F (EngineFixture, LfoRateFollowsGlobalRateTempoAndNoteValues)
{
    struct Case { double bpm; float globalRate; bool globalSync; int globalNote; bool sync; int note; float rate; double expectedHz; const char* what; };
    // Note index 7 is one cycle per beat and 10 is two. Row one: 120 / 60 x 1 = 2 Hz, where the
    // unused rate factor would give 7.83 x 0.5 = 3.9. Row two scales this by 3.915 / 7.83 = 0.5.
    // Row four: 90 / 60 x 2 = 3. Row five: the global note gives 4 Hz, times 0.25 = 1.
    const Case cases[] = {
        { 120.0, 7.83f,  false, 7, true,  7,  0.5f, 2.0,    "synced 1/4 at 120 BPM" },
        { 120.0, 3.915f, false, 7, true,  7,  0.5f, 1.0,    "the global rate scales a synced LFO relative to 7.83 Hz" },
        { 120.0, 1.0f,   true,  7, true,  7,  0.5f, 2.0,    "global sync: note x global note, whatever the global rate" },
        { 90.0,  7.83f,  false, 7, true,  10, 0.5f, 3.0,    "1/8 at 90 BPM" },
        { 120.0, 7.83f,  true,  10, false, 7, 0.25f, 1.0,   "global sync sets the base rate, times the LFO's rate factor" },
        { 120.0, 8.0f,   false, 7, false, 7,  0.25f, 2.0,   "free running: global rate x rate" },
        { 0.0,   6.0f,   true,  7, true,  7,  0.5f, 3.0,    "no tempo: synced rates fall back to global rate x rate" },
    };

    for (const auto& c : cases)
    {
        // All four global values are set in every case, since the engine keeps those of the case
        // before. They come before install so that the LFO's first tick already runs at the final
        // rate.
        engine.setBpm (c.bpm);
        engine.setGlobalRate (c.globalRate);
        engine.setGlobalTempoSync (c.globalSync);
        engine.setGlobalNoteValueIndex (c.globalNote);

        auto s = lfo();
        s.tempoSync = c.sync;
        s.noteValueIndex = c.note;
        s.rate = c.rate;
        install (s);

        // Six seconds of ticks give the slowest rows, at 1 Hz, six upward crossings and so five
        // full periods to measure.
        EXPECT_NEAR (measuredFrequency (trace (engine, (int) slowRate * 6), slowRate), c.expectedHz, 0.01) << c.what;
    }
}

TEST_F (EngineFixture, PhaseChangesRestartTheLfoOnlyWhenLargeEnough)
{
    engine.setGlobalRate (1.0f);
    auto s = lfo();
    s.rate = 1.0f;
    install (s);
    trace (engine, 250);                           // an eighth of a cycle in

    s.phase = 0.0005f;
    engine.setSettings (id, s);
    // Tick 250 is at x = -3 pi / 4, where the sine is -0.707; a restart would read close to 0. The
    // new phase is not in the expected value either: applied, it would shift the result by about
    // 0.0022, more than the tolerance.
    const auto small = trace (engine, 1);
    EXPECT_NEAR (small[0], std::sin (-juce::MathConstants<float>::pi + juce::MathConstants<float>::twoPi * 250.0f / 2000.0f), 1.0e-3f)
        << "a tiny phase change must not restart the LFO";

    s.phase = 0.25f;
    engine.setSettings (id, s);
    // A restart with a quarter cycle of phase reads sin (-pi / 2) = -1. Had the phase been added
    // without a restart, the reading would be near -0.707.
    const auto restarted = trace (engine, 1);
    EXPECT_NEAR (restarted[0], std::sin (-juce::MathConstants<float>::pi + juce::MathConstants<float>::halfPi), 1.0e-3f)
        << "a quarter-cycle phase restarts a quarter cycle ahead";
}

TEST_F (EngineFixture, FollowerTracksTheLevelWithThresholdAttackAndRelease)
{
    struct Case { float threshold; float level; float expected; };
    // Above the threshold the rest is stretched to full scale: (0.75 - 0.5) / (1 - 0.5) = 0.5, and
    // below it the result is 0. At threshold 1 that divisor is 0, so the last two rows pin down
    // both sides of that edge and the upper limit of 1.
    const Case cases[] = { { 0.0f, 0.6f, 0.6f }, { 0.5f, 0.75f, 0.5f }, { 0.5f, 0.25f, 0.0f }, { 1.0f, 0.99f, 0.0f }, { 1.0f, 1.5f, 1.0f } };

    for (const auto& c : cases)
    {
        auto s = follower();
        s.envThreshold = c.threshold;
        install (s);
        runBlock (engine, c.level, 2000);
        EXPECT_NEAR (engine.getNormalisedModulation (id), c.expected, 1.0e-4f) << "threshold " << c.threshold << " level " << c.level;
    }

    // Attack from silence: after k ticks the state is x (1 - a^k), a = exp (-1 / (ms / 1000 x rate)).
    auto s = follower();
    // An attack of 20 ms is 40 ticks at this rate. After 30 ticks from silence the follower has
    // reached 0.8 x (1 - exp (-0.75)) = 0.42, well short of the level, so a wrong time constant
    // shows.
    s.envAttackMs = 20.0f;
    s.envReleaseMs = 200.0f;
    install (s);
    runBlock (engine, 0.8f, 30);
    const auto a = std::exp (-1.0 / (0.020 * slowRate));
    EXPECT_NEAR (engine.getNormalisedModulation (id), 0.8 * (1.0 - std::pow (a, 30)), 1.0e-5);

    // Settles at 0.8 first, because the release formula needs a known start. A release of 200 ms
    // is 400 ticks, so 50 ticks of silence leave 0.8 x exp (-0.125) = 0.706.
    runBlock (engine, 0.8f, 2000);
    runBlock (engine, 0.0f, 50);
    const auto r = std::exp (-1.0 / (0.200 * slowRate));
    EXPECT_NEAR (engine.getNormalisedModulation (id), 0.8 * std::pow (r, 50), 1.0e-4);

    // Inverted, and scaled by the amount.
    s.envInvert = true;
    s.envAmount = 2.0f;
    engine.setSettings (id, s);
    // 4000 ticks are ten release time constants, enough to come down to 0.25. The expected result
    // is 0.75 x 2 = 1.5, so the normalised modulation is not limited to 1.
    runBlock (engine, 0.25f, 4000);
    EXPECT_NEAR (engine.getNormalisedModulation (id), (1.0f - 0.25f) * 2.0f, 1.0e-4f);
}

TEST_F (EngineFixture, FollowerSourcesReadTheirOwnRing)
{
    engine.prepare (slowRate, 64);

    for (int source = 0; source < 3; ++source)
    {
        auto s = follower();
        s.envSource = source;
        // The source index doubles as the modulator id, so the readings below name the source they
        // came from.
        const auto name = juce::String (source);
        engine.addModulator (name, { 0.0f, 1.0f });
        engine.setSettings (name, s);
    }

    EXPECT_FALSE (engine.anyEnvelopeActive()) << "settings count only once a tick has taken them over";
    engine.tick();
    EXPECT_TRUE (engine.anyEnvelopeActive());

    // Input and Player carry 0.5 (the same block), the side-chain 0.2.
    runBlock (engine, 0.5f, 500, 0.2f);
    EXPECT_NEAR (engine.getNormalisedModulation ("0"), 0.5f, 1.0e-4f);
    EXPECT_NEAR (engine.getNormalisedModulation ("1"), 0.5f, 1.0e-4f);
    EXPECT_NEAR (engine.getNormalisedModulation ("2"), 0.2f, 1.0e-4f);

    // A block without side-chain signal reads silence there, not the last block's samples.
    std::vector<float> in (500, 0.5f);
    // The side-chain push is left out on purpose while the other two rings get a fresh block. The
    // ticks must then read silence for source 2.
    engine.pushInputSamples (in.data(), 500);
    engine.pushPlayerSamples (in.data(), 500);
    for (int i = 0; i < 500; ++i)
        engine.tick();
    EXPECT_NEAR (engine.getNormalisedModulation ("2"), 0.0f, 1.0e-4f);

    // A non-finite input sample does not stick in the follower.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    // The follower feeds its state back into itself, so a NaN that got in would remain through all
    // later samples. Two ticks run through both bad values before normal signal returns.
    engine.pushInputSamples (bad, 2);
    engine.pushPlayerSamples (bad, 2);
    engine.tick();
    engine.tick();
    runBlock (engine, 0.5f, 500);
    EXPECT_NEAR (engine.getNormalisedModulation ("0"), 0.5f, 1.0e-4f);

    for (int source = 0; source < 3; ++source)
        engine.removeModulator (juce::String (source));

    EXPECT_FALSE (engine.anyEnvelopeActive()) << "removing the followers ends the analysis";
}

TEST_F (EngineFixture, CombineModes)
{
    // LFO held at L = 0.4; follower settled at E on a constant input.
    engine.setGlobalRate (0.0f);

    struct Case { int lfoMode; int envMode; bool withEnv; float envLevel; float expected; const char* what; };
    // The rows use 0 add, 1 subtract, 2 multiply, 3 divide and 4 average. With both parts on, the
    // envelope's mode decides, and when it is 0 the LFO's mode is used, as in the average row
    // where (0.4 + 0.2) / 2 = 0.3. Dividing by 0.00005 would give 8000, so such a small envelope
    // leaves the LFO value alone.
    const Case cases[] = {
        { 1, 0, false, 0.0f,   -0.4f,        "LFO alone, subtract: inverted" },
        { 3, 0, false, 0.0f,    0.4f,        "LFO alone, divide: passes" },
        { 0, 0, true,  0.3f,    0.7f,        "add" },
        { 0, 1, true,  0.3f,    0.1f,        "envelope subtract" },
        { 0, 2, true,  0.5f,    0.2f,        "multiply: L x E" },
        { 0, 3, true,  0.5f,    0.8f,        "divide: L / E" },
        { 0, 3, true,  0.00005f, 0.4f,       "divide by an envelope below 0.0001: L unchanged" },
        { 0, 4, true,  0.2f,    0.3f,        "average: (L + E) / 2" },
        { 4, 0, true,  0.2f,    0.3f,        "average chosen by the LFO part" },
        { 9, 0, true,  0.2f,    0.6f,        "unknown modes add" },
    };

    for (const auto& c : cases)
    {
        auto s = heldLfo (0.4f);
        s.lfoCombineMode = c.lfoMode;
        s.envCombineMode = c.envMode;

        if (c.withEnv)
        {
            s.envEnabled = true;
            s.envAttackMs = 1.0f;
        }

        install (s);
        // Two seconds of constant level settle the envelope. The rows without an envelope push
        // silence, which has no effect on them because the follower is off.
        runBlock (engine, c.envLevel, 4000);
        EXPECT_NEAR (engine.getNormalisedModulation (id), c.expected, 1.0e-4f) << c.what;
    }

    // Envelope alone: multiply and divide start from E.
    for (int mode : { 2, 3 })
    {
        // With the LFO off there is no first operand. Treating it as 0 would make multiply and
        // divide return 0 instead of the envelope.
        auto s = follower();
        s.envCombineMode = mode;
        install (s);
        runBlock (engine, 0.3f, 4000);
        EXPECT_NEAR (engine.getNormalisedModulation (id), 0.3f, 1.0e-4f) << "envelope alone, mode " << mode;
    }
}

TEST_F (EngineFixture, SmoothingIsAOnePoleOnTheLfo)
{
    // Square LFO at 1 Hz, started a quarter cycle ahead (-1 for 500 ticks, then +1), with 100 ms
    // of smoothing (global 200 ms x 0.5): each tick moves the output by (1 - c) of the way to the
    // square's level, c = exp (-1 / (rate x 0.1)).
    engine.setGlobalRate (1.0f);
    engine.setGlobalSmoothing (200.0f);
    auto s = lfo (ModulationSettings::square);
    s.rate = 1.0f;
    s.phase = 0.25f;
    s.smoothing = 0.5f;
    install (s);

    const auto v = trace (engine, 1000);
    // 0.1 s at 2000 Hz is 200 ticks, so c = exp (-1 / 200) = 0.995.
    const auto c = std::exp (-1.0 / (slowRate * 0.1));

    EXPECT_NEAR (v[0], -(1.0 - c), 1.0e-5);
    // Index 400 is the 401st tick, hence the exponent: 1 - exp (-401 / 200) = 0.865 of the way
    // from 0 to -1.
    EXPECT_NEAR (v[400], -(1.0 - std::pow (c, 401)), 1.0e-4);
    // Both samples lie well after the edge at tick 500. Comparing neighbours tests the step ratio
    // alone, without needing the exact value at the edge.
    EXPECT_NEAR (v[701] - 1.0, c * (v[700] - 1.0), 1.0e-5) << "after the edge it approaches +1 the same way";

    // Without smoothing the square comes through as it is.
    s.smoothing = 0.0f;
    engine.setSettings (id, s);
    // This is tick 1000, in the middle of the +1 half that runs from 500 to 1499. Exact equality
    // shows that no rest of the smoothing is left.
    EXPECT_EQ (trace (engine, 1)[0], 1.0f);
}

TEST_F (EngineFixture, RemembersSlotsAcrossAddsAndRemoves)
{
    engine.setGlobalRate (0.0f);
    engine.prepare (slowRate, 64);

    // The parameters are given the address of this pointer, not the engine itself, so the pointer
    // has to outlive them. Declared before them, it is destroyed after them.
    const std::atomic<ModulationEngine*> published { &engine };
    bo::dsp::ModulatedParameter first, second;
    first.attach (nullptr, "first");
    second.attach (nullptr, "second");
    first.setEngineSource (&published);
    second.setEngineSource (&published);
    first.setRawValue (0.1f);
    second.setRawValue (0.1f);

    engine.addModulator ("first", { 0.0f, 1.0f });
    engine.addModulator ("second", { 0.0f, 1.0f });
    engine.setSettings ("first", heldLfo (0.2f));
    engine.setSettings ("second", heldLfo (0.6f));
    engine.tick();

    // Base value plus held LFO on a range of 0 to 1: 0.1 + 0.2 = 0.3, and 0.1 + 0.6 = 0.7 for the
    // other. Different depths make a mixed-up slot visible.
    EXPECT_NEAR (first.getModulatedValue(), 0.3f, 1.0e-5f);
    EXPECT_NEAR (second.getModulatedValue(), 0.7f, 1.0e-5f);

    // Removing the first moves the second to another slot; the remembered slot must follow.
    engine.removeModulator ("first");
    EXPECT_NEAR (first.getModulatedValue(), 0.1f, 1.0e-6f);
    EXPECT_NEAR (second.getModulatedValue(), 0.7f, 1.0e-5f);

    // A modulator replaced under the same id starts again from defaults (inactive).
    engine.addModulator ("second", { 0.0f, 1.0f });
    EXPECT_NEAR (second.getModulatedValue(), 0.1f, 1.0e-6f);

    // Another engine answering for the same parameter is asked afresh.
    ModulationEngine other;
    other.setGlobalRate (0.0f);
    other.prepare (slowRate, 64);
    other.addModulator ("second", { 0.0f, 1.0f });
    other.setSettings ("second", heldLfo (0.3f));
    other.tick();
    const std::atomic<ModulationEngine*> otherPublished { &other };
    second.setEngineSource (&otherPublished);
    // The first engine still has an inactive modulator under this id. An answer remembered from
    // there would give 0.1 instead of 0.1 + 0.3.
    EXPECT_NEAR (second.getModulatedValue(), 0.4f, 1.0e-5f);
}

TEST_F (EngineFixture, AudioThreadWorkDoesNotAllocate)
{
    engine.prepare (48000.0, 128);
    // The id strings are built before measuring starts, so the counted section passes existing
    // strings and builds none.
    std::vector<juce::String> ids;

    for (int i = 0; i < 16; ++i)
    {
        ids.push_back ("p" + juce::String (i));
        engine.addModulator (ids.back(), { 0.0f, 1.0f });
        // Sixteen modulators over nine waveforms, so each waveform runs at least once. The offset
        // by the round below gives every modulator another waveform in each round.
        auto s = lfo (i % 9);
        s.envEnabled = true;
        s.smoothing = 0.5f;
        engine.setSettings (ids.back(), s);
    }

    bo::modulation::ModulatorLookup lookup;
    std::vector<float> block (128, 0.3f);

    // Settings changes (message thread) between blocks: every take-over, waveform install and
    // LFO restart then happens inside the measured ticks.
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 16; ++i)
        {
            auto s = lfo ((i + round + 1) % 9);
            s.envEnabled = true;
            s.phase = 0.3f * (float) round;
            engine.setSettings (ids[(size_t) i], s);
        }

        // Starts after the settings have been handed over, so allocations made while setting them
        // are not counted. The pushes, ticks and reads up to the check are.
        testutil::AllocationCounter counter;
        engine.pushInputSamples (block.data(), 128);
        engine.pushSidechainSamples (block.data(), 128);
        engine.pushPlayerSamples (block.data(), 128);

        for (int i = 0; i < 128; ++i)
            engine.tick();

        float sum = 0.0f;
        // Reads through a lookup that lives across all rounds, once per sample. Adding up the
        // amounts also lets the test check that they are finite.
        for (int i = 0; i < 128; ++i)
            sum += engine.getModulation (ids[3], lookup).amount;

        EXPECT_EQ (counter.count(), 0u) << "round " << round;
        EXPECT_TRUE (std::isfinite (sum));
    }
}

TEST_F (EngineFixture, GlobalSettersLimitTheirValues)
{
    engine.setGlobalRate (500.0f);
    EXPECT_EQ (engine.getGlobalRate(), 99.0f);
    engine.setGlobalRate (-1.0f);
    EXPECT_EQ (engine.getGlobalRate(), 0.0f);
    // NaN compares false with both limits, so clamping alone would let it through. It is replaced
    // by the default 7.83 and not by either end of the range 0 to 99.
    engine.setGlobalRate (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (engine.getGlobalRate(), 7.83f);
    engine.setGlobalSmoothing (1.0e9f);
    EXPECT_EQ (engine.getGlobalSmoothing(), 500.0f);
    engine.setGlobalNoteValueIndex (-8);
    EXPECT_EQ (engine.getGlobalNoteValueIndex(), 0);
    engine.setGlobalNoteValueIndex (99);
    EXPECT_EQ (engine.getGlobalNoteValueIndex(), 15);
}

TEST_F (EngineFixture, PerlinKeepsMovingAfterALongRun)
{
    // Once a single-precision position grows large, adding the per-sample step rounds away and
    // the noise would freeze: after 2^24 to 2^25 samples whatever the rate, six to twelve minutes
    // at 48 kHz. At 5.8 Hz the step (about 1.21e-4) is lost once the position reaches 2048.
    engine.setGlobalRate (5.8f);
    auto s = lfo (ModulationSettings::perlin);
    s.rate = 1.0f;
    install (s, { 0.0f, 1.0f }, 48000.0);

    // About 17.3 million ticks, six minutes at 48 kHz. At 5.8 / 48000 per tick the position ends
    // near 2088, past 2048, where neighbouring floats are 0.000244 apart and a step of 0.000121 is
    // less than half of that.
    for (int i = 0; i < (1 << 24) + 500000; ++i)
        engine.tick();

    const auto late = trace (engine, 4800);        // a tenth of a second: half a noise cell
    const auto [lo, hi] = std::minmax_element (late.begin(), late.end());
    EXPECT_GT (*hi - *lo, 1.0e-3f) << "the noise stopped moving";
}
