#include "AllocationCounter.h"
#include "TestHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/TestAudioPlayer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace tp = bo::ids::testPlayer;

namespace
{
    constexpr double rate = 48000.0;

    /** Material with a distinct value at every sample: a slow ramp on the left, its negation on
        the right, so reads at the wrong position or from the wrong channel show. */
    juce::AudioBuffer<float> rampMaterial (int length, int channels = 2)
    {
        juce::AudioBuffer<float> b (channels, length);

        for (int i = 0; i < length; ++i)
        {
            const auto v = 0.9f * std::sin ((float) i * 0.0007f) + 0.05f * std::sin ((float) i * 0.031f);
            b.setSample (0, i, v);

            if (channels > 1)
                b.setSample (1, i, -v);
        }

        return b;
    }

    bool writeFile (const juce::File& file, const juce::AudioBuffer<float>& material, juce::AudioFormat& format, int bits = 24)
    {
        file.deleteFile();
        auto stream = file.createOutputStream();

        if (stream == nullptr)
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned) material.getNumChannels(),
                                                                                  bits, {}, format.getQualityOptions().size() > 0 ? 5 : 0));
        if (writer == nullptr)
            return false;

        stream.release();
        return writer->writeFromAudioSampleBuffer (material, 0, material.getNumSamples());
    }

    struct PlayerFixture : ::testing::Test
    {
        void SetUp() override
        {
            folder = juce::File::createTempFile ("player");
            folder.createDirectory();
            tree = &processor->getParameters();
            player.attach (tree);
            player.prepare (rate, 512, 10.0);
        }

        void TearDown() override { folder.deleteRecursively(); }

        void press (const char* id)
        {
            testutil::setParam (*tree, id, 1.0f);
            testutil::setParam (*tree, id, 0.0f);
        }

        juce::AudioBuffer<float> play (int numSamples, float gainDb = 0.0f, int channels = 2, int blockSize = 256)
        {
            juce::AudioBuffer<float> out (channels, numSamples);
            out.clear();

            for (int start = 0; start < numSamples; start += blockSize)
            {
                const auto n = juce::jmin (blockSize, numSamples - start);
                player.process (out.getWritePointer (0, start), channels > 1 ? out.getWritePointer (1, start) : nullptr, n, gainDb);
            }

            return out;
        }

        juce::File folder;
        std::unique_ptr<BoEffectAudioProcessor> processor = testutil::makeProcessor (rate);
        juce::AudioProcessorValueTreeState* tree = nullptr;
        bo::TestAudioPlayer player;
    };
}

