#include "AllocationCounter.h"
#include "AudioFileTestFiles.h"
#include "LoopTestHelpers.h"
#include "TestHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/AdvancedLooper.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using bo::LoopTransportState;
using bo::dsp::AdvancedLooper;
namespace aid = bo::ids::advancedLooper;

namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A piece of the guitar recording as a stereo pair (right: quieter and inverted), or empty. */
juce::AudioBuffer<float> guitar (int offset, int numSamples)
{
    return looptest::stereoGuitar ("clean-riff.wav", offset, numSamples);
}

using looptest::press;

void run (AdvancedLooper& looper, juce::AudioBuffer<float>& buffer, int block = blockSize)
{
    looptest::runInBlocks (looper, buffer, block);
}

juce::AudioBuffer<float> silence (AdvancedLooper& looper, int numSamples)
{
    return looptest::playSilence (looper, numSamples, blockSize);
}

/** Records the clip into the active slot (record, run, record again to stop). */
void recordSlot (AdvancedLooper& looper, const juce::AudioBuffer<float>& clip)
{
    press (looper, aid::record);
    auto pass = clip;
    run (looper, pass);
    press (looper, aid::record);
}

LoopTransportState stateOf (const AdvancedLooper& looper, int slot)
{
    return looper.getSlot (slot).transportState.load();
}

struct AdvancedLooperFixture : ::testing::Test
{
    void SetUp() override
    {
        a = guitar (0, 48000);
        b = guitar (96000, 36000);

        if (a.getNumSamples() == 0 || b.getNumSamples() == 0)
            FAIL() << "guitar recording missing or unreadable";

        looper.attach (nullptr);
        looper.prepare (rate, 10.0, blockSize);
    }

    /** Slot 0 holds a, slot 1 holds b, both stopped; slot 1 is active. */
    void recordTwoSlots()
    {
        recordSlot (looper, a);
        press (looper, aid::slotNext);
        ASSERT_EQ (looper.getActiveSlot(), 1);
        recordSlot (looper, b);
    }

    AdvancedLooper looper;
    juce::AudioBuffer<float> a, b;
};

} // namespace

// Slots are independent: each keeps its own recording, gain and speed, and together they sum.
// Recording a slot while another plays takes only the live input (the layering a guitarist
// expects), while the output carries both.
TEST_F (AdvancedLooperFixture, SlotsAreIndependentAndSum)
{
    recordSlot (looper, a);
    press (looper, aid::play);
    press (looper, aid::slotNext);

    // Overdub: slot 1 records b while slot 0 plays.
    press (looper, aid::record);
    auto live = b;
    run (looper, live);
    press (looper, aid::record);
    ASSERT_EQ (looper.getSlot (1).loopLength.load(), b.getNumSamples());
    EXPECT_EQ (audiofiles::maxDifference (looper.getSlot (1).loopBuffer, b, b.getNumSamples()), 0.0f)
        << "the new slot must hold the live input only";
    EXPECT_NEAR (live.getSample (0, 2000), b.getSample (0, 2000) + a.getSample (0, 2000), 1.0e-6f) << "output = live + slot 0";

    // Both from their starts: slot 1 at -6 dB and double speed, slot 0 unchanged.
    looper.selectSlot (0);
    press (looper, aid::play); // stop slot 0 and let its tail pass
    EXPECT_EQ (stateOf (looper, 0), LoopTransportState::stopped);
    silence (looper, 1024);
    looper.parameterChanged (aid::gain (1), -6.0206f);
    looper.selectSlot (1);
    press (looper, aid::doubleSpeed);
    looper.selectSlot (0);
    press (looper, aid::play);
    looper.selectSlot (1);
    press (looper, aid::play);

    const auto out = silence (looper, 16000);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 512; i < 16000; i += 7)
            ASSERT_NEAR (out.getSample (ch, i), a.getSample (ch, i) + 0.5f * b.getSample (ch, 2 * i), 1.0e-5f) << ch << " " << i;

    EXPECT_EQ (looper.getSlot (0).speed.load(), bo::PlaybackSpeed::normal);
    EXPECT_EQ (looper.getOverallState(), LoopTransportState::playing);
}

