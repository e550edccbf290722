#include "TestHelpers.h"

#include "blocks/LinearRamp.h"
#include "blocks/ParameterIds.h"

#include <gtest/gtest.h>

using bo::modulation::ModulationSettings;
using namespace testutil;

namespace
{
    constexpr double sr = 48000.0;
    constexpr float level = 0.25f;                  // DC test input
    constexpr float gainStart = -24.0f, gainSpan = 48.0f;   // outputGain's range
    constexpr float rawGainDb = -6.0f;

    /** The outputGain value for a modulation amount, by mapping mode. */
    float mapped (float raw, float amount, int mode)
    {
        float v = mode == 1 ? (raw - gainStart) * std::exp2 (6.0f * amount / gainSpan) + gainStart
                : mode == 2 ? raw + (raw - gainStart) / gainSpan * amount
                            : raw + amount;
        return juce::jlimit (gainStart, gainStart + gainSpan, v);
    }

    float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }

    juce::AudioBuffer<float> dc (int numSamples, float value = level, int channels = 2)
    {
        juce::AudioBuffer<float> b (channels, numSamples);

        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, numSamples);

        return b;
    }

    /** A prepared processor at -6 dB output gain whose LFOs do not advance (global rate 0). */
    std::unique_ptr<BoEffectAudioProcessor> makeModulatedProcessor (int blockSize = 64)
    {
        auto p = makeProcessor (sr, blockSize);
        p->setOversamplingFactor (0);
        setParam (p->getParameters(), bo::ids::outputGain, rawGainDb);
        setParam (p->getParameters(), bo::ids::globalModRate, 0.0f);
        setParam (p->getParameters(), bo::ids::limiter::enabled, 0.0f);
        p->prepareToPlay (sr, blockSize);          // output ramps start at these values
        return p;
    }

    /** An LFO frozen at +1 (phase 3/4: the first phase argument -pi lands on the sine's top) or
        at -1 (phase 1/4). */
    ModulationSettings heldLfo (float depth, bool top, int mode)
    {
        ModulationSettings s;
        s.lfoEnabled = true;
        s.lfoDepth = depth;
        s.phase = top ? 0.75f : 0.25f;
        s.mappingMode = mode;
        return s;
    }

    ModulationSettings inputFollower (float amount, int mode, int source = ModulationSettings::inputSource)
    {
        ModulationSettings s;
        s.envEnabled = true;
        s.envAmount = amount;
        s.mappingMode = mode;
        s.envSource = source;
        return s;
    }
}

//==================================================================================================
TEST (ModulationProcessing, HeldLfoMovesOutputGainByItsMappingMode)
{
    struct Case { float depth; bool top; int mode; };
    const Case cases[] = {
        { 0.1f, true, 0 }, { 0.1f, false, 0 }, { 0.1f, true, 1 }, { 0.1f, false, 1 },
        { 0.1f, true, 2 }, { 0.1f, false, 2 }, { 1.0f, true, 0 }, { 1.0f, false, 1 },
    };

    for (const auto& c : cases)
    {
        auto p = makeModulatedProcessor();
        p->getModulationManager().setModulation (bo::ids::outputGain, heldLfo (c.depth, c.top, c.mode));

        auto buffer = dc (4096);
        processInBlocks (*p, buffer, 64);

        const auto amount = gainSpan * c.depth * (c.top ? 1.0f : -1.0f);
        const auto expectedDb = mapped (rawGainDb, amount, c.mode);
        const auto what = "depth " + juce::String (c.depth) + (c.top ? " top" : " bottom") + " mode " + juce::String (c.mode);

        EXPECT_NEAR (p->getOutputGainDb(), expectedDb, 1.0e-3f) << what;

        // Above the hard clip the output cannot show the gain.
        const auto expectedLevel = juce::jmin (level * dbToGain (expectedDb), BoEffectAudioProcessor::clipLevel);
        EXPECT_NEAR (buffer.getSample (0, 4095), expectedLevel, 1.0e-5f) << what;
        EXPECT_NEAR (buffer.getSample (1, 4095), expectedLevel, 1.0e-5f) << what;
    }
}

