/*
 * Runs whole buffers through the audio processor and compares the result with values worked out in
 * the tests. The tests build their own processors, so nothing carries over between them. Input is
 * mostly a sine, a constant or a numbered ramp, processed in place, so the expected signal is kept
 * or computed apart from the buffer. Sample comparisons shift by getLatencySamples(), because
 * output sample latency + i belongs to input sample i. The last two tests skip the processor and
 * check the finite-sample helpers directly.
 */
#include "TestHelpers.h"

#include "blocks/ParameterIds.h"
#include "dsp/SampleGuards.h"

#include <gtest/gtest.h>

using namespace testutil;

namespace
{
    // Sample counts written as plain numbers, such as the 959-sample gain ramp and the 480-sample
    // sine period, hold only at this rate.
    constexpr double rate = 48000.0;

    // Puts the same sine on both channels. Two calls with equal arguments give equal samples,
    // which is how tests get a reference for a buffer that processing overwrites.
    juce::AudioBuffer<float> stereoSine (int numSamples, double frequency = 440.0, float amplitude = 0.5f, double sampleRate = rate)
    {
        const auto s = sine (frequency, sampleRate, numSamples, amplitude);
        juce::AudioBuffer<float> buffer (2, numSamples);

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, s.data(), numSamples);

        return buffer;
    }

    /** A prepared processor whose tone section adds no latency (the saturator's oversampling off)
        and whose output limiter is off (prepared off, so without a fade), so that the block
        loop's output is its input late by the limiter's look-ahead only (getLatencySamples),
        sample by sample. */
    std::unique_ptr<BoEffectAudioProcessor> makeAlignedProcessor (double sampleRate = rate, int blockSize = 512, int channels = 2)
    {
        auto p = makeProcessor (sampleRate, blockSize, channels);
        p->setOversamplingFactor (0);
        setParam (p->getParameters(), bo::ids::limiter::enabled, 0.0f);
        // Has to come after both settings: a limiter switched off later would fade inside the
        // test's own signal.
        p->prepareToPlay (sampleRate, blockSize);
        return p;
    }

    /** Lets pending asynchronous updates and timers of the message thread run. */
    void pumpMessages (int milliseconds)
    {
        // Blocks the caller while messages are delivered, so it has to be called on the message
        // thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }
}

TEST (Processor, NewInstancePassesSignalUnchanged)
{
    // Uses makeProcessor rather than makeAlignedProcessor, because the untouched defaults,
    // oversampling latency included, are what is checked here.
    auto p = makeProcessor (rate, 256);
    auto buffer = stereoSine (4096);
    const auto reference = stereoSine (4096);

    processInBlocks (*p, buffer, 256);

    // Unchanged, but late by the latency the processor reports: the tone section delays its
    // signal by the saturator's oversampling latency even while the saturator is off.
    const auto latency = p->getLatencySamples();
    EXPECT_EQ (latency, p->getEffectChain().getLatencySamples());

    // Starts at latency, since earlier output samples have no input sample to be compared with.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = latency; i < 4096; ++i)
            ASSERT_NEAR (buffer.getSample (ch, i), reference.getSample (ch, i - latency), 1.0e-6f) << "channel " << ch << " sample " << i;

    EXPECT_EQ (p->getTailLengthSeconds(), 3.0);
    EXPECT_EQ (p->getName(), "vellicor2");
}

TEST (Processor, InputGainAppliesAtOnceWithoutRamp)
{
    auto p = makeAlignedProcessor (rate, 256);
    // Set after preparing and before the first block, so a ramp from 0 dB would show up in the
    // very first samples compared below.
    setParam (p->getParameters(), bo::ids::inputGain, 6.0f);

    auto buffer = stereoSine (1024);
    const auto reference = stereoSine (1024);
    processInBlocks (*p, buffer, 256);

    // +6 dB is a factor of about 1.995, so the 0.5 sine peaks near 0.998, well below the hard clip
    // level of 1.995.
    const auto factor = std::pow (10.0f, 6.0f / 20.0f);
    const auto latency = p->getLatencySamples();

    for (int i = latency; i < 1024; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), reference.getSample (0, i - latency) * factor, 1.0e-5f) << "sample " << i;

    EXPECT_FLOAT_EQ (p->getInputGainDb(), 6.0f);
    // A 440 Hz period is about 109 samples, so every 256-sample block contains full peaks. The
    // tolerance covers a crest that falls between two samples.
    EXPECT_NEAR (p->getInputLevelPreGain(), 0.5f, 1.0e-3f);
    EXPECT_NEAR (p->getInputLevelPostGain(), 0.5f * factor, 1.0e-3f);
}

