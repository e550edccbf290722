#include "AllocationCounter.h"
#include "FrequencyResponse.h"
#include "SweepTestHelpers.h"
#include "TestHelpers.h"
#include "dsp/Phaser.h"

#include <gtest/gtest.h>
#include <numeric>

using bo::dsp::Phaser;

namespace
{

struct PhaserSettings : sweeptest::SweepSettings
{
    float minHz = 200.0f, maxHz = 2000.0f, feedback = 0.0f, mix = 0.5f;
    int stages = 6;
};

/** A phaser with the given settings, switched on and prepared; values reach it through its
    listener with full ids, as the parameter tree would deliver them. */
void setUp (Phaser& p, const PhaserSettings& s, double sampleRate, const char* prefix = "phaser")
{
    p.attach (nullptr, prefix);
    const juce::String id (prefix);
    p.parameterChanged (id + "MinFrequency", s.minHz);
    p.parameterChanged (id + "MaxFrequency", s.maxHz);
    p.parameterChanged (id + "Feedback", s.feedback);
    p.parameterChanged (id + "Mix", s.mix);
    p.parameterChanged (id + "Stages", (float) s.stages);
    sweeptest::applySweepAndSwitchOn (p, id, s);
    p.prepare (sampleRate, 512);
}

std::vector<float> noise (int numSamples, int seed = 3)
{
    juce::Random rng (seed);
    std::vector<float> x ((size_t) numSamples);

    for (auto& v : x)
        v = rng.nextFloat() - 0.5f;

    return x;
}

void processStereoInBlocks (Phaser& p, std::vector<float>& l, std::vector<float>& r, int blockSize)
{
    for (int start = 0; start < (int) l.size(); start += blockSize)
        p.processStereo (l.data() + start, r.data() + start, std::min (blockSize, (int) l.size() - start));
}

} // namespace

// The stage gain G = g / (1 + g), g = tan (pi f / fs), comes from a tangent of its own: across
// every break frequency the phaser can use, at the usual rates, it is the gain the library's
// tangent gives, to the bit or (where a value lies on a rounding boundary) within one float step.
TEST (Phaser, StageGainIsTheLibraryTangentsGain)
{
    for (const double rate : { 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        int differing = 0;
        const auto top = (float) (0.49 * rate);

        for (int k = 0; k <= 200000; ++k)
        {
            // 20 Hz up to 0.49 fs in equal log steps, the ends included.
            const auto hz = k == 200000 ? top : 20.0f * std::pow (top / 20.0f, (float) k / 200000.0f);
            const auto g = (float) std::tan (juce::MathConstants<double>::pi * hz / rate);
            const auto expected = g / (1.0f + g);
            const auto gain = Phaser::stageGain (hz, rate);

            if (gain != expected)
            {
                ++differing;
                ASSERT_NEAR (gain, expected, std::nextafter (expected, 2.0f) - expected) << hz << " Hz at " << rate;
            }
        }

        EXPECT_LE (differing, 2) << rate << " Hz: more than the rare value on a rounding boundary differs";
    }
}

// With the dry signal mixed in at one half, N first-order all-pass stages at break frequency fc
// cancel the input where their summed phase reaches an odd multiple of 180 degrees: each stage
// turns by 2 atan (tan (pi f / fs) / tan (pi fc / fs)), so the notches lie at
// f = fs / pi * atan (tan ((2k + 1) pi / (2N)) * tan (pi fc / fs)) for 2k + 1 < N.
// Break frequencies outside 20 Hz .. 0.49 x fs are held at those limits.
TEST (Phaser, NotchesLieWhereTheStagesTurnTheSignalByOddHalfTurns)
{
    struct Case { int stages; float requestedHz; double expectedBreakHz; double fs; };
    const Case cases[] = { { 2, 1000.0f, 1000.0, 48000.0 },
                           { 4, 2000.0f, 2000.0, 48000.0 },
                           { 6, 1000.0f, 1000.0, 48000.0 },
                           { 3, 700.0f, 700.0, 44100.0 },
                           { 12, 500.0f, 500.0, 44100.0 },
                           { 2, 22000.0f, 0.49 * 32000.0, 32000.0 }, // held below Nyquist
                           { 2, 5.0f, 20.0, 48000.0 } };            // held at 20 Hz

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stages) + " stages at " + juce::String (c.requestedHz) + " Hz, fs " + juce::String (c.fs));
        Phaser p;
        PhaserSettings s;
        s.stages = c.stages;
        s.minHz = s.maxHz = c.requestedHz; // a fixed break frequency: the LFO has no effect
        setUp (p, s, c.fs);

        const auto h = testutil::impulseResponse ([&] (float* l, float* r, int n) { p.processStereo (l, r, n); },
                                                  16384);

        std::vector<double> expected;
        const auto warpedBreak = std::tan (juce::MathConstants<double>::pi * c.expectedBreakHz / c.fs);

        for (int k = 0; 2 * k + 1 < c.stages; ++k)
        {
            const auto turn = (2 * k + 1) * juce::MathConstants<double>::pi / (2.0 * c.stages);
            expected.push_back (c.fs / juce::MathConstants<double>::pi * std::atan (std::tan (turn) * warpedBreak));
        }

        const auto found = testutil::findNotches (h, c.fs, 10.0, 0.499 * c.fs, -30.0);
        ASSERT_EQ (found.size(), expected.size());

        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_NEAR (found[k] / expected[k], 1.0, 0.01) << "notch " << k << " at " << found[k] << " Hz, expected " << expected[k];
    }
}

