#include "FrequencyResponse.h"
#include "TestHelpers.h"
#include "dsp/HpLpFilter.h"

#include <gtest/gtest.h>

using bo::dsp::HpLpFilter;

namespace
{

/** An attached-style filter (prefix "flt1") with the given values, switched on and prepared. */
void setUp (HpLpFilter& f, float hp, float lp, float q, double fs, const char* prefix = "flt1")
{
    f.attach (nullptr, prefix);
    const juce::String p (prefix);
    f.parameterChanged (p + "HPFFreq", hp);
    f.parameterChanged (p + "LPFFreq", lp);
    f.parameterChanged (p + "FilterQ", q);
    f.parameterChanged (p + "Enabled", 1.0f);
    f.prepare (fs, 512, 2);
}

} // namespace

// Each slope is two identical second-order sections, so at Q 0.707 it is a fourth-order
// Linkwitz-Riley slope: -6 dB at the cut-off and about -24.6 dB an octave into the stop band.
// Other Qs give the square of the second-order response. A cut-off at or above half the sample
// rate is held at 0.49 x the rate; a low-pass below the high-pass is not corrected.
TEST (HpLpFilter, ResponseAtTheCutOffsAndAnOctaveAway)
{
    struct Case { float hp, lp, q; double fs; double effectiveLp; };
    const Case cases[] = { { 100.0f, 5000.0f, 0.707f, 48000.0, 5000.0 },
                           { 80.0f, 3000.0f, 2.0f, 44100.0, 3000.0 },
                           { 20.0f, 20000.0f, 0.707f, 48000.0, 20000.0 },  // the defaults: -6 dB at 20 Hz and 20 kHz
                           { 500.0f, 400.0f, 0.707f, 48000.0, 400.0 },    // low-pass below the high-pass
                           { 200.0f, 20000.0f, 0.5f, 32000.0, 0.49 * 32000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hp) + " / " + juce::String (c.lp) + " Hz, Q " + juce::String (c.q) + ", fs " + juce::String (c.fs));
        HpLpFilter f;
        setUp (f, c.hp, c.lp, c.q, c.fs);

        const auto h = testutil::impulseResponse ([&] (float* l, float* r, int n) { f.processStereo (l, r, n); }, 48000);
        const auto expectedDb = [&] (double freq)
        {
            return 2.0 * testutil::secondOrderDb (freq, c.hp, c.q, c.fs, true)
                 + 2.0 * testutil::secondOrderDb (freq, c.effectiveLp, c.q, c.fs, false);
        };

        for (const double freq : { (double) c.hp * 0.5, (double) c.hp, (double) c.hp * 2.0, c.effectiveLp * 0.5, c.effectiveLp, c.effectiveLp * 2.0 })
        {
            if (freq >= 0.48 * c.fs)
                continue;

            const auto expected = expectedDb (freq);
            EXPECT_NEAR (testutil::magnitudeDb (h, freq, c.fs), expected, std::max (0.05, std::abs (expected) * 0.005)) << freq << " Hz";
        }

        if (c.q == 0.707f && c.lp > c.hp * 16.0f)
        {
            EXPECT_NEAR (testutil::magnitudeDb (h, c.hp, c.fs), -6.0, 0.1);
            EXPECT_NEAR (testutil::magnitudeDb (h, c.hp * 0.5, c.fs), -24.6, 0.2);
        }
    }
}

// The delay voices run the filter sample by sample: with the switch on it sounds like the block
// path, with the switch off it answers its input exactly.
TEST (HpLpFilter, SampleProcessingMatchesBlocksAndPassesWhenOff)
{
    HpLpFilter blockFilter, sampleFilter;
    blockFilter.prepare (48000.0, 512, 1);
    sampleFilter.prepare (48000.0, 512, 1);

    for (auto* f : { &blockFilter, &sampleFilter })
    {
        f->setValues (150.0f, 3000.0f, 1.2f);
        f->setEnabled (true);
    }

    // Let the 20 ms ramps of both reach the new values.
    std::vector<float> silence (2048, 0.0f);
    blockFilter.processMono (silence.data(), 512);
    blockFilter.processMono (silence.data() + 512, 512);

    for (int i = 0; i < 2048; ++i)
        sampleFilter.processSample (0.0f);

    auto x = testutil::sine (440.0, 48000.0, 4096);
    auto blocks = x;

    for (int start = 0; start < 4096; start += 512)
        blockFilter.processMono (blocks.data() + start, 512);

    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (sampleFilter.processSample (x[i]), blocks[i], 1.0e-5f) << "sample " << i;

    sampleFilter.setEnabled (false);

    for (const float v : { 0.3f, -0.71f, 1.5f })
        EXPECT_EQ (sampleFilter.processSample (v), v);

    sampleFilter.hardReset();
    EXPECT_FALSE (sampleFilter.isEnabled());
}