TEST (Processor, OutputGainRampsOverTwentyMilliseconds)
{
    auto p = makeAlignedProcessor (rate, 128);
    setParam (p->getParameters(), bo::ids::outputGain, -12.0f);

    juce::AudioBuffer<float> buffer (2, 2048);
    buffer.clear();

    // With a constant input each output sample is 0.5 times the gain at that moment, so the buffer
    // shows the ramp itself.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 2048);

    processInBlocks (*p, buffer, 128);

    const auto target = 0.5f * std::pow (10.0f, -12.0f / 20.0f);
    // 0.02f lies slightly below 0.02, so the product is just under 960 and floor gives 959.
    const int rampLength = 959; // floor (48000 * 0.02f)
    const auto latency = p->getLatencySamples();

    // Monotonic descent over the ramp, no jump larger than one ramp step, then steady.
    EXPECT_LT (largestStep (buffer.getReadPointer (0) + latency, 2048 - latency), (0.5f - target) / rampLength * 1.01f);
    // One ramp step is about 0.3744 / 959 = 0.0004, so ten samples before the end the signal is
    // still some 0.004 above the target. A ramp that ends too early fails here.
    EXPECT_GT (buffer.getSample (0, latency + rampLength - 10), target + 1.0e-4f);
    EXPECT_NEAR (buffer.getSample (0, latency + rampLength + 1), target, 1.0e-5f);
    EXPECT_NEAR (buffer.getSample (0, 2047), target, 1.0e-6f);
    EXPECT_NEAR (p->getOutputGainDb(), -12.0f, 1.0e-5f);
}

TEST (Processor, PanLawAndRightInversion)
{
    // left and right are the factors expected on the constant 0.25 input, not absolute levels.
    struct Case { float pan; bool invert; float left, right; };
    // The side panned towards keeps full level and the other falls linearly: pan 0.5 gives left 1
    // - 0.5 = 0.5 and right 1. Inversion flips the sign of the right channel only.
    const Case cases[] = {
        { 0.0f, false, 1.0f, 1.0f },
        { 1.0f, false, 0.0f, 1.0f },
        { -1.0f, false, 1.0f, 0.0f },
        { 0.5f, false, 0.5f, 1.0f },
        { -0.5f, false, 1.0f, 0.5f },
        { 0.0f, true, 1.0f, -1.0f },
    };

    for (const auto& c : cases)
    {
        auto p = makeAlignedProcessor (rate, 256);
        setParam (p->getParameters(), bo::ids::outputPan, c.pan);
        setParam (p->getParameters(), bo::ids::invertRight, c.invert ? 1.0f : 0.0f);

        juce::AudioBuffer<float> buffer (2, 4096);

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, 4096);

        processInBlocks (*p, buffer, 256);

        // Only the last sample is read, about 85 ms in, so the check concerns the settled gains
        // and not the way they are reached.
        EXPECT_NEAR (buffer.getSample (0, 4095), 0.25f * c.left, 1.0e-5f) << "pan " << c.pan;
        EXPECT_NEAR (buffer.getSample (1, 4095), 0.25f * c.right, 1.0e-5f) << "pan " << c.pan << " invert " << c.invert;
    }
}