// The active slot never moves beyond the first empty slot.
TEST_F (AdvancedLooperFixture, SlotSelectionStopsAtTheFirstEmptySlot)
{
    recordTwoSlots();
    press (looper, aid::slotNext);
    EXPECT_EQ (looper.getActiveSlot(), 2);
    press (looper, aid::slotNext);
    EXPECT_EQ (looper.getActiveSlot(), 0) << "next from the first empty slot wraps to 0";
    press (looper, aid::slotPrev);
    EXPECT_EQ (looper.getActiveSlot(), 2) << "previous from 0 goes to the last selectable slot";
    looper.selectSlot (4);
    EXPECT_EQ (looper.getActiveSlot(), 2);

    press (looper, aid::play); // an empty slot does not play
    EXPECT_EQ (stateOf (looper, 2), LoopTransportState::stopped);
}

// Tied buffers: a record press on slot 1 while slot 0 plays waits for slot 0's wrap, lasts exactly
// slot 0's length, turns into playback and restarts with slot 0 at each later wrap. With slot 0
// stopped, presses act at once.
TEST_F (AdvancedLooperFixture, TiedSlotsFollowSlotZero)
{
    looper.parameterChanged (aid::tiedBuffers, 1.0f);
    recordSlot (looper, a);
    const auto len = a.getNumSamples();

    press (looper, aid::slotNext);
    press (looper, aid::play);
    EXPECT_EQ (stateOf (looper, 1), LoopTransportState::stopped) << "empty slot: nothing";
    press (looper, aid::record);
    EXPECT_EQ (stateOf (looper, 1), LoopTransportState::recording) << "slot 0 stopped: at once";
    press (looper, aid::record);
    looper.clearSlot (1);

    looper.selectSlot (0);
    press (looper, aid::play);
    looper.selectSlot (1);
    press (looper, aid::record);
    EXPECT_EQ (stateOf (looper, 1), LoopTransportState::stopped) << "waits for slot 0's wrap";

    // Slot 0 wraps after len samples (its first pass); count blocks until slot 1 records.
    int blocks = 0;
    juce::AudioBuffer<float> input (2, blockSize);

    while (stateOf (looper, 1) != LoopTransportState::recording && blocks < 200)
    {
        input.clear();
        run (looper, input);
        ++blocks;
    }

    ASSERT_EQ (stateOf (looper, 1), LoopTransportState::recording);
    EXPECT_EQ (blocks, len / blockSize + 1) << "the recording starts at slot 0's wrap";

    auto live = guitar (200000, len + 4 * blockSize);
    run (looper, live);
    EXPECT_EQ (looper.getSlot (1).loopLength.load(), len) << "exactly slot 0's length";
    EXPECT_EQ (stateOf (looper, 1), LoopTransportState::playing);

    // At each of slot 0's wraps slot 1 restarts where its loop continues (512) and then runs the
    // block: both advance together from then on.
    int wraps = 0;

    for (int block = 0; block < 400 && wraps < 3; ++block)
    {
        const auto before = looper.getSlot (0).publishedPosition.load();
        input.clear();
        run (looper, input);

        if (looper.getSlot (0).publishedPosition.load() < before)
        {
            EXPECT_DOUBLE_EQ (looper.getSlot (1).publishedPosition.load(), 512.0 + blockSize);
            ++wraps;
        }
    }

    EXPECT_EQ (wraps, 3);
}