TEST (ModulationProcessing, SineLfoOnOutputGainSampleBySample)
{
    // 2 Hz sine (global rate 4 Hz x rate 0.5), depth 0.25 of the range (12 dB). The effects see the
    // value of the block's last tick; the output gain ramps to it over 20 ms, restarted each block.
    constexpr int block = 64;
    auto p = makeModulatedProcessor (block);
    setParam (p->getParameters(), bo::ids::globalModRate, 4.0f);

    ModulationSettings s;
    s.lfoEnabled = true;
    s.lfoDepth = 0.25f;
    s.rate = 0.5f;
    p->getModulationManager().setModulation (bo::ids::outputGain, s);

    const auto rampLength = (int) std::floor ((double) 0.02f * sr);
    bo::dsp::LinearRamp ramp;
    ramp.reset (rampLength);
    ramp.setCurrentAndTargetValue (dbToGain (rawGainDb));

    juce::MidiBuffer midi;
    const auto latency = p->getLatencySamples();
    std::vector<float> expectedGain, output;
    int ticks = 0;

    for (int b = 0; b < 750; ++b)                  // one second
    {
        auto buffer = dc (block);
        p->processBlock (buffer, midi);
        ticks += block;

        const auto x = -juce::MathConstants<double>::pi + juce::MathConstants<double>::twoPi * std::fmod (2.0 * (ticks - 1) / sr, 1.0);
        const auto expectedDb = rawGainDb + 12.0f * (float) std::sin (x);
        // The oscillator's single-precision phase drifts by a few millionths of a cycle.
        ASSERT_NEAR (p->getOutputGainDb(), expectedDb, 0.01f) << "block " << b;

        ramp.setTargetValue (dbToGain (p->getOutputGainDb()));

        for (int i = 0; i < block; ++i)
        {
            expectedGain.push_back (ramp.getNextValue());
            output.push_back (buffer.getSample (0, i));
        }
    }

    // The output is the ramped gain on the input, late by the latency the processor reports.
    for (size_t t = (size_t) latency; t < output.size(); ++t)
        ASSERT_NEAR (output[t], level * expectedGain[t - (size_t) latency], 1.0e-5f) << "sample " << t;
}

TEST (ModulationProcessing, HeldLfoMovesTremoloDepthByItsMappingMode)
{
    // A square tremolo at 0.1 Hz sits at its bottom (gain 1 - depth) for its first five seconds.
    struct Case { int mode; float expectedDepth; };
    const Case cases[] = { { 0, 0.7f }, { 1, 1.0f }, { 2, 0.3f } };

    for (const auto& c : cases)
    {
        auto p = makeModulatedProcessor (256);
        auto& tree = p->getParameters();
        setParam (tree, bo::ids::outputGain, 0.0f);
        setParam (tree, bo::ids::tremolo::waveform, 2.0f);
        setParam (tree, bo::ids::tremolo::leftRate, 0.1f);
        setParam (tree, bo::ids::tremolo::depth, 0.2f);
        setParam (tree, bo::ids::tremolo::enabled, 1.0f);

        // Depth range 0..1: LFO depth 0.5 at the top adds 0.5.
        p->getModulationManager().setModulation (bo::ids::tremolo::depth, heldLfo (0.5f, true, c.mode));

        auto buffer = dc (8192);
        processInBlocks (*p, buffer, 256);

        EXPECT_NEAR (buffer.getSample (0, 8191), level * (1.0f - c.expectedDepth), 1.0e-5f) << "mode " << c.mode;
        EXPECT_NEAR (buffer.getSample (1, 8191), level * (1.0f - c.expectedDepth), 1.0e-5f) << "mode " << c.mode;
    }
}

