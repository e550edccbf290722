#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <functional>
#include <memory>

namespace bo
{

/** True when the path names an existing regular file (symbolic links followed). Directories,
    devices and pipes are refused, so opening them can neither block nor read endless data. */
bool isRegularFile (const juce::File& file);

/** Writes the first numSamples of every channel of the buffer as a 24-bit WAV file at the given
    sample rate, without metadata, replacing any existing file of that name.

    The audio goes to a temporary file beside the target first; only when every sample was written,
    the file closed and its header reads back with the expected length is it moved over the target.
    So a failed save returns false and leaves an existing file untouched. A target that exists but
    is not a regular file (a directory, a device, a pipe) fails at once. Message thread. */
bool writeWav24 (const juce::File& file, const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate);

/** Fills an audio buffer that its owner holds from an audio file: the first chunk is read at once
    in the calling thread so the owner can start playing immediately, the rest on a background
    "AudioFileLoader" thread in chunks, publishing after each chunk how many samples are already
    in the buffer. Owners play only the part already loaded (loadedSamples, read with acquire).

    Reads WAV, AIFF, FLAC, Ogg Vorbis and MP3 through the framework's basic formats, without
    sample-rate conversion. Each owner holds one loader by value; a new load first stops the one
    still running. */
class AudioFileLoader
{
public:
    AudioFileLoader();
    ~AudioFileLoader();

    /** Sizes the target to the file's channels x length (length cut to maxSamples when that is
        above 0) and reads the first firstChunkSamples at once; a longer file goes on loading in the
        background. Returns false for a missing or non-regular file, a file no format can read, or
        a first chunk that cannot be read (then both counts are 0, so nothing of the buffer plays).

        The buffer's storage is only ever grown, never given back, so an owner that sized it
        earlier can size it back later without allocating. Message thread. */
    bool load (const juce::File& file, juce::AudioBuffer<float>& target, int maxSamples, int firstChunkSamples);

    /** Stops and deletes a running background read, waiting at most 2000 ms. */
    void stop();

    /** Asks a running background read to end without waiting for it (for callers that must not
        block, such as a recording started by automation on the audio thread). The thread object
        is released at the next load, stop or destruction. */
    void requestStop() noexcept;

    /** After a load that returned false: true when the target had already been resized or partly
        overwritten (the first chunk could not be read), so its old content is gone; false when the
        file could not be opened at all and the target was left untouched. */
    bool lastLoadAlteredTarget() const noexcept { return alteredTarget; }

    /** loadedSamples / totalSamples, or 1 when totalSamples is 0 or less. */
    float getProgress() const noexcept;

    /** Called on the background thread after every chunk; owners only set flags and counts. */
    std::function<void()> onProgress;

    static constexpr int backgroundChunkSamples = 22050;
    static constexpr int stopTimeoutMs = 2000;

private:
    class LoaderThread;
    std::unique_ptr<LoaderThread> loaderThread;
    bool alteredTarget = false;

public:
    /** Samples per channel already in the target buffer (stored with release after the samples);
        and samples per channel that the current load delivers in all. Owners also write both. */
    std::atomic<int> loadedSamples { 0 };
    std::atomic<int> totalSamples { 0 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioFileLoader)
};

} // namespace bo
