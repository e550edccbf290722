#include "AllocationCounter.h"
#include "SweepTestHelpers.h"
#include "TestHelpers.h"
#include "dsp/Flanger.h"

#include <gtest/gtest.h>

using bo::dsp::Flanger;

namespace
{

struct FlangerSettings : sweeptest::SweepSettings
{
    float minDelayMs = 1.0f, maxDelayMs = 5.0f, feedback = 0.0f, mix = 1.0f;
};

/** A flanger with the given settings, switched on and prepared (no parameter tree needed: the
    listener is called directly with full ids). */
void setUp (Flanger& f, const FlangerSettings& s, double sampleRate, int blockSize = 512, const char* prefix = "flanger")
{
    f.attach (nullptr, prefix);
    const juce::String p (prefix);
    f.parameterChanged (p + "MinDelay", s.minDelayMs);
    f.parameterChanged (p + "MaxDelay", s.maxDelayMs);
    f.parameterChanged (p + "Feedback", s.feedback);
    f.parameterChanged (p + "Mix", s.mix);
    sweeptest::applySweepAndSwitchOn (f, p, s);
    f.prepare (sampleRate, blockSize);
}

void processStereoInBlocks (Flanger& f, std::vector<float>& l, std::vector<float>& r, int blockSize)
{
    for (int start = 0; start < (int) l.size(); start += blockSize)
    {
        const auto n = std::min (blockSize, (int) l.size() - start);
        f.processStereo (l.data() + start, r.data() + start, n);
    }
}

/** A linear ramp goes through linear interpolation unchanged, so the delay of every output sample
    can be read back exactly: delay = n - y[n] / slope. */
constexpr float rampSlope = 1.0e-4f;

std::vector<float> ramp (int numSamples)
{
    std::vector<float> x ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = rampSlope * (float) i;

    return x;
}

std::vector<double> measuredDelays (const std::vector<float>& y)
{
    std::vector<double> d (y.size());

    for (size_t n = 0; n < y.size(); ++n)
        d[n] = (double) n - (double) y[n] / rampSlope;

    return d;
}

/** The sweep a sine LFO at rate hz gives, in samples: the oscillator starts at phase 0 and its
    function is called with phase - pi, so the sweep starts in the middle and moves down first. */
double expectedSineDelay (int n, double hz, const FlangerSettings& s, double fs)
{
    const auto lfo = std::sin (juce::MathConstants<double>::twoPi * hz * n / fs - juce::MathConstants<double>::pi);
    return ((lfo + 1.0) * 0.5 * (s.maxDelayMs - s.minDelayMs) + s.minDelayMs) * 0.001 * fs;
}

} // namespace

// The delay in samples is time x sample rate, also below one sample, where the flanger must read
// the newest input (the current sample and the one before), not whatever the line held one
// buffer length ago.
TEST (Flanger, FixedDelayInSamplesMatchesTheDelayTime)
{
    struct Case { double fs; float ms; };
    const Case cases[] = { { 48000.0, 1.0f }, { 44100.0, 10.0f }, { 48000.0, 66.0f }, { 96000.0, 0.37f },
                           { 48000.0, 0.01f }, { 44100.0, 0.0f }, { 48000.0, 0.015f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.ms) + " ms at " + juce::String (c.fs) + " Hz");
        Flanger f;
        FlangerSettings s;
        s.minDelayMs = s.maxDelayMs = c.ms;
        setUp (f, s, c.fs);

        const int n = 12000; // longer than the delay line, so a stale read would show
        auto l = ramp (n), r = ramp (n);
        processStereoInBlocks (f, l, r, 512);

        const auto expected = (double) (c.ms * 0.001f * (float) c.fs);
        const auto delays = measuredDelays (l);
        const auto delaysRight = measuredDelays (r);

        for (int i = 4000; i < n; i += 97)
        {
            ASSERT_NEAR (delays[(size_t) i], expected, 0.02) << "left delay wrong at sample " << i;
            ASSERT_NEAR (delaysRight[(size_t) i], expected, 0.02) << "right delay wrong at sample " << i;
        }
    }
}

