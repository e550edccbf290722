#include "AllocationCounter.h"
#include "SpaceTestHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/HpLpFilter.h"
#include "dsp/StereoDelay.h"

#include <gtest/gtest.h>

using bo::dsp::StereoDelay;
namespace id = bo::ids::delay;

namespace
{

struct DelaySettings : spacetest::VoiceSettings
{
    float leftMs = 500.0f, rightMs = 500.0f, feedback = 0.0f, mix = 1.0f;
};

void apply (StereoDelay& d, const DelaySettings& s)
{
    d.parameterChanged (id::leftTime, s.leftMs);
    d.parameterChanged (id::rightTime, s.rightMs);
    d.parameterChanged (id::feedback, s.feedback);
    d.parameterChanged (id::mix, s.mix);
    spacetest::applyVoice (d, s, { id::hpfFreq, id::lpfFreq, id::filterQ, id::spillover, id::enabled });
}

using spacetest::setUp;

/** Runs [from, to) through the delay in blocks; right may be the same vector as left (mono). */
void run (StereoDelay& d, std::vector<float>& left, std::vector<float>& right, int from, int to, int blockSize)
{
    spacetest::inBlocks (to - from, blockSize, [&] (int start, int n)
                         { d.process (left.data() + from + start, right.data() + from + start, n); });
}

/** What one echo of x after `ms` sounds like: x read `ms` back through the line's linear
    interpolation, then through the voice's high-pass / low-pass pair at its default values. */
std::vector<float> expectedEcho (const std::vector<float>& x, float ms, double sampleRate)
{
    const auto d = ms * 0.001f * (float) sampleRate;
    const auto whole = (int) std::floor (d);
    const auto frac = d - (float) whole;

    bo::dsp::HpLpFilter filter;
    filter.setValues (20.0f, 20000.0f, 0.707f);
    filter.setEnabled (true);
    filter.prepare (sampleRate, 512, 1);

    std::vector<float> y (x.size(), 0.0f);
    const auto at = [&] (int i) { return i >= 0 ? x[(size_t) i] : 0.0f; };

    for (int n = 0; n < (int) x.size(); ++n)
    {
        const auto a = at (n - whole), b = at (n - whole - 1);
        y[(size_t) n] = filter.processSample (a + frac * (b - a));
    }

    return y;
}

} // namespace

TEST (StereoDelay, EchoArrivesAfterTheSetTimeAt44And48kHz)
{
    struct Case { double sampleRate; float leftMs, rightMs; };
    const Case cases[] = { { 44100.0, 250.0f, 500.0f },   // 11025 and 22050 samples
                           { 48000.0, 500.0f, 250.0f },   // 24000 and 12000 samples
                           { 44100.0, 1.0f, 10.0f },      // 44.1 samples: between two samples
                           { 48000.0, 1234.5f, 4999.0f } };

    for (const auto& c : cases)
    {
        const auto total = (int) (c.sampleRate * (std::max (c.leftMs, c.rightMs) * 0.001 + 0.3));
        const auto guitar = spacetest::guitar (total);

        if (guitar.empty())
            FAIL() << "guitar recording missing or unreadable";

        std::vector<float> x ((size_t) total, 0.0f);
        std::copy (guitar.begin(), guitar.begin() + (int) (0.2 * c.sampleRate), x.begin());

        DelaySettings s;
        s.leftMs = c.leftMs;
        s.rightMs = c.rightMs;
        StereoDelay d;
        setUp (d, s, c.sampleRate, 512);
        auto l = x, r = x;
        run (d, l, r, 0, total, 512);

        const auto el = expectedEcho (x, c.leftMs, c.sampleRate);
        const auto er = expectedEcho (x, c.rightMs, c.sampleRate);
        EXPECT_LT (spacetest::largestDifference (l, el, 0, total), 1.0e-5f) << c.leftMs << " ms at " << c.sampleRate << " Hz, left";
        EXPECT_LT (spacetest::largestDifference (r, er, 0, total), 1.0e-5f) << c.rightMs << " ms at " << c.sampleRate << " Hz, right";
        EXPECT_GT (spacetest::peakOf (l, 0, total), 0.05f);
    }
}

