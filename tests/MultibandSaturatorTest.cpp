#include "AllocationCounter.h"
#include "FrequencyResponse.h"
#include "TestHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/MultibandSaturator.h"

#include <gtest/gtest.h>

using bo::dsp::MultibandSaturator;
namespace sid = bo::ids::saturator;

namespace
{

constexpr double fs = 48000.0;

/** The layout's defaults: every band fully wet, no dry, 0 dB drive, soft clip only. */
struct SaturatorSettings
{
    float split1 = 333.0f, split2 = 4000.0f;
    std::array<float, 3> asymmetry { 0.0f, 0.0f, 0.0f }, saturation { 0.0f, 0.0f, 0.0f },
                         wet { 1.0f, 1.0f, 1.0f }, dry { 0.0f, 0.0f, 0.0f };
    float satMix = 1.0f, wsMix = 0.0f, b = 1.0f;
    int factor = 0;
    bool antiAliasing = false;
    int shape = -1; // waveshaper preset, -1 keeps Soft Clip
};

void setUp (MultibandSaturator& m, const SaturatorSettings& s, double sampleRate = fs, int blockSize = 512)
{
    m.attach (nullptr);
    m.parameterChanged (sid::lowMidSplit, s.split1);
    m.parameterChanged (sid::midHighSplit, s.split2);

    const char* const asymmetry[] = { sid::lowPreAsymmetry, sid::midPreAsymmetry, sid::highPreAsymmetry };
    const char* const saturation[] = { sid::lowSaturation, sid::midSaturation, sid::highSaturation };
    const char* const wet[] = { sid::lowWet, sid::midWet, sid::highWet };
    const char* const dry[] = { sid::lowDry, sid::midDry, sid::highDry };

    for (size_t b = 0; b < 3; ++b)
    {
        m.parameterChanged (asymmetry[b], s.asymmetry[b]);
        m.parameterChanged (saturation[b], s.saturation[b]);
        m.parameterChanged (wet[b], s.wet[b]);
        m.parameterChanged (dry[b], s.dry[b]);
    }

    m.parameterChanged (sid::satMix, s.satMix);
    m.parameterChanged (sid::wsMix, s.wsMix);
    m.parameterChanged (sid::b, s.b);
    m.parameterChanged (sid::enabled, 1.0f);
    m.setOversamplingFactor (s.factor);
    m.setAntiAliasing (s.antiAliasing);

    if (s.shape >= 0)
        m.getCurveModel().setShape (s.shape);

    m.prepare (sampleRate, blockSize, 2);
}

std::function<void (float*, float*, int)> stereoOf (MultibandSaturator& m)
{
    return [&m] (float* l, float* r, int n) { m.processStereo (l, r, n); };
}

/** Amplitude of the component at frequency f over a whole number of its periods. */
double amplitudeAt (const float* y, int n, double f)
{
    std::complex<double> sum;

    for (int i = 0; i < n; ++i)
        sum += (double) y[i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * f * i / fs);

    return 2.0 * std::abs (sum) / n;
}

/** Amplitude of harmonic k of f (sin t), for a static curve f. */
double harmonicOf (const std::function<double (double)>& curve, int k)
{
    constexpr int points = 4096;
    std::complex<double> sum;

    for (int i = 0; i < points; ++i)
    {
        const auto t = juce::MathConstants<double>::twoPi * i / points;
        sum += curve (std::sin (t)) * std::polar (1.0, -k * t);
    }

    return 2.0 * std::abs (sum) / points;
}

} // namespace

// At the layout's defaults a quiet signal passes the three bands and their soft clips nearly
// unchanged at every oversampling factor; with anti-aliasing the soft clip's first-order
// antiderivative averages neighbouring samples, which oversampling moves far above the audio band.
TEST (MultibandSaturator, SmallSignalsPassNearlyFlat)
{
    struct Case { int factor; bool antiAliasing; double topHz; };
    const Case cases[] = { { 0, false, 16000.0 }, { 1, true, 12000.0 }, { 2, true, 16000.0 }, { 3, true, 16000.0 }, { 4, true, 16000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("factor ") + juce::String (c.factor) + (c.antiAliasing ? " with" : " without") + " anti-aliasing");
        MultibandSaturator m;
        SaturatorSettings s;
        s.factor = c.factor;
        s.antiAliasing = c.antiAliasing;
        setUp (m, s);

        const auto h = testutil::impulseResponse (stereoOf (m), 16384, 256, 0, 1.0e-3f);

        for (double f = 100.0; f <= c.topHz; f *= 1.25)
            EXPECT_NEAR (testutil::magnitudeDb (h, f, fs), 0.0, 1.0) << f << " Hz";
    }
}

