#pragma once

#include "core/BoEffectAudioProcessor.h"
#include "dsp/VectorVersions.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

/** Small tools shared by the sound tests: signal generators, level measurement, a prepared
    processor and access to the guitar recordings. */
namespace testutil
{

inline std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude = 0.5f, double phase = 0.0)
{
    std::vector<float> out ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (phase + juce::MathConstants<double>::twoPi * frequency * i / sampleRate);

    return out;
}

inline float peak (const float* data, int n)
{
    float p = 0.0f;

    for (int i = 0; i < n; ++i)
        p = std::max (p, std::abs (data[i]));

    return p;
}

inline float rms (const float* data, int n)
{
    double sum = 0.0;

    for (int i = 0; i < n; ++i)
        sum += (double) data[i] * data[i];

    return n > 0 ? (float) std::sqrt (sum / n) : 0.0f;
}

inline float gainToDb (float g) { return 20.0f * std::log10 (std::max (g, 1.0e-12f)); }

/** Largest sample-to-sample step: a click detector. */
inline float largestStep (const float* data, int n)
{
    float step = 0.0f;

    for (int i = 1; i < n; ++i)
        step = std::max (step, std::abs (data[i] - data[i - 1]));

    return step;
}

inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;

    return true;
}

/** A host transport that reports a fixed tempo (for tempo-synced effects). */
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    explicit FixedTempoPlayHead (double bpmToReport) : bpm (bpmToReport) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        return info;
    }

    double bpm;
};

/** Sets a parameter by its plain value through the host interface. */
inline void setParam (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue)
{
    auto* p = tree.getParameter (id);
    jassert (p != nullptr);

    if (p != nullptr)
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

/** A processor with the given main layout, prepared. */
inline std::unique_ptr<BoEffectAudioProcessor> makeProcessor (double sampleRate = 48000.0, int blockSize = 512, int channels = 2)
{
    auto p = std::make_unique<BoEffectAudioProcessor>();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (set);
    p->setBusesLayout (layout);
    p->setRateAndBufferSizeDetails (sampleRate, blockSize);
    p->prepareToPlay (sampleRate, blockSize);
    return p;
}

/** Runs the call on a thread of its own, as a host's thread would, while this (the message)
    thread keeps dispatching messages: a host's state and prepare calls wait for the message
    thread, so blocking it in a join would never let them finish. */
template <typename Call>
void callFromHostThread (Call&& call)
{
    std::atomic<bool> done { false };
    std::thread host ([&] { call(); done = true; });

    while (! done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    host.join();
}

/** Runs the whole buffer through the processor in blocks of the given size. */
inline void processInBlocks (juce::AudioProcessor& p, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        p.processBlock (view, midi);
    }
}

/** One of the guitar recordings in tests/data. A missing recording is a failure of the test that
    asked for it, named in the message, never a silent skip. */
inline juce::File recordingFile (const char* name)
{
    const auto file = juce::File (VELLICOR_RECORDINGS_DIR).getChildFile (name);

    if (! file.existsAsFile())
        ADD_FAILURE() << "guitar recording " << file.getFullPathName() << " is missing";

    return file;
}

/** Reads a whole audio file (the guitar recordings), or an empty buffer when it is missing. */
inline juce::AudioBuffer<float> readAudioFile (const juce::File& file, double* sampleRateOut = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);

    if (sampleRateOut != nullptr)
        *sampleRateOut = reader->sampleRate;

    return buffer;
}

/** Runs render() once with every two-version vector loop held to its baseline and once with the
    versions the processor picks (AVX2 where it has it), and expects the same samples, bit for bit. */
template <typename Render>
void expectVectorVersionsIdentical (Render&& render)
{
    bo::dsp::vectorVersions::setBaselineOnly (true);
    const juce::AudioBuffer<float> baseline = render();
    bo::dsp::vectorVersions::setBaselineOnly (false);
    const juce::AudioBuffer<float> picked = render();

    ASSERT_EQ (baseline.getNumChannels(), picked.getNumChannels());
    ASSERT_EQ (baseline.getNumSamples(), picked.getNumSamples());

    for (int ch = 0; ch < baseline.getNumChannels(); ++ch)
        for (int i = 0; i < baseline.getNumSamples(); ++i)
            ASSERT_EQ (baseline.getSample (ch, i), picked.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

/** Folder for measured responses that failed, so they can be looked at. */
inline juce::File testOutputFolder()
{
    juce::File folder (VELLICOR_TEST_OUTPUT_DIR);
    folder.createDirectory();
    return folder;
}

} // namespace testutil
