#include "AllocationCounter.h"
#include "FrequencyResponse.h"
#include "TestHelpers.h"
#include "dsp/Wah.h"

#include <gtest/gtest.h>

using bo::dsp::Wah;

namespace
{

struct WahSettings
{
    float position = 0.5f, q = 5.0f, minHz = 400.0f, maxHz = 2500.0f, mix = 1.0f;
};

void setUp (Wah& w, const WahSettings& s, double sampleRate, const char* prefix = "wah")
{
    w.attach (nullptr, prefix);
    const juce::String id (prefix);
    w.parameterChanged (id + "Position", s.position);
    w.parameterChanged (id + "Q", s.q);
    w.parameterChanged (id + "MinFreq", s.minHz);
    w.parameterChanged (id + "MaxFreq", s.maxHz);
    w.parameterChanged (id + "Mix", s.mix);
    w.parameterChanged (id + "Enabled", 1.0f);
    w.prepare (sampleRate, 512);
}

/** The frequency of the largest magnitude on a fine logarithmic grid between lo and hi. */
double peakFrequency (const std::vector<float>& h, double fs, double lo, double hi)
{
    double best = lo, bestDb = -1.0e9;

    for (int i = 0; i <= 1000; ++i)
    {
        const auto f = lo * std::pow (hi / lo, i / 1000.0);
        const auto db = testutil::magnitudeDb (h, f, fs);

        if (db > bestDb)
        {
            bestDb = db;
            best = f;
        }
    }

    return best;
}

/** A second-order band-pass with peak gain 1 at f0, evaluated through the bilinear transform's
    frequency warping: 1 / sqrt (1 + Q^2 (w / w0 - w0 / w)^2) with w = tan (pi f / fs). */
double bandPassDb (double f, double f0, double q, double fs)
{
    const auto w = std::tan (juce::MathConstants<double>::pi * f / fs);
    const auto w0 = std::tan (juce::MathConstants<double>::pi * f0 / fs);
    const auto d = q * (w / w0 - w0 / w);
    return -10.0 * std::log10 (1.0 + d * d);
}

} // namespace

// The centre sits at MinFreq + (MaxFreq - MinFreq) x Position with unit gain there; an octave
// away the response is the band-pass's for that Q, and far from the centre each side falls by
// 6 dB per octave.
TEST (Wah, PeakAtTheCentreWithBandPassSlopes)
{
    struct Case { float position, minHz, maxHz, q; double fs; };
    const Case cases[] = { { 0.5f, 400.0f, 2500.0f, 5.0f, 48000.0 },
                           { 0.0f, 400.0f, 2500.0f, 2.0f, 44100.0 },
                           { 1.0f, 400.0f, 2500.0f, 10.0f, 48000.0 },
                           { 0.25f, 3000.0f, 300.0f, 1.0f, 96000.0 } }; // MinFreq above MaxFreq runs the other way

    for (const auto& c : cases)
    {
        const auto f0 = (double) (c.minHz + (c.maxHz - c.minHz) * c.position);
        SCOPED_TRACE (juce::String ("centre ") + juce::String (f0) + " Hz, Q " + juce::String (c.q));
        Wah w;
        WahSettings s;
        s.position = c.position;
        s.minHz = c.minHz;
        s.maxHz = c.maxHz;
        s.q = c.q;
        setUp (w, s, c.fs);

        // The centre glides from where it was (1 kHz at construction) before the impulse.
        const auto h = testutil::impulseResponse ([&] (float* l, float* r, int n) { w.processStereo (l, r, n); },
                                                  8192, 256, 8192);
        EXPECT_NEAR (w.getCentreFrequency(), f0, f0 * 1.0e-4);
        EXPECT_NEAR (peakFrequency (h, c.fs, f0 / 4.0, f0 * 4.0) / f0, 1.0, 0.005);
        EXPECT_NEAR (testutil::magnitudeDb (h, f0, c.fs), 0.0, 0.05);

        for (const double octave : { 0.5, 2.0 })
            EXPECT_NEAR (testutil::magnitudeDb (h, f0 * octave, c.fs), bandPassDb (f0 * octave, f0, c.q, c.fs), 0.1) << "an octave away, x" << octave;

        // Far below the centre: 6 dB per octave.
        const auto slope = testutil::magnitudeDb (h, f0 / 16.0, c.fs) - testutil::magnitudeDb (h, f0 / 32.0, c.fs);
        EXPECT_NEAR (slope, 6.0, 0.2);
    }
}

