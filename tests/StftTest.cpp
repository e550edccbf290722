/*
 * Checks the split real FFT, the block transform built for spectral effects, and the fast phasor
 * and angle functions. The transform tests follow one cycle: new input is written, stashed and
 * analysed into bins, the bins are synthesised some distance ahead, and the output is then read
 * and advanced by one interval before the next frame. Where rounding is expected to differ,
 * results are held against a direct DFT, the library or the delayed input within a tolerance;
 * where two routes should do the same arithmetic, they must match exactly. The last transform test
 * repeats the cycle while counting allocations.
 */
#include "dsp/pitch/Stft.h"
#include "dsp/pitch/FastMath.h"

#include "AllocationCounter.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>
#include <random>

using bo::dsp::pitch::SplitRealFft;
using bo::dsp::pitch::Stft;
using bo::dsp::pitch::phasor;
using bo::dsp::pitch::angleOf;

namespace
{
    /** Two channels of guitar: the riff recording (left) and its open strings (right), or noise
        when the recordings are missing. */
    juce::AudioBuffer<float> guitarMaterial (int numSamples)
    {
        // The buffer starts with undefined contents, so the loop below has to set each sample of
        // both channels.
        juce::AudioBuffer<float> out (2, numSamples);
        const auto riff = testutil::readAudioFile (testutil::recordingFile ("clean-riff.wav"));
        const auto strings = testutil::readAudioFile (testutil::recordingFile ("open-strings.wav"));
        // The fixed seed makes the fallback noise the same on each run. Both channels draw from
        // this one generator, so they do not receive the same noise.
        std::minstd_rand rng (7);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

        for (int i = 0; i < numSamples; ++i)
        {
            // The choice is made per sample, so a short recording is continued with noise. With
            // 50000 samples, i = 1999 still reads the last one (index 49999) and i = 2000 is the
            // first noise value.
            out.setSample (0, i, riff.getNumSamples() > i + 48000 ? riff.getSample (0, i + 48000) : noise (rng));
            out.setSample (1, i, strings.getNumSamples() > i + 4000 ? strings.getSample (0, i + 4000) : noise (rng));
        }

        return out;
    }
}

TEST (SplitRealFft, MatchesTheHalfBinShiftedDftAndInvertsIt)
{
    // Even sizes with factors 2, 3 and 5, including one of the form 2 x odd.
    for (int size : { 2, 6, 16, 30, 90, 1350 })
    {
        SplitRealFft fft;
        fft.setSize (size);
        std::minstd_rand rng ((unsigned) size);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> x ((size_t) size), back ((size_t) size);
        std::vector<std::complex<float>> spectrum ((size_t) size / 2);

        for (auto& v : x)
            v = dist (rng);

        // The input must survive the transform: x is read again for the reference sum and for the
        // round trip.
        fft.forward (x.data(), spectrum.data());

        double worst = 0.0;

        for (int b = 0; b < size / 2; ++b)
        {
            std::complex<double> ref;

            // The reference is the plain sum in double precision, so its own rounding stays far
            // below the tolerance.
            for (int n = 0; n < size; ++n)
                ref += (double) x[(size_t) n] * std::polar (1.0, -juce::MathConstants<double>::twoPi * n * (b + 0.5) / size);

            // The sum of size random terms grows roughly with sqrt (size). Dividing by it lets one
            // limit serve all sizes: at 1350 the factor is about 36.7, so a bin may be off by
            // about 3.7e-4.
            worst = std::max (worst, std::abs (ref - std::complex<double> (spectrum[(size_t) b])) / std::sqrt ((double) size));
        }

        EXPECT_LT (worst, 1.0e-5) << "forward transform differs from the DFT at size " << size;

        // The result is compared with x unscaled, so the inverse has to include the whole
        // normalisation.
        fft.inverse (spectrum.data(), back.data());

        for (int n = 0; n < size; ++n)
            ASSERT_NEAR (back[(size_t) n], x[(size_t) n], 2.0e-5f) << "size " << size << " sample " << n;
    }
}