// The fed-back chain output is subtracted from the input: at DC, where the all-passes pass the
// signal unchanged, the chain gives x / (1 + feedback), so the phaser's DC gain with mix 0.5 is
// (1 + 1 / (1 + feedback)) / 2. The loop stays stable at both ends of the range.
TEST (Phaser, FeedbackKeepsTheNotchesAndStaysStable)
{
    for (const float fb : { -0.95f, 0.5f, 0.95f })
    {
        SCOPED_TRACE (fb);
        Phaser p;
        PhaserSettings s;
        s.stages = 2;
        s.minHz = s.maxHz = 1000.0f;
        s.feedback = fb;
        setUp (p, s, 48000.0);

        const auto h = testutil::impulseResponse ([&] (float* l, float* r, int n) { p.processStereo (l, r, n); }, 48000);
        const auto dcGain = std::accumulate (h.begin(), h.end(), 0.0);
        EXPECT_NEAR (dcGain, 0.5 * (1.0 + 1.0 / (1.0 + fb)), 1.0e-3);

        for (size_t i = 40000; i < h.size(); ++i)
            ASSERT_LT (std::abs (h[i]), 1.0e-4f) << "the impulse response does not decay";
    }
}

// A square LFO moves the break frequency between MinFrequency and MaxFrequency every half period,
// so a tone at MinFrequency is cancelled during one half and passes during the other.
TEST (Phaser, SquareSweepSwitchesAtTheRate)
{
    for (const float hz : { 1.5f, 4.0f })
    {
        SCOPED_TRACE (hz);
        Phaser p;
        PhaserSettings s;
        s.stages = 2;
        s.waveform = 2;
        s.minHz = 300.0f;
        s.maxHz = 3000.0f;
        s.leftRate = s.rightRate = hz;
        setUp (p, s, 48000.0);

        const int n = 96000, window = 240;
        auto l = testutil::sine (300.0, 48000.0, n), r = l;
        processStereoInBlocks (p, l, r, 480);

        // Windows of the cancelled tone, and the positions where the level switches.
        std::vector<int> switches;
        bool quiet = testutil::rms (l.data() + 2400, window) < 0.05f;

        for (int start = 2400; start + window <= n; start += window)
        {
            const auto level = testutil::rms (l.data() + start, window);

            if ((level < 0.05f) != quiet && (level < 0.05f || level > 0.15f))
            {
                quiet = ! quiet;
                switches.push_back (start);
            }
        }

        const auto halfPeriod = 48000.0 / hz * 0.5;
        ASSERT_GE (switches.size(), 3u);

        for (size_t k = 1; k < switches.size(); ++k)
            EXPECT_NEAR (switches[k] - switches[k - 1], halfPeriod, 2 * window) << "switch " << k;
    }
}