TEST (Processor, RightDelayCrossfadesOverSixtyFourSamples)
{
    auto p = makeAlignedProcessor (rate, 256);
    auto& tree = p->getParameters();

    // Warm up so the delay ring holds signal.
    auto warm = stereoSine (2048, 100.0);
    processInBlocks (*p, warm, 256);

    // The 100 Hz sine repeats every 480 samples. A delay of 500 is no multiple of that, so delayed
    // and undelayed signals differ; with 480 the checks below could not tell them apart.
    setParam (tree, bo::ids::delayRightSamples, 500.0f);

    // The sine continues from sample 2048, so the delayed right channel reads the warm-up too.
    const auto whole = sine (100.0, rate, 4096, 0.5f);
    juce::AudioBuffer<float> buffer (2, 2048);

    // Both channels continue at sample 2048, exactly where the warm-up stopped. A jump there would
    // break the comparison with whole.
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, whole.data() + 2048, 2048);

    processInBlocks (*p, buffer, 256);

    // Left untouched; right: crossfade on the first 64 samples, then the signal 500 samples back.
    // Everything leaves the processor late by its latency (output sample L + i shows input i).
    const auto latency = p->getLatencySamples();

    // Negative i covers the first latency outputs, which still show the end of the warm-up: buffer
    // index 0 corresponds to whole[2048 - latency].
    for (int i = -latency; i < 2048 - latency; ++i)
        ASSERT_NEAR (buffer.getSample (0, latency + i), whole[(size_t) (2048 + i)], 1.0e-6f);

    // The new delay also becomes audible only after the latency, so until then the right channel
    // is still undelayed.
    for (int i = -latency; i < 0; ++i)
        ASSERT_NEAR (buffer.getSample (1, latency + i), whole[(size_t) (2048 + i)], 1.0e-6f) << "before the change, sample " << i;

    for (int i = 0; i < 64; ++i)
    {
        // 0.015625 is 1/64 and 1.5707964 is half of pi, so the angle sweeps a quarter circle over
        // 64 samples.
        const auto angle = (float) i * 0.015625f * 1.5707964f;
        // Equal-power crossfade: at i = 0 only the undelayed signal sounds (sin 0, cos 1), at i =
        // 32 both have weight 0.707, and from i = 64 the delayed one stands alone. The first
        // delayed index is 2048 - 500 = 1548, inside the warm-up.
        const auto expected = std::sin (angle) * whole[(size_t) (2048 + i - 500)] + std::cos (angle) * whole[(size_t) (2048 + i)];
        ASSERT_NEAR (buffer.getSample (1, latency + i), expected, 1.0e-5f) << "crossfade sample " << i;
    }

    for (int i = 64; i < 2048 - latency; ++i)
        ASSERT_NEAR (buffer.getSample (1, latency + i), whole[(size_t) (2048 + i - 500)], 1.0e-6f) << "delayed sample " << i;
}

TEST (Processor, HardClipAndNonFiniteCleanUp)
{
    auto p = makeAlignedProcessor (rate, 64);
    // +24 dB is a factor of about 15.8, which drives the full-scale input far past the clip level.
    setParam (p->getParameters(), bo::ids::inputGain, 24.0f);
    const auto latency = p->getLatencySamples();

    // The extra latency samples of silence push the last of the 256 input samples out of the
    // processor.
    juce::AudioBuffer<float> buffer (2, 256 + latency);
    buffer.clear();

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (ch, i, (i % 2 == 0 ? 1.0f : -1.0f));

    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 20, std::numeric_limits<float>::infinity());
    buffer.setSample (1, 21, -std::numeric_limits<float>::infinity());

    processInBlocks (*p, buffer, 64);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256 + latency; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "channel " << ch << " sample " << i << " = " << buffer.getSample (ch, i);

    // Exactly 0 shows that the clean-up runs before the clip. An infinity that reached the clip
    // first would come out at the clip level instead.
    EXPECT_EQ (buffer.getSample (0, latency + 10), 0.0f);
    // The clip level is +6 dB: 10^(6/20) = 1.9952623. Even samples are positive and odd ones
    // negative, so both limits get checked.
    EXPECT_FLOAT_EQ (buffer.getSample (0, latency), 1.9952623f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, latency + 1), -1.9952623f);
    EXPECT_EQ (buffer.getSample (1, latency + 20), 0.0f);
    EXPECT_EQ (buffer.getSample (1, latency + 21), 0.0f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, latency + 22), 1.9952623f) << "a non-finite sample must not silence what follows";
    // The reported level stays within 1 although the clipped samples reach 1.995.
    EXPECT_LE (p->getOutputLevel(), 1.0f);
    EXPECT_TRUE (std::isfinite (p->getInputLevelPreGain()));
}