TEST (SplitRealFft, FastSizesAreEvenAndSmooth)
{
    EXPECT_EQ (SplitRealFft::fastSizeAtLeast (5760), 5760);
    // 5292 = 4 x 27 x 49 contains the factor 7; the next even product of 2, 3 and 5 is 5400 = 8 x
    // 27 x 25.
    EXPECT_EQ (SplitRealFft::fastSizeAtLeast (5292), 5400);
    EXPECT_EQ (SplitRealFft::fastSizeAtLeast (7), 8);
    // 62 = 2 x 31 has too large a factor and 63 is odd, which leaves 64.
    EXPECT_EQ (SplitRealFft::fastSizeAtLeast (61), 64);
}

/** Frames every `interval` samples, analysed and resynthesised unchanged, as a spectral effect
    drives the transform: the output is the input delayed by the block length. */
TEST (Stft, AnalysisThenSynthesisReconstructsTheInputDelayedByTheBlock)
{
    struct Case { int block, interval; };
    // Most cases overlap four blocks. 600/600 has blocks that only touch, and 333 does not divide
    // 1000, so the windows must add up to a constant without relying on an even division.
    const Case cases[] = { { 5760, 1440 }, { 5292, 1323 }, { 1024, 256 }, { 100, 25 }, { 64, 16 }, { 600, 600 }, { 1000, 333 } };

    const int length = 30000;
    const auto input = guitarMaterial (length);

    for (const auto& c : cases)
    {
        Stft stft;
        stft.configure (2, c.block, c.interval, c.interval + 1);
        ASSERT_EQ (stft.getLatency(), c.block);
        ASSERT_GE (stft.getFftSize(), c.block);

        juce::AudioBuffer<float> out (2, length);
        const float* const in[] = { input.getReadPointer (0), input.getReadPointer (1) };
        // Starting at a full interval makes a frame due at t = 0, before any input is written.
        int written = 0, sinceFrame = c.interval;

        for (int t = 0; t < length; ++t)
        {
            if (sinceFrame >= c.interval)
            {
                sinceFrame = 0;
                // Only the samples before t are written, never t itself. With block 1024 and
                // interval 256, the frame at t = 1024 ends at input 1023 and starts at input 0,
                // which comes out at t = 1024: a delay of exactly one block.
                stft.writeInput (in, written, t - written);
                written = t;
                stft.stashInput();

                for (int ch = 0; ch < 2; ++ch)
                {
                    stft.analyse (ch, 0);
                    stft.synthesise (ch, 0);
                }
            }

            ++sinceFrame;

            for (int ch = 0; ch < 2; ++ch)
                out.setSample (ch, t, stft.readOutput (ch));

            // One advance moves all channels on, so it comes after both have been read.
            stft.advanceOutput();
        }

        float worst = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
            for (int t = c.block; t < length; ++t)
                worst = std::max (worst, std::abs (out.getSample (ch, t) - input.getSample (ch, t - c.block)));

        EXPECT_LT (worst, 2.0e-5f) << "block " << c.block << " interval " << c.interval << " does not reconstruct";
    }
}

TEST (Stft, AnalysisOfAnEarlierFrameAndSynthesisAheadLineUp)
{
    // A frame analysed `interval` samples in the past equals the frame analysed when that input
    // was current; a frame synthesised `ahead` samples later comes out that much later.
    const int block = 1024, interval = 256;
    const auto input = guitarMaterial (8192);
    const float* const in[] = { input.getReadPointer (0), input.getReadPointer (1) };

    Stft now, earlier;
    // The last argument is larger than the distance this test later looks back (interval); the
    // transforms below that analyse only the current input pass 0.
    now.configure (2, block, interval, interval + 1);
    earlier.configure (2, block, interval, interval + 1);

    earlier.writeInput (in, 0, 4000);
    earlier.stashInput();
    earlier.analyse (1, 0);

    now.writeInput (in, 0, 3000);
    // The total is 3000 + 1256 = 4256 samples, so a frame analysed 256 back ends at 4000, where
    // the other transform's input ended. The second write must join the first without a gap.
    now.writeInput (in, 3000, 1000 + interval);
    now.stashInput();
    now.analyse (1, interval);

    for (int b = 0; b < now.getBins(); ++b)
        ASSERT_EQ (now.spectrum (1)[b], earlier.spectrum (1)[b]) << "bin " << b;

    // Synthesis ahead: the same frame placed 100 samples later.
    Stft a, b;
    a.configure (1, block, interval, 0);
    b.configure (1, block, interval, 0);
    const float* const mono[] = { input.getReadPointer (0) };

    // Both get the same input and analysis, so the outputs can differ only through the distance
    // given to synthesise.
    for (auto* s : { &a, &b })
    {
        s->writeInput (mono, 0, 3000);
        s->stashInput();
        s->analyse (0, 0);
    }

    a.synthesise (0, 0);
    b.synthesise (0, 100);

    std::vector<float> outA, outB;

    for (int i = 0; i < block + 100; ++i)
    {
        outA.push_back (a.readOutput (0));
        outB.push_back (b.readOutput (0));
        a.advanceOutput();
        b.advanceOutput();
    }

    for (int i = 0; i < block; ++i)
        ASSERT_EQ (outB[(size_t) i + 100], outA[(size_t) i]);

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (outB[(size_t) i], 0.0f);
}