TEST_F (PlayerFixture, LoadsEveryFormatAndPlaysItIntoTheInput)
{
    const auto material = rampMaterial (60000);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Case { const char* name; juce::AudioFormat* format; float tolerance; };
    const Case cases[] = {
        { "material.wav", &wav, 1.0e-6f }, { "material.aiff", &aiff, 1.0e-6f },
        { "material.flac", &flac, 1.0e-6f }, { "material.ogg", &ogg, 0.05f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (writeFile (file, material, *c.format));
        ASSERT_TRUE (player.loadFile (file));
        // The first second is read at once, the rest in the background: let it finish before
        // comparing the whole material.
        for (int i = 0; i < 200 && player.fileLoader.loadedSamples.load() < player.fileLoader.totalSamples.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        EXPECT_EQ (player.getDisplayName(), file.getFileNameWithoutExtension());
        press (tp::play);
        const auto out = play (50000);

        float worst = 0.0f;

        for (int i = 0; i < 50000; ++i)
            for (int ch = 0; ch < 2; ++ch)
                worst = std::max (worst, std::abs (out.getSample (ch, i) - material.getSample (ch, i)));

        EXPECT_LT (worst, c.tolerance);
        press (tp::play);   // stop
        EXPECT_FALSE (player.playing.load());
    }
}

TEST_F (PlayerFixture, SpeedsDirectionGainAndMono)
{
    const auto material = rampMaterial (40000);
    juce::WavAudioFormat wav;
    const auto file = folder.getChildFile ("speeds.wav");
    ASSERT_TRUE (writeFile (file, material, wav, 32));

    // x2 reads every second sample, x0.5 every sample twice (integer positions read exactly).
    ASSERT_TRUE (player.loadFile (file));
    press (tp::doubleSpeed);
    press (tp::play);
    auto out = play (4000);

    for (int i = 0; i < 4000; i += 97)
        EXPECT_NEAR (out.getSample (0, i), material.getSample (0, 2 * i), 1.0e-6f) << i;

    press (tp::halfSpeed);
    press (tp::halfSpeed);
    EXPECT_EQ (player.getSpeed(), bo::PlaybackSpeed::half);
    ASSERT_TRUE (player.loadFile (file));   // from the start again, still playing, speed kept
    EXPECT_TRUE (player.playing.load());
    out = play (4000);

    for (int i = 0; i < 4000; i += 2 * 47)
        EXPECT_NEAR (out.getSample (1, i), material.getSample (1, i / 2), 1.0e-6f) << i;

    for (int k = 0; k < 5; ++k)
        press (tp::halfSpeed);

    EXPECT_EQ (player.getSpeed(), bo::PlaybackSpeed::quarter);   // held at x0.25

    // Reversed inside the region 0.25 .. 0.75 (samples 10000 .. 30000) at -6 dB: the position 0
    // lies before the region, so playback restarts at its end; then the read walks down from
    // sample 29487 (the wrap skips the loop-end crossfade's 512 samples).
    press (tp::doubleSpeed);
    press (tp::doubleSpeed);
    EXPECT_EQ (player.getSpeed(), bo::PlaybackSpeed::normal);
    press (tp::play);   // stop
    ASSERT_TRUE (player.loadFile (file));
    player.regionStart = 0.25f;
    player.regionEnd = 0.75f;
    press (tp::reverse);
    EXPECT_TRUE (player.reversed.load());
    out = play (3000, -6.0f);
    const auto g = std::pow (10.0f, -6.0f / 20.0f);

    for (int i = 1; i < 3000; i += 101)
        EXPECT_NEAR (out.getSample (0, i), g * material.getSample (0, 29488 - i), 1.0e-6f) << i;

    // A mono bus receives the left and then the right side: with mirrored material they cancel.
    press (tp::reverse);   // stop
    EXPECT_FALSE (player.playing.load());
    press (tp::play);
    const auto mono = play (2000, 0.0f, 1);
    EXPECT_LT (testutil::peak (mono.getReadPointer (0), 2000), 1.0e-6f);
}

TEST_F (PlayerFixture, WalksTheFolderAndRefusesOtherFiles)
{
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;

    ASSERT_TRUE (writeFile (folder.getChildFile ("b.flac"), rampMaterial (3000), flac));
    ASSERT_TRUE (writeFile (folder.getChildFile ("A.wav"), rampMaterial (2000), wav));
    ASSERT_TRUE (writeFile (folder.getChildFile ("c.wav"), rampMaterial (4000, 1), wav));
    folder.getChildFile ("notes.txt").replaceWithText ("not audio");
    folder.getChildFile ("d.wav").createDirectory();                  // a folder named like a file
    const auto pipe = folder.getChildFile ("e.wav");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);  // would block a reader

    ASSERT_TRUE (player.loadFile (folder.getChildFile ("b.flac")));
    const auto files = player.getFolderFiles();
    ASSERT_EQ (files.size(), 3);
    EXPECT_EQ (files[0].getFileName(), "A.wav");   // sorted by path, ignoring case
    EXPECT_EQ (files[1].getFileName(), "b.flac");
    EXPECT_EQ (files[2].getFileName(), "c.wav");
    EXPECT_EQ (player.getCurrentIndex(), 1);

    press (tp::nextFile);
    EXPECT_EQ (player.getCurrentFile().getFileName(), "c.wav");
    EXPECT_EQ (player.fileLoader.totalSamples.load(), 4000);
    press (tp::nextFile);
    EXPECT_EQ (player.getCurrentFile().getFileName(), "A.wav");
    press (tp::prevFile);
    EXPECT_EQ (player.getCurrentFile().getFileName(), "c.wav");

    // A press from another thread (host automation) is only recorded; the message thread loads.
    std::thread automation ([this] { press (tp::prevFile); });
    automation.join();
    EXPECT_EQ (player.getCurrentFile().getFileName(), "c.wav");
    player.handlePendingRequests();
    EXPECT_EQ (player.getCurrentFile().getFileName(), "b.flac");

    // Missing, non-audio, directory and pipe: refused, the old material stays.
    for (const auto& bad : { folder.getChildFile ("missing.wav"), folder.getChildFile ("notes.txt"),
                             folder.getChildFile ("d.wav"), pipe })
    {
        EXPECT_FALSE (player.loadFile (bad)) << bad.getFileName();
        EXPECT_EQ (player.getCurrentFile().getFileName(), "b.flac");
        EXPECT_EQ (player.fileLoader.loadedSamples.load(), 3000);
    }

    // A corrupt file with an accepted name fails cleanly too.
    const auto corrupt = folder.getChildFile ("z.wav");
    corrupt.replaceWithText ("RIFF garbage that is not a wave file");
    EXPECT_FALSE (player.loadFile (corrupt));
    press (tp::play);
    EXPECT_TRUE (testutil::allFinite (play (1000)));

    // A restored state's file is loaded by the message thread, and only when it is acceptable.
    player.requestLoad (folder.getChildFile ("A.wav"));
    player.handlePendingRequests();
    EXPECT_EQ (player.getCurrentFile().getFileName(), "A.wav");
    EXPECT_TRUE (player.playing.load());   // a load keeps a running playback going
}

TEST_F (PlayerFixture, RecordingBecomesTheMaterialWithFades)
{
    juce::WavAudioFormat wav;
    ASSERT_TRUE (writeFile (folder.getChildFile ("old.wav"), rampMaterial (5000), wav));
    ASSERT_TRUE (player.loadFile (folder.getChildFile ("old.wav")));

    const auto recordBlock = [this] (int n)
    {
        juce::AudioBuffer<float> in (2, n);

        for (int i = 0; i < n; ++i)
        {
            in.setSample (0, i, 0.5f);
            in.setSample (1, i, -0.25f);
        }

        juce::AudioBuffer<float> copy (in);
        player.process (in.getWritePointer (0), in.getWritePointer (1), n, 0.0f);

        for (int ch = 0; ch < 2; ++ch)   // recording leaves the block as it is
            for (int i = 0; i < n; ++i)
                EXPECT_EQ (in.getSample (ch, i), copy.getSample (ch, i));
    };

    // 1024 samples are dropped; the old material stays.
    press (tp::record);
    EXPECT_TRUE (player.recording.load());
    recordBlock (1024);
    press (tp::record);
    EXPECT_FALSE (player.recording.load());
    EXPECT_EQ (player.fileLoader.totalSamples.load(), 5000);

    // 1025 samples become the material: 512-sample fade-in from 0 and fade-out.
    press (tp::record);
    recordBlock (1025);
    press (tp::record);
    EXPECT_EQ (player.getDisplayName(), "Recording");
    EXPECT_EQ (player.getCurrentFile(), juce::File());
    EXPECT_EQ (player.fileLoader.totalSamples.load(), 1025);

    player.regionEnd = 1.0f;
    press (tp::play);
    const auto out = play (1025, 0.0f, 2, 1025);
    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_NEAR (out.getSample (0, 256), 0.5f * 256.0f / 512.0f, 1.0e-6f);
    EXPECT_NEAR (out.getSample (1, 512), -0.25f, 1.0e-6f);

    // A play press during a recording ends it without keeping it.
    press (tp::record);
    recordBlock (4000);
    press (tp::play);
    EXPECT_FALSE (player.recording.load());
    EXPECT_EQ (player.fileLoader.totalSamples.load(), 1025);

    // Saving makes the saved file current and lists it in its folder.
    const auto saved = folder.getChildFile ("saved.wav");
    EXPECT_TRUE (player.saveToFile (saved));
    EXPECT_EQ (player.getCurrentFile(), saved);
    EXPECT_TRUE (player.getFolderFiles().contains (saved));
    const auto reread = testutil::readAudioFile (saved);
    ASSERT_EQ (reread.getNumSamples(), 1025);
    EXPECT_NEAR (reread.getSample (1, 512), -0.25f, 1.0e-6f);
}

TEST_F (PlayerFixture, ProcessAllocatesNothingAndKeepsAwayFromALoad)
{
    juce::WavAudioFormat wav;
    ASSERT_TRUE (writeFile (folder.getChildFile ("long.wav"), rampMaterial (200000), wav));
    ASSERT_TRUE (writeFile (folder.getChildFile ("short.wav"), rampMaterial (3000, 1), wav));
    ASSERT_TRUE (player.loadFile (folder.getChildFile ("long.wav")));
    press (tp::play);

    {
        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        testutil::AllocationCounter allocations;
        player.process (block.getWritePointer (0), block.getWritePointer (1), 256, -3.0f);
        EXPECT_EQ (allocations.count(), 0u);
    }

    // An audio thread plays while the message thread swaps files back and forth: every block is
    // finite and the sanitizer build sees no read of a buffer being resized.
    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 128);

        while (! stop.load())
        {
            block.clear();
            player.process (block.getWritePointer (0), block.getWritePointer (1), 128, 0.0f);
            EXPECT_TRUE (testutil::allFinite (block));
        }
    });

    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE (player.loadFile (folder.getChildFile (i % 2 == 0 ? "short.wav" : "long.wav")));

    stop = true;
    audio.join();
}