TEST (Flanger, SubSampleDelayInterpolatesBetweenCurrentAndPreviousInput)
{
    Flanger f;
    FlangerSettings s;
    s.minDelayMs = s.maxDelayMs = 0.01f; // 0.48 samples at 48 kHz
    setUp (f, s, 48000.0);

    juce::Random rng (7);
    std::vector<float> x (8000), l, r;

    for (auto& v : x)
        v = rng.nextFloat() * 2.0f - 1.0f;

    l = r = x;
    processStereoInBlocks (f, l, r, 256);

    const auto d = 0.01f * 0.001f * 48000.0f;

    for (size_t i = 1; i < x.size(); ++i)
        ASSERT_NEAR (l[i], (1.0f - d) * x[i] + d * x[i - 1], 1.0e-5f) << "sample " << i;
}

// A sine sweep between MinDelay and MaxDelay at the left rate; the right channel follows the left
// LFO while linked and its own rate when not. MinDelay above MaxDelay runs the sweep backwards.
TEST (Flanger, SineSweepFollowsRateAndDelayRange)
{
    struct Case { float minMs, maxMs, leftHz, rightHz; bool linked; double fs; };
    const Case cases[] = { { 1.0f, 5.0f, 2.0f, 2.0f, true, 48000.0 },
                           { 1.0f, 5.0f, 1.0f, 3.0f, true, 48000.0 },
                           { 1.0f, 5.0f, 1.0f, 3.0f, false, 48000.0 },
                           { 10.0f, 2.0f, 0.7f, 0.7f, false, 44100.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("rates ") + juce::String (c.leftHz) + "/" + juce::String (c.rightHz) + (c.linked ? " linked" : " unlinked"));
        Flanger f;
        FlangerSettings s;
        s.minDelayMs = c.minMs;
        s.maxDelayMs = c.maxMs;
        s.leftRate = c.leftHz;
        s.rightRate = c.rightHz;
        s.linked = c.linked;
        setUp (f, s, c.fs);

        const int n = (int) c.fs;
        auto l = ramp (n), r = ramp (n);
        processStereoInBlocks (f, l, r, 300);

        const auto dl = measuredDelays (l), dr = measuredDelays (r);
        const auto rightHz = c.linked ? c.leftHz : c.rightHz;

        for (int i = 1000; i < n; i += 31)
        {
            ASSERT_NEAR (dl[(size_t) i], expectedSineDelay (i, c.leftHz, s, c.fs), 0.6) << "left sweep off at sample " << i;
            ASSERT_NEAR (dr[(size_t) i], expectedSineDelay (i, rightHz, s, c.fs), 0.6) << "right sweep off at sample " << i;
        }
    }
}

// With tempo sync the rate is cycles per beat x BPM / 60, the tempo limited to 20..300 BPM and the
// rate to 0.01..20 Hz.
TEST (Flanger, TempoSyncedRateFollowsNoteValueAndTempo)
{
    struct Case { int note; double bpm; double expectedHz; };
    const Case cases[] = { { 7, 90.0, 1.5 },      // "1/4": one cycle per beat
                           { 6, 120.0, 1.5 },     // "1/2T": 0.75 cycles per beat
                           { 10, 120.0, 4.0 },    // "1/8"
                           { 15, 300.0, 20.0 },   // "1/32" at 300 BPM is 40 Hz before the limit
                           { 7, 500.0, 5.0 },     // tempo limited to 300 BPM
                           { 7, 5.0, 1.0 / 3.0 } }; // tempo limited to 20 BPM

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("note ") + juce::String (c.note) + " at " + juce::String (c.bpm) + " BPM");
        Flanger f;
        FlangerSettings s;
        s.tempoSync = true;
        s.leftNote = s.rightNote = c.note;
        s.leftRate = s.rightRate = 7.0f; // the free rate must not be used
        f.setTempo (c.bpm);
        setUp (f, s, 48000.0);

        const int n = 24000;
        auto l = ramp (n), r = ramp (n);
        processStereoInBlocks (f, l, r, 512);
        const auto d = measuredDelays (l);

        for (int i = 1000; i < n; i += 53)
            ASSERT_NEAR (d[(size_t) i], expectedSineDelay (i, c.expectedHz, s, 48000.0), 0.6) << "sample " << i;
    }
}