TEST (Processor, TunerAndCalibrationMuteTheOutputButNotTheMeters)
{
    for (const bool useTuner : { true, false })
    {
        auto p = makeAlignedProcessor (rate, 256);

        if (useTuner)
            setParam (p->getParameters(), bo::ids::tunerEnabled, 1.0f);
        else
            p->startInputCalibration();

        auto buffer = stereoSine (2048, 440.0, 0.3f);
        processInBlocks (*p, buffer, 256);

        // Exactly 0 from the first sample on: both modes mute at once, without a fade that would
        // let the start through.
        EXPECT_EQ (buffer.getMagnitude (0, 2048), 0.0f) << (useTuner ? "tuner" : "calibration");
        // The output meter holds the last block's peak or decays by 0.95 per 64 samples.
        EXPECT_GT (p->getOutputLevel(), 0.3f * std::pow (0.95f, 256.0f / 64.0f) - 0.01f);
        // Together with the lower bound, 0.3 * 0.95^4 - 0.01 = 0.234, this brackets the 0.3
        // amplitude, so the meter must take its signal ahead of the mute.
        EXPECT_LT (p->getOutputLevel(), 0.31f);

        std::vector<float> left (256), right (256);
        p->readVisualizerSamples (left.data(), right.data(), 256);
        // The visualiser is fed ahead of the mute as well. Its 256 samples span more than two
        // periods, so they contain crests near 0.3.
        EXPECT_GT (peak (left.data(), 256), 0.25f);
    }
}

TEST (Processor, InputCalibrationSetsTheInputGain)
{
    struct Case { float amplitude; float expectedDb; bool changes; };
    // Calibration brings the highest peak to -3 dB, so the gain is -3 - 20 * log10 (peak). A peak
    // of 0.5 gives -3 + 6.02 = 3.02 dB, and 0.001 gives -3 + 60 = 57, which is then limited.
    const Case cases[] = {
        { 1.0f, -3.0f, true },
        { 0.001f, 48.0f, true },   // +57 dB limited to +48
        { 0.5f, -3.0f + 6.0206f, true },
        { 0.0f, 0.0f, false },     // silence changes nothing
    };

    for (const auto& c : cases)
    {
        auto p = makeAlignedProcessor (rate, 512);
        p->startInputCalibration();

        juce::AudioBuffer<float> buffer (2, 512);
        // 144000 / 512 is 281 in whole numbers, so one more block makes 144384 samples, just over
        // three seconds.
        const int blocks = (int) (rate * 3.0) / 512 + 1;

        for (int b = 0; b < blocks; ++b)
        {
            // Only block 3 has the full amplitude. A calibration that used the last block, or lost
            // earlier peaks, would come out about 6 dB too high.
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), b == 3 ? c.amplitude : c.amplitude * 0.5f, 512);

            processInBlocks (*p, buffer, 512);
        }

        ASSERT_TRUE (p->isCalibrationDone());
        // Reaching the end of the measurement does not change the gain by itself; this call sets
        // it and ends the calibration.
        p->applyInputCalibration();
        EXPECT_FALSE (p->isCalibrationActive());

        const auto gain = p->getParameters().getRawParameterValue (bo::ids::inputGain)->load();

        // Silence has no usable peak, so the gain has to keep its starting value of 0 dB exactly.
        if (c.changes)
            EXPECT_NEAR (gain, c.expectedDb, 0.02f) << "amplitude " << c.amplitude;
        else
            EXPECT_EQ (gain, 0.0f);
    }
}

TEST (Processor, VisualiserRingHoldsTheNewestSamplesOldestFirst)
{
    // Sample i carries the value i / 20000 on the left and its negative on the right. The cases
    // read within the ring, across its end (the write position just past it) and the whole ring.
    struct Case
    {
        int written, read;
    };
    // The ring holds 16384 samples. After 16684 the write position has wrapped to 300, so a read
    // of 1000 takes 700 samples from the ring's end and 300 from its start.
    const Case cases[] = { { 1000, 10 }, { 16384 + 300, 1000 }, { 16384 + 300, 16384 } };

    for (const auto& c : cases)
    {
        auto p = makeAlignedProcessor (rate, 100);
        juce::AudioBuffer<float> buffer (2, c.written);

        for (int i = 0; i < c.written; ++i)
        {
            // Every sample has its own value, so a wrong order or offset shows. The largest is
            // 16683 / 20000 = 0.83, which stays below the clip level.
            buffer.setSample (0, i, (float) i / 20000.0f);
            buffer.setSample (1, i, -(float) i / 20000.0f);
        }

        processInBlocks (*p, buffer, 100);

        std::vector<float> left ((size_t) c.read), right ((size_t) c.read);
        p->readVisualizerSamples (left.data(), right.data(), c.read);
        // Input index of the first sample read. The ring holds the delayed signal, so the latency
        // counts too: 1000 written and 10 read gives 990 - latency.
        const auto oldest = c.written - c.read - p->getLatencySamples();

        for (int i = 0; i < c.read; ++i)
        {
            // A negative index lies before the first input sample, where the ring holds silence.
            const auto expected = oldest + i >= 0 ? (float) (oldest + i) / 20000.0f : 0.0f;
            ASSERT_FLOAT_EQ (left[(size_t) i], expected) << "sample " << i << " of " << c.read << " after " << c.written;
            ASSERT_FLOAT_EQ (right[(size_t) i], -expected) << "sample " << i << " of " << c.read << " after " << c.written;
        }
    }
}