/** Frames are centred on time 0, so a steady partial has one phase across its whole peak (an
    uncentred frame flips it from bin to bin, and values between bins would then cancel). */
TEST (Stft, ASteadyPartialHasOnePhaseAcrossItsPeak)
{
    struct Case { int block, interval; double cycles; };
    const Case cases[] = { { 5760, 1440, 170.3 }, { 5292, 1323, 40.77 }, { 2048, 512, 9.5 }, { 1000, 333, 61.2 } };

    for (const auto& c : cases)
    {
        Stft stft;
        stft.configure (1, c.block, c.interval, 0);
        // Cycles are counted over the FFT size, which may exceed the block, because bins are
        // spaced by the FFT size.
        const auto frequency = c.cycles / stft.getFftSize(); // cycles per sample
        const auto x = testutil::sine (frequency, 1.0, c.block + 100, 0.5f, 0.7);
        const float* const in[] = { x.data() };
        stft.writeInput (in, 0, (int) x.size());
        stft.stashInput();
        stft.analyse (0, 0);

        // Bin b stands for b + 0.5 cycles; the bins inside the main lobe, a little in from its zeros.
        const auto* spectrum = stft.spectrum (0);
        const auto centre = c.cycles - 0.5;
        const auto peak = (int) std::lround (centre);
        const auto reach = stft.getMainLobeBins() - 0.3;

        // For 170.3 cycles the centre is 169.8. If the main lobe were 2 bins, the reach would be
        // 1.7 and the loop would cover bins 169 to 171.
        for (auto b = (int) std::ceil (centre - reach); b <= (int) std::floor (centre + reach); ++b)
        {
            // Multiplying by the conjugate leaves the phase difference, already wrapped to half a
            // turn either way. A flipped bin would show about 3.14 here, far over the limit.
            const auto turn = std::arg (spectrum[b] * std::conj (spectrum[peak]));
            EXPECT_LT (std::abs (turn), 0.02) << "block " << c.block << ": bin " << b << " is turned " << turn
                                              << " rad against the peak's strongest bin";
        }
    }
}

/** Transforms that share one FFT, windows and frame scratch (configureLike) and read and write
    bins kept elsewhere give exactly what transforms of their own give with their own spectra:
    an analysis and two syntheses taking turns frame by frame, as a spectral effect drives them,
    with the syntheses' bins altered differently and placed at different distances ahead. */
