/*
 * Renders short stretches from a TestAudioGenerator and compares them with values worked out
 * independently: harmonic sums, ramp points, fade windows and noise levels. GeneratorFixture holds
 * a processor for its parameter tree and attaches a separate generator to it; set() writes a
 * parameter there, and render() returns what the generator produces next. Ramps, phase and sweep
 * position carry over from one render() to the next, so many tests render and discard a stretch
 * before the one they measure. The last test leaves the fixture aside and listens to the generator
 * through the whole processor.
 */
#include "AllocationCounter.h"
#include "TestHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/TestAudioGenerator.h"

#include <gtest/gtest.h>
#include <cmath>

using bo::dsp::TestAudioGenerator;
using bo::dsp::TestSignalType;

namespace
{
    /** A generator on its own parameter-less footing: type, sweep and wear set through a small
        parameter tree so the generator reads them as it does in the chain. */
    struct GeneratorFixture
    {
        // The rate reaches only the generator: the processor is made at the helper's default of 48
        // kHz and is here for its parameters, not for its sound.
        explicit GeneratorFixture (double rate = 48000.0) : sampleRate (rate)
        {
            generator.attach (&processor->getParameters());
            generator.prepare (sampleRate);
        }

        void set (const char* id, float value) { testutil::setParam (processor->getParameters(), id, value); }

        // Continues from where the previous call ended. The buffers start at zero, so a generator
        // that is off must leave silence. With stereo set, both sides must be identical to the
        // bit; otherwise the generator gets a null right pointer.
        std::vector<float> render (int numSamples, float gainDb = 0.0f, float frequency = 440.0f, bool stereo = false)
        {
            std::vector<float> left ((size_t) numSamples, 0.0f), right ((size_t) numSamples, 0.0f);
            generator.render (left.data(), stereo ? right.data() : nullptr, numSamples, gainDb, frequency);

            if (stereo)
                EXPECT_EQ (left, right);

            return left;
        }

        double sampleRate;
        // Declared before the generator, so it is built first and destroyed last: the generator
        // was attached to this processor's tree, which must outlive it.
        std::unique_ptr<BoEffectAudioProcessor> processor = testutil::makeProcessor();
        TestAudioGenerator generator;
    };

    /** The band-limited waveforms as defined: a sum of sines per harmonic, in double precision. */
    double directHarmonicSum (TestSignalType type, double phase, float f, double sampleRate)
    {
        double sum = 0.0;
        const bool oddOnly = type != TestSignalType::saw;

        // Stops strictly below half the rate: 12000 Hz at 48000 leaves only k = 1, since the
        // second harmonic falls exactly on 24000.
        for (int k = 1; (double) ((float) k * f) < sampleRate / 2.0; ++k)
        {
            if (oddOnly && k % 2 == 0)
                continue;

            const auto s = std::sin (juce::MathConstants<double>::twoPi * k * phase);

            // The sign alternates over the odd harmonics: k = 1, 3, 5 give (k - 1) / 2 = 0, 1, 2,
            // hence plus, minus, plus.
            if (type == TestSignalType::triangle)
                sum += (((k - 1) / 2) % 2 == 0 ? 1.0 : -1.0) * s / ((double) k * k);
            else if (type == TestSignalType::saw)
                sum += (k % 2 == 1 ? 1.0 : -1.0) * s / k;
            else
                sum += s / k;
        }

        // Brings the full series to an amplitude of 1. For the triangle at phase 0.25 all terms
        // are positive, 1 + 1/9 + 1/25 + ... is about 1.2337, and 1.2337 x 0.8106 = 1.
        const auto scale = type == TestSignalType::triangle ? 0.8105694691387022
                         : type == TestSignalType::saw ? 0.6366197723675814 : 1.2732395447351628;
        return sum * scale;
    }

