#include "AudioFileTestFiles.h"
#include "dsp/AudioFileLoader.h"

#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using audiofiles::TempFolder;

// Every format the player lists and the framework can write is read back whole: the right channel
// count and length, and the samples (Ogg Vorbis is lossy, so it is compared by level).
TEST (AudioFileLoader, ReadsEachWritableFormatWithItsChannelsAndLength)
{
    struct Case { const char* name; int channels; int samples; float tolerance; };
    const Case cases[] = {
        { "stereo.wav",  2, 30000,  1.0e-6f },
        { "mono.wav",    1, 30000,  1.0e-6f },
        { "six.wav",     6, 50000,  1.0e-6f },
        { "stereo.aiff", 2, 50000,  1.0e-6f },
        { "stereo.aif",  2, 30000,  1.0e-6f },
        { "mono.flac",   1, 100000, 1.0e-6f },
        { "stereo.ogg",  2, 60000,  -1.0f },
    };

    TempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = audiofiles::makeSignal (c.channels, c.samples);
        const auto file = temp.file (c.name);
        ASSERT_TRUE (audiofiles::writeFile (file, source));

        bo::AudioFileLoader loader;
        juce::AudioBuffer<float> target (2, 10);
        ASSERT_TRUE (loader.load (file, target, 0, 44100));
        audiofiles::waitUntilLoaded (loader);

        EXPECT_EQ (target.getNumChannels(), c.channels);
        EXPECT_EQ (loader.totalSamples.load(), c.samples);
        EXPECT_EQ (loader.loadedSamples.load(), c.samples);
        EXPECT_FLOAT_EQ (loader.getProgress(), 1.0f);

        if (c.tolerance > 0.0f)
        {
            ASSERT_EQ (target.getNumSamples(), c.samples);
            EXPECT_LT (audiofiles::maxDifference (source, target, c.samples), 1.0e-6f + 1.0f / 8388608.0f);
        }
        else
        {
            // Lossy: each channel keeps its tone's level (0.5 peak sine -> rms 0.354).
            for (int ch = 0; ch < c.channels; ++ch)
                EXPECT_NEAR (target.getRMSLevel (ch, 0, target.getNumSamples()), 0.354f, 0.03f);
        }
    }
}

// The first chunk is read at once; the rest follows on the background thread, in chunks; a file
// longer than the owner's capacity is cut to it.
TEST (AudioFileLoader, ReadsFirstChunkAtOnceAndTheRestInTheBackground)
{
    struct Case { int fileSamples; int maxSamples; int expectedFirst; int expectedTotal; };
    const Case cases[] = {
        { 44100,  0,      44100, 44100 },   // fits into the first chunk: no thread
        { 1000,   0,      1000,  1000 },
        { 44101,  0,      44100, 44101 },   // one background chunk of a single sample
        { 200000, 0,      44100, 200000 },
        { 200000, 120000, 44100, 120000 },  // cut to the capacity
        { 30000,  20000,  20000, 20000 },
    };

    TempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileSamples) + " samples, max " + juce::String (c.maxSamples));
        const auto source = audiofiles::makeSignal (2, c.fileSamples);
        const auto file = temp.file ("f.wav");
        ASSERT_TRUE (audiofiles::writeFile (file, source));

        bo::AudioFileLoader loader;
        std::atomic<int> progressCalls { 0 };
        loader.onProgress = [&] { ++progressCalls; };

        juce::AudioBuffer<float> target;
        ASSERT_TRUE (loader.load (file, target, c.maxSamples, 44100));
        EXPECT_EQ (target.getNumSamples(), c.expectedTotal);
        EXPECT_EQ (loader.totalSamples.load(), c.expectedTotal);
        EXPECT_GE (loader.loadedSamples.load(), c.expectedFirst);

        audiofiles::waitUntilLoaded (loader);
        EXPECT_EQ (loader.loadedSamples.load(), c.expectedTotal);
        EXPECT_LT (audiofiles::maxDifference (source, target, c.expectedTotal), 1.0f / 4194304.0f);

        // The last chunk's progress call follows its count: let the thread finish before counting.
        loader.stop();
        const auto backgroundSamples = c.expectedTotal - c.expectedFirst;
        EXPECT_EQ (progressCalls.load(), (backgroundSamples + 22049) / 22050) << "one progress call per background chunk";
    }
}

// A second load into the same owner stops the first one before it touches the buffer: the buffer
// ends with the second file only, and the first file's thread never writes into it again.
TEST (AudioFileLoader, SecondLoadReplacesARunningOne)
{
    TempFolder temp;
    const auto longSignal = audiofiles::makeSignal (2, 48000 * 20);
    auto otherSignal = audiofiles::makeSignal (2, 48000 * 3);
    otherSignal.applyGain (0.5f);
    ASSERT_TRUE (audiofiles::writeFile (temp.file ("long.wav"), longSignal));
    ASSERT_TRUE (audiofiles::writeFile (temp.file ("other.wav"), otherSignal));

    bo::AudioFileLoader loader;
    juce::AudioBuffer<float> target;
    ASSERT_TRUE (loader.load (temp.file ("long.wav"), target, 0, 44100));
    ASSERT_TRUE (loader.load (temp.file ("other.wav"), target, 0, 44100));
    audiofiles::waitUntilLoaded (loader);
    juce::Thread::sleep (20);

    EXPECT_EQ (target.getNumSamples(), otherSignal.getNumSamples());
    EXPECT_EQ (loader.loadedSamples.load(), otherSignal.getNumSamples());
    EXPECT_LT (audiofiles::maxDifference (otherSignal, target, otherSignal.getNumSamples()), 1.0e-6f);
}

