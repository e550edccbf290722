#include "dsp/PitchShifter.h"
#include "blocks/ParameterIds.h"
#include "dsp/AudioFileLoader.h"

#include "AllocationCounter.h"
#include "TestHelpers.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>
#include <thread>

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
        auto riff = testutil::readAudioFile (testutil::recordingFile ("clean-riff.wav"));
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
    for (int algorithm : { 0, 1 })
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
/** Each voice alone moves a sine's frequency by its factor, and the shift moves them all, in
    both algorithms. The octaver's upper voice is an octave and a fifth up (three times the
    frequency), the spectral engine's two octaves up. */
TEST (PitchShifter, VoicesAndShiftMoveASineByTheRightFactor)
{
    struct Case { int algorithm; const char* voice; float semitones; double factor; };
    const Case cases[] = {
        { 0, ps::octMinus2, 0.0f, 0.25 }, { 0, ps::octMinus1, 0.0f, 0.5 }, { 0, ps::octBase, 0.0f, 1.0 },
        { 0, ps::octPlus1, 0.0f, 2.0 },   { 0, ps::octPlus2, 0.0f, 3.0 },
        { 0, ps::octBase, 12.0f, 2.0 },   { 0, ps::octBase, -12.0f, 0.5 }, { 0, ps::octBase, 7.0f, std::pow (2.0, 7.0 / 12.0) },
        { 0, ps::octPlus1, -12.0f, 1.0 }, { 0, ps::octMinus1, 12.0f, 1.0 },

        { 1, ps::octMinus2, 0.0f, 0.25 }, { 1, ps::octMinus1, 0.0f, 0.5 }, { 1, ps::octBase, 0.0f, 1.0 },
        { 1, ps::octPlus1, 0.0f, 2.0 },   { 1, ps::octPlus2, 0.0f, 4.0 },
        { 1, ps::octBase, 12.0f, 2.0 },   { 1, ps::octBase, -12.0f, 0.5 }, { 1, ps::octBase, 7.0f, std::pow (2.0, 7.0 / 12.0) },
        { 1, ps::octPlus1, -12.0f, 1.0 }, { 1, ps::octMinus2, 24.0f, 1.0 },
    };

    const double input = 440.0;

    for (const auto& c : cases)
    {
        // Spectral tonality limit 0: every partial is transposed by the voice's ratio.
        auto p = makeShifter (c.algorithm, { { ps::octBase, 0.0f }, { c.voice, 1.0f }, { ps::semitones, c.semitones },
                                             { ps::signalsmithTonalityLimit, 0.0f } });
        auto buffer = stereoFrom (testutil::sine (input, rate, 96000, 0.4f));
        testutil::processInBlocks (*p, buffer, blockSize);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto share = powerShareNear (buffer.getReadPointer (ch), buffer.getNumSamples(), input * c.factor);
            EXPECT_GT (share, 0.8) << "algorithm " << c.algorithm << ", " << c.voice << " at " << c.semitones << " st: only "
                                   << share << " of the power near " << input * c.factor << " Hz";
        }
    }
}