TEST (Processor, BlockSizesSampleRatesAndLayouts)
{
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };

    for (const auto sampleRate : rates)
    {
        for (const int channels : { 1, 2 })
        {
            auto p = makeAlignedProcessor (sampleRate, 128, channels);
            juce::MidiBuffer midi;
            // Read for each configuration, as the latency in samples may depend on the sample
            // rate.
            const auto latency = p->getLatencySamples();

            // An empty block, then a block twice the announced maximum, then an odd size; the
            // output is one continuous sine, late by the latency.
            juce::AudioBuffer<float> empty (channels, 0);
            // The empty block must not advance anything, or the sine check below would be shifted.
            p->processBlock (empty, midi);

            const auto s = sine (220.0, sampleRate, 256 + 77 + 128, 0.4f);
            int start = 0;

            for (const int n : { 256, 77, 128 })
            {
                juce::AudioBuffer<float> buffer (channels, n);

                for (int ch = 0; ch < channels; ++ch)
                    buffer.copyFrom (ch, 0, s.data() + start, n);

                p->processBlock (buffer, midi);

                ASSERT_TRUE (allFinite (buffer));

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                    {
                        // Position in the whole sine, carried across blocks by start. The first
                        // latency outputs come before the input and must be 0.
                        const auto t = start + i - latency;
                        ASSERT_NEAR (buffer.getSample (ch, i), t >= 0 ? s[(size_t) t] : 0.0f, 1.0e-6f) << sampleRate << " Hz, " << channels << " ch, n " << n;
                    }

                start += n;
            }
        }
    }
}

TEST (Processor, BusLayoutRules)
{
    BoEffectAudioProcessor p;
    using Set = juce::AudioChannelSet;

    // The order matters: the first input bus is the main input and the second the sidechain.
    auto layout = [] (Set in, Set side, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.inputBuses.add (side);
        l.outputBuses.add (out);
        return l;
    };

    // Main input and output must match and be mono or stereo, while the sidechain may be off, mono
    // or stereo whatever the main layout is.
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::disabled(), Set::stereo())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo(), Set::mono())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::mono(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::disabled(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::createLCR(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::create5point1(), Set::disabled(), Set::create5point1())));
}

TEST (Processor, SidechainNeverReachesTheOutput)
{
    auto p = std::make_unique<BoEffectAudioProcessor>();
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (juce::AudioChannelSet::stereo());
    l.inputBuses.add (juce::AudioChannelSet::stereo());
    l.outputBuses.add (juce::AudioChannelSet::stereo());
    // The sidechain layout has to be in place before prepareToPlay, hence no makeProcessor here.
    ASSERT_TRUE (p->setBusesLayout (l));
    p->prepareToPlay (rate, 256);

    // JUCE places the input buses one after the other: channels 0 and 1 are the main input, 2 and
    // 3 the sidechain. With a silent main input, anything in the output would be leakage.
    juce::AudioBuffer<float> buffer (4, 256);
    buffer.clear();
    buffer.copyFrom (2, 0, sine (1000.0, rate, 256, 0.9f).data(), 256);
    buffer.copyFrom (3, 0, sine (1000.0, rate, 256, 0.9f).data(), 256);

    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 0, 256), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 256), 0.0f);
    // The meters must ignore the sidechain too, so they stay at exactly 0.
    EXPECT_EQ (p->getOutputLevel(), 0.0f);
    EXPECT_EQ (p->getInputLevelPreGain(), 0.0f);
}