// Missing, unreadable and non-regular paths fail without touching the buffer or the counts; a
// device or a pipe is never opened (opening a pipe would block).
TEST (AudioFileLoader, RefusesMissingCorruptAndNonRegularFiles)
{
    TempFolder temp;
    temp.file ("garbage.wav").replaceWithText ("RIFF this is not a wave file at all");
    temp.file ("garbage.mp3").replaceWithText (juce::String::repeatedString ("no mpeg frames here ", 200));
    temp.file ("empty.flac").create();
    temp.file ("folder.wav").createDirectory();
    const auto pipe = temp.file ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    const juce::File paths[] = {
        temp.file ("missing.wav"), temp.file ("garbage.wav"), temp.file ("garbage.mp3"), temp.file ("empty.flac"),
        temp.file ("folder.wav"), pipe, juce::File ("/dev/zero"), juce::File(),
    };

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.getFullPathName());
        bo::AudioFileLoader loader;
        loader.loadedSamples = 123;
        loader.totalSamples = 456;
        juce::AudioBuffer<float> target (2, 1000);
        target.clear();
        target.setSample (0, 10, 0.25f);

        EXPECT_FALSE (loader.load (path, target, 0, 44100));
        EXPECT_EQ (loader.loadedSamples.load(), 123);
        EXPECT_EQ (loader.totalSamples.load(), 456);
        EXPECT_EQ (target.getNumSamples(), 1000);
        EXPECT_EQ (target.getSample (0, 10), 0.25f);
    }

    bo::AudioFileLoader idle;
    EXPECT_FLOAT_EQ (idle.getProgress(), 1.0f) << "no load yet counts as complete";
}

// A 48 kHz file keeps its samples whatever rate it is later played at: no conversion on load.
TEST (AudioFileLoader, KeepsTheFilesSamplesWithoutRateConversion)
{
    TempFolder temp;
    const auto source = audiofiles::makeSignal (1, 12345, 96000.0);
    ASSERT_TRUE (audiofiles::writeFile (temp.file ("rate.wav"), source, 96000.0));

    bo::AudioFileLoader loader;
    juce::AudioBuffer<float> target;
    ASSERT_TRUE (loader.load (temp.file ("rate.wav"), target, 0, 44100));
    EXPECT_EQ (target.getNumSamples(), 12345);
    EXPECT_LT (audiofiles::maxDifference (source, target, 12345), 1.0e-6f);
}

// Saving writes 24-bit samples that read back within 24-bit precision, replaces an existing longer
// file instead of appending to it, and refuses targets that are not regular files.
TEST (AudioFileSaving, WritesReplacesAndRefusesNonRegularTargets)
{
    TempFolder temp;
    const auto target = temp.file ("out.wav");
    ASSERT_TRUE (bo::writeWav24 (target, audiofiles::makeSignal (2, 96000), 96000, 48000.0));

    const auto shortSignal = audiofiles::makeSignal (1, 1000);
    ASSERT_TRUE (bo::writeWav24 (target, shortSignal, 1000, 44100.0));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (target));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 1000);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    juce::AudioBuffer<float> back (1, 1000);
    reader->read (&back, 0, 1000, 0, true, false);
    EXPECT_LT (audiofiles::maxDifference (shortSignal, back, 1000), 1.0f / 8388608.0f);
    reader.reset();

    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1)
        << "no temporary file is left behind";

    const auto pipe = temp.file ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (bo::writeWav24 (pipe, shortSignal, 1000, 48000.0));
    EXPECT_FALSE (bo::writeWav24 (juce::File ("/dev/null"), shortSignal, 1000, 48000.0));
    EXPECT_FALSE (bo::writeWav24 (temp.folder, shortSignal, 1000, 48000.0));
    EXPECT_FALSE (bo::writeWav24 (temp.file ("no-such-folder/out.wav"), shortSignal, 1000, 48000.0));
}

// A write that fails part-way (here: the process may write only 100 kB per file, as on a full
// disk) reports failure, and the file that was there before is still whole.
TEST (AudioFileSaving, FailedWriteReportsFailureAndKeepsTheOldFile)
{
    TempFolder temp;
    const auto target = temp.file ("keep.wav");
    const auto small = audiofiles::makeSignal (1, 1000);
    ASSERT_TRUE (bo::writeWav24 (target, small, 1000, 48000.0));
    const auto sizeBefore = target.getSize();

    struct rlimit old {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = ::signal (SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    limited.rlim_cur = 100000;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0);

    const auto saved = bo::writeWav24 (target, audiofiles::makeSignal (2, 96000), 96000, 48000.0);

    ::setrlimit (RLIMIT_FSIZE, &old);
    ::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (saved);
    EXPECT_EQ (target.getSize(), sizeBefore);
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1);
}