// A host tempo told to a running synced flanger changes its rate (after the oscillators' 50 ms
// glide); an unsynced one ignores the tempo.
TEST (Flanger, HostTempoChangesOnlyASyncedRate)
{
    for (const bool synced : { true, false })
    {
        Flanger f;
        FlangerSettings s;
        s.tempoSync = synced;
        s.leftRate = s.rightRate = 2.0f; // 120 BPM at "1/4" gives the same 2 Hz
        setUp (f, s, 48000.0);

        const int n = 48000 * 3;
        auto l = ramp (n), r = ramp (n);

        // Half a second at 120 BPM, then 60 BPM.
        f.processStereo (l.data(), r.data(), 0);

        for (int start = 0; start < n; start += 480)
        {
            if (start == 24000)
                f.setTempo (60.0);

            f.processStereo (l.data() + start, r.data() + start, 480);
        }

        // Count the downward passes through the middle of the sweep (one per LFO cycle) in the
        // last two seconds, with hysteresis.
        const auto d = measuredDelays (l);
        int cycles = 0;
        bool high = d[48000] > 144.0;

        for (int i = 48000; i < n; ++i)
        {
            if (high && d[(size_t) i] < 124.0)
            {
                ++cycles;
                high = false;
            }
            else if (! high && d[(size_t) i] > 164.0)
            {
                high = true;
            }
        }

        EXPECT_EQ (cycles, synced ? 2 : 4) << (synced ? "synced rate did not follow 60 BPM" : "unsynced rate followed the tempo");
    }
}

// Feedback adds the delayed signal back into the line: repeats at multiples of the delay, each
// scaled by the feedback (negative feedback alternates the sign).
TEST (Flanger, FeedbackRepeatsAtMultiplesOfTheDelay)
{
    for (const float fb : { 0.5f, -0.7f, 0.95f })
    {
        SCOPED_TRACE (fb);
        Flanger f;
        FlangerSettings s;
        s.minDelayMs = s.maxDelayMs = 2.0f; // 96 samples
        s.feedback = fb;
        setUp (f, s, 48000.0);

        std::vector<float> l (1024, 0.0f), r (1024, 0.0f);
        l[0] = r[0] = 1.0f;
        processStereoInBlocks (f, l, r, 128);

        for (int k = 1; k <= 8; ++k)
            EXPECT_NEAR (l[(size_t) (96 * k)], std::pow (fb, (float) (k - 1)), 1.0e-4f) << "repeat " << k;

        EXPECT_NEAR (l[0], 0.0f, 1.0e-6f);
        EXPECT_NEAR (l[50], 0.0f, 1.0e-6f);
    }
}

// Barber-pole: the two crossfaded taps are normalised by their window sum, so a steady signal
// passes at unit gain; "Barberpole Down" mirrors the "Up" sweep around the middle of the range.
TEST (Flanger, BarberPoleTapsAreNormalisedAndDownMirrorsUp)
{
    const double fs = 48000.0;
    const int n = 48000;

    for (const int mode : { 1, 2 })
    {
        Flanger f;
        FlangerSettings s;
        s.mode = mode;
        s.leftRate = s.rightRate = 1.3f;
        setUp (f, s, fs);
        std::vector<float> l (n, 0.5f), r (n, 0.5f);
        processStereoInBlocks (f, l, r, 512);

        for (int i = 1000; i < n; i += 17)
            ASSERT_NEAR (l[(size_t) i], 0.5f, 1.0e-4f) << "mode " << mode << ": steady input not at unit gain, sample " << i;
    }

    std::vector<double> delays[2];

    for (const int mode : { 1, 2 })
    {
        Flanger f;
        FlangerSettings s;
        s.mode = mode;
        s.leftRate = s.rightRate = 1.3f;
        setUp (f, s, fs);
        auto l = ramp (n), r = ramp (n);
        processStereoInBlocks (f, l, r, 512);
        delays[mode - 1] = measuredDelays (l);
    }

    const auto middleTwice = (1.0 + 5.0) * 0.001 * fs; // min + max, in samples
    int rising = 0, counted = 0;

    for (int i = 1000; i < n; ++i)
    {
        ASSERT_NEAR (delays[0][(size_t) i] + delays[1][(size_t) i], middleTwice, 0.05) << "sample " << i;
        ASSERT_GE (delays[0][(size_t) i], 48.0 - 0.05);
        ASSERT_LE (delays[0][(size_t) i], 240.0 + 0.05);

        if (i % 8 == 0)
        {
            ++counted;
            rising += delays[0][(size_t) i] > delays[0][(size_t) i - 8] ? 1 : 0;
        }
    }

    EXPECT_GT (rising, counted * 6 / 10) << "the up mode's delay does not mostly rise";
}