TEST (Stft, TransformsSharingOneShapeGiveWhatTransformsOfTheirOwnGive)
{
    struct Case
    {
        int block, interval;
    };
    const Case cases[] = { { 5760, 1440 }, { 5292, 1323 }, { 1000, 333 } };
    constexpr int frames = 12;
    // Sized for the largest case; the shorter blocks use only the beginning.
    const auto input = guitarMaterial (5760 + frames * 1440);
    const float* const in[] = { input.getReadPointer (0), input.getReadPointer (1) };
    using Complex = std::complex<float>;

    for (const auto& c : cases)
    {
        Stft analysis, synthesisA, synthesisB;
        analysis.configure (2, c.block, c.interval, c.interval + 1);
        synthesisA.configure (2, c.block, c.interval, 0);
        synthesisB.configure (2, c.block, c.interval, 0);

        Stft sharedAnalysis, sharedA, sharedB;
        // This one is configured first, since the other two take their shape from it.
        sharedAnalysis.configure (2, c.block, c.interval, c.interval + 1);
        sharedA.configureLike (sharedAnalysis, 2, 0);
        sharedB.configureLike (sharedAnalysis, 2, 0);
        ASSERT_EQ (sharedB.getFftSize(), synthesisB.getFftSize());
        ASSERT_EQ (sharedB.getInterval(), c.interval);

        const auto bins = (size_t) analysis.getBins();
        // Each vector holds both channels, channel ch starting at ch * bins.
        std::vector<Complex> binsNow (2 * bins), binsEarlier (2 * bins), binsA (2 * bins), binsB (2 * bins);
        int written = 0;

        for (int frame = 0; frame < frames; ++frame)
        {
            const int t = c.block + frame * c.interval;

            for (auto* s : { &analysis, &sharedAnalysis })
            {
                s->writeInput (in, written, t - written);
                s->stashInput();
            }

            written = t;

            for (int ch = 0; ch < 2; ++ch)
            {
                analysis.analyse (ch, 0);
                sharedAnalysis.analyse (ch, 0, binsNow.data() + (size_t) ch * bins);
                // Both shared analyses run before either result is checked, so a second one that
                // disturbed the first one's bins would be noticed.
                sharedAnalysis.analyse (ch, c.interval, binsEarlier.data() + (size_t) ch * bins);

                for (size_t b = 0; b < bins; ++b)
                {
                    ASSERT_EQ (binsNow[(size_t) ch * bins + b], analysis.spectrum (ch)[b]) << "block " << c.block << " bin " << b;
                    // The angle is in turns and grows with the bin, one full turn per 100 bins,
                    // while the magnitude stays the same.
                    const auto turn = phasor (0.01f * (float) b);
                    synthesisA.spectrum (ch)[b] = binsA[(size_t) ch * bins + b] = analysis.spectrum (ch)[b] * turn;
                    synthesisB.spectrum (ch)[b] = binsB[(size_t) ch * bins + b] = binsEarlier[(size_t) ch * bins + b] * 0.5f;
                }

                // This overwrites the transform's own spectrum, so it must wait until the loop
                // above has used the current frame.
                analysis.analyse (ch, c.interval);

                for (size_t b = 0; b < bins; ++b)
                    ASSERT_EQ (binsEarlier[(size_t) ch * bins + b], analysis.spectrum (ch)[b]) << "block " << c.block << " bin " << b;

                synthesisA.synthesise (ch, 0);
                sharedA.synthesise (ch, 0, binsA.data() + (size_t) ch * bins);
                // Frames 0, 3, 6 and 9 are placed a whole interval ahead and the others 7 samples,
                // so the overlap keeps changing.
                synthesisB.synthesise (ch, frame % 3 == 0 ? c.interval : 7);
                sharedB.synthesise (ch, frame % 3 == 0 ? c.interval : 7, binsB.data() + (size_t) ch * bins);
            }

            for (int i = 0; i < c.interval; ++i)
            {
                for (int ch = 0; ch < 2; ++ch)
                {
                    ASSERT_EQ (sharedA.readOutput (ch), synthesisA.readOutput (ch)) << "block " << c.block << " frame " << frame;
                    ASSERT_EQ (sharedB.readOutput (ch), synthesisB.readOutput (ch)) << "block " << c.block << " frame " << frame;
                }

                // All four must advance together, or the next comparison would be between
                // different moments.
                for (auto* s : { &synthesisA, &synthesisB, &sharedA, &sharedB })
                    s->advanceOutput();
            }
        }
    }
}

/** Reading runs of samples at once gives what reading them one at a time gives, across the
    output ring's wrap, and clears what it consumed (later frames add onto zeros). */