// The bands are fourth-order Linkwitz-Riley splits: low = low-pass at split 1, mid = high-pass at
// split 1 then low-pass at split 2, high = high-pass at split 2, each -6 dB at its split; the sum
// passes a 20 Hz high-pass. The dry levels carry the bands unprocessed, so each band's response
// can be measured on its own.
TEST (MultibandSaturator, BandsSplitAtTheCrossoverFrequencies)
{
    const double split1 = 333.0, split2 = 4000.0, q = 0.70710678;
    const auto lr4 = [&] (double f, double fc, bool hp) { return 2.0 * testutil::secondOrderDb (f, fc, q, fs, hp); };
    const auto out = [&] (double f) { return testutil::secondOrderDb (f, 20.0, q, fs, true); };
    const std::function<double (double)> band[] = {
        [&] (double f) { return lr4 (f, split1, false) + out (f); },
        [&] (double f) { return lr4 (f, split1, true) + lr4 (f, split2, false) + out (f); },
        [&] (double f) { return lr4 (f, split2, true) + out (f); } };

    for (int b = 0; b < 3; ++b)
    {
        SCOPED_TRACE (juce::String ("band ") + juce::String (b));
        MultibandSaturator m;
        SaturatorSettings s;
        s.wet = { 0.0f, 0.0f, 0.0f };
        s.dry[(size_t) b] = 1.0f;
        setUp (m, s);

        const auto h = testutil::impulseResponse (stereoOf (m), 32768);

        for (const double f : { split1 / 2.0, split1, split1 * 2.0, std::sqrt (split1 * split2), split2 / 2.0, split2, split2 * 2.0 })
        {
            const auto expected = band[b] (f);

            if (expected > -60.0)
                EXPECT_NEAR (testutil::magnitudeDb (h, f, fs), expected, std::max (0.05, std::abs (expected) * 0.01)) << f << " Hz";
        }

        EXPECT_NEAR (testutil::magnitudeDb (h, b == 0 ? split1 : split2, fs), -6.0, 0.15) << "at the band's split";
    }
}