TEST (StereoDelay, FeedbackSetsTheLevelOfEachRepeat)
{
    constexpr double sampleRate = 48000.0;
    constexpr int period = 9600;  // 200 ms
    constexpr int burst = 2400;   // 50 ms of guitar
    constexpr int repeats = 8;
    constexpr int total = period * (repeats + 1);

    const auto guitar = spacetest::guitar (burst);

    if (guitar.empty())
        FAIL() << "guitar recording missing or unreadable";

    for (const auto fb : { 0.0f, 0.3f, 0.6f, 0.9f, 1.0f })
    {
        DelaySettings s;
        s.leftMs = s.rightMs = 200.0f;
        s.feedback = fb;
        StereoDelay d;
        setUp (d, s, sampleRate, 480);

        std::vector<float> l ((size_t) total, 0.0f);
        std::copy (guitar.begin(), guitar.end(), l.begin());
        auto r = l;
        run (d, l, r, 0, total, 480);

        // The echo k sits in [k x period, k x period + burst) (the filters smear it a little).
        const auto echoRms = [&] (int k) { return testutil::rms (l.data() + k * period, burst + 200); };
        const auto first = echoRms (1);
        ASSERT_GT (first, 0.01f);

        for (int k = 2; k <= repeats; ++k)
        {
            if (fb == 0.0f)
                EXPECT_LT (echoRms (k), 1.0e-6f) << "feedback 0 repeats";
            else
                EXPECT_NEAR (echoRms (k) / echoRms (k - 1), fb, 0.02f) << "repeat " << k << " at feedback " << fb;
        }
    }
}

TEST (StereoDelay, ResonantSelfOscillationStaysFinite)
{
    constexpr double sampleRate = 48000.0;
    constexpr int total = 48000 * 20;

    DelaySettings s;
    s.leftMs = 50.0f;
    s.rightMs = 77.0f;
    s.feedback = 1.0f;
    s.hpf = 900.0f;
    s.lpf = 1100.0f;
    s.q = 10.0f;
    StereoDelay d;
    setUp (d, s, sampleRate, 512);

    std::vector<float> l ((size_t) total, 0.0f);
    auto burst = testutil::sine (1000.0, sampleRate, 4800, 0.9f);
    std::copy (burst.begin(), burst.end(), l.begin());
    auto r = l;
    run (d, l, r, 0, total, 512);

    // Half-way the slot is left: its voice rings on, just as loud, on its own.
    d.switchSlot (1);
    d.parameterChanged (id::enabled, 0.0f);
    std::vector<float> tl (48000, 0.0f), tr (tl);
    run (d, tl, tr, 0, 48000, 512);

    for (const auto* v : { &l, &r, &tl, &tr })
        for (const auto x : *v)
            ASSERT_TRUE (std::abs (x) <= StereoDelay::echoLimit) << "runaway feedback: " << x;

    EXPECT_GT (spacetest::peakOf (l, total - 48000, total), 0.1f) << "feedback 1 at resonance should keep sounding";
    EXPECT_TRUE (d.isVoiceRinging (0));
}