TEST (Processor, NonFiniteHostValuesAreRejected)
{
    auto p = makeProcessor();
    auto* gain = p->getParameters().getParameter (bo::ids::outputGain);
    // setValueNotifyingHost takes a normalised value from 0 to 1, so the 6 dB are converted first.
    gain->setValueNotifyingHost (gain->convertTo0to1 (6.0f));

    // Non-finite values are dropped and leave the earlier 6 dB in place, unlike the finite
    // out-of-range values further down, which are limited.
    gain->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    gain->setValueNotifyingHost (std::numeric_limits<float>::infinity());
    EXPECT_NEAR (p->getParameters().getRawParameterValue (bo::ids::outputGain)->load(), 6.0f, 1.0e-4f);

    // getValueForText returns a normalised value; for text that reads as non-finite it falls back
    // to the current one.
    EXPECT_NEAR (gain->getValueForText ("nan"), gain->getValue(), 1.0e-6f);
    EXPECT_NEAR (gain->getValueForText ("inf"), gain->getValue(), 1.0e-6f);

    gain->setValueNotifyingHost (7.5f); // beyond 1: limited to the range's end
    EXPECT_FLOAT_EQ (p->getParameters().getRawParameterValue (bo::ids::outputGain)->load(), 24.0f);
    gain->setValueNotifyingHost (-3.0f);
    EXPECT_FLOAT_EQ (p->getParameters().getRawParameterValue (bo::ids::outputGain)->load(), -24.0f);
}

TEST (Processor, TransitionCompletesWhileAudioRuns)
{
    auto p = makeAlignedProcessor (rate, 64);
    bool ran = false;
    // The action is only queued here and runs later, so ran has to outlive the loop below.
    ASSERT_TRUE (p->performWithTransition ([&ran] { ran = true; }));
    EXPECT_FALSE (p->performWithTransition ([] {})) << "a second transition during the first is dropped";

    juce::AudioBuffer<float> buffer (2, 64);
    std::vector<float> out;

    // 40 blocks of 64 make 2560 samples, enough for the fade out, the action and the fade back in.
    for (int block = 0; block < 40; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 64);

        processInBlocks (*p, buffer, 64);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 64);
        // Audio and messages share this thread, so the action can only run if messages are
        // delivered between blocks.
        pumpMessages (1);
    }

    EXPECT_TRUE (ran);
    // Both processor fades run together, so the signal here passes two 256-sample ramps (seen
    // late by the output limiter's look-ahead).
    const auto latency = (size_t) p->getLatencySamples();
    // The first sample is already one step down in both ramps: 0.5 * (255/256)^2 = 0.496.
    EXPECT_FLOAT_EQ (out[latency], 0.5f * (255.0f / 256.0f) * (255.0f / 256.0f));
    // After 256 samples both ramps have reached 0, so the action falls into silence.
    EXPECT_EQ (out[latency + 256], 0.0f);
    EXPECT_FLOAT_EQ (out.back(), 0.5f);
    // The product of two ramps changes by at most 2/256 per sample, which at a level of 0.5 is
    // about 0.0039.
    EXPECT_LE (largestStep (out.data() + latency, (int) (out.size() - latency)), 2.0f * 0.5f / 256.0f + 1.0e-6f) << "the transition clicks";
    EXPECT_TRUE (p->performWithTransition ([] {}));
}

TEST (Processor, TransitionCompletesWithoutAudio)
{
    auto p = makeAlignedProcessor (rate, 64);
    bool ran = false;
    ASSERT_TRUE (p->performWithTransition ([&ran] { ran = true; }));

    // Waits up to 30 * 50 ms = 1.5 s but stops as soon as the action has run. No block is
    // processed, so nothing but the message thread can bring the transition forward.
    for (int i = 0; i < 30 && ! ran; ++i)
        pumpMessages (50);

    EXPECT_TRUE (ran) << "the action stays pending forever when no audio is processed";
    // The action running does not yet mean that the transition is over, so it gets more time
    // before a new one is requested.
    pumpMessages (150);
    EXPECT_TRUE (p->performWithTransition ([] {})) << "later transitions are refused";
}