// The filter's own sections compute exactly what four of the framework's state-variable filters
// compute: sample for sample, for blocks of both channels, one channel and single samples, with
// the cut-offs and the Q moving (ramped, so the coefficients change from block to block and from
// sample to sample) and with cut-offs held below half the sample rate.
TEST (HpLpFilter, SectionsMatchTheFrameworksStateVariableFilter)
{
    using Svf = juce::dsp::StateVariableTPTFilter<float>;
    using Type = juce::dsp::StateVariableTPTFilterType;

    struct Reference
    {
        Reference (double fs, float hp, float lp, float q)
        {
            for (int s = 0; s < 4; ++s)
            {
                sections[s].setType (s < 2 ? Type::highpass : Type::lowpass);
                sections[s].prepare ({ fs, 512, 2 });
                set (hp, lp, q, fs);
            }
        }

        void set (float hp, float lp, float q, double fs)
        {
            for (int s = 0; s < 4; ++s)
            {
                sections[s].setCutoffFrequency (HpLpFilter::limitCutoff (s < 2 ? hp : lp, fs));
                sections[s].setResonance (q);
            }
        }

        float process (int ch, float x)
        {
            for (auto& s : sections)
                x = s.processSample (ch, x);

            return x;
        }

        Svf sections[4];
    };

    struct Case { double fs; float hp, lp, q, hpTo, lpTo, qTo; };
    const Case cases[] = { { 48000.0, 20.0f, 20000.0f, 0.707f, 20.0f, 20000.0f, 0.707f },
                           { 48000.0, 100.0f, 5000.0f, 0.707f, 800.0f, 1200.0f, 4.0f },
                           { 44100.0, 60.0f, 30000.0f, 2.0f, 300.0f, 22000.0f, 0.5f } };   // low-pass held at 0.49 x rate

    const auto input = testutil::sine (220.0, 48000.0, 8192, 0.6f);

    for (const auto& c : cases)
    {
        for (int mode = 0; mode < 3; ++mode)   // 0 stereo blocks, 1 mono blocks, 2 single samples
        {
            HpLpFilter f;
            setUp (f, c.hp, c.lp, c.q, c.fs);
            f.parameterChanged ("flt1HPFFreq", c.hpTo);
            f.parameterChanged ("flt1LPFFreq", c.lpTo);
            f.parameterChanged ("flt1FilterQ", c.qTo);

            // The filter's ramps run 20 ms (0.02 in single precision) from the prepared values to
            // the new ones; the reference's ramps run alike.
            juce::LinearSmoothedValue<float> hpRamp (c.hp), lpRamp (c.lp), qRamp (c.q);

            for (auto* r : { &hpRamp, &lpRamp, &qRamp })
                r->reset ((int) std::floor ((double) 0.02f * c.fs));

            hpRamp.setTargetValue (c.hpTo);
            lpRamp.setTargetValue (c.lpTo);
            qRamp.setTargetValue (c.qTo);

            Reference reference (c.fs, c.hp, c.lp, c.q);
            std::vector<float> left (input), right (input.size());

            for (size_t i = 0; i < input.size(); ++i)
                right[i] = -0.5f * input[(i * 7) % input.size()];

            auto expectedLeft = left, expectedRight = right;
            constexpr int block = 96;

            for (int start = 0; start < (int) input.size(); start += block)
            {
                const auto n = std::min (block, (int) input.size() - start);

                if (mode == 2)
                {
                    for (int i = start; i < start + n; ++i)
                    {
                        reference.set (hpRamp.getNextValue(), lpRamp.getNextValue(), qRamp.getNextValue(), c.fs);
                        expectedLeft[(size_t) i] = reference.process (0, expectedLeft[(size_t) i]);
                        left[(size_t) i] = f.processSample (left[(size_t) i]);
                    }

                    continue;
                }

                reference.set (hpRamp.skip (n), lpRamp.skip (n), qRamp.skip (n), c.fs);

                for (int i = start; i < start + n; ++i)
                {
                    expectedLeft[(size_t) i] = reference.process (0, expectedLeft[(size_t) i]);

                    if (mode == 0)
                        expectedRight[(size_t) i] = reference.process (1, expectedRight[(size_t) i]);
                }

                if (mode == 0)
                    f.processStereo (left.data() + start, right.data() + start, n);
                else
                    f.processMono (left.data() + start, n);
            }

            for (size_t i = 0; i < input.size(); ++i)
            {
                ASSERT_EQ (left[i], expectedLeft[i]) << c.fs << " Hz, mode " << mode << ", left sample " << i;
                ASSERT_EQ (right[i], expectedRight[i]) << c.fs << " Hz, mode " << mode << ", right sample " << i;
            }
        }
    }
}