TEST (StereoDelay, MonoBusGivesTheStereoDownmixWithItsDryLevel)
{
    // On a mono bus the chain passes one array as both sides. The result must be what the stereo
    // output gives for the same input on both sides, summed to mono: the dry signal at
    // sqrt (1 - mix) (not 1 - mix) and both echoes (not the right one alone). The same holds for
    // the echoes of a slot left behind.
    struct Case { float leftMs, rightMs, mix, feedback; };
    const Case cases[] = { { 120.0f, 120.0f, 0.5f, 0.4f },
                           { 120.0f, 300.0f, 0.5f, 0.4f },
                           { 80.0f, 200.0f, 1.0f, 0.0f },
                           { 150.0f, 90.0f, 0.25f, 0.7f } };

    constexpr double sampleRate = 48000.0;
    constexpr int total = 48000;
    constexpr int switchAt = 24000;
    const auto guitar = spacetest::guitar (switchAt);

    if (guitar.empty())
        FAIL() << "guitar recording missing or unreadable";

    for (const auto& c : cases)
    {
        DelaySettings s;
        s.leftMs = c.leftMs;
        s.rightMs = c.rightMs;
        s.mix = c.mix;
        s.feedback = c.feedback;

        std::vector<float> x ((size_t) total, 0.0f);
        std::copy (guitar.begin(), guitar.end(), x.begin());

        // Half-way the slot switches and the delay goes off, so only the old voice's echoes sound.
        const auto render = [&] (std::vector<float>& l, std::vector<float>& r)
        {
            StereoDelay d;
            setUp (d, s, sampleRate, 512);
            run (d, l, r, 0, switchAt, 512);
            d.switchSlot (2);
            d.parameterChanged (id::enabled, 0.0f);
            run (d, l, r, switchAt, total, 512);
        };

        auto l = x, r = x, mono = x;
        render (l, r);
        render (mono, mono);

        float worst = 0.0f;

        for (int i = 0; i < total; ++i)
            worst = std::max (worst, std::abs (mono[(size_t) i] - 0.5f * (l[(size_t) i] + r[(size_t) i])));

        EXPECT_LT (worst, 1.0e-5f) << c.leftMs << "/" << c.rightMs << " ms, mix " << c.mix;
        EXPECT_GT (spacetest::peakOf (mono, switchAt, total), 0.01f);
    }
}

TEST (StereoDelay, MixZeroLeavesTheSignalBitExact)
{
    constexpr int total = 48000;
    const auto guitar = spacetest::guitar (total);

    if (guitar.empty())
        FAIL() << "guitar recording missing or unreadable";

    DelaySettings s;
    s.mix = 0.0f;
    s.feedback = 0.8f;
    s.leftMs = 30.0f;

    for (const bool mono : { false, true })
    {
        StereoDelay d;
        setUp (d, s, 48000.0, 512);
        auto l = guitar;
        auto r = guitar;

        for (auto& v : r)
            v *= -0.5f;

        const auto right = r;
        run (d, l, mono ? l : r, 0, total, 512);
        EXPECT_EQ (std::memcmp (l.data(), guitar.data(), sizeof (float) * (size_t) total), 0) << (mono ? "mono" : "left");

        if (! mono)
            EXPECT_EQ (std::memcmp (r.data(), right.data(), sizeof (float) * (size_t) total), 0) << "right";
    }
}

