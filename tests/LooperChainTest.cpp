#include "AudioFileTestFiles.h"
#include "LoopTestHelpers.h"
#include "TestHelpers.h"
#include "core/EffectChain.h"
#include "blocks/ParameterIds.h"
#include "core/SettingsManager.h"

#include <gtest/gtest.h>
#include <fstream>
#include <unistd.h>

namespace aid = bo::ids::advancedLooper;
namespace lid = bo::ids::looper;

namespace
{

/** Puts the process-wide looper mode back to its start value when a test ends. */
struct LooperModeScope
{
    explicit LooperModeScope (bo::LooperMode mode) { bo::SettingsManager::getInstance().setLooperMode (mode); }
    ~LooperModeScope() { bo::SettingsManager::getInstance().setLooperMode (bo::LooperMode::advancedLooper); }
};

using looptest::press;

juce::AudioBuffer<float> tone (int numSamples, float amplitude = 0.5f)
{
    const auto s = testutil::sine (330.0, 48000.0, numSamples, amplitude);
    juce::AudioBuffer<float> b (2, numSamples);
    b.copyFrom (0, 0, s.data(), numSamples);
    b.copyFrom (1, 0, s.data(), numSamples);
    return b;
}

void runLooperStage (bo::EffectChain& chain, juce::AudioBuffer<float>& buffer, int block = 512)
{
    for (int start = 0; start < buffer.getNumSamples(); start += block)
    {
        const auto n = std::min (block, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, n);
        chain.processLooperAndLimiter (view, 2, n);
    }
}

/** Resident memory of this process in bytes. */
std::int64_t residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (std::int64_t) ::sysconf (_SC_PAGESIZE);
}

} // namespace

// The process-wide looper mode picks the looper of every chain at its next block; the other
// looper is idle and keeps its recording.
TEST (LooperChain, ProcessWideModePicksTheLooper)
{
    LooperModeScope scope (bo::LooperMode::simpleLooper);
    bo::EffectChain chain;
    chain.attach (nullptr);
    chain.prepare (48000.0, 512);

    auto& simple = chain.getLooper();
    press (simple, lid::record);
    auto input = tone (24000);
    runLooperStage (chain, input);
    press (simple, lid::play);
    EXPECT_EQ (simple.getLoopLength(), 24000);

    juce::AudioBuffer<float> out (2, 4096);
    out.clear();
    runLooperStage (chain, out);
    EXPECT_GT (out.getMagnitude (0, 1024, 2048), 0.4f) << "the simple looper plays in simple mode";

    bo::SettingsManager::getInstance().setLooperMode (bo::LooperMode::advancedLooper);
    out.clear();
    runLooperStage (chain, out);
    const auto lookAhead = chain.getLimiter().getLatencySamples(); // the limiter still delivers what it held
    EXPECT_EQ (out.getMagnitude (lookAhead + 1, 4096 - lookAhead - 1), 0.0f) << "in advanced mode the simple looper is idle";
    EXPECT_EQ (simple.getLoopLength(), 24000);
}

// A sent slot's block reaches the input of the next block whole, and only the samples that block
// sent: a short block after a long one does not bring older audio back.
TEST (LooperChain, SendToInputArrivesAtTheNextBlock)
{
    LooperModeScope scope (bo::LooperMode::advancedLooper);
    bo::EffectChain chain;
    chain.attach (nullptr);
    chain.prepare (48000.0, 512);

    auto& advanced = chain.getAdvancedLooper();
    press (advanced, aid::record);
    auto input = tone (24000);
    runLooperStage (chain, input);
    press (advanced, aid::record);
    advanced.setSlotSentToInput (0, true);
    press (advanced, aid::play);

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    chain.processLooperAndLimiter (block, 2, 512);
    const auto sent = advanced.getFeedbackBuffer();

    juce::AudioBuffer<float> next (2, 512);
    next.clear();
    chain.addFeedback (next, 2, 512);
    EXPECT_GT (next.getMagnitude (0, 512), 0.1f);
    EXPECT_EQ (audiofiles::maxDifference (next, sent, 512), 0.0f) << "the next block's input holds the sent audio";

    next.clear();
    chain.addFeedback (next, 2, 512);
    EXPECT_EQ (next.getMagnitude (0, 512), 0.0f) << "added once only";

    juce::AudioBuffer<float> shortBlock (2, 100);
    shortBlock.clear();
    chain.processLooperAndLimiter (shortBlock, 2, 100);
    next.clear();
    chain.addFeedback (next, 2, 512);
    EXPECT_GT (next.getMagnitude (0, 100), 0.1f);
    EXPECT_EQ (next.getMagnitude (100, 412), 0.0f) << "older audio beyond the short block came back";
}