TEST_F (PlayerFixture, ChainPlaysOnlyWhenEnabledAndLoaded)
{
    auto& chainPlayer = processor->getEffectChain().getTestPlayer();
    juce::WavAudioFormat wav;
    ASSERT_TRUE (writeFile (folder.getChildFile ("chain.wav"), rampMaterial (20000), wav));

    testutil::setParam (*tree, bo::ids::testPlayerEnabled, 1.0f);
    testutil::setParam (*tree, bo::ids::limiter::enabled, 0.0f);

    // Enabled but nothing loaded: a record press records nothing.
    press (tp::record);
    juce::AudioBuffer<float> buffer (2, 4096);
    buffer.clear();
    testutil::processInBlocks (*processor, buffer, 256);
    EXPECT_EQ (chainPlayer.recordedSamples.load(), 0);
    press (tp::record);

    ASSERT_TRUE (chainPlayer.loadFile (folder.getChildFile ("chain.wav")));
    press (tp::play);
    buffer.clear();
    testutil::processInBlocks (*processor, buffer, 256);
    EXPECT_GT (testutil::peak (buffer.getReadPointer (0), 4096), 0.1f);

    testutil::setParam (*tree, bo::ids::testPlayerEnabled, 0.0f);
    buffer.clear();
    testutil::processInBlocks (*processor, buffer, 256);
    EXPECT_LT (testutil::peak (buffer.getReadPointer (0, 2048), 2048), 1.0e-6f);
}

