#pragma once

#include "UniqueTempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>

/** Writes and compares the audio files that the loader and looper tests read. */
namespace audiofiles
{

/** A test signal with a different tone per channel, so swapped or duplicated channels show. */
inline juce::AudioBuffer<float> makeSignal (int channels, int numSamples, double sampleRate = 48000.0)
{
    juce::AudioBuffer<float> b (channels, numSamples);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * (220.0 * (ch + 1)) * i / sampleRate));

    return b;
}

/** Writes the buffer with the framework's writer for the file's extension (wav, aiff, flac, ogg). */
inline bool writeFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate = 48000.0, int bits = 24)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());

    if (format == nullptr)
        return false;

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return false;

    const auto quality = format->getQualityOptions().isEmpty() ? 0 : format->getQualityOptions().size() - 1;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(),
                                                                              bits, {}, quality));
    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** Largest difference between two buffers over the first n samples of every channel. */
inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int n)
{
    float d = 0.0f;

    for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < n; ++i)
            d = std::max (d, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return d;
}

/** Waits until a loader's background read has delivered everything (or a generous time passed). */
template <typename Loader>
void waitUntilLoaded (const Loader& loader)
{
    for (int i = 0; i < 5000 && loader.loadedSamples.load() < loader.totalSamples.load(); ++i)
        juce::Thread::sleep (1);
}

/** A fresh folder under the system's temporary folder, deleted with the object. */
struct TempFolder
{
    TempFolder() : folder (makeUniqueTempFolder ("vellicor2-audio")) {}

    ~TempFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
};

} // namespace audiofiles