TEST (ModulationProcessing, EnvelopeFollowerOnOutputGainTracksTheInput)
{
    // The follower sees the input level (0.25) and rises with the 10 ms attack:
    // after k samples x (1 - a^k). Amount 0.5 scales it, so it settles at 0.125 of the range.
    constexpr int block = 64;
    const auto a = std::exp (-1.0 / (0.010 * sr));

    for (int mode = 0; mode < 3; ++mode)
    {
        auto p = makeModulatedProcessor (block);
        p->getModulationManager().setModulation (bo::ids::outputGain, inputFollower (0.5f, mode));

        juce::MidiBuffer midi;

        for (int b = 0; b < 750; ++b)
        {
            auto buffer = dc (block);
            p->processBlock (buffer, midi);

            // The follower's settings are taken over by the first block's ticks, so the analysis
            // (fed only while a follower is active) starts with the second block.
            const auto e = level * (1.0 - std::pow (a, block * b));
            const auto expectedDb = mapped (rawGainDb, gainSpan * 0.5f * (float) e, mode);
            ASSERT_NEAR (p->getOutputGainDb(), expectedDb, 1.0e-3f) << "mode " << mode << " block " << b;

            if (b == 749)
            {
                EXPECT_NEAR (buffer.getSample (0, block - 1), level * dbToGain (expectedDb), 1.0e-4f) << "mode " << mode;
            }
        }
    }
}

TEST (ModulationProcessing, EnvelopeFollowerReadsTheSidechain)
{
    auto p = std::make_unique<BoEffectAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (p->setBusesLayout (layout));
    p->setRateAndBufferSizeDetails (sr, 256);
    p->prepareToPlay (sr, 256);
    setParam (p->getParameters(), bo::ids::outputGain, rawGainDb);

    p->getModulationManager().setModulation (bo::ids::outputGain, inputFollower (1.0f, 0, ModulationSettings::sidechainSource));

    // Main input silent; side-chain left 0.6, right 0.2: the follower sees their mean.
    juce::AudioBuffer<float> buffer (4, 256);
    juce::MidiBuffer midi;

    for (int b = 0; b < 200; ++b)
    {
        buffer.clear();
        juce::FloatVectorOperations::fill (buffer.getWritePointer (2), 0.6f, 256);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (3), 0.2f, 256);
        p->processBlock (buffer, midi);
    }

    EXPECT_NEAR (p->getOutputGainDb(), rawGainDb + gainSpan * 0.4f, 1.0e-3f);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (peak (buffer.getReadPointer (ch), 256), 0.0f) << "the side-chain never reaches the output";

    // Side-chain switched off: the follower falls back towards silence.
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::disabled();
    ASSERT_TRUE (p->setBusesLayout (layout));
    p->prepareToPlay (sr, 256);

    juce::AudioBuffer<float> mainOnly (2, 256);

    for (int b = 0; b < 400; ++b)
    {
        mainOnly.clear();
        p->processBlock (mainOnly, midi);
    }

    EXPECT_NEAR (p->getOutputGainDb(), rawGainDb, 1.0e-3f);
}

TEST (ModulationProcessing, TempoSyncedLfoFollowsTheHostTempo)
{
    constexpr int block = 32;
    auto p = makeModulatedProcessor (block);
    setParam (p->getParameters(), bo::ids::globalModRate, 7.83f);
    FixedTempoPlayHead host (120.0);
    p->setPlayHead (&host);

    ModulationSettings s;
    s.lfoEnabled = true;
    s.lfoDepth = 0.1f;
    s.tempoSync = true;
    s.noteValueIndex = 7;                           // "1/4": one cycle per beat
    p->getModulationManager().setModulation (bo::ids::outputGain, s);

    juce::MidiBuffer midi;

    // Frequency of the published output gain around its raw value, over the given time.
    auto measure = [&] (double seconds)
    {
        std::vector<int> ups;
        float last = 0.0f;
        const auto blocks = (int) (seconds * sr / block);

        for (int b = 0; b < blocks; ++b)
        {
            auto buffer = dc (block);
            p->processBlock (buffer, midi);
            const auto v = p->getOutputGainDb() - rawGainDb;

            if (b > 0 && last < 0.0f && v >= 0.0f)
                ups.push_back (b);

            last = v;
        }

        return ups.size() < 2 ? 0.0 : (double) (ups.size() - 1) * sr / block / (double) (ups.back() - ups.front());
    };

    EXPECT_NEAR (measure (3.0), 2.0, 0.02) << "120 BPM, one cycle per beat";

    host.bpm = 75.0;
    measure (0.5);                                  // the oscillator glides to the new rate
    EXPECT_NEAR (measure (4.0), 1.25, 0.02) << "75 BPM";

    // Global sync with the global note "1/8" (two cycles per beat): 2 x 1 x 75 / 60 = 2.5 Hz.
    setParam (p->getParameters(), bo::ids::globalModTempoSync, 1.0f);
    setParam (p->getParameters(), bo::ids::globalModNoteValue, 10.0f);
    measure (0.5);
    EXPECT_NEAR (measure (3.0), 2.5, 0.02) << "global sync";

    p->setPlayHead (nullptr);
}