TEST (Processor, StateRoundTripRestoresParameters)
{
    auto a = makeProcessor();
    // The three values differ from the defaults expected elsewhere in these tests, so a restore
    // that did nothing would be noticed.
    setParam (a->getParameters(), bo::ids::outputGain, -7.5f);
    setParam (a->getParameters(), bo::ids::delayRightSamples, 250.0f);
    setParam (a->getParameters(), bo::ids::invertRight, 1.0f);

    juce::MemoryBlock state;
    a->getStateInformation (state);

    auto b = makeProcessor();
    b->setStateInformation (state.getData(), (int) state.getSize());

    auto& tree = b->getParameters();
    EXPECT_FLOAT_EQ (tree.getRawParameterValue (bo::ids::outputGain)->load(), -7.5f);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue (bo::ids::delayRightSamples)->load(), 250.0f);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue (bo::ids::invertRight)->load(), 1.0f);

    // Garbage is ignored and the instance keeps working.
    const char garbage[] = "not a state";
    b->setStateInformation (garbage, (int) sizeof (garbage));
    EXPECT_FLOAT_EQ (tree.getRawParameterValue (bo::ids::outputGain)->load(), -7.5f);

    auto buffer = stereoSine (512);
    processInBlocks (*b, buffer, 512);
    EXPECT_TRUE (allFinite (buffer));
}

// The meters' peak skips NaN and infinite samples wherever they sit: in a vector lane or in the
// scalar tail, at any length and any start (aligned or not), it equals the sample-by-sample peak.
TEST (Processor, MeterPeakSkipsNonFiniteSamplesAnywhere)
{
    // The reference for finitePeak: a comparison with NaN is false and isfinite rejects
    // infinities, so neither can become the peak. Zero samples give 0.
    auto scalarPeak = [] (const float* data, int n)
    {
        float peak = 0.0f;

        for (int i = 0; i < n; ++i)
            if (std::abs (data[i]) > peak && std::isfinite (data[i]))
                peak = std::abs (data[i]);

        return peak;
    };

    std::vector<float> samples (64);
    // The largest float is finite and must count as the peak, so a check that rejects very large
    // values would fail. Negative zero and the smallest denormal must not disturb the result.
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), -0.0f, std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::denorm_min() };

    // Four starts shift the data through every position of a four-float vector. With n = 0 the max
    // still gives one pass, where the special value lies just outside the range and must not be
    // read. The highest index touched is 3 + 39 = 42, within the 64 samples.
    for (int start = 0; start < 4; ++start)
        for (int n = 0; n <= 40; ++n)
            for (int where = 0; where < std::max (1, n); ++where)
                for (auto special : specials)
                {
                    // Refilled on each pass, because the special value of the previous pass is
                    // still in there.
                    for (size_t i = 0; i < samples.size(); ++i)
                        samples[i] = 0.5f * std::sin ((float) i * 1.3f) * (i % 3 == 0 ? -1.0f : 1.0f);

                    samples[(size_t) (start + where)] = special;
                    const auto* data = samples.data() + start;

                    ASSERT_EQ (bo::dsp::finitePeak (data, n), scalarPeak (data, n))
                        << "start " << start << ", " << n << " samples, " << special << " at " << where;
                }
}

// The clean-up before the hard clip sets exactly the infinite and NaN samples to 0, wherever they
// sit (in a vector lane or the scalar tail), and leaves every other sample as it was, bit for bit.
TEST (Processor, CleanUpZeroesExactlyTheNonFiniteSamples)
{
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(), -0.0f,
                               std::numeric_limits<float>::denorm_min() };

    // Lengths up to 13 give three full four-float vectors plus a remainder of one, as well as
    // lengths with a remainder only.
    for (int n = 1; n <= 13; ++n)
        for (int where = 0; where < n; ++where)
            for (auto special : specials)
            {
                juce::AudioBuffer<float> buffer (2, n);

                // Values differ by position and channel, so a zero written to the wrong place
                // cannot go unnoticed.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (ch, i, (float) (i + 1) * (ch == 0 ? 0.1f : -0.3f));

                // Only the right channel gets the special value, so the left one also shows that
                // channels are cleaned independently.
                buffer.setSample (1, where, special);
                const auto before = buffer;

                bo::EffectChain::removeNonFinite (buffer, 2, n);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                    {
                        const auto x = before.getSample (ch, i);
                        const auto expected = std::isfinite (x) ? x : 0.0f;
                        const auto y = buffer.getSample (ch, i);
                        // Compares bits because == treats -0.0 and 0.0 as equal: a kept -0.0 must
                        // keep its sign, while a removed sample must become +0.0.
                        ASSERT_EQ (std::memcmp (&y, &expected, sizeof (float)), 0)
                            << n << " samples, " << special << " at " << where << ": channel " << ch << " sample " << i << " is " << y;
                    }
            }
}
