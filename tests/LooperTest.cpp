#include "AllocationCounter.h"
#include "AudioFileTestFiles.h"
#include "LoopTestHelpers.h"
#include "TestHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/Looper.h"

#include <gtest/gtest.h>

using bo::LoopTransportState;
using bo::dsp::Looper;
namespace lid = bo::ids::looper;

namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** 1.5 s of the guitar recording as a stereo pair (the right channel a quieter, inverted copy, so
    swapped channels show), or an empty buffer when the recordings are absent. */
juce::AudioBuffer<float> guitarClip (int numSamples = 72000)
{
    return looptest::stereoGuitar ("open-strings.wav", 4800, numSamples);
}

using looptest::press;

/** Runs the buffer through the looper in blocks, in place. */
void run (Looper& looper, juce::AudioBuffer<float>& buffer)
{
    looptest::runInBlocks (looper, buffer, blockSize);
}

juce::AudioBuffer<float> playSilence (Looper& looper, int numSamples, int channels = 2)
{
    return looptest::playSilence (looper, numSamples, blockSize, channels);
}

/** Records the clip (which must pass unchanged) and stops. */
void record (Looper& looper, const juce::AudioBuffer<float>& clip)
{
    press (looper, lid::record);
    auto pass = clip;
    run (looper, pass);
    press (looper, lid::record);
    ASSERT_EQ (audiofiles::maxDifference (pass, clip, clip.getNumSamples()), 0.0f) << "recording must not change the block";
    ASSERT_EQ (looper.getTransportState(), LoopTransportState::stopped);
}

struct LooperFixture : ::testing::Test
{
    void SetUp() override
    {
        clip = guitarClip();

        if (clip.getNumSamples() == 0)
            FAIL() << "guitar recording missing or unreadable";

        looper.attach (nullptr);
        looper.prepare (rate, 10.0);
    }

    Looper looper;
    juce::AudioBuffer<float> clip;
};

} // namespace

// Record, then play: the loop comes back sample for sample after a 512-sample fade-in whose first
// sample is silent; over its last 512 samples it crossfades into its start and then repeats with a
// period of length - 512, for both channels.
TEST_F (LooperFixture, RecordThenPlayGivesTheLoopBackWithFadesAndPeriod)
{
    record (looper, clip);
    press (looper, lid::play);
    EXPECT_EQ (looper.getTransportState(), LoopTransportState::playing);

    const auto len = clip.getNumSamples();
    ASSERT_EQ (looper.getLoopLength(), len);
    const auto out = playSilence (looper, 3 * len);
    const auto period = len - 512;

    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        const auto* rec = clip.getReadPointer (ch);
        const auto* o = out.getReadPointer (ch);

        EXPECT_EQ (o[0], 0.0f);

        for (int i = 1; i < 512; i += 37)
            EXPECT_FLOAT_EQ (o[i], rec[i] * (float) i / 512.0f) << "fade-in at " << i;

        for (int i = 512; i < len - 512; ++i)
            ASSERT_EQ (o[i], rec[i]) << "loop differs at " << i;

        for (int u = 0; u < 512; u += 31)
        {
            const auto m = 1.0f - (float) u / 512.0f;
            EXPECT_NEAR (o[len - 512 + u], m * rec[len - 512 + u] + (1.0f - m) * rec[u], 1.0e-6f) << "crossfade at " << u;
        }

        for (int i = 512; i < 2 * len; ++i)
            ASSERT_EQ (o[i + period], o[i]) << "period broken at " << i;
    }

    EXPECT_LT (testutil::largestStep (out.getReadPointer (0) + 512, 2 * len),
               1.5f * testutil::largestStep (clip.getReadPointer (0), len) + 1.0e-3f) << "the loop wrap clicks";
}