    int countRisingZeroCrossings (const std::vector<float>& x, int from)
    {
        int count = 0;

        // Looks at pairs of neighbours starting at from. A sample of exactly 0 counts as already
        // risen, so -0.1, 0, 0.2 is one crossing and not two.
        for (size_t i = (size_t) from + 1; i < x.size(); ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
                ++count;

        return count;
    }
}

TEST (TestGenerator, PeriodicWaveformsMatchTheirHarmonicSums)
{
    struct Case { TestSignalType type; float frequency; double rate; };
    const Case cases[] = {
        { TestSignalType::saw, 20.0f, 48000.0 },       { TestSignalType::saw, 997.0f, 44100.0 },
        { TestSignalType::square, 20.0f, 96000.0 },    { TestSignalType::square, 3150.0f, 48000.0 },
        { TestSignalType::triangle, 55.0f, 48000.0 },  { TestSignalType::triangle, 20000.0f, 44100.0 },
        { TestSignalType::saw, 12000.0f, 48000.0 },    { TestSignalType::square, 20000.0f, 32000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.type) + " at " + juce::String (c.frequency) + " Hz, " + juce::String (c.rate));
        GeneratorFixture fixture (c.rate);
        fixture.set (bo::ids::testGenType, (float) c.type);

        // After the 10 ms frequency ramp from 440 Hz has ended the phase advances by f / rate.
        const auto ramp = (int) std::floor (c.rate * 0.01);
        // Five samples more than the ramp, as a margin. At 0 dB the gain has nowhere to ramp to,
        // so the next 600 samples have constant level and pitch.
        fixture.render (ramp + 5, 0.0f, c.frequency);
        const auto x = fixture.render (600, 0.0f, c.frequency);

        // Recover the phase at the ramp's end from the generator's own first sample is not
        // possible, so compare shapes through a phase found by search over one period.
        double bestPhase = 0.0, bestError = 1.0e9;

        // A coarse grid of 4000 phases, each judged on the first eight samples. One sample would
        // not do, because a waveform takes the same value on its rising and its falling side;
        // several in a row also fix the slope.
        for (int step = 0; step < 4000; ++step)
        {
            const double phase0 = step / 4000.0;
            double error = 0.0;

            for (int i = 0; i < 8; ++i)
                error += std::abs (directHarmonicSum (c.type, std::fmod (phase0 + i * c.frequency / c.rate, 1.0), c.frequency, c.rate) - x[(size_t) i]);

            if (error < bestError)
            {
                bestError = error;
                bestPhase = phase0;
            }
        }

        // Refine the phase, then every sample must match the definition closely.
        for (double delta = 1.0 / 4000.0; delta > 1.0e-12; delta *= 0.5)
            for (const double candidate : { bestPhase - delta, bestPhase + delta })
            {
                double error = 0.0;

                // The added 1.0 keeps the argument of fmod positive, as a candidate just below 0
                // would otherwise give a negative phase: -0.00025 becomes 0.99975, the same point
                // of the period.
                for (int i = 0; i < 8; ++i)
                    error += std::abs (directHarmonicSum (c.type, std::fmod (candidate + 1.0 + i * c.frequency / c.rate, 1.0), c.frequency, c.rate) - x[(size_t) i]);

                if (error < bestError)
                {
                    bestError = error;
                    bestPhase = candidate;
                }
            }

        float worst = 0.0f;

        for (size_t i = 0; i < x.size(); ++i)
        {
            // The phase is computed from i afresh instead of being summed up, so the reference
            // gathers no rounding error over the 600 samples, and drift in the generator's own
            // phase would show.
            const auto expected = directHarmonicSum (c.type, std::fmod (bestPhase + 1.0 + (double) i * c.frequency / c.rate, 1.0), c.frequency, c.rate);
            worst = std::max (worst, (float) std::abs (expected - x[i]));
        }

        EXPECT_LT (worst, 2.0e-4f);
    }
}

TEST (TestGenerator, SineLevelFrequencyAndStereo)
{
    GeneratorFixture fixture;
    fixture.set (bo::ids::testGenType, (float) TestSignalType::sine);

    // 2000 samples outlast both the gain ramp (960) and the frequency ramp (480) at 48 kHz.
    fixture.render (2000, -6.0f, 1000.0f, true);
    const auto x = fixture.render (48000, -6.0f, 1000.0f, true);

    EXPECT_NEAR (testutil::peak (x.data(), (int) x.size()), std::pow (10.0f, -6.0f / 20.0f), 1.0e-3f);
    // One second at 1000 Hz holds 1000 rising crossings; the start phase decides whether one at
    // the edge falls inside, hence the tolerance of 1.
    EXPECT_NEAR (countRisingZeroCrossings (x, 0), 1000, 1);
}