// The centre frequency is held at 20 kHz, and below the Nyquist frequency at low sample rates,
// so the filter design stays valid and the output stays finite.
TEST (Wah, CentreStaysBelowNyquistAtEveryRate)
{
    for (const double fs : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        Wah w;
        WahSettings s;
        s.position = 1.0f;
        s.minHz = s.maxHz = 22000.0f;
        s.q = 1.0f;
        setUp (w, s, fs);

        auto l = testutil::sine (1000.0, fs, 8192), r = l;

        for (int start = 0; start < 8192; start += 512)
            w.processStereo (l.data() + start, r.data() + start, 512);

        const auto expected = std::min (20000.0, 0.49 * fs);
        EXPECT_NEAR (w.getCentreFrequency(), expected, 1.0);
        EXPECT_LT (w.getCentreFrequency(), fs * 0.5);
        EXPECT_TRUE (std::all_of (l.begin(), l.end(), [] (float v) { return std::isfinite (v) && std::abs (v) < 2.0f; }));
    }
}

// The filter is redesigned on every eighth sample of the stream whatever the block size, so a
// moving pedal sounds the same in blocks of 3 as in blocks of 512; Mix blends with the dry signal.
TEST (Wah, PedalMovesTheSameInAnyBlockSizeAndMixBlends)
{
    for (const float mix : { 1.0f, 0.5f, 0.0f })
    {
        SCOPED_TRACE (mix);
        std::vector<float> outputs[2];
        const int blockSizes[] = { 3, 512 };

        for (int k = 0; k < 2; ++k)
        {
            Wah w;
            WahSettings s;
            s.mix = mix;
            s.position = 0.0f;
            setUp (w, s, 48000.0);

            auto l = testutil::sine (700.0, 48000.0, 12000), r = l;
            const auto dry = l;

            for (int start = 0; start < 12000; start += blockSizes[k])
            {
                if (start == 3072)
                    w.parameterChanged ("wahPosition", 1.0f); // a pedal step

                w.processStereo (l.data() + start, r.data() + start, std::min (blockSizes[k], 12000 - start));
            }

            if (mix == 0.0f)
                for (size_t i = 0; i < l.size(); ++i)
                    ASSERT_EQ (l[i], dry[i]) << "mix 0 changed the signal at " << i;

            outputs[k] = l;
        }

        // Both runs take the step at sample 3072, a block start for both sizes.
        for (size_t i = 0; i < outputs[0].size(); ++i)
            ASSERT_NEAR (outputs[0][i], outputs[1][i], 1.0e-6f) << "sample " << i;
    }
}

TEST (Wah, TwinInstancesTakeOnlyTheirOwnParameters)
{
    WahSettings s;
    s.position = 0.0f; // centre at 400 Hz
    Wah first, second;
    setUp (first, s, 48000.0, "wah");
    setUp (second, s, 48000.0, "wah2");

    for (auto* w : { &first, &second })
        w->parameterChanged ("wah2Position", 1.0f);

    std::vector<float> l (8192, 0.0f), r (8192, 0.0f);

    for (int start = 0; start < 8192; start += 512)
    {
        first.processStereo (l.data() + start, r.data() + start, 512);
        second.processStereo (l.data() + start, r.data() + start, 512);
    }

    EXPECT_NEAR (first.getCentreFrequency(), 400.0f, 1.0f) << "the first wah took the second one's position";
    EXPECT_NEAR (second.getCentreFrequency(), 2500.0f, 1.0f) << "the second wah ignored its own position";
}

// The band-pass is redesigned every eighth sample on the audio thread without allocating.
TEST (Wah, ProcessingAllocatesNothing)
{
    Wah w;
    WahSettings s;
    setUp (w, s, 48000.0);
    auto l = testutil::sine (220.0, 48000.0, 512), r = l;
    w.parameterChanged ("wahPosition", 0.9f);

    testutil::AllocationCounter counter;
    w.processStereo (l.data(), r.data(), 512);
    w.processMono (l.data(), 512);
    EXPECT_EQ (counter.count(), 0u);
}