// Tempo sync: rate = cycles per beat x BPM / 60, not limited (a "1/32" at 300 BPM sweeps at
// 40 Hz); a synced phaser sounds exactly like one running freely at that rate. A tempo of 0
// leaves the synced rates as they were.
TEST (Phaser, TempoSyncedRateIsTheNoteValueAtTheTempo)
{
    struct Case { int note; double bpm; float hz; };
    const Case cases[] = { { 7, 90.0, 1.5f }, { 10, 120.0, 4.0f }, { 15, 300.0, 40.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("note ") + juce::String (c.note) + " at " + juce::String (c.bpm));
        PhaserSettings free;
        free.leftRate = free.rightRate = c.hz;
        free.linked = false;

        PhaserSettings synced = free;
        synced.leftRate = synced.rightRate = 7.0f; // must not be used
        synced.tempoSync = true;
        synced.leftNote = synced.rightNote = c.note;

        Phaser a, b;
        setUp (a, free, 48000.0);
        b.setTempo (c.bpm);
        setUp (b, synced, 48000.0);

        auto la = noise (24000), ra = noise (24000, 9);
        auto lb = la, rb = ra;
        processStereoInBlocks (a, la, ra, 512);

        for (int start = 0; start < 24000; start += 512)
        {
            if (start == 12288)
                b.setTempo (0.0);

            b.processStereo (lb.data() + start, rb.data() + start, std::min (512, 24000 - start));
        }

        for (size_t i = 0; i < la.size(); ++i)
        {
            ASSERT_FLOAT_EQ (lb[i], la[i]) << "left sample " << i;
            ASSERT_FLOAT_EQ (rb[i], ra[i]) << "right sample " << i;
        }
    }
}

TEST (Phaser, TwinInstancesTakeOnlyTheirOwnParameters)
{
    PhaserSettings s;
    s.stages = 2;
    s.minHz = s.maxHz = 1000.0f;
    Phaser first, second;
    setUp (first, s, 48000.0, "phaser");
    setUp (second, s, 48000.0, "phaser2");

    for (auto* p : { &first, &second })
    {
        p->parameterChanged ("phaser2MinFrequency", 4000.0f);
        p->parameterChanged ("phaser2MaxFrequency", 4000.0f);
    }

    const int settle = 4096; // the 6 ms ramps of the second instance
    const auto h1 = testutil::impulseResponse ([&] (float* l, float* r, int n) { first.processStereo (l, r, n); }, 16384, 256, settle);
    const auto h2 = testutil::impulseResponse ([&] (float* l, float* r, int n) { second.processStereo (l, r, n); }, 16384, 256, settle);

    const auto n1 = testutil::findNotches (h1, 48000.0, 100.0, 20000.0, -30.0);
    const auto n2 = testutil::findNotches (h2, 48000.0, 100.0, 20000.0, -30.0);
    ASSERT_EQ (n1.size(), 1u);
    ASSERT_EQ (n2.size(), 1u);
    EXPECT_NEAR (n1[0], 1000.0, 10.0) << "the first phaser took the second one's frequency";
    EXPECT_NEAR (n2[0], 4000.0, 40.0) << "the second phaser ignored its own frequency";
}

TEST (Phaser, ProcessingAllocatesNothing)
{
    for (const int mode : { 0, 1, 2 })
    {
        Phaser p;
        PhaserSettings s;
        s.mode = mode;
        s.tempoSync = true;
        s.stages = 12;
        setUp (p, s, 48000.0);
        auto l = testutil::sine (220.0, 48000.0, 512), r = l;
        p.parameterChanged ("phaserWaveform", 3.0f);

        testutil::AllocationCounter counter;
        p.setTempo (133.0);
        p.processStereo (l.data(), r.data(), 512);
        p.processMono (l.data(), 512);
        EXPECT_EQ (counter.count(), 0u) << "mode " << mode;
    }
}