TEST (TestGenerator, GainAndFrequencyRampLinearlyOverTheirLengths)
{
    GeneratorFixture fixture;
    fixture.set (bo::ids::testGenType, (float) TestSignalType::step);
    // A step held high is a constant signal, so each output sample is the gain itself.
    fixture.generator.stepHigh = true;

    // Right after prepare the gain starts from unity and reaches -6 dB after floor (0.02 x rate).
    const auto x = fixture.render (1200, -6.0f);
    const auto target = std::pow (10.0f, -6.0f / 20.0f);
    const auto length = (int) std::floor (48000.0 * 0.02);

    // The first sample has already moved one step of 960, to about 0.9995. After 480 steps, at
    // index 479, the gain is halfway at about 0.751, and index 959 reaches the target.
    EXPECT_NEAR (x[0], 1.0f + (target - 1.0f) / (float) length, 1.0e-5f);
    EXPECT_NEAR (x[(size_t) length / 2 - 1], 1.0f + (target - 1.0f) * 0.5f, 1.0e-4f);
    EXPECT_NEAR (x[(size_t) length - 1], target, 1.0e-6f);
    EXPECT_FLOAT_EQ (x[1100], target);

    // The frequency ramp is 480 samples long: 10 + 469 = 479 leave it just short of 1000 Hz, and
    // the single sample after that completes it.
    fixture.render (10, -6.0f, 1000.0f);
    const auto frequencySteps = (int) std::floor (48000.0 * 0.01);
    fixture.render (frequencySteps - 11, -6.0f, 1000.0f);
    EXPECT_LT (fixture.generator.getFrequency(), 1000.0f);
    fixture.render (1, -6.0f, 1000.0f);
    EXPECT_FLOAT_EQ (fixture.generator.getFrequency(), 1000.0f);

    // Out-of-range and missing frequencies: limited, or the plain parameter value.
    fixture.render (1, -6.0f, 50000.0f);
    fixture.render (frequencySteps, -6.0f, 50000.0f);
    EXPECT_FLOAT_EQ (fixture.generator.getFrequency(), 20000.0f);
}

TEST (TestGenerator, ImpulseStepAndOff)
{
    GeneratorFixture fixture;
    fixture.set (bo::ids::testGenType, (float) TestSignalType::impulse);
    fixture.render (2000);

    // Two requests before one render make one impulse, because the request is a flag and not a
    // count.
    fixture.generator.impulsePending = true;
    fixture.generator.impulsePending = true;
    auto x = fixture.render (256);
    int nonZero = 0;

    for (auto s : x)
        if (s != 0.0f)
            ++nonZero;

    EXPECT_EQ (nonZero, 1);
    EXPECT_FLOAT_EQ (x[0], 1.0f);

    fixture.set (bo::ids::testGenType, (float) TestSignalType::step);
    fixture.generator.stepHigh = true;
    x = fixture.render (64, -12.0f);
    // Runs past the 960-sample gain ramp that the render before it began, so the next 64 samples
    // must be perfectly flat at about 0.251.
    fixture.render (2000, -12.0f);
    x = fixture.render (64, -12.0f);
    EXPECT_NEAR (x[63], std::pow (10.0f, -12.0f / 20.0f), 1.0e-6f);
    EXPECT_EQ (testutil::largestStep (x.data(), 64), 0.0f);

    fixture.set (bo::ids::testGenType, 0.0f);
    x = fixture.render (64, -12.0f);
    EXPECT_EQ (testutil::peak (x.data(), 64), 0.0f);
}

TEST (TestGenerator, SweepsRestartWithFadesAndPingPongNeverFades)
{
    GeneratorFixture fixture;
    fixture.set (bo::ids::testGenType, (float) TestSignalType::sweepLinear);
    fixture.set (bo::ids::testGenerator::sweepTime, 1.0f);
    fixture.set (bo::ids::testGenerator::sweepDir, 0.0f);

    // A one-second sweep is 48000 samples, so this holds one whole sweep and the first 12000
    // samples of the next.
    const auto x = fixture.render (60000);

    // The restart near sample 48000 is silent; the 5 ms before it fade out, the 5 ms after fade in.
    const auto around = [&] (int from, int to) { return testutil::peak (x.data() + from, to - from); };
    EXPECT_LT (around (47990, 48010), 0.01f);
    EXPECT_GT (around (47000, 47700), 0.9f);
    // A 5 ms fade is 240 samples, so 47880 lies halfway through the fade-out. The windows checked
    // for full level end before 47760 or begin after 48240, outside both fades.
    EXPECT_LT (around (47880, 47990), 0.5f);
    EXPECT_GT (around (48300, 49000), 0.9f);
    EXPECT_LT (around (48000, 48100), 0.5f);

    fixture.set (bo::ids::testGenType, (float) TestSignalType::sweepLog);
    fixture.set (bo::ids::testGenerator::sweepDir, 2.0f);
    fixture.generator.reset();
    const auto y = fixture.render (150000);
    // Both windows straddle a multiple of the one-second sweep time, 48000 and 96000, where the
    // level must stay up.
    EXPECT_GT (testutil::peak (y.data() + 47000, 3000), 0.95f);
    EXPECT_GT (testutil::peak (y.data() + 95000, 3000), 0.95f);
}

