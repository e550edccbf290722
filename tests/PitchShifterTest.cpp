#include "dsp/PitchShifter.h"
#include "core/ParameterIds.h"

#include "AllocationCounter.h"
#include "TestHelpers.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

namespace ps = bo::ids::pitchShifter;
using bo::dsp::pitch::ResampleEngine;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    juce::String psId (const char* suffix) { return juce::String (bo::ids::prefix::ps) + suffix; }

    /** A prepared processor with only the pitch shifter on, in the given algorithm. */
    std::unique_ptr<BoEffectAudioProcessor> makeShifter (int algorithm, std::initializer_list<std::pair<const char*, float>> settings)
    {
        auto p = testutil::makeProcessor (rate, blockSize);
        auto& tree = p->getParameters();

        if (tree.getParameter (bo::ids::limiter::enabled) != nullptr)
            testutil::setParam (tree, bo::ids::limiter::enabled, 0.0f);

        testutil::setParam (tree, psId (ps::algorithm), (float) algorithm);
        testutil::setParam (tree, psId (ps::enabled), 1.0f);

        for (const auto& [suffix, value] : settings)
            testutil::setParam (tree, psId (suffix), value);

        // Prepared again, as a host does after loading a state: no fades or ramps are running.
        p->prepareToPlay (rate, blockSize);
        return p;
    }

    juce::AudioBuffer<float> stereoFrom (const std::vector<float>& mono)
    {
        juce::AudioBuffer<float> b (2, (int) mono.size());

        for (int ch = 0; ch < 2; ++ch)
            b.copyFrom (ch, 0, mono.data(), (int) mono.size());

        return b;
    }

    /** The guitar riff (48 kHz) in both channels, or a chord of sines when it is missing. */
    juce::AudioBuffer<float> guitar (int numSamples)
    {
        auto riff = testutil::readAudioFile (testutil::sharedAudioFile ("clean-riff.wav"));
        std::vector<float> mono ((size_t) numSamples);

        for (int i = 0; i < numSamples; ++i)
            mono[(size_t) i] = riff.getNumSamples() > i + 24000 ? riff.getSample (0, i + 24000)
                                                                : 0.3f * (float) (std::sin (0.0123 * i) + std::sin (0.0311 * i));

        return stereoFrom (mono);
    }

    /** Share of the signal's power that lies within +-8 % (at least +-12 Hz) of a frequency:
        a shifter whose output has the right pitch puts most of its power there, even when its
        splices add sidebands. */
    double powerShareNear (const float* x, int n, double frequency)
    {
        const int order = 15;
        const int size = 1 << order;
        jassert (n >= size);
        juce::dsp::FFT fft (order);
        std::vector<float> data ((size_t) size * 2, 0.0f);

        for (int i = 0; i < size; ++i)
            data[(size_t) i] = x[n - size + i] * 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) size));

        fft.performFrequencyOnlyForwardTransform (data.data());
        const auto width = std::max (12.0, 0.08 * frequency);
        double near = 0.0, total = 0.0;

        for (int b = 1; b < size / 2; ++b)
        {
            const auto power = (double) data[(size_t) b] * data[(size_t) b];
            const auto f = b * rate / size;
            total += power;

            if (std::abs (f - frequency) <= width)
                near += power;
        }

        return total > 0.0 ? near / total : 0.0;
    }
}