// Reversed playback reads the loop from its end backwards; a stop fades out over 512 samples at the
// current position and direction, then the looper is silent.
TEST_F (LooperFixture, ReverseAndStopTail)
{
    record (looper, clip);
    press (looper, lid::reverse);
    EXPECT_EQ (looper.getTransportState(), LoopTransportState::reversed);

    const auto len = clip.getNumSamples();
    const auto out = playSilence (looper, 4096);
    const auto* rec = clip.getReadPointer (0);

    for (int i = 512; i < 4096; ++i)
        ASSERT_EQ (out.getSample (0, i), rec[len - 1 - i]) << i;

    press (looper, lid::reverse); // second press of the same button stops
    EXPECT_EQ (looper.getTransportState(), LoopTransportState::stopped);
    const auto tail = playSilence (looper, 2048);

    for (int j = 0; j < 512; j += 17)
        EXPECT_NEAR (tail.getSample (0, j), rec[len - 1 - (4096 + j)] * (512.0f - j) / 512.0f, 1.0e-6f) << j;

    EXPECT_EQ (tail.getMagnitude (512, 2048 - 512), 0.0f) << "silence after the tail";
}

// Every speed plays the loop at its factor: a recorded 300 Hz tone comes back at 300 x factor.
TEST_F (LooperFixture, EverySpeedScalesThePitch)
{
    struct Case { int slowerPresses, fasterPresses; double factor; };
    const Case cases[] = { { 2, 0, 0.25 }, { 1, 0, 0.5 }, { 0, 0, 1.0 }, { 0, 1, 2.0 }, { 0, 2, 4.0 }, { 0, 5, 4.0 }, { 7, 0, 0.25 } };

    const auto tone = testutil::sine (300.0, rate, 48000, 0.5f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.factor);
        looper.prepare (rate, 10.0);
        juce::AudioBuffer<float> input (2, 48000);
        input.copyFrom (0, 0, tone.data(), 48000);
        input.copyFrom (1, 0, tone.data(), 48000);
        record (looper, input);

        for (int i = 0; i < c.slowerPresses; ++i) press (looper, lid::halfSpeed);
        for (int i = 0; i < c.fasterPresses; ++i) press (looper, lid::doubleSpeed);

        press (looper, lid::play);
        const auto out = playSilence (looper, 12000);

        // Rising zero crossings over the steady part, first loop pass only.
        int crossings = 0, first = -1, last = -1;
        const auto* o = out.getReadPointer (0);

        for (int i = 1024; i < 10000; ++i)
            if (o[i - 1] < 0.0f && o[i] >= 0.0f)
            {
                if (first < 0) first = i;
                last = i;
                ++crossings;
            }

        ASSERT_GT (crossings, 2);
        const auto measured = (crossings - 1) * rate / (last - first);
        EXPECT_NEAR (measured, 300.0 * c.factor, 3.0 * c.factor);
    }
}

// The loop region limits playback: the first pass starts at the region start, the period is the
// region length minus its crossfade (a one-sample region repeats that sample).
TEST_F (LooperFixture, RegionSetsStartAndPeriod)
{
    struct Case { float start, end; };
    const Case cases[] = { { 0.25f, 0.75f }, { 0.1f, 0.1f + 2000.0f / 72000.0f }, { 0.5f, 0.5f + 1.0f / 72000.0f } };
    record (looper, clip);
    const auto len = clip.getNumSamples();

    for (const auto& c : cases)
    {
        looper.regionStart = c.start;
        looper.regionEnd = c.end;
        const auto s = (int) ((double) len * c.start);
        const auto r = (int) ((double) len * c.end) - s;
        const auto f = std::min (r / 2, 512);
        SCOPED_TRACE (juce::String (r) + " samples");

        press (looper, lid::play);
        const auto out = playSilence (looper, 4 * r + 2048);
        press (looper, lid::play);
        playSilence (looper, 1024);

        const auto* rec = clip.getReadPointer (0);
        const auto* o = out.getReadPointer (0);

        for (int i = 512; i < r - f; ++i)
            ASSERT_EQ (o[i], rec[s + i]) << i;

        for (int i = 512; i < 3 * r; ++i)
            ASSERT_EQ (o[i + r - f], o[i]) << "period broken at " << i;
    }
}