TEST (StereoDelay, SlotSwitchKeepsTheOldEchoesRepeatingUntilTheyEnd)
{
    constexpr double sampleRate = 48000.0;
    constexpr int block = 480;
    constexpr int switchAt = 24000;
    constexpr int backAt = 43200;
    constexpr int total = 96000;
    const auto guitar = spacetest::guitar (9600);

    if (guitar.empty())
        FAIL() << "guitar recording missing or unreadable";

    DelaySettings s;
    s.leftMs = 300.0f;
    s.rightMs = 450.0f;
    s.feedback = 0.6f;
    s.mix = 0.5f;

    std::vector<float> x ((size_t) total, 0.0f);
    std::copy (guitar.begin(), guitar.end(), x.begin());

    // Reference: slot A alone, never switched.
    StereoDelay reference;
    setUp (reference, s, sampleRate, block);
    auto refL = x, refR = x;
    run (reference, refL, refR, 0, total, block);

    // A -> B -> A: A's echoes repeat on under B and carry on in A's lines after the switch back.
    // B has other settings (mix 0, so it adds nothing of its own), and after each switch the
    // slot's values arrive two blocks late, as they do from the message thread; A's echoes must
    // not follow B's times, feedback or mix meanwhile (a jump of the read position clicks).
    DelaySettings b;
    b.leftMs = 120.0f;
    b.rightMs = 700.0f;
    b.feedback = 0.2f;
    b.mix = 0.0f;
    b.lpf = 3000.0f;

    StereoDelay d;
    setUp (d, s, sampleRate, block);
    auto l = x, r = x;
    run (d, l, r, 0, switchAt, block);
    d.switchSlot (1);
    apply (d, b);
    run (d, l, r, switchAt, backAt, block);
    EXPECT_TRUE (d.isVoiceRinging (0));

    // Under B (after its 20 ms mix ramp) the output is A's echoes alone.
    EXPECT_LT (spacetest::largestDifference (l, refL, switchAt + 960, backAt), 1.0e-6f);
    EXPECT_LT (spacetest::largestDifference (r, refR, switchAt + 960, backAt), 1.0e-6f);
    EXPECT_GT (spacetest::peakOf (l, switchAt, backAt), 0.01f);

    constexpr int applied = backAt + 2 * block;
    d.switchSlot (0);
    run (d, l, r, backAt, applied, block);
    apply (d, s);
    run (d, l, r, applied, total, block);
    EXPECT_LT (spacetest::largestDifference (l, refL, backAt, total), 1.0e-6f) << "echoes restarted, lost or changed";
    EXPECT_LT (spacetest::largestDifference (r, refR, backAt, total), 1.0e-6f);

    // B rings with its stored mix 0: silent, and it ends 9.999 s after the switch back
    // (floor (48000 x 9.999) = 479952 samples: the 1000th block of 480).
    std::vector<float> bl ((size_t) block, 0.0f), br (bl);
    int blocks = (total - backAt) / block;

    while (blocks < 999)
    {
        std::fill (bl.begin(), bl.end(), 0.0f);
        std::fill (br.begin(), br.end(), 0.0f);
        d.process (bl.data(), br.data(), block);
        ++blocks;
    }

    EXPECT_TRUE (d.isVoiceRinging (1));
    d.process (bl.data(), br.data(), block);
    EXPECT_FALSE (d.isVoiceRinging (1));

    // Spillover off: the echoes stop at the switch.
    s.spillover = false;
    StereoDelay cut;
    setUp (cut, s, sampleRate, block);
    auto cl = x, cr = x;
    run (cut, cl, cr, 0, switchAt, block);
    cut.switchSlot (1);
    std::fill (cl.begin() + switchAt, cl.end(), 0.0f);
    std::fill (cr.begin() + switchAt, cr.end(), 0.0f);
    run (cut, cl, cr, switchAt, total, block);
    EXPECT_FALSE (cut.isVoiceRinging (0));
    EXPECT_EQ (spacetest::peakOf (cl, switchAt, total), 0.0f);
    EXPECT_EQ (spacetest::peakOf (cr, switchAt, total), 0.0f);
}

TEST (StereoDelay, TimeChangeGlidesInsteadOfJumping)
{
    // 500 -> 250 ms on a steady 210 Hz sine: a jump of the read position (52.5 periods) would
    // flip the echo's phase, a step of up to twice its amplitude; the 50 ms glide reads six times
    // faster for a while instead, a pitch bend whose steepest step stays near 6 x that of the sine.
    constexpr double sampleRate = 48000.0;
    constexpr int total = 96000;
    DelaySettings s;
    StereoDelay d;
    setUp (d, s, sampleRate, 480);

    auto l = testutil::sine (210.0, sampleRate, total, 0.5f);
    auto r = l;
    const auto sineStep = testutil::largestStep (l.data(), total);
    run (d, l, r, 0, 48480, 480); // the echo is then away from a zero crossing
    d.parameterChanged (id::leftTime, 250.0f);
    run (d, l, r, 48480, total, 480);

    EXPECT_LT (testutil::largestStep (l.data() + 24000, total - 24000), 7.0f * sineStep) << "the echo clicks when the time moves";
}

TEST (StereoDelay, ProcessingAndSwitchingAllocateNothing)
{
    DelaySettings s;
    s.feedback = 0.5f;
    StereoDelay d;
    setUp (d, s, 48000.0, 256);
    auto l = testutil::sine (220.0, 48000.0, 256);
    auto r = l;
    auto mono = l;

    testutil::AllocationCounter counter;

    for (int slot = 0; slot < 12; ++slot)
    {
        d.switchSlot (slot % StereoDelay::numVoices);
        d.setTempo (90.0 + slot);
        d.process (l.data(), r.data(), 256);
        d.process (mono.data(), mono.data(), 256);
    }

    d.switchSlot (-1);
    d.switchSlot (6);

    // After a state load the chain prepares again on the audio thread, at the same rate and size.
    d.prepare (48000.0, 256);
    EXPECT_EQ (counter.count(), 0u);
}