TEST (Stft, ReadingRunsGivesWhatReadingSampleBySampleGives)
{
    const int block = 1000, interval = 333;
    const auto input = guitarMaterial (block + 20 * interval);
    const float* const in[] = { input.getReadPointer (0), input.getReadPointer (1) };

    Stft bySample, byRun;
    bySample.configure (2, block, interval, 0);
    byRun.configure (2, block, interval, 0);

    std::vector<float> expected[2], got[2];
    const int runs[] = { 1, 7, 128, 197 }; // their sum is the interval, split unevenly
    int written = 0;

    for (int frame = 0; frame < 20; ++frame)
    {
        const int t = block + frame * interval;

        for (auto* s : { &bySample, &byRun })
        {
            s->writeInput (in, written, t - written);
            s->stashInput();

            for (int ch = 0; ch < 2; ++ch)
            {
                s->analyse (ch, 0);
                s->synthesise (ch, frame % 2 == 0 ? 0 : interval / 2);
            }
        }

        written = t;

        for (int i = 0; i < interval; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                expected[ch].push_back (bySample.readOutput (ch));

            bySample.advanceOutput();
        }

        for (int run : runs)
        {
            // Both channels always have the same length, so the size of the first, taken before
            // growing, is the write offset for both.
            const auto at = got[0].size();

            for (auto& g : got)
                g.resize (at + (size_t) run);

            // The pointers are fetched after the resize, which may move the storage. readOutputs
            // also does the advancing, so byRun never calls advanceOutput.
            float* const destinations[] = { got[0].data(), got[1].data() };
            byRun.readOutputs (destinations, (int) at, run);
        }
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        ASSERT_EQ (got[ch].size(), expected[ch].size());

        for (size_t i = 0; i < got[ch].size(); ++i)
            ASSERT_EQ (got[ch][i], expected[ch][i]) << "channel " << ch << " sample " << i;
    }
}

TEST (Stft, StepsAllocateNothingAfterConfiguration)
{
    Stft stft;
    stft.configure (2, 5760, 1440, 1441);
    std::vector<float> x (4096, 0.25f);
    const float* const in[] = { x.data(), x.data() };

    // Created after the configuration and the input vector, so that their allocations are not
    // counted.
    testutil::AllocationCounter counter;

    for (int k = 0; k < 3; ++k)
    {
        stft.writeInput (in, 0, 1440);
        stft.stashInput();

        for (int ch = 0; ch < 2; ++ch)
        {
            stft.analyse (ch, 0);
            stft.analyse (ch, 1440);
            stft.synthesise (ch, 0);
        }

        for (int i = 0; i < 1440; ++i)
        {
            x[0] += stft.readOutput (0);
            stft.advanceOutput();
        }
    }

    EXPECT_EQ (counter.count(), 0u);
}

TEST (PitchFastMath, PhasorIsTheUnitVectorAtItsAngle)
{
    for (const float turns : { 0.0f, 0.1f, 0.25f, 0.4999f, 0.5f, 0.73f, -0.3f, -0.5f, -0.77f, 1.0f, 3.37f, -12.6f, 719.9f })
    {
        // The reference uses the float as already rounded. Near 719.9 floats lie about 6e-5 turns
        // apart, an error that would otherwise exceed the limit.
        const auto expected = std::polar (1.0, juce::MathConstants<double>::twoPi * (double) turns);
        const auto got = phasor (turns);
        EXPECT_LT (std::abs (std::complex<double> (got) - expected), 3.0e-6) << turns << " turns";
    }
}

TEST (PitchFastMath, AngleOfMatchesTheLibrary)
{
    // Every octant and its borders, both signs of zero, and lengths far from 1.
    for (const double degrees : { 0.0, 1.0e-3, 10.0, 44.999, 45.0, 45.001, 89.9, 90.0, 91.0, 135.0, 179.99, 180.0,
                                  -0.5, -30.0, -45.0, -90.0, -120.0, -179.99 })
    {
        // The angle must not depend on the length, from tiny to large vectors.
        for (const double length : { 1.0e-6, 1.0, 3.0e4 })
        {
            const auto z = std::complex<float> (std::polar (length, degrees * juce::MathConstants<double>::pi / 180.0));
            EXPECT_NEAR (angleOf (z), std::arg (z), 4.0e-7) << degrees << " degrees, length " << length;
        }
    }

    // A zero vector has no direction; the result is fixed at exactly 0.
    EXPECT_EQ (angleOf ({}), 0.0f);
    EXPECT_NEAR (angleOf ({ -1.0f, 0.0f }), juce::MathConstants<float>::pi, 4.0e-7);
    EXPECT_NEAR (angleOf ({ -1.0f, -0.0f }), juce::MathConstants<float>::pi, 4.0e-7); // the library says -pi: the same angle
}
