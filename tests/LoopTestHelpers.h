#pragma once

#include "TestHelpers.h"

#include <algorithm>

/** Shared pieces of the looper and advanced-looper tests. */
namespace looptest
{

/** numSamples of a guitar recording from offset on, as a stereo pair whose right channel is a
    quieter, inverted copy (so swapped channels show); empty when the recording is absent or
    too short. */
inline juce::AudioBuffer<float> stereoGuitar (const char* fileName, int offset, int numSamples)
{
    auto recording = testutil::readAudioFile (testutil::recordingFile (fileName));

    if (recording.getNumSamples() < offset + numSamples)
        return {};

    juce::AudioBuffer<float> clip (2, numSamples);
    clip.copyFrom (0, 0, recording, 0, offset, numSamples);
    clip.copyFrom (1, 0, recording, 0, offset, numSamples);
    clip.applyGain (1, 0, numSamples, -0.5f);
    return clip;
}

/** A button press as a host or a panel sends it: the parameter goes to 1, then back to 0. */
template <typename Looper>
void press (Looper& looper, const char* id)
{
    looper.parameterChanged (id, 1.0f);
    looper.parameterChanged (id, 0.0f);
}

/** Runs the buffer through the looper in blocks, in place (one channel: processMono). */
template <typename Looper>
void runInBlocks (Looper& looper, juce::AudioBuffer<float>& buffer, int blockSize)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, buffer.getNumSamples() - start);

        if (buffer.getNumChannels() >= 2)
            looper.processStereo (buffer.getWritePointer (0) + start, buffer.getWritePointer (1) + start, n);
        else
            looper.processMono (buffer.getWritePointer (0) + start, n);
    }
}

/** numSamples of silence run through the looper in blocks: what it plays on its own. */
template <typename Looper>
juce::AudioBuffer<float> playSilence (Looper& looper, int numSamples, int blockSize, int channels = 2)
{
    juce::AudioBuffer<float> out (channels, numSamples);
    out.clear();
    runInBlocks (looper, out, blockSize);
    return out;
}

} // namespace looptest