TEST_F (PlayerFixture, StateRemembersTheFileAndRestoreLoadsItOnTheMessageThread)
{
    juce::WavAudioFormat wav;
    const auto file = folder.getChildFile ("state.wav");
    ASSERT_TRUE (writeFile (file, rampMaterial (3000), wav));
    ASSERT_TRUE (processor->getEffectChain().getTestPlayer().loadFile (file));

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    auto restored = testutil::makeProcessor (rate);
    auto& restoredPlayer = restored->getEffectChain().getTestPlayer();

    // Restored from a host's thread: the file is only named there. The host's thread keeps the
    // message thread held until it has looked, so the player's timer cannot load the file first.
    int samplesOnTheHostThread = -1;

    testutil::callFromHostThread ([&]
    {
        const bo::ScopedMessageThreadAccess access;
        restored->setStateInformation (state.getData(), (int) state.getSize());
        samplesOnTheHostThread = (int) restoredPlayer.fileLoader.totalSamples.load();
    });

    EXPECT_EQ (samplesOnTheHostThread, 0);

    restoredPlayer.handlePendingRequests();
    EXPECT_EQ (restoredPlayer.getCurrentFile(), file);
    EXPECT_EQ (restoredPlayer.fileLoader.totalSamples.load(), 3000);
}