// A play press during a recording ends it and plays the new loop from its first sample; a second
// record press only stops; a full buffer stops by itself with the block's rest passing unchanged.
TEST_F (LooperFixture, TransportPresses)
{
    press (looper, lid::record);
    auto first = clip;
    run (looper, first);
    press (looper, lid::play);
    EXPECT_EQ (looper.getTransportState(), LoopTransportState::playing);
    EXPECT_EQ (playSilence (looper, 1).getSample (0, 0), 0.0f);
    EXPECT_EQ (playSilence (looper, 1023).getSample (0, 1022), clip.getSample (0, 1023));

    press (looper, lid::record);
    EXPECT_EQ (looper.getTransportState(), LoopTransportState::recording);
    EXPECT_EQ (looper.getLoopLength(), 0) << "a new recording replaces the loop";
    run (looper, first);
    press (looper, lid::record);
    EXPECT_EQ (looper.getTransportState(), LoopTransportState::stopped);
    EXPECT_EQ (looper.getLoopLength(), clip.getNumSamples());

    looper.prepare (rate, 0.1); // 4800 samples
    press (looper, lid::record);
    auto longer = clip;
    run (looper, longer);
    EXPECT_EQ (looper.getTransportState(), LoopTransportState::stopped);
    EXPECT_EQ (looper.getLoopLength(), 4800);
    EXPECT_EQ (audiofiles::maxDifference (longer, clip, clip.getNumSamples()), 0.0f);
}

// Playing over live input adds the loop to it (the passing signal is not replaced).
TEST_F (LooperFixture, PlaybackIsAddedToTheLiveSignal)
{
    record (looper, clip);
    press (looper, lid::play);
    playSilence (looper, 1024);

    const auto live = testutil::sine (1000.0, rate, 2048, 0.25f);
    juce::AudioBuffer<float> block (2, 2048);
    block.copyFrom (0, 0, live.data(), 2048);
    block.copyFrom (1, 0, live.data(), 2048);
    run (looper, block);

    for (int i = 0; i < 2048; i += 13)
        ASSERT_FLOAT_EQ (block.getSample (0, i), live[(size_t) i] + clip.getSample (0, 1024 + i)) << i;
}

// Saving and loading: a saved loop reloads to the same samples within 24-bit precision; saving
// again replaces the file; an empty looper saves nothing; failed loads keep the old loop playing.
TEST_F (LooperFixture, SaveReloadAndFailedLoads)
{
    audiofiles::TempFolder temp;
    const auto file = temp.file ("loop.wav");
    EXPECT_FALSE (looper.saveToFile (file));
    EXPECT_FALSE (file.exists());

    record (looper, clip);
    ASSERT_TRUE (looper.saveToFile (file));

    Looper other;
    other.prepare (rate, 10.0);
    ASSERT_TRUE (other.loadFile (file));
    ASSERT_EQ (other.getLoopLength(), clip.getNumSamples());
    audiofiles::waitUntilLoaded (other.fileLoader);
    EXPECT_LE (audiofiles::maxDifference (other.getLoopBuffer(), clip, clip.getNumSamples()), 1.0f / 8388608.0f);

    // Saving a shorter loop over the file replaces it.
    juce::AudioBuffer<float> shortClip (2, 4000);
    shortClip.copyFrom (0, 0, clip, 0, 0, 4000);
    shortClip.copyFrom (1, 0, clip, 1, 0, 4000);
    Looper shorter;
    shorter.prepare (rate, 10.0);
    record (shorter, shortClip);
    ASSERT_TRUE (shorter.saveToFile (file));
    ASSERT_TRUE (other.loadFile (file));
    EXPECT_EQ (other.getLoopLength(), 4000);

    // Failed loads leave the recorded loop in place, and it still plays.
    temp.file ("corrupt.wav").replaceWithText ("RIFF....WAVEfmt garbage");
    for (const auto& bad : { temp.file ("corrupt.wav"), temp.file ("missing.wav"), temp.folder, juce::File ("/dev/null") })
        EXPECT_FALSE (looper.loadFile (bad)) << bad.getFullPathName();

    EXPECT_EQ (looper.getLoopLength(), clip.getNumSamples());
    press (looper, lid::play);
    const auto out = playSilence (looper, 2048);
    EXPECT_EQ (out.getSample (1, 1500), clip.getSample (1, 1500));
}