TEST (PitchShifter, VoiceLevelsScaleTheirVoices)
{
    // Each voice's output level follows its level parameter (halving it lowers the voice 6 dB).
    // There are no per-voice pan parameters: every voice keeps the input's stereo image.
    for (int algorithm : { 0, 1 })
    {
        for (auto* voice : { ps::octMinus2, ps::octMinus1, ps::octBase, ps::octPlus1, ps::octPlus2 })
        {
            float level[2] {};

            for (int k = 0; k < 2; ++k)
            {
                auto p = makeShifter (algorithm, { { ps::octBase, 0.0f }, { voice, k == 0 ? 1.0f : 0.5f } });
                auto buffer = guitar (72000);
                testutil::processInBlocks (*p, buffer, blockSize);
                level[k] = testutil::rms (buffer.getReadPointer (0, 24000), 48000);
            }

            EXPECT_GT (level[0], 1.0e-3f) << "algorithm " << algorithm << ": " << voice << " is silent";
            EXPECT_NEAR (testutil::gainToDb (level[1] / level[0]), -6.02f, 0.1f) << "algorithm " << algorithm << ": " << voice;
        }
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
    EXPECT_EQ (counter.count(), 0u) << "octaver";

    // The spectral algorithm with every voice on, across several spectral blocks.
    testutil::setParam (p->getParameters(), psId (ps::algorithm), 1.0f);
    auto longer = guitar (blockSize * 60);
    testutil::AllocationCounter spectralCounter;

    for (int k = 0; k < 60; ++k)
        shifter.processStereo (longer.getWritePointer (0, k * blockSize), longer.getWritePointer (1, k * blockSize), blockSize);

    EXPECT_EQ (spectralCounter.count(), 0u) << "spectral";

    // Re-preparing at the same rate and block size (the chain does it on the audio thread after a
    // state load) resets the engines in place.
    testutil::AllocationCounter reprepareCounter;
    shifter.prepare (rate, blockSize);
    EXPECT_EQ (reprepareCounter.count(), 0u) << "re-prepare";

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

//==================================================================================================
// Spectral algorithm

using bo::dsp::pitch::SpectralVoiceEngine;

TEST (SpectralVoiceEngine, BlockIntervalAndLatencyFollowTheSettings)
{
    struct Case { int block, interval; double sampleRate; int expectedBlock, expectedInterval; };
    const Case cases[] = {
        { 0, 0, 44100.0, 5292, 1323 }, { 0, 0, 48000.0, 5760, 1440 }, { 100, 500, 48000.0, 100, 25 },
        { 0, 8, 48000.0, 64, 16 },     { 2048, 0, 48000.0, 2048, 512 }, { 10, 0, 48000.0, 64, 16 },
        { 4096, 1024, 48000.0, 4096, 1024 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SpectralVoiceEngine::blockAndInterval (c.block, c.interval, c.sampleRate), std::make_pair (c.expectedBlock, c.expectedInterval))
            << c.block << " / " << c.interval;

    SpectralVoiceEngine engine;
    engine.prepare (44100.0, 512);
    EXPECT_EQ (engine.getLatencySamples(), 5292);
    engine.setSplitComputation (true);
    EXPECT_EQ (engine.getLatencySamples(), 6615);
}

/** At 0 semitones the unshifted voice alone is the input delayed by the reported latency, with
    and without split computation and for a short block. */
TEST (PitchShifter, SpectralBaseVoiceIsTheInputDelayedByTheReportedLatency)
{
    struct Case { int block, interval; bool split; };

    for (const auto& c : { Case { 0, 0, false }, Case { 0, 0, true }, Case { 2048, 512, false } })
    {
        auto p = makeShifter (1, { { ps::octBase, 1.0f }, { ps::signalsmithBlockSamples, (float) c.block },
                                   { ps::signalsmithIntervalSamples, (float) c.interval }, { ps::signalsmithSplitComputation, c.split ? 1.0f : 0.0f } });
        const int shifterLatency = p->getEffectChain().getPitchShifter().getLatencySamples();
        const auto [block, interval] = SpectralVoiceEngine::blockAndInterval (c.block, c.interval, rate);
        EXPECT_EQ (shifterLatency, block + (c.split ? interval : 0));

        const int latency = p->getLatencySamples();
        const auto input = guitar (96000);
        auto output = input;
        testutil::processInBlocks (*p, output, blockSize);

        for (int ch = 0; ch < 2; ++ch)
        {
            double error = 0.0, signal = 0.0;

            for (int i = 24000; i < input.getNumSamples(); ++i)
            {
                const auto d = output.getSample (ch, i) - input.getSample (ch, i - latency);
                error += d * d;
                signal += (double) input.getSample (ch, i - latency) * input.getSample (ch, i - latency);
            }

            const auto snr = 10.0 * std::log10 (signal / std::max (error, 1e-30));
            EXPECT_GT (snr, 40.0) << "block " << block << (c.split ? " split" : "") << ": output differs from the input delayed by " << latency;
        }
    }
}

/** Formant correction with the fundamental estimated from the spectrum (base 0) starts on the
    silent history of a fresh engine, where the estimate is 0: the envelope smoothing must still
    give finite values, or the voices stay NaN from then on. */
TEST (PitchShifter, SpectralFormantsFromAnEstimatedFundamentalStayFinite)
{
    struct Case { float factor; bool compensate; };

    for (const auto& c : { Case { 1.3f, false }, Case { 0.8f, true }, Case { 1.0f, true } })
    {
        auto p = makeShifter (1, { { ps::octBase, 1.0f }, { ps::semitones, 5.0f }, { ps::signalsmithFormantFactor, c.factor },
                                   { ps::signalsmithFormantCompensate, c.compensate ? 1.0f : 0.0f }, { ps::signalsmithFormantBase, 0.0f } });
        auto buffer = guitar (48000);
        testutil::processInBlocks (*p, buffer, blockSize);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* x = buffer.getReadPointer (ch);
            const auto firstBad = std::find_if (x, x + buffer.getNumSamples(), [] (float v) { return ! std::isfinite (v); });
            EXPECT_EQ (firstBad, x + buffer.getNumSamples()) << "factor " << c.factor << (c.compensate ? " compensated" : "")
                                                             << ": not finite from sample " << (firstBad - x);
            EXPECT_GT (testutil::rms (x + 24000, 24000), 1.0e-3f) << "factor " << c.factor << (c.compensate ? " compensated" : "");
        }
    }
}

TEST (PitchShifter, SpectralDryWithoutVoices)
{
    // No voice: the dry level scales the input; undelayed, or delayed by the latency when the
    // delay is on (so the dry keeps its place when the last voice is turned off).
    struct Case { float dry; bool delayed; };

    for (const auto& c : { Case { 1.0f, false }, Case { 0.5f, false }, Case { 0.0f, false }, Case { 1.0f, true }, Case { 0.5f, true } })
    {
        auto p = makeShifter (1, { { ps::octBase, 0.0f }, { ps::signalsmithDry, c.dry }, { ps::signalsmithDelayDry, c.delayed ? 1.0f : 0.0f } });
        const int delay = c.delayed ? p->getEffectChain().getPitchShifter().getLatencySamples() : 0;
        const int others = p->getLatencySamples() - p->getEffectChain().getPitchShifter().getLatencySamples();
        const auto input = guitar (20000);
        auto output = input;
        testutil::processInBlocks (*p, output, blockSize);

        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const int from = i - delay - others;
            ASSERT_NEAR (output.getSample (1, i), from >= 0 ? c.dry * input.getSample (1, from) : 0.0f, 1.0e-6f)
                << "dry " << c.dry << (c.delayed ? " delayed" : "") << ", sample " << i;
        }
    }
}

TEST (PitchShifter, SpectralReconfigurationFromAnotherThreadAllocatesNothingThere)
{
    auto p = makeShifter (1, { { ps::octBase, 1.0f } });
    auto& shifter = p->getEffectChain().getPitchShifter();
    auto& engine = shifter.getSpectralEngine();
    const auto savedCallback = shifter.onLatencyChange;
    shifter.onLatencyChange = nullptr;

    // A host automating the block size from its audio thread: the change only records the
    // request; the blocks processed meanwhile allocate nothing either.
    std::size_t allocations = 1;
    auto buffer = guitar (blockSize * 40);
    const auto blockId = psId (ps::signalsmithBlockSamples), splitId = psId (ps::signalsmithSplitComputation);

    std::thread audio ([&]
    {
        testutil::AllocationCounter counter;
        shifter.parameterChanged (blockId, 2048.0f);
        shifter.parameterChanged (splitId, 1.0f);

        for (int k = 0; k < 40; ++k)
            shifter.processStereo (buffer.getWritePointer (0, k * blockSize), buffer.getWritePointer (1, k * blockSize), blockSize);

        allocations = counter.count();
    });
    audio.join();
    EXPECT_EQ (allocations, 0u);

    // The new configuration is reported at once and arrives from the background thread.
    EXPECT_EQ (shifter.getLatencySamples(), 2048 + 512);

    for (int wait = 0; wait < 500 && ! engine.isConfigurationCurrent(); ++wait)
        juce::Thread::sleep (10);

    EXPECT_TRUE (engine.isConfigurationCurrent());
    shifter.onLatencyChange = savedCallback;

    // And it sounds: the base voice delayed by the new latency.
    const auto input = guitar (48000);
    auto output = input;

    for (int k = 0; k < input.getNumSamples() / blockSize; ++k)
        shifter.processStereo (output.getWritePointer (0, k * blockSize), output.getWritePointer (1, k * blockSize), blockSize);

    const int latency = 2048 + 512;
    double error = 0.0, signal = 0.0;

    for (int i = 12000; i < (input.getNumSamples() / blockSize) * blockSize; ++i)
    {
        const auto d = output.getSample (0, i) - input.getSample (0, i - latency);
        error += d * d;
        signal += (double) input.getSample (0, i - latency) * input.getSample (0, i - latency);
    }

    EXPECT_GT (10.0 * std::log10 (signal / std::max (error, 1e-30)), 40.0);
}

//==================================================================================================
// Spectral algorithm: tuning

namespace
{
    /** Frequency of the strongest component between low and high Hz, to a small fraction of a
        cent: the peak of a Hann-windowed FFT of the start of the stretch (up to 32768 samples)
        gives a first estimate f0; the phase at f0 in successive Hann-windowed segments over the
        whole stretch then turns by 2 pi times the remaining difference per second, and the
        least-squares slope of that phase (unwrapped) gives it. Answers 0 for a silent stretch. */
    double strongestFrequency (const float* x, int n, double sampleRate, double low, double high)
    {
        constexpr auto twoPi = juce::MathConstants<double>::twoPi;
        int order = 1;

        while (order < 15 && (2 << order) <= n)
            ++order;

        const int size = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<float> data ((size_t) size * 2, 0.0f);

        for (int i = 0; i < size; ++i)
            data[(size_t) i] = x[i] * (float) (0.5 - 0.5 * std::cos (twoPi * i / size));

        fft.performFrequencyOnlyForwardTransform (data.data());
        const auto binHz = sampleRate / size;
        const int first = std::max (1, (int) (low / binHz)), last = std::min (size / 2 - 2, (int) (high / binHz) + 1);
        const auto best = (int) (std::max_element (data.begin() + first, data.begin() + last + 1) - data.begin());

        if (! (data[(size_t) best] > 0.0f))
            return 0.0;

        // Parabola through the log magnitudes around the peak.
        const auto a = std::log (data[(size_t) best - 1] + 1.0e-30), m = std::log ((double) data[(size_t) best]),
                   c = std::log (data[(size_t) best + 1] + 1.0e-30);
        const auto coarse = (best + 0.5 * (a - c) / (a - 2.0 * m + c)) * binHz;

        // Segments of about 32 periods, a quarter of one apart: the phase moves by well under half
        // a turn from one to the next for any error the first estimate can have.
        const int segment = std::min (n / 2, (int) (32.0 * sampleRate / coarse));
        const int hop = std::max (1, segment / 4);
        double sumT = 0.0, sumP = 0.0, sumTT = 0.0, sumTP = 0.0, phase = 0.0, previous = 0.0;
        int count = 0;

        std::vector<double> window ((size_t) segment);

        for (int i = 0; i < segment; ++i)
            window[(size_t) i] = 0.5 - 0.5 * std::cos (twoPi * i / segment);

        for (int start = 0; start + segment <= n; start += hop, ++count)
        {
            // The reference turns by a fixed step per sample: one complex product each.
            auto reference = std::polar (1.0, -twoPi * coarse * start / sampleRate);
            const auto step = std::polar (1.0, -twoPi * coarse / sampleRate);
            std::complex<double> sum;

            for (int i = 0; i < segment; ++i, reference *= step)
                sum += window[(size_t) i] * x[start + i] * reference;

            const auto p = std::arg (sum);
            phase = count == 0 ? p : phase + std::remainder (p - previous, twoPi);
            previous = p;

            const auto t = start / sampleRate;
            sumT += t;
            sumP += phase;
            sumTT += t * t;
            sumTP += t * phase;
        }

        const auto slope = (count * sumTP - sumT * sumP) / (count * sumTT - sumT * sumT);
        return coarse + slope / twoPi;
    }

    /** How far off a pitch is, as a guitarist would say it. */
    std::string tuningOf (double measured, double expected)
    {
        const auto cents = 1200.0 * std::log2 (measured / expected);
        return juce::String (std::abs (cents), 1).toStdString() + (cents < 0.0 ? " cents flat (" : " cents sharp (")
             + juce::String (measured, 2).toStdString() + " Hz instead of " + juce::String (expected, 2).toStdString() + " Hz)";
    }

    double centsBetween (double measured, double expected) { return 1200.0 * std::log2 (measured / expected); }

    /** A mono signal (in both channels) through the spectral engine with only its unshifted voice,
        moved by the given semitones, at the plug-in's default tonality limit (8 kHz): the left
        output, and the engine's latency. */
    std::vector<float> throughSpectralEngine (const std::vector<float>& input, double sampleRate, int blockSetting,
                                              float semitones, int& latency)
    {
        SpectralVoiceEngine engine;
        engine.setTonalityLimit (8000.0f);
        engine.setBlockSamples (blockSetting);
        engine.prepare (sampleRate, blockSize);
        engine.setSemitones (semitones);

        auto left = input, right = input;

        for (int start = 0; start < (int) left.size(); start += blockSize)
            engine.process (left.data() + start, right.data() + start, std::min (blockSize, (int) left.size() - start));

        latency = engine.getLatencySamples();
        return left;
    }

    /** Writes a voice that plays out of tune to the test output folder, to be listened to. */
    void keepOutOfTune (const std::vector<float>& output, double sampleRate, const juce::String& name)
    {
        auto folder = testutil::testOutputFolder().getChildFile ("spectral-tuning");
        folder.createDirectory();
        juce::AudioBuffer<float> buffer (1, (int) output.size());
        buffer.copyFrom (0, 0, output.data(), (int) output.size());
        bo::writeWav24 (folder.getChildFile (name + ".wav"), buffer, buffer.getNumSamples(), sampleRate);
    }

    const float tuningShifts[] = { -12.0f, -5.0f, 7.0f, 12.0f, 24.0f };
    constexpr double tuningToleranceCents = 3.0;
}

/** A steady note must come out at exactly the transposed pitch: a harmony a fifth up that is a
    few cents off beats against the dry guitar, and an octave down 60 cents off is a wrong note.
    Sines across the guitar's range, every voice interval that is in use, both common sample rates,
    the default block and a short one. */
TEST (SpectralVoiceEngine, SinesAcrossTheGuitarsRangeComeOutExactlyTransposed)
{
    const double notes[] = { 82.41, 146.83, 246.94, 329.63, 659.26, 1318.51 };

    for (const double sampleRate : { 44100.0, 48000.0 })
    {
        for (const int blockSetting : { 0, 2048 })
        {
            for (const auto note : notes)
            {
                const auto input = testutil::sine (note, sampleRate, (int) (2.2 * sampleRate), 0.5f);

                for (const auto shift : tuningShifts)
                {
                    int latency = 0;
                    const auto output = throughSpectralEngine (input, sampleRate, blockSetting, shift, latency);
                    const int from = (int) (0.7 * sampleRate); // well after the first blocks
                    const auto expected = note * std::pow (2.0, shift / 12.0);
                    const auto measured = strongestFrequency (output.data() + from, (int) output.size() - from, sampleRate, 20.0, 10000.0);
                    const auto off = std::abs (centsBetween (measured, expected));
                    EXPECT_LT (off, tuningToleranceCents)
                        << "a " << juce::String (note, 2) << " Hz sine shifted " << shift << " semitones at " << sampleRate << " Hz, block setting "
                        << blockSetting << ", plays " << tuningOf (measured, expected);

                    if (off >= tuningToleranceCents)
                        keepOutOfTune (output, sampleRate, juce::String (note) + "Hz" + juce::String (shift) + "st" + juce::String (sampleRate) + "-" + juce::String (blockSetting));
                }
            }
        }
    }
}

/** The same for a plucked string: over each open string's sustained part, the strongest partial
    of the output is the input's strongest partial (measured over the same stretch, a latency
    later) moved by exactly the interval. The recording is played at 48 kHz and resampled to
    44.1 kHz. The short block here is 4096 samples: at 2048 a block is too short to tell apart the
    partials of the two lowest strings, which lie closer than the width of a peak. */
TEST (SpectralVoiceEngine, PluckedStringsComeOutExactlyTransposed)
{
    double recordedRate = 0.0;
    const auto recording = testutil::readAudioFile (testutil::recordingFile ("open-strings.wav"), &recordedRate);
    ASSERT_GT (recording.getNumSamples(), 6 * (int) recordedRate);

    // Each string's sustained part: after its attack, before the next string is plucked.
    struct Note { const char* string; double from, to; };
    const Note notes[] = { { "low E", 0.15, 0.75 }, { "A", 1.05, 1.75 }, { "D", 2.05, 2.75 },
                           { "G", 3.05, 3.7 },      { "B", 4.05, 4.65 }, { "high E", 5.05, 5.6 } };

    for (const double sampleRate : { 48000.0, 44100.0 })
    {
        const auto speed = recordedRate / sampleRate;
        std::vector<float> input ((size_t) (recording.getNumSamples() / speed) - 16);
        juce::Interpolators::WindowedSinc resampler;
        resampler.process (speed, recording.getReadPointer (0), input.data(), (int) input.size());

        for (const int blockSetting : { 0, 4096 })
        {
            for (const auto shift : tuningShifts)
            {
                int latency = 0;
                const auto output = throughSpectralEngine (input, sampleRate, blockSetting, shift, latency);
                const auto ratio = std::pow (2.0, shift / 12.0);
                bool allInTune = true;

                for (const auto& note : notes)
                {
                    const int from = (int) (note.from * sampleRate), length = (int) ((note.to - note.from) * sampleRate);
                    const auto partial = strongestFrequency (input.data() + from, length, sampleRate, 60.0, 2500.0);
                    const auto expected = partial * ratio;
                    const auto measured = strongestFrequency (output.data() + from + latency, length, sampleRate, expected / 1.06, expected * 1.06);
                    const auto off = std::abs (centsBetween (measured, expected));
                    allInTune = allInTune && off < tuningToleranceCents;
                    EXPECT_LT (off, tuningToleranceCents)
                        << "the " << note.string << " string's strongest partial (" << juce::String (partial, 2) << " Hz) shifted " << shift << " semitones at "
                        << sampleRate << " Hz, block setting " << blockSetting << ", plays " << tuningOf (measured, expected);
                }

                if (! allInTune)
                    keepOutOfTune (output, sampleRate, "open-strings" + juce::String (shift) + "st" + juce::String (sampleRate) + "-" + juce::String (blockSetting));
            }
        }
    }
}