// A full-scale 1 kHz sine through one band and one path: the output's harmonics are those of the
// curve applied to a sine, for waveshaper presets and for the soft clip x / sqrt(x^2 + B) at
// several B. Harmonics are compared by amplitude, so the filters' phase does not matter.
TEST (MultibandSaturator, TransferCurveAtFullScale)
{
    struct Case { const char* what; int shape; float b; };
    const Case cases[] = { { "Soft Clip", 1, 1.0f }, { "Hard Clip", 2, 1.0f }, { "Tube Warm", 3, 1.0f },
                           { "Foldback", 5, 1.0f }, { "Cheby 2nd", 14, 1.0f }, { "Cheby 3rd", 15, 1.0f },
                           { "soft clip B 1", -1, 1.0f }, { "soft clip B 0.01", -1, 0.01f }, { "soft clip B 99", -1, 99.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MultibandSaturator m;
        SaturatorSettings s;
        s.split1 = s.split2 = 22000.0f; // the low band carries the whole audio band
        s.wet = { 1.0f, 0.0f, 0.0f };
        s.satMix = c.shape < 0 ? 1.0f : 0.0f;
        s.wsMix = c.shape < 0 ? 0.0f : 1.0f;
        s.b = c.b;
        s.shape = c.shape;
        s.factor = 2;
        s.antiAliasing = true;
        setUp (m, s);

        const int n = 24000, window = 4800; // the last 100 periods
        auto l = testutil::sine (1000.0, fs, n, 1.0f), r = l;

        for (int start = 0; start < n; start += 512)
            m.processStereo (l.data() + start, r.data() + start, std::min (512, n - start));

        const auto& model = m.getCurveModel();
        const std::function<double (double)> curve = c.shape >= 0
            ? std::function<double (double)> ([&model] (double x) { return (double) model.lookup ((float) x); })
            : std::function<double (double)> ([b = (double) c.b] (double x) { return x / std::sqrt (x * x + b); });

        for (int k = 1; k <= 5; ++k)
        {
            const auto expected = harmonicOf (curve, k);
            EXPECT_NEAR (amplitudeAt (l.data() + n - window, window, 1000.0 * k), expected, 0.004 + 0.02 * expected) << "harmonic " << k;
        }
    }
}

// The latency reported for each factor is the true delay: with the saturator off the input comes
// out late by exactly that many samples; with it on the processed signal lines up with the one at
// factor 0 shifted by that many samples. A new factor counts from the moment it is handed over;
// asking again for the factor in effect cancels it.
TEST (MultibandSaturator, ReportedLatencyIsTheTrueDelayForEveryFactor)
{
    const auto quiet = [] (int n)
    {
        auto x = testutil::sine (220.0, fs, n, 0.05f);
        const auto y = testutil::sine (1870.0, fs, n, 0.05f);

        for (size_t i = 0; i < x.size(); ++i)
            x[i] += y[i];

        return x;
    };

    SaturatorSettings base;
    MultibandSaturator reference;
    setUp (reference, base, fs, 4096);
    auto refL = quiet (8192), refR = refL;
    reference.processStereo (refL.data(), refR.data(), 4096);
    reference.processStereo (refL.data() + 4096, refR.data() + 4096, 4096);

    for (int factor = 0; factor <= 4; ++factor)
    {
        SCOPED_TRACE (juce::String ("factor ") + juce::String (factor));
        SaturatorSettings s;
        s.factor = factor;
        MultibandSaturator m;
        setUp (m, s, fs, 4096);
        const auto latency = m.getLatencySamples();
        EXPECT_EQ (latency, MultibandSaturator::latencyForFactor (factor));
        EXPECT_EQ (factor == 0, latency == 0);

        // On: the best-matching shift of the factor-0 output.
        auto l = quiet (8192), r = l;
        m.processStereo (l.data(), r.data(), 4096);
        m.processStereo (l.data() + 4096, r.data() + 4096, 4096);
        int bestShift = -1;
        double bestError = 1.0e9;

        for (int shift = 0; shift < 32; ++shift)
        {
            double error = 0.0;

            for (int i = 2048; i < 8192; ++i)
                error += std::abs ((double) l[(size_t) i] - refL[(size_t) (i - shift)]);

            if (error < bestError)
            {
                bestError = error;
                bestShift = shift;
            }
        }

        EXPECT_EQ (bestShift, latency) << "the processed signal is late by another amount";

        // Off: the input, late by the latency.
        m.parameterChanged (sid::enabled, 0.0f);
        m.prepare (fs, 4096, 2);
        const auto h = testutil::impulseResponse (stereoOf (m), 64);
        const auto peakAt = std::max_element (h.begin(), h.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - h.begin();
        EXPECT_EQ (peakAt, latency);
        EXPECT_FLOAT_EQ (h[(size_t) peakAt], 1.0f);
    }

    MultibandSaturator m;
    SaturatorSettings s;
    s.factor = 2;
    setUp (m, s);
    m.setOversamplingFactor (3);
    EXPECT_EQ (m.getLatencySamples(), MultibandSaturator::latencyForFactor (3)) << "before any block";
    m.setOversamplingFactor (2);
    EXPECT_EQ (m.getLatencySamples(), MultibandSaturator::latencyForFactor (2)) << "the change back did not cancel";
    std::vector<float> l (512, 0.0f), r (512, 0.0f);
    m.processStereo (l.data(), r.data(), 512);
    EXPECT_EQ (m.getOversamplingFactor(), 2);
}

// Nothing is allocated on the audio thread, also when a new oversampling factor takes effect
// at the start of a block or the curve changes.
TEST (MultibandSaturator, ProcessingAllocatesNothingAlsoOnAFactorChange)
{
    MultibandSaturator m;
    SaturatorSettings s;
    s.wsMix = 0.5f;
    s.antiAliasing = true;
    s.factor = 1;
    setUp (m, s);
    auto l = testutil::sine (220.0, fs, 512), r = l;
    m.processStereo (l.data(), r.data(), 512);

    for (const int factor : { 4, 0, 3 })
    {
        m.setOversamplingFactor (factor);
        m.getCurveModel().setShape (factor + 2);

        testutil::AllocationCounter counter;
        m.processStereo (l.data(), r.data(), 512);
        m.processMono (l.data(), 512);
        EXPECT_EQ (counter.count(), 0u) << "factor " << factor;
        EXPECT_EQ (m.getOversamplingFactor(), factor);
    }
}

// The oversampled bands run in a baseline and an AVX2 version (the processor picks); both give
// the same samples, bit for bit, at every factor, with and without anti-aliasing, with both paths
// mixed in, drive, asymmetry and dry shares, in blocks that do not divide into the oversampler's
// chunks.
TEST (MultibandSaturator, VectorVersionsGiveIdenticalOutput)
{
    struct Case { int factor; bool antiAliasing; float wsMix; };
    const Case cases[] = { { 1, true, 0.0f }, { 2, true, 0.5f }, { 2, false, 0.0f }, { 3, false, 0.7f }, { 4, true, 0.3f } };
    const auto notes = testutil::readAudioFile (testutil::recordingFile ("clean-riff.wav"));
    ASSERT_GT (notes.getNumSamples(), 48000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("factor ") + juce::String (c.factor) + (c.antiAliasing ? " with" : " without") + " anti-aliasing");

        testutil::expectVectorVersionsIdentical ([&]
        {
            MultibandSaturator m;
            SaturatorSettings s;
            s.factor = c.factor;
            s.antiAliasing = c.antiAliasing;
            s.wsMix = c.wsMix;
            s.saturation = { 12.0f, 24.0f, 6.0f };
            s.asymmetry = { 0.5f, -0.3f, 0.0f };
            s.dry = { 0.2f, 0.0f, 0.4f };
            setUp (m, s, fs, 100);

            juce::AudioBuffer<float> b (2, 48000);
            b.copyFrom (0, 0, notes, 0, 0, 48000);
            b.copyFrom (1, 0, notes, 0, 0, 48000);
            b.applyGain (1, 0, 48000, -0.6f);   // the channels differ

            for (int start = 0; start + 100 <= b.getNumSamples(); start += 100)
                m.processStereo (b.getWritePointer (0, start), b.getWritePointer (1, start), 100);

            return b;
        });
    }
}

// The oversampled path is the plain formula on the framework's filters, bit for bit: a reference
// built from the framework's Linkwitz-Riley filters (low = LP at split 1, mid = HP at split 1
// then LP at split 2, high = HP at split 2), one framework oversampler per band, the band's 20 Hz
// high-pass, the drive, and the soft clip written out in full, with both square roots of its
// antiderivative's divided difference (x + p) / (sqrt (p^2 + B) + sqrt (x^2 + B)). The dry band
// signals are delayed by the oversamplers' latency. Steady settings, blocks of changing sizes.
TEST (MultibandSaturator, OversampledPathIsThePlainFormulaOnTheFrameworksFilters)
{
    // midPlain: the mid band's soft clip runs without anti-aliasing while the others use it.
    struct Case
    {
        int factor;
        bool antiAliasing;
        float drive, asymmetry, dry, b;
        bool midPlain = false;
    };
    const Case cases[] = {
        { 1, true, 0.0f, 0.0f, 0.0f, 1.0f },
        { 2, true, 0.0f, 0.0f, 0.0f, 1.0f },
        { 2, false, 18.0f, 0.3f, 0.25f, 0.5f },
        { 2, true, 30.0f, -0.6f, 0.4f, 4.0f },
        { 4, true, 12.0f, 0.0f, 0.1f, 1.0f },
        { 3, true, 20.0f, 0.8f, 0.2f, 0.2f, true },
    };
    const auto notes = testutil::readAudioFile (testutil::recordingFile ("clean-riff.wav"));
    ASSERT_GT (notes.getNumSamples(), 24000);
    const int blockSizes[] = { 128, 37, 200, 1, 16, 99 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("factor " + std::to_string (c.factor) + (c.antiAliasing ? " with" : " without") + " anti-aliasing, drive "
                      + std::to_string (c.drive) + (c.midPlain ? ", mid band without" : ""));

        MultibandSaturator m;
        SaturatorSettings s;
        s.factor = c.factor;
        s.antiAliasing = c.antiAliasing;
        s.saturation = { c.drive * 0.5f, c.drive, c.drive * 0.25f };
        s.asymmetry = { c.asymmetry, -c.asymmetry, c.asymmetry * 0.5f };
        s.dry = { c.dry, c.dry * 0.5f, c.dry };
        s.b = c.b;
        setUp (m, s, fs, 200);

        if (c.midPlain)
            m.getBand (1).antiAliasing = false;

        // The reference, per band b: crossover filters, oversampler, high-pass and clip memory.
        using Lr = juce::dsp::LinkwitzRileyFilter<float>;
        using Type = juce::dsp::LinkwitzRileyFilterType;
        Lr lowLp, midHp, midLp, highHp;
        const std::pair<Lr*, Type> crossovers[] = { { &lowLp, Type::lowpass }, { &midHp, Type::highpass },
                                                    { &midLp, Type::lowpass }, { &highHp, Type::highpass } };

        for (auto& [filter, type] : crossovers)
        {
            filter->setType (type);
            filter->prepare ({ fs, 200, 2 });
            filter->setCutoffFrequency (type == Type::lowpass && filter == &lowLp ? s.split1
                                        : filter == &midHp ? s.split1 : s.split2);
        }

        std::vector<std::unique_ptr<juce::dsp::Oversampling<float>>> oversamplers;
        const auto highRate = fs * (double) (1 << c.factor);
        const auto bandHighPass = juce::dsp::IIR::Coefficients<float>::makeHighPass (highRate, 20.0f, 0.70710678f);
        const auto outputHighPass = juce::dsp::IIR::Coefficients<float>::makeHighPass (fs, 20.0f, 0.70710678f);
        std::array<std::array<juce::dsp::IIR::Filter<float>, 2>, 3> bandFilters;
        std::array<juce::dsp::IIR::Filter<float>, 2> outputFilters;
        std::array<std::array<float, 2>, 3> previous {};
        std::array<std::array<std::vector<float>, 2>, 3> dryHistory;   // band signals, the newest last

        for (int b = 0; b < 3; ++b)
        {
            oversamplers.push_back (std::make_unique<juce::dsp::Oversampling<float>> (2, (size_t) c.factor,
                                    juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true));
            oversamplers.back()->initProcessing (200);

            for (auto& f : bandFilters[(size_t) b])
                f.coefficients = bandHighPass;
        }

        for (auto& f : outputFilters)
            f.coefficients = outputHighPass;

        const auto latency = MultibandSaturator::latencyForFactor (c.factor);
        const auto bValue = c.b;

        int position = 0;

        for (int round = 0; position + 200 <= 24000; ++round)
        {
            const auto n = blockSizes[(size_t) round % std::size (blockSizes)];
            juce::AudioBuffer<float> actual (2, n), bands[3] = { { 2, n }, { 2, n }, { 2, n } };

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    actual.setSample (ch, i, notes.getSample (0, position + i) * (ch == 0 ? 1.5f : -1.1f));

            // Reference: split, then up, band step, down per band.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const auto x = actual.getSample (ch, i);
                    bands[0].setSample (ch, i, lowLp.processSample (ch, x));
                    bands[2].setSample (ch, i, highHp.processSample (ch, x));
                    bands[1].setSample (ch, i, midLp.processSample (ch, midHp.processSample (ch, x)));
                }

            juce::AudioBuffer<float> dryBands[3] = { { 2, n }, { 2, n }, { 2, n } };

            for (int b = 0; b < 3; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                {
                    auto& history = dryHistory[(size_t) b][(size_t) ch];

                    for (int i = 0; i < n; ++i)
                    {
                        history.push_back (bands[b].getSample (ch, i));
                        const auto back = (int) history.size() - 1 - latency;
                        dryBands[b].setSample (ch, i, back >= 0 ? history[(size_t) back] : 0.0f);
                    }
                }

                const auto d = std::pow (10.0f, s.saturation[(size_t) b] / 20.0f);
                const auto g = std::pow (d, -2.5f) * 0.65f + 0.35f;
                const auto a = s.asymmetry[(size_t) b];
                const auto smooth = c.antiAliasing && ! (c.midPlain && b == 1);
                juce::dsp::AudioBlock<float> block (bands[b]);
                auto up = oversamplers[(size_t) b]->processSamplesUp (block);

                for (int ch = 0; ch < 2; ++ch)
                    for (size_t i = 0; i < up.getNumSamples(); ++i)
                    {
                        auto u = up.getSample (ch, (int) i);
                        u *= a >= 0.0f ? (u < 0.0f ? 1.0f - a : 1.0f) : (u >= 0.0f ? 1.0f + a : 1.0f);
                        const auto x = bandFilters[(size_t) b][(size_t) ch].processSample (u) * d;
                        auto& p = previous[(size_t) b][(size_t) ch];
                        const auto clip = smooth ? (x + p) / (std::sqrt (p * p + bValue) + std::sqrt (x * x + bValue))
                                                 : x / std::sqrt (x * x + bValue);
                        p = x;
                        up.setSample (ch, (int) i, clip * g * 1.0f);
                    }

                oversamplers[(size_t) b]->processSamplesDown (block);
            }

            juce::AudioBuffer<float> expected (2, n);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    float sum = 0.0f;

                    for (int b = 0; b < 3; ++b)
                        sum += s.wet[(size_t) b] * bands[b].getSample (ch, i) + s.dry[(size_t) b] * dryBands[b].getSample (ch, i);

                    expected.setSample (ch, i, outputFilters[(size_t) ch].processSample (sum));
                }

            m.processStereo (actual.getWritePointer (0), actual.getWritePointer (1), n);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << ", sample " << position + i;

            position += n;
        }
    }
}