TEST (ModulationProcessing, HostileSettingsKeepTheOutputFinite)
{
    auto p = makeProcessor (sr, 512);
    auto& manager = p->getModulationManager();

    manager.restoreFromXml (juce::parseXML (juce::String (R"(<Modulation>
        <Global rate="nan" smoothing="1e30" noteValueIndex="-999999" tempoSync="1"/>
        <Parameter id="outputGain"><ModulationSettings lfoEnabled="1" envEnabled="1" lfoDepth="inf" waveform="12"
            rate="-1e20" smoothing="nan" phase="1e38" envAttackMs="-5" envReleaseMs="0" envAmount="1e30"
            envThreshold="nan" envSource="-2" mappingMode="1" lfoCombineMode="3" envCombineMode="3"/></Parameter>
        <Parameter id="outputPan"><ModulationSettings lfoEnabled="1" lfoDepth="1" waveform="8" perlinOctaves="-7"
            perlinOffset="1e12" mappingMode="2" noteValueIndex="2147483647" tempoSync="1"/></Parameter>
        <Parameter id="tremoloDepth"><ModulationSettings lfoEnabled="1" lfoDepth="1" waveform="7" chaosAmount="-50"/></Parameter>
      </Modulation>)")).get());

    // And every waveform with every combine mode on a few more parameters, at extreme globals.
    const char* const targets[] = { bo::ids::tremolo::leftRate, bo::ids::tremolo::rightRate, bo::ids::inputGain };
    int n = 0;

    for (auto* target : targets)
    {
        ModulationSettings s;
        s.lfoEnabled = s.envEnabled = true;
        s.lfoDepth = 1.0f;
        s.envAmount = 9.0f;
        s.waveform = n % 9;
        s.lfoCombineMode = n % 5;
        s.envCombineMode = (n + 2) % 5;
        s.mappingMode = n % 3;
        manager.setModulation (target, s);
        ++n;
    }

    setParam (p->getParameters(), bo::ids::tremolo::enabled, 1.0f);
    FixedTempoPlayHead host (999.0);
    p->setPlayHead (&host);

    auto input = readAudioFile (recordingFile ("clean-riff.wav"));

    if (input.getNumSamples() == 0)
    {
        const auto s = sine (110.0, sr, 48000, 0.8f);
        input.setSize (1, 48000);
        input.copyFrom (0, 0, s.data(), 48000);
    }

    juce::AudioBuffer<float> buffer (2, juce::jmin (input.getNumSamples(), 96000));

    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, input, 0, 0, buffer.getNumSamples());

    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += 512)
    {
        const auto count = juce::jmin (512, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, count);
        p->processBlock (view, midi);

        ASSERT_TRUE (std::isfinite (p->getOutputGainDb())) << "block at " << start;
        setParam (p->getParameters(), bo::ids::globalModRate, (start / 512) % 2 == 0 ? 99.0f : 0.0f);
        setParam (p->getParameters(), bo::ids::globalModSmoothing, (start / 512) % 3 == 0 ? 500.0f : 0.0f);
    }

    EXPECT_TRUE (allFinite (buffer));
    EXPECT_GT (rms (buffer.getReadPointer (0), buffer.getNumSamples()), 1.0e-4f) << "the signal must still come through";

    auto& engine = manager.getEngine();

    for (auto* id : { bo::ids::outputGain, bo::ids::outputPan, bo::ids::tremolo::depth })
    {
        EXPECT_TRUE (std::isfinite (engine.getModulation (id).amount)) << id;
        EXPECT_TRUE (std::isfinite (manager.getModulatedNormalisedValue (id))) << id;
    }

    p->setPlayHead (nullptr);
}