//==================================================================================================
TEST (ResampleEngine, WindowFollowsRatioAndCrossfade)
{
    struct Case { double sampleRate; float semitones, crossfadeMs; int crossfade, window; };
    const Case cases[] = {
        { 44100.0, 0.0f, 5.0f, 220, 880 },    { 44100.0, 12.0f, 5.0f, 220, 1320 }, { 44100.0, -12.0f, 5.0f, 220, 1320 },
        { 44100.0, 24.0f, 5.0f, 220, 2200 },  { 44100.0, -24.0f, 5.0f, 220, 2200 },
        { 48000.0, 24.0f, 20.0f, 960, 8192 }, // ten crossfades would exceed the longest window
        { 48000.0, 0.0f, 0.5f, 48, 192 },     // crossfade time limited to 1 ms
    };

    for (const auto& c : cases)
    {
        ResampleEngine engine;
        engine.setCrossfadeMs (c.crossfadeMs);
        engine.prepare (c.sampleRate, 256);
        engine.setSemitones (c.semitones);
        EXPECT_EQ (engine.getCrossfadeLength(), c.crossfade) << c.semitones << " st, " << c.crossfadeMs << " ms";
        EXPECT_EQ (engine.getLatencySamples(), c.window) << c.semitones << " st, " << c.crossfadeMs << " ms";
    }
}

TEST (ResampleEngine, AtUnityIsAPureDelayOfTheWindow)
{
    auto engine = std::make_unique<ResampleEngine>();
    engine->prepare (44100.0, 512);
    ASSERT_EQ (engine->getLatencySamples(), 880);

    auto in = guitar (8192);
    auto out = in;

    for (int start = 0; start < out.getNumSamples(); start += 512)
        engine->process (out.getWritePointer (0, start), out.getWritePointer (1, start), 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), i >= 880 ? in.getSample (ch, i - 880) : 0.0f) << "sample " << i;
}

//==================================================================================================
/** At 0 semitones with only the dry signal, delayed, the processor's output is its input delayed
    by exactly the latency it reports; with the base voice, the same through the 20 Hz high-pass. */
TEST (PitchShifter, OctaverOutputIsTheInputDelayedByTheReportedLatency)
{
    struct Case { float semitones, crossfadeMs; };

    for (const auto& c : { Case { 0.0f, 5.0f }, Case { 0.0f, 2.0f }, Case { 0.0f, 20.0f } })
    {
        auto p = makeShifter (0, { { ps::semitones, c.semitones }, { ps::resampleCrossfadeMs, c.crossfadeMs }, { ps::octBase, 1.0f } });
        const int latency = p->getLatencySamples();
        EXPECT_EQ (p->getEffectChain().getPitchShifter().getLatencySamples(), ResampleEngine::windowFor (1.0f, (int) (c.crossfadeMs * rate / 1000.0)));

        const auto input = guitar (48000);
        auto output = input;
        testutil::processInBlocks (*p, output, blockSize);

        // Reference: the input delayed by the latency, through the octaver's 20 Hz high-pass.
        for (int ch = 0; ch < 2; ++ch)
        {
            juce::IIRFilter highPass;
            highPass.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 20.0, 1.0 / std::sqrt (2.0)));
            std::vector<float> reference ((size_t) input.getNumSamples(), 0.0f);

            for (int i = latency; i < input.getNumSamples(); ++i)
                reference[(size_t) i] = input.getSample (ch, i - latency);

            highPass.processSamples (reference.data(), (int) reference.size());

            float worst = 0.0f;

            for (int i = 0; i < input.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (output.getSample (ch, i) - reference[(size_t) i]));

            EXPECT_LT (worst, 1.0e-4f) << "crossfade " << c.crossfadeMs << " ms: output is not the input delayed by " << latency;
        }
    }
}

TEST (PitchShifter, DelayedDryLinesUpWithTheShiftedSignalForEveryWindow)
{
    // Only the dry, delayed: the output is exactly the input delayed by the shifter's latency,
    // also when the resampler's window reaches its 8192-sample maximum.
    struct Case { float semitones, crossfadeMs; };

    for (const auto& c : { Case { 0.0f, 5.0f }, Case { 12.0f, 5.0f }, Case { -24.0f, 20.0f }, Case { 24.0f, 20.0f } })
    {
        auto p = makeShifter (0, { { ps::semitones, c.semitones }, { ps::resampleCrossfadeMs, c.crossfadeMs }, { ps::octBase, 0.0f },
                                   { ps::signalsmithDry, 1.0f }, { ps::signalsmithDelayDry, 1.0f } });
        const int shifterLatency = p->getEffectChain().getPitchShifter().getLatencySamples();
        const int latency = p->getLatencySamples();
        EXPECT_EQ (shifterLatency, ResampleEngine::windowFor (std::pow (2.0f, c.semitones / 12.0f), (int) (c.crossfadeMs * rate / 1000.0)));

        const auto input = guitar (40000);
        auto output = input;
        testutil::processInBlocks (*p, output, blockSize);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (ch, i), i >= latency ? input.getSample (ch, i - latency) : 0.0f, 1.0e-6f)
                    << c.semitones << " st, window " << shifterLatency << ", sample " << i;
    }
}