TEST (Flanger, MonoMatchesTheLeftChannelOfStereo)
{
    for (const int mode : { 0, 1, 2 })
    {
        Flanger stereo, mono;
        FlangerSettings s;
        s.mode = mode;
        s.feedback = 0.6f;
        s.mix = 0.5f;
        s.leftRate = 0.8f;
        s.rightRate = 3.0f;
        s.linked = false;
        setUp (stereo, s, 48000.0);
        setUp (mono, s, 48000.0);

        auto l = testutil::sine (330.0, 48000.0, 20000), r = testutil::sine (1000.0, 48000.0, 20000);
        auto m = l;
        processStereoInBlocks (stereo, l, r, 256);

        for (int start = 0; start < (int) m.size(); start += 256)
            mono.processMono (m.data() + start, std::min (256, (int) m.size() - start));

        for (size_t i = 0; i < m.size(); ++i)
            ASSERT_FLOAT_EQ (m[i], l[i]) << "mode " << mode << " sample " << i;
    }
}

// Two instances with different prefixes take only their own parameters.
TEST (Flanger, TwinInstancesTakeOnlyTheirOwnParameters)
{
    Flanger first, second;
    FlangerSettings s;
    s.minDelayMs = s.maxDelayMs = 1.0f;
    setUp (first, s, 48000.0, 512, "flanger");
    setUp (second, s, 48000.0, 512, "flanger2");

    // Changes addressed to the second instance, delivered to both listeners.
    for (auto* f : { &first, &second })
    {
        f->parameterChanged ("flanger2MinDelay", 3.0f);
        f->parameterChanged ("flanger2MaxDelay", 3.0f);
    }

    std::vector<float> l1 (1024, 0.0f), r1 (1024, 0.0f);
    l1[0] = 1.0f;
    auto l2 = l1, r2 = r1;
    // Let the 6 ms delay ramps settle first.
    std::vector<float> silenceL (4096, 0.0f), silenceR (4096, 0.0f);
    first.processStereo (silenceL.data(), silenceR.data(), 512);
    second.processStereo (silenceL.data(), silenceR.data(), 512);
    first.processStereo (l1.data(), r1.data(), 512);
    second.processStereo (l2.data(), r2.data(), 512);

    EXPECT_NEAR (l1[48], 1.0f, 1.0e-5f) << "the first flanger took the second one's delay";
    EXPECT_NEAR (l2[144], 1.0f, 1.0e-5f) << "the second flanger ignored its own delay";
}

// Switching off while a resonant flanged signal plays crossfades to the dry signal over 256
// samples: no step larger than those of the wet or the dry signal. (Switching on fades in the
// same way; there the delayed copy of a signal that started while the flanger was idle sets in
// with its onset, as in any delay.)
TEST (Flanger, SwitchingOnAndOffIsClickFree)
{
    Flanger f;
    FlangerSettings s;
    s.feedback = 0.8f;
    s.mix = 1.0f;
    setUp (f, s, 48000.0);
    f.parameterChanged ("flangerEnabled", 0.0f);
    f.prepare (48000.0, 512);

    auto l = testutil::sine (220.0, 48000.0, 48000), r = l;
    const auto inputStep = testutil::largestStep (l.data(), (int) l.size());

    for (int start = 0; start < (int) l.size(); start += 512)
    {
        if (start == 0)     f.parameterChanged ("flangerEnabled", 1.0f);
        if (start == 30720) f.parameterChanged ("flangerEnabled", 0.0f);
        f.processStereo (l.data() + start, r.data() + start, std::min (512, (int) l.size() - start));
    }

    // The resonant wet signal moves faster than the dry one; a fade may not exceed either.
    const auto wetStep = testutil::largestStep (l.data() + 16384, 30720 - 16384);
    EXPECT_LT (testutil::largestStep (l.data(), (int) l.size()), std::max (wetStep, inputStep) * 1.2f) << "click when switching the flanger";
}

TEST (Flanger, ProcessingAllocatesNothing)
{
    for (const int mode : { 0, 1, 2 })
    {
        Flanger f;
        FlangerSettings s;
        s.mode = mode;
        s.tempoSync = true;
        setUp (f, s, 48000.0);
        auto l = testutil::sine (220.0, 48000.0, 512), r = l;
        f.parameterChanged ("flangerWaveform", 3.0f); // installed by the next block

        testutil::AllocationCounter counter;
        f.setTempo (133.0);
        f.processStereo (l.data(), r.data(), 512);
        f.processMono (l.data(), 512);
        EXPECT_EQ (counter.count(), 0u) << "mode " << mode;
    }
}
