#include "AudioFileLoader.h"

#include <sys/stat.h>
#include <limits>
#include <new>
#include <vector>

namespace bo
{

namespace
{
    std::unique_ptr<juce::AudioFormatReader> createReader (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
    }

    /** Reads count samples from file position start into every channel of the buffer at the same
        position. A read that fails leaves silence there, never what the buffer held before. */
    void readSection (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, int start, int count)
    {
        const auto channels = buffer.getNumChannels();
        std::vector<float*> destinations ((size_t) channels);

        for (int ch = 0; ch < channels; ++ch)
            destinations[(size_t) ch] = buffer.getWritePointer (ch) + start;

        if (! reader.read (destinations.data(), channels, start, count))
            for (auto* d : destinations)
                juce::FloatVectorOperations::clear (d, count);
    }
}

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return file.getFullPathName().isNotEmpty()
        && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
        && S_ISREG (info.st_mode);
}

bool writeWav24 (const juce::File& file, const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate)
{
    const auto channels = buffer.getNumChannels();

    if (channels < 1 || numSamples < 0 || numSamples > buffer.getNumSamples() || sampleRate <= 0.0)
        return false;

    if (file.exists() && ! isRegularFile (file))
        return false;

    if (! file.getParentDirectory().isDirectory())
        return false;

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 32768);

        if (! stream->openedOk())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels,
                                                                              24, {}, 0));
        if (writer == nullptr)
            return false;

        stream.release(); // the writer owns the stream now

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
            return false;

        // Destroying the writer writes the final header, flushes and closes the file.
    }

    // The header must name every sample, and the file must hold them all: a disk that filled up
    // during the final flush shows here as a short file.
    const auto expectedDataBytes = (juce::int64) numSamples * channels * 3;

    if (temporary.getFile().getSize() < expectedDataBytes + 44)
        return false;

    if (auto reader = createReader (temporary.getFile()))
    {
        if (reader->lengthInSamples != numSamples || (int) reader->numChannels != channels)
            return false;
    }
    else
    {
        return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

//==================================================================================================
class AudioFileLoader::LoaderThread : public juce::Thread
{
public:
    LoaderThread (AudioFileLoader& ownerIn, juce::AudioBuffer<float>& targetIn, const juce::File& fileIn)
        : juce::Thread ("AudioFileLoader"), owner (&ownerIn), targetBuffer (&targetIn), file (fileIn)
    {
    }

    ~LoaderThread() override
    {
        stopThread (AudioFileLoader::stopTimeoutMs);
    }

    void run() override
    {
        auto reader = createReader (file);

        if (reader == nullptr)
            return;

        for (;;)
        {
            const auto loaded = owner->loadedSamples.load (std::memory_order_relaxed);
            const auto total = owner->totalSamples.load (std::memory_order_relaxed);

            if (loaded >= total || threadShouldExit())
                break;

            const auto chunk = juce::jmin (total - loaded, AudioFileLoader::backgroundChunkSamples);
            readSection (*reader, *targetBuffer, loaded, chunk);
            owner->loadedSamples.store (loaded + chunk, std::memory_order_release);

            if (owner->onProgress)
                owner->onProgress();

            juce::Thread::sleep (1);
        }
    }

private:
    AudioFileLoader* owner;
    juce::AudioBuffer<float>* targetBuffer;
    juce::File file;
};

//==================================================================================================
AudioFileLoader::AudioFileLoader() = default;

AudioFileLoader::~AudioFileLoader()
{
    stop();
    onProgress = nullptr;
}

void AudioFileLoader::stop()
{
    loaderThread.reset(); // the thread's destructor asks it to exit and waits at most 2000 ms
}

void AudioFileLoader::requestStop() noexcept
{
    if (loaderThread != nullptr)
        loaderThread->signalThreadShouldExit();
}

float AudioFileLoader::getProgress() const noexcept
{
    const auto total = totalSamples.load (std::memory_order_relaxed);

    if (total <= 0)
        return 1.0f;

    return (float) loadedSamples.load (std::memory_order_acquire) / (float) total;
}

bool AudioFileLoader::load (const juce::File& file, juce::AudioBuffer<float>& target, int maxSamples, int firstChunkSamples)
{
    alteredTarget = false;

    if (! isRegularFile (file))
        return false;

    stop();

    auto reader = createReader (file);

    if (reader == nullptr || reader->numChannels < 1)
        return false;

    auto fileLength = juce::jmax ((juce::int64) 0, reader->lengthInSamples);
    fileLength = juce::jmin (fileLength, (juce::int64) std::numeric_limits<int>::max() - 4);

    const auto length = (maxSamples > 0 && maxSamples < fileLength) ? maxSamples : (int) fileLength;
    const auto channels = (int) reader->numChannels;

    alteredTarget = true;

    if (target.getNumChannels() != channels || target.getNumSamples() != length)
    {
        // Growing only: an owner that sized the buffer larger before keeps that storage, so sizing
        // it back (a recording after loading a short or mono file) needs no new allocation. The
        // pages past the file are never written, so they cost no memory either.
        target.setNotClear();

        try
        {
            target.setSize (channels, length, false, false, true);
        }
        catch (const std::bad_alloc&)
        {
            target.setSize (0, 0);
            loadedSamples.store (0, std::memory_order_release);
            totalSamples.store (0, std::memory_order_relaxed);
            return false;
        }
    }

    const auto first = juce::jmin (juce::jmax (0, firstChunkSamples), length);

    {
        std::vector<float*> destinations ((size_t) channels);

        for (int ch = 0; ch < channels; ++ch)
            destinations[(size_t) ch] = target.getWritePointer (ch);

        if (first > 0 && ! reader->read (destinations.data(), channels, 0, first))
        {
            // Nothing of this buffer may play: it holds neither the file nor what it held before.
            loadedSamples.store (0, std::memory_order_release);
            totalSamples.store (0, std::memory_order_relaxed);
            return false;
        }
    }

    totalSamples.store (length, std::memory_order_relaxed);
    loadedSamples.store (first, std::memory_order_release);

    if (first < length)
    {
        loaderThread = std::make_unique<LoaderThread> (*this, target, file);
        loaderThread->startThread (juce::Thread::Priority::background);
    }

    return true;
}

} // namespace bo