// A send-to-input slot is not heard directly but fills the feedback buffer; its fade-out tail is
// heard directly.
TEST_F (AdvancedLooperFixture, SendToInputGoesToTheFeedbackBuffer)
{
    recordSlot (looper, a);
    looper.setSlotSentToInput (0, true);
    press (looper, aid::play);
    const auto out = silence (looper, 2048);

    EXPECT_EQ (out.getMagnitude (0, 2048), 0.0f) << "a sent slot is not heard directly";
    ASSERT_TRUE (looper.isFeedbackReady());
    EXPECT_EQ (looper.getFeedbackBuffer().getSample (0, 100), a.getSample (0, 1536 + 100));

    press (looper, aid::play);
    const auto tail = silence (looper, 1024);
    EXPECT_GT (tail.getMagnitude (0, 0, 256), 0.01f) << "the tail is heard directly";
    EXPECT_EQ (tail.getMagnitude (0, 512, 512), 0.0f);
    EXPECT_FALSE (looper.isSlotSentToInput (7));
}

// Saving: one slot reloads to the same samples; "save all" writes only recorded slots and leaves
// others' files alone; the mix is as long as the longest slot, with a mono slot on both sides.
TEST_F (AdvancedLooperFixture, SaveAllSaveMixAndReload)
{
    audiofiles::TempFolder temp;
    EXPECT_FALSE (looper.saveAllSlotsToDirectory (temp.folder));
    EXPECT_FALSE (looper.saveMixToFile (temp.file ("mix.wav")));

    recordTwoSlots();                         // slot 0: a (1 s), slot 1: b (0.75 s)
    looper.clearSlot (1);
    press (looper, aid::slotNext);            // slot 1 is the first empty slot again
    juce::AudioBuffer<float> mono (1, 24000);
    mono.copyFrom (0, 0, b, 0, 0, 24000);
    ASSERT_TRUE (audiofiles::writeFile (temp.file ("mono.wav"), mono));
    ASSERT_TRUE (looper.loadFileIntoSlot (2, temp.file ("mono.wav")));

    temp.file ("slot_2.wav").replaceWithText ("keep me");
    ASSERT_TRUE (looper.saveAllSlotsToDirectory (temp.folder));
    EXPECT_TRUE (temp.file ("slot_1.wav").existsAsFile());
    EXPECT_EQ (temp.file ("slot_2.wav").loadFileAsString(), "keep me");
    EXPECT_TRUE (temp.file ("slot_3.wav").existsAsFile());
    EXPECT_FALSE (temp.file ("slot_4.wav").exists());
    EXPECT_FALSE (looper.saveAllSlotsToDirectory (temp.file ("slot_1.wav")));

    ASSERT_TRUE (looper.loadFileIntoSlot (4, temp.file ("slot_1.wav")));
    audiofiles::waitUntilLoaded (looper.fileLoader);
    EXPECT_EQ (looper.getSlot (4).loopLength.load(), a.getNumSamples());
    EXPECT_LE (audiofiles::maxDifference (looper.getSlot (4).loopBuffer, a, a.getNumSamples()), 1.0f / 8388608.0f);
    looper.clearSlot (4);

    looper.parameterChanged (aid::gain (0), -6.0206f);
    ASSERT_TRUE (looper.saveMixToFile (temp.file ("mix.wav")));
    double fileRate = 0.0;
    const auto mix = testutil::readAudioFile (temp.file ("mix.wav"), &fileRate);
    ASSERT_EQ (mix.getNumSamples(), a.getNumSamples());
    ASSERT_EQ (mix.getNumChannels(), 2);
    EXPECT_EQ (fileRate, rate);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (mix.getSample (ch, 1000), 0.5f * a.getSample (ch, 1000) + mono.getSample (0, 1000), 1.0e-5f);
        EXPECT_NEAR (mix.getSample (ch, 30000), 0.5f * a.getSample (ch, 30000), 1.0e-5f) << "only the longer slot";
    }
}