// A state load re-prepares the chain but keeps both loopers' recordings.
TEST (LooperChain, StateLoadKeepsRecordings)
{
    LooperModeScope scope (bo::LooperMode::advancedLooper);
    auto processor = testutil::makeProcessor();
    auto& advanced = processor->getEffectChain().getAdvancedLooper();
    press (advanced, aid::record);
    auto input = tone (24000);
    testutil::processInBlocks (*processor, input, 512);
    press (advanced, aid::record);
    ASSERT_EQ (advanced.getSlot (0).loopLength.load(), 24000);

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    juce::AudioBuffer<float> more (2, 2048);
    more.clear();
    testutil::processInBlocks (*processor, more, 512);

    EXPECT_EQ (advanced.getSlot (0).loopLength.load(), 24000);
}

// "looperLimiterSwapped": off, the loop goes through the limiter; on, the limiter comes first and
// the loop is added after it at full level.
TEST (LooperChain, LimiterOrder)
{
    LooperModeScope scope (bo::LooperMode::simpleLooper);
    float peaks[2] {};

    for (const bool swapped : { false, true })
    {
        auto processor = testutil::makeProcessor();
        auto& tree = processor->getParameters();
        testutil::setParam (tree, bo::ids::limiter::threshold, -20.0f);
        testutil::setParam (tree, lid::limiterSwapped, swapped ? 1.0f : 0.0f);

        auto& looper = processor->getEffectChain().getLooper();
        looper.prepare (48000.0, 10.0);
        juce::AudioBuffer<float> loop (2, 24000);
        loop.copyFrom (0, 0, tone (24000), 0, 0, 24000);
        loop.copyFrom (1, 0, tone (24000), 1, 0, 24000);

        // Load the loop straight from a file, so both orders play the same material.
        audiofiles::TempFolder temp;
        ASSERT_TRUE (audiofiles::writeFile (temp.file ("loop.wav"), loop));
        ASSERT_TRUE (looper.loadFile (temp.file ("loop.wav")));
        press (looper, lid::play);

        juce::AudioBuffer<float> out (2, 24000);
        out.clear();
        testutil::processInBlocks (*processor, out, 512);
        peaks[swapped ? 1 : 0] = out.getMagnitude (0, 12000, 12000);
    }

    EXPECT_LT (peaks[0], 0.15f) << "looper first: the limiter holds the loop near -20 dB";
    EXPECT_GT (peaks[1], 0.45f) << "limiter first: the loop is added after it";
}

// A prepared instance with nothing recorded must not hold the loopers' full capacity in memory:
// 7 loops x 2 channels x 199 s at 48 kHz would be about 535 MB. Prints the figures.
TEST (LooperMemory, PreparedIdleLoopersStayOutOfResidentMemory)
{
    const auto before = residentBytes();
    auto simple = std::make_unique<bo::dsp::Looper>();
    auto advanced = std::make_unique<bo::dsp::AdvancedLooper>();
    simple->prepare (48000.0, 199.0);
    advanced->prepare (48000.0, 199.0, 512);
    const auto loopers = residentBytes() - before;

    const auto beforeProcessor = residentBytes();
    auto processor = testutil::makeProcessor (48000.0, 512);
    const auto wholeInstance = residentBytes() - beforeProcessor;

    std::cout << "[ memory ] prepared idle loopers at 48 kHz: " << loopers / 1024 << " kB resident; "
              << "whole prepared idle instance: " << wholeInstance / 1024 << " kB resident (process total "
              << residentBytes() / (1024 * 1024) << " MB)" << std::endl;
    ::testing::Test::RecordProperty ("idleLooperResidentKB", (int) (loopers / 1024));
    ::testing::Test::RecordProperty ("idleInstanceResidentKB", (int) (wholeInstance / 1024));

#if ! defined (__SANITIZE_ADDRESS__)
    EXPECT_LT (loopers, 16 * 1024 * 1024);

    // Recording touches only what it writes: 10 s of stereo at 48 kHz is about 3.7 MB.
    const auto beforeRecording = residentBytes();
    press (*simple, lid::record);
    auto input = tone (480000);
    const auto touchedByInput = residentBytes() - beforeRecording;
    for (int start = 0; start < 480000; start += 512)
        simple->processStereo (input.getWritePointer (0) + start, input.getWritePointer (1) + start, 512);
    const auto recorded = residentBytes() - beforeRecording - touchedByInput;
    EXPECT_LT (recorded, 8 * 1024 * 1024);
#endif
}