TEST (PitchShifter, OffPassesTheInputUntouchedWithNoLatency)
{
    auto p = makeShifter (0, { { ps::octBase, 1.0f }, { ps::semitones, 7.0f } });
    testutil::setParam (p->getParameters(), psId (ps::enabled), 0.0f);
    EXPECT_EQ (p->getEffectChain().getPitchShifter().getLatencySamples(), 0);

    // Let the 256-sample fade out finish, then compare.
    auto warm = guitar (4096);
    testutil::processInBlocks (*p, warm, blockSize);

    const auto input = guitar (20000);
    auto output = input;
    testutil::processInBlocks (*p, output, blockSize);
    const int latency = p->getLatencySamples();

    for (int ch = 0; ch < 2; ++ch)
        for (int i = latency; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (ch, i), input.getSample (ch, i - latency), 1.0e-6f) << "sample " << i;
}

TEST (PitchShifter, SwitchingOnAndOffDoesNotClick)
{
    // The bypass crossfade mixes the engine output with the input delayed by the same latency,
    // so a steady tone does not jump while the fade runs.
    for (int algorithm : { 0 })
    {
        auto p = makeShifter (algorithm, { { ps::octBase, 1.0f } });
        auto& tree = p->getParameters();
        const auto tone = stereoFrom (testutil::sine (220.0, rate, blockSize * 560, 0.5f));
        auto output = tone;
        juce::MidiBuffer midi;
        float worstStep = 0.0f;

        for (int start = 0, k = 0; start < output.getNumSamples(); start += blockSize, ++k)
        {
            if (k == 100) testutil::setParam (tree, psId (ps::enabled), 0.0f);
            if (k == 300) testutil::setParam (tree, psId (ps::enabled), 1.0f);

            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, blockSize);
            p->processBlock (view, midi);
        }

        // Skip the start (the delay line fills) and look at the whole run after it.
        const int from = 30000;
        worstStep = testutil::largestStep (output.getReadPointer (0, from), output.getNumSamples() - from);
        const auto sineStep = (float) (0.5 * juce::MathConstants<double>::twoPi * 220.0 / rate);
        EXPECT_LT (worstStep, sineStep * 1.2f) << "on/off fades jump (algorithm " << algorithm << ")";
    }
}

//==================================================================================================
/** Each voice alone moves a sine's frequency by its factor; the shift moves them all. */
TEST (PitchShifter, OctaverVoicesAndShiftMoveASineByTheRightFactor)
{
    struct Case { const char* voice; float semitones; double factor; };
    const Case cases[] = {
        { ps::octMinus2, 0.0f, 0.25 }, { ps::octMinus1, 0.0f, 0.5 }, { ps::octBase, 0.0f, 1.0 },
        { ps::octPlus1, 0.0f, 2.0 },   { ps::octPlus2, 0.0f, 3.0 },
        { ps::octBase, 12.0f, 2.0 },   { ps::octBase, -12.0f, 0.5 }, { ps::octBase, 7.0f, std::pow (2.0, 7.0 / 12.0) },
        { ps::octPlus1, -12.0f, 1.0 }, { ps::octMinus1, 12.0f, 1.0 },
    };

    const double input = 440.0;

    for (const auto& c : cases)
    {
        auto p = makeShifter (0, { { ps::octBase, 0.0f }, { c.voice, 1.0f }, { ps::semitones, c.semitones } });
        auto buffer = stereoFrom (testutil::sine (input, rate, 96000, 0.4f));
        testutil::processInBlocks (*p, buffer, blockSize);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto share = powerShareNear (buffer.getReadPointer (ch), buffer.getNumSamples(), input * c.factor);
            EXPECT_GT (share, 0.8) << c.voice << " at " << c.semitones << " st: only " << share << " of the power near " << input * c.factor << " Hz";
        }
    }
}