// The mix is summed under the looper's lock but written to its file after the lock is left: the
// audio thread goes on processing blocks while the file is being written. Seen from the audio
// side: a block runs from start to end while the save's temporary file exists, which cannot happen
// while the save holds the lock the block takes.
TEST_F (AdvancedLooperFixture, MixFileIsWrittenOutsideTheLock)
{
    press (looper, aid::record);

    for (int pass = 0; pass < 11; ++pass)
    {
        auto take = a;
        run (looper, take);
    }

    ASSERT_EQ (looper.getSlot (0).loopLength.load(), looper.getCapacity()) << "a full ten-second slot";
    press (looper, aid::play);

    audiofiles::TempFolder temp;
    const auto target = temp.file ("mix.wav");
    const auto writingFile = [&]
    {
        for (const auto& f : temp.folder.findChildFiles (juce::File::findFiles, false))
            if (f != target)
                return f;

        return juce::File();
    };

    std::atomic<bool> blockRanDuringWrite { false }, saving { true };
    std::atomic<int> saves { 0 };
    std::thread saver ([&]
    {
        for (int attempt = 0; attempt < 20 && ! blockRanDuringWrite; ++attempt)
            saves += looper.saveMixToFile (target) ? 1 : 0;

        saving = false;
    });

    juce::AudioBuffer<float> block (2, blockSize);

    while (saving)
    {
        const auto before = writingFile();
        block.clear();
        run (looper, block);

        if (before != juce::File() && before.exists())
            blockRanDuringWrite = true;
    }

    saver.join();
    EXPECT_GT (saves.load(), 0);
    EXPECT_TRUE (blockRanDuringWrite.load()) << "no block was processed while the mix file was being written";
    EXPECT_EQ (testutil::readAudioFile (target).getNumSamples(), looper.getCapacity());
}

// Failed loads leave the slot's loop playing; clearing the slot that is loading stops the load.
TEST_F (AdvancedLooperFixture, FailedLoadsAndClearingALoad)
{
    audiofiles::TempFolder temp;
    recordSlot (looper, a);
    temp.file ("corrupt.flac").replaceWithText ("fLaC but nothing after it");

    for (const auto& bad : { temp.file ("corrupt.flac"), temp.file ("missing.wav"), temp.folder })
        EXPECT_FALSE (looper.loadFileIntoSlot (0, bad)) << bad.getFullPathName();

    EXPECT_FALSE (looper.loadFileIntoSlot (6, temp.file ("x.wav")));
    EXPECT_EQ (looper.getSlot (0).loopLength.load(), a.getNumSamples());
    press (looper, aid::play);
    const auto out = silence (looper, 2048);
    EXPECT_EQ (out.getSample (0, 1500), a.getSample (0, 1500));

    ASSERT_TRUE (audiofiles::writeFile (temp.file ("long.wav"), audiofiles::makeSignal (2, 48000 * 8)));
    ASSERT_TRUE (looper.loadFileIntoSlot (1, temp.file ("long.wav")));
    looper.clearSlot (1);
    const auto stoppedAt = looper.fileLoader.loadedSamples.load();
    juce::Thread::sleep (30);
    EXPECT_EQ (looper.fileLoader.loadedSamples.load(), stoppedAt) << "the load goes on after clearing";
    EXPECT_EQ (looper.getSlot (1).loopLength.load(), 0);
}

// Recording, playing, sending and the tied restart allocate nothing on the audio thread.
TEST_F (AdvancedLooperFixture, ProcessingDoesNotAllocate)
{
    looper.parameterChanged (aid::tiedBuffers, 1.0f);
    auto block = a;
    press (looper, aid::record);
    {
        testutil::AllocationCounter counter;
        run (looper, block);
        EXPECT_EQ (counter.count(), 0u);
    }
    press (looper, aid::play);
    looper.setSlotSentToInput (0, true);
    press (looper, aid::slotNext);
    press (looper, aid::record);
    {
        testutil::AllocationCounter counter;
        run (looper, block);
        run (looper, block);
        EXPECT_EQ (counter.count(), 0u);
    }
}