TEST (TestGenerator, NoisesAreFiniteBoundedAndVinylFollowsWear)
{
    GeneratorFixture fixture;

    for (int type = 1; type <= 11; ++type)
    {
        SCOPED_TRACE (type);
        fixture.set (bo::ids::testGenType, (float) type);
        const auto x = fixture.render (48000);
        const auto level = testutil::rms (x.data(), (int) x.size());
        EXPECT_TRUE (std::all_of (x.begin(), x.end(), [] (float s) { return std::isfinite (s); }));
        EXPECT_LE (testutil::peak (x.data(), (int) x.size()), 3.0f);
        // A lower bound as well, since a type that renders only silence would pass the other two
        // checks.
        EXPECT_GT (level, 1.0e-4f);
    }

    fixture.set (bo::ids::testGenType, (float) TestSignalType::white);
    const auto white = fixture.render (48000);
    // Noise spread evenly between -1 and 1 has an rms of 1 / sqrt (3), about 0.577.
    EXPECT_NEAR (testutil::rms (white.data(), 48000), 1.0f / std::sqrt (3.0f), 0.01f);

    fixture.set (bo::ids::testGenType, (float) TestSignalType::vinyl);
    fixture.set (bo::ids::testGenerator::vinylWear, 0.0f);
    // Other noise was rendered before this, so the generator starts afresh; with no wear the
    // output must be exactly zero.
    fixture.generator.reset();
    const auto worn0 = fixture.render (20000);
    EXPECT_EQ (testutil::peak (worn0.data(), 20000), 0.0f);

    fixture.set (bo::ids::testGenerator::vinylWear, 100.0f);
    const auto worn100 = fixture.render (48000);
    EXPECT_GT (testutil::rms (worn100.data(), 48000), 0.01f);
}

TEST (TestGenerator, RenderAllocatesNothing)
{
    GeneratorFixture fixture;
    std::vector<float> l (512), r (512);

    for (int type = 1; type <= 19; ++type)
    {
        fixture.set (bo::ids::testGenType, (float) type);
        // Counting starts after the parameter is set, because setting it builds a string. The
        // generator is called directly, as the fixture's render() allocates its own vectors.
        testutil::AllocationCounter allocations;
        fixture.generator.render (l.data(), r.data(), 512, -6.0f, 20.0f);
        EXPECT_EQ (allocations.count(), 0u) << type;
    }
}

TEST (TestGenerator, ChainAddsItTwiceOnAMonoBus)
{
    for (const int channels : { 1, 2 })
    {
        auto p = testutil::makeProcessor (48000.0, 256, channels);
        auto& tree = p->getParameters();
        testutil::setParam (tree, bo::ids::testGenEnabled, 1.0f);
        testutil::setParam (tree, bo::ids::testGenType, (float) TestSignalType::sine);
        testutil::setParam (tree, bo::ids::testGenGain, -12.0f);
        testutil::setParam (tree, bo::ids::testGenFrequency, 500.0f);
        testutil::setParam (tree, bo::ids::limiter::enabled, 0.0f);   // measure the sources alone

        juce::AudioBuffer<float> buffer (channels, 9600);
        buffer.clear();
        testutil::processInBlocks (*p, buffer, 256);

        // On a mono bus both sides land in the one channel and add up: 0.251 becomes 0.502. The
        // peak is taken from the second half, after the ramps have ended.
        const auto expected = std::pow (10.0f, -12.0f / 20.0f) * (channels == 1 ? 2.0f : 1.0f);
        EXPECT_NEAR (testutil::peak (buffer.getReadPointer (0, 4800), 4800), expected, 0.01f) << channels;
    }
}