TEST (PitchShifter, OctaverVoiceLevelsScaleTheirVoices)
{
    // Each voice's output level follows its level parameter (halving it lowers the voice 6 dB).
    for (auto* voice : { ps::octMinus2, ps::octMinus1, ps::octBase, ps::octPlus1, ps::octPlus2 })
    {
        float level[2] {};

        for (int k = 0; k < 2; ++k)
        {
            auto p = makeShifter (0, { { ps::octBase, 0.0f }, { voice, k == 0 ? 1.0f : 0.5f } });
            auto buffer = guitar (48000);
            testutil::processInBlocks (*p, buffer, blockSize);
            level[k] = testutil::rms (buffer.getReadPointer (0, 12000), 36000);
        }

        EXPECT_GT (level[0], 1.0e-3f) << voice << " is silent";
        EXPECT_NEAR (testutil::gainToDb (level[1] / level[0]), -6.02f, 0.1f) << voice;
    }
}

TEST (PitchShifter, OctaverDryParametersDoNotChangeTheSound)
{
    // Both algorithms take their dry signal from the "Signalsmith" pair.
    auto reference = makeShifter (0, { { ps::octBase, 1.0f } });
    auto other = makeShifter (0, { { ps::octBase, 1.0f }, { ps::octaverDry, 1.0f }, { ps::octaverDelayDry, 1.0f } });
    auto a = guitar (20000), b = a;
    testutil::processInBlocks (*reference, a, blockSize);
    testutil::processInBlocks (*other, b, blockSize);

    for (int i = 0; i < a.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i));
}

TEST (PitchShifter, ProcessingAllocatesNothingAndMonoUsesTheFirstChannel)
{
    auto p = makeShifter (0, { { ps::octMinus2, 1.0f }, { ps::octMinus1, 1.0f }, { ps::octPlus1, 1.0f }, { ps::octPlus2, 1.0f },
                               { ps::semitones, 5.0f }, { ps::signalsmithDry, 0.5f } });
    auto& shifter = p->getEffectChain().getPitchShifter();
    auto buffer = guitar (blockSize * 8);

    testutil::AllocationCounter counter;

    for (int k = 0; k < 8; ++k)
        shifter.processStereo (buffer.getWritePointer (0, k * blockSize), buffer.getWritePointer (1, k * blockSize), blockSize);

    shifter.processMono (buffer.getWritePointer (0), blockSize);
    EXPECT_EQ (counter.count(), 0u);

    // A mono block is the left channel of a stereo block whose right channel is a copy.
    auto mono = makeShifter (0, { { ps::octPlus1, 1.0f }, { ps::semitones, 3.0f } });
    auto stereo = makeShifter (0, { { ps::octPlus1, 1.0f }, { ps::semitones, 3.0f } });
    auto x = guitar (blockSize * 20), y = x;

    for (int k = 0; k < 20; ++k)
    {
        mono->getEffectChain().getPitchShifter().processMono (x.getWritePointer (0, k * blockSize), blockSize);
        stereo->getEffectChain().getPitchShifter().processStereo (y.getWritePointer (0, k * blockSize), y.getWritePointer (1, k * blockSize), blockSize);
    }

    for (int i = 0; i < x.getNumSamples(); ++i)
        ASSERT_EQ (x.getSample (0, i), y.getSample (0, i));
}