// A mono file plays on both channels; a record press afterwards gets back the full stereo buffer.
TEST_F (LooperFixture, MonoFileThenRecording)
{
    audiofiles::TempFolder temp;
    juce::AudioBuffer<float> mono (1, 20000);
    mono.copyFrom (0, 0, clip, 0, 0, 20000);
    ASSERT_TRUE (audiofiles::writeFile (temp.file ("mono.wav"), mono));

    ASSERT_TRUE (looper.loadFile (temp.file ("mono.wav")));
    EXPECT_EQ (looper.getLoopBuffer().getNumChannels(), 1);
    press (looper, lid::play);
    const auto out = playSilence (looper, 4096);
    EXPECT_NEAR (out.getSample (0, 3000), mono.getSample (0, 3000), 1.0e-6f);
    EXPECT_NEAR (out.getSample (1, 3000), mono.getSample (0, 3000), 1.0e-6f);

    press (looper, lid::record);
    EXPECT_EQ (looper.getLoopBuffer().getNumChannels(), 2);
    EXPECT_EQ (looper.getLoopBuffer().getNumSamples(), looper.getCapacity());
    auto pass = clip;
    run (looper, pass);
    press (looper, lid::record);
    EXPECT_EQ (looper.getLoopLength(), clip.getNumSamples());
    EXPECT_EQ (audiofiles::maxDifference (looper.getLoopBuffer(), clip, clip.getNumSamples()), 0.0f);
}

// Buttons count rising edges only: attaching to a tree where Play is already held starts nothing,
// and the next press after a release does.
TEST (Looper, AttachDoesNotCountAHeldButton)
{
    auto processor = testutil::makeProcessor();
    auto& tree = processor->getParameters();
    testutil::setParam (tree, lid::play, 1.0f);

    Looper looper;
    looper.prepare (rate, 1.0);
    looper.attach (&tree);
    testutil::setParam (tree, lid::record, 1.0f);
    EXPECT_EQ (looper.getTransportState(), LoopTransportState::recording);
    testutil::setParam (tree, lid::record, 0.0f);
    EXPECT_EQ (looper.getTransportState(), LoopTransportState::recording) << "a release is no press";

    testutil::setParam (tree, lid::play, 0.0f);
    testutil::setParam (tree, lid::play, 1.0f);
    EXPECT_EQ (looper.getTransportState(), LoopTransportState::playing);

    testutil::setParam (tree, lid::gain, -6.0f);
    EXPECT_NEAR (looper.gainLinear.load(), 0.501f, 0.001f);
    looper.attach (nullptr);
}

// Recording and playback on the audio thread allocate nothing.
TEST_F (LooperFixture, ProcessingDoesNotAllocate)
{
    auto block = clip;
    press (looper, lid::record);
    {
        testutil::AllocationCounter counter;
        run (looper, block);
        EXPECT_EQ (counter.count(), 0u);
    }
    press (looper, lid::reverse);
    {
        testutil::AllocationCounter counter;
        run (looper, block);
        EXPECT_EQ (counter.count(), 0u);
    }
    press (looper, lid::reverse); // stop: the tail plays
    {
        testutil::AllocationCounter counter;
        run (looper, block);
        EXPECT_EQ (counter.count(), 0u);
    }
}
