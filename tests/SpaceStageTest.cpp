/*
 * Runs the whole processor and checks its reverb and delay from outside: dry signal at zero mix,
 * echo times from the host tempo, tails across a slot switch, odd slot numbers, and modulation of
 * the delay time. A test builds its own processor with oversampling and limiter off, sets
 * parameters through the tree, pushes a buffer through in blocks and measures the output. Slot
 * switches need the audio callback and the message loop to take turns, so that test drives both by
 * hand.
 */
#include "SpaceTestHelpers.h"
#include "blocks/ModulationSettings.h"
#include "blocks/NoteValues.h"
#include "blocks/ParameterIds.h"

#include <gtest/gtest.h>
#include <cstring>

using namespace testutil;
using bo::modulation::ModulationSettings;
namespace reverbId = bo::ids::reverb;
namespace delayId = bo::ids::delay;

namespace
{
    /** A prepared processor whose only latency is the (switched-off) limiter's look-ahead. */
    std::unique_ptr<BoEffectAudioProcessor> makeQuietProcessor (double sampleRate, int blockSize, int channels)
    {
        auto p = makeProcessor (sampleRate, blockSize, channels);
        p->setOversamplingFactor (0);
        setParam (p->getParameters(), bo::ids::limiter::enabled, 0.0f);
        // Prepares after the two settings above, so that the first processed block already runs
        // with them.
        p->prepareToPlay (sampleRate, blockSize);
        return p;
    }

    // The right channel is 0.8 of the left, so swapped or summed channels would show. With the
    // recording missing the buffer stays silent; callers detect that by a magnitude of zero.
    juce::AudioBuffer<float> guitarBuffer (int channels, int numSamples)
    {
        const auto g = spacetest::guitar (numSamples);
        juce::AudioBuffer<float> b (channels, numSamples);
        b.clear();

        if (! g.empty())
            for (int ch = 0; ch < channels; ++ch)
                b.copyFrom (ch, 0, g.data(), numSamples, ch == 0 ? 1.0f : 0.8f);

        return b;
    }

    // The test thread doubles as the message thread, and nothing runs a message loop here unless a
    // test asks for it. Work posted asynchronously waits until this call.
    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }
}

// The reference is a render with both effects switched off, not the input, so whatever the rest of
// the chain does to the signal cancels out of the comparison.
TEST (SpaceStage, MixZeroReverbAndDelayLeaveTheSignalBitExact)
{
    for (const int channels : { 2, 1 })
    {
        auto input = guitarBuffer (channels, 48000);

        // Silence would come out equal in both renders and prove nothing, so a missing recording
        // ends the test here.
        if (input.getMagnitude (0, 0, 48000) == 0.0f)
            FAIL() << "guitar recording missing or unreadable";

        const auto render = [&] (bool spaceOn)
        {
            auto p = makeQuietProcessor (48000.0, 512, channels);
            auto& tree = p->getParameters();
            setParam (tree, reverbId::enabled, spaceOn ? 1.0f : 0.0f);
            setParam (tree, reverbId::mix, 0.0f);
            // A large room, strong feedback and a 20 ms echo (960 samples) make wet signal
            // plentiful within the second rendered, so a leak past the zero mix would change the
            // output.
            setParam (tree, reverbId::roomSize, 0.9f);
            setParam (tree, delayId::enabled, spaceOn ? 1.0f : 0.0f);
            setParam (tree, delayId::mix, 0.0f);
            setParam (tree, delayId::feedback, 0.7f);
            setParam (tree, delayId::leftTime, 20.0f);
            p->prepareToPlay (48000.0, 512); // start settled: no mix ramp, no enable fade

            auto b = input;
            processInBlocks (*p, b, 512);
            return b;
        };

        const auto off = render (false);
        const auto on = render (true);

        // Comparing bytes is stricter than comparing floats: it also tells 0.0 from -0.0.
        for (int ch = 0; ch < channels; ++ch)
            EXPECT_EQ (std::memcmp (on.getReadPointer (ch), off.getReadPointer (ch), sizeof (float) * 48000), 0)
                << channels << " channel(s), channel " << ch;
    }
}

TEST (SpaceStage, TempoSyncedDelayTimesFollowTheHostTempo)
{
    struct Case { double sampleRate, bpm; int leftNote, rightNote; };
    const Case cases[] = { { 48000.0, 150.0, 10, 7 },    // 1/8 = 200 ms, 1/4 = 400 ms
                           { 44100.0, 120.0, 7, 4 },     // 1/4 = 500 ms, 1/2 = 1000 ms
                           { 48000.0, 80.0, 13, 10 },    // 1/16 = 187.5 ms, 1/8 = 375 ms
                           { 48000.0, 40.0, 0, 2 } };    // 4/1 = 24 s, limited to 5000 ms; 1/1 = 6000 ms, limited too

    for (const auto& c : cases)
    {
        auto p = makeQuietProcessor (c.sampleRate, 512, 2);
        FixedTempoPlayHead head (c.bpm);
        p->setPlayHead (&head);

        auto& tree = p->getParameters();
        setParam (tree, delayId::enabled, 1.0f);
        // Fully wet with no feedback, the output holds one echo per channel and no dry click, so
        // the first sample above the threshold marks the delay time.
        setParam (tree, delayId::mix, 1.0f);
        setParam (tree, delayId::feedback, 0.0f);
        setParam (tree, delayId::leftTime, 1000.0f);  // ignored while synced
        setParam (tree, delayId::tempoSync, 1.0f);
        setParam (tree, delayId::leftNoteValue, (float) c.leftNote);
        setParam (tree, delayId::rightNoteValue, (float) c.rightNote);

        // Let the times glide to the synced values before the click arrives.
        const auto settle = (int) (0.2 * c.sampleRate);
        // The 5.2 s after the click leave room for the longest echo, 5 s, plus the latency.
        const auto length = settle + (int) (5.2 * c.sampleRate);
        juce::AudioBuffer<float> buffer (2, length);
        buffer.clear();
        buffer.setSample (0, settle, 1.0f);
        buffer.setSample (1, settle, 1.0f);
        processInBlocks (*p, buffer, 512);
        // The play head is a local declared after the processor and dies first, so the pointer is
        // taken back before the scope ends.
        p->setPlayHead (nullptr);

        const auto latency = p->getLatencySamples();

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto note = ch == 0 ? c.leftNote : c.rightNote;
            const auto ms = juce::jlimit (1.0, 5000.0, bo::NoteValues::timeMs (note, c.bpm));
            // 187.5 ms at 48 kHz gives 9000 samples after the click and latency. The small
            // addition keeps a product that rounding left just under a whole number from being
            // floored one sample too low.
            const auto expected = settle + latency + (int) std::floor (ms * 0.001 * c.sampleRate + 1.0e-3);

            const auto* y = buffer.getReadPointer (ch);
            // Stays -1 if no echo is found, which can't equal the expected position.
            int onset = -1;

            for (int i = settle; i < length && onset < 0; ++i)
                if (std::abs (y[i]) > 1.0e-4f)
                    onset = i;

            EXPECT_EQ (onset, expected) << c.bpm << " BPM, note " << bo::NoteValues::name (note) << ", channel " << ch;
        }
    }
}

TEST (SpaceStage, SlotSwitchLetsTheOldSlotsReverbAndEchoesRingOn)
{
    constexpr double sampleRate = 48000.0;
    constexpr int block = 256;

    for (const bool spillover : { true, false })
    {
        auto p = makeQuietProcessor (sampleRate, block, 2);
        auto& tree = p->getParameters();
        setParam (tree, reverbId::enabled, 1.0f);
        setParam (tree, reverbId::mix, 0.5f);
        setParam (tree, reverbId::roomSize, 0.8f);
        setParam (tree, reverbId::spillover, spillover ? 1.0f : 0.0f);
        setParam (tree, delayId::enabled, 1.0f);
        setParam (tree, delayId::mix, 0.5f);
        setParam (tree, delayId::feedback, 0.6f);
        setParam (tree, delayId::leftTime, 250.0f);
        setParam (tree, delayId::rightTime, 250.0f);
        setParam (tree, delayId::spillover, spillover ? 1.0f : 0.0f);

        auto burst = guitarBuffer (2, 24000);

        if (burst.getMagnitude (0, 0, 24000) == 0.0f)
            FAIL() << "guitar recording missing or unreadable";

        processInBlocks (*p, burst, block);

        // Slot B is empty: it takes the defaults, reverb and delay off. The input is silent from
        // here on, so whatever sounds after the switch is the tails of slot A.
        ASSERT_TRUE (p->getSlotManager().requestSlot (1));
        juce::AudioBuffer<float> b (2, block);
        juce::MidiBuffer midi;

        // The switch advances through both the audio callback and the message loop, hence the
        // alternation. The limit of 400 blocks, about 2.1 s of audio, turns a stuck switch into a
        // failure instead of a hang.
        for (int i = 0; i < 400 && ! p->getSlotManager().isIdle(); ++i)
        {
            // Processing writes its output into this buffer, so without clearing it the tails
            // would be fed back in as input.
            b.clear();
            p->processBlock (b, midi);
            pumpMessages (1);
        }

        ASSERT_TRUE (p->getSlotManager().isIdle());
        EXPECT_LT (tree.getRawParameterValue (reverbId::enabled)->load(), 0.5f) << "slot B should have the defaults";

        auto& chain = p->getEffectChain();
        EXPECT_EQ (chain.getReverb().getCurrentSlot(), 1);
        EXPECT_EQ (chain.getDelay().getCurrentSlot(), 1);

        juce::AudioBuffer<float> after (2, 48000);
        after.clear();
        processInBlocks (*p, after, block);

        if (spillover)
        {
            // Voice 0 belongs to slot A. The level is measured in the second half of the following
            // second, so a short fade-out can't pass for a tail; half a second spans two 250 ms
            // echo periods.
            EXPECT_TRUE (chain.getReverb().isVoiceRinging (0));
            EXPECT_TRUE (chain.getDelay().isVoiceRinging (0));
            EXPECT_GT (after.getMagnitude (0, 24000, 24000), 0.01f) << "slot A's tails were cut";
        }
        else
        {
            // This overload covers both channels from the first sample on, and demands exact
            // zeros.
            EXPECT_EQ (after.getMagnitude (0, 48000), 0.0f) << "spillover off, yet something rings";
        }
    }
}

TEST (SpaceStage, ActiveSlotOutsideTheSixSlotsIsIgnored)
{
    auto p = makeQuietProcessor (48000.0, 512, 2);
    auto& chain = p->getEffectChain();

    // Starts from slot 3 because it differs from both 0 and 5: an index clamped to either end, or
    // reset to the first slot, would be noticed.
    chain.setActiveSlot (3);
    ASSERT_EQ (chain.getReverb().getCurrentSlot(), 3);
    ASSERT_EQ (chain.getDelay().getCurrentSlot(), 3);

    // The smallest int is written as a subtraction because the literal 2147483648 doesn't fit an
    // int, and the list needs one common type.
    for (const int index : { -1, 6, 7, -2147483647 - 1, 2147483647 })
    {
        chain.setActiveSlot (index);
        EXPECT_EQ (chain.getReverb().getCurrentSlot(), 3) << index;
        EXPECT_EQ (chain.getDelay().getCurrentSlot(), 3) << index;
    }

    juce::AudioBuffer<float> b (2, 512);
    b.clear();
    juce::MidiBuffer midi;
    p->processBlock (b, midi);
    EXPECT_TRUE (allFinite (b));
}

TEST (SpaceStage, ModulatedDelayTimeBendsTheEchoes)
{
    // An LFO on the left delay time moves the read position of the echoes: a steady tone comes
    // back with a wavering period, while the unmodulated echo keeps the tone's period exactly.
    const auto periodSpread = [] (bool modulated)
    {
        auto p = makeQuietProcessor (48000.0, 512, 2);
        auto& tree = p->getParameters();
        setParam (tree, delayId::enabled, 1.0f);
        setParam (tree, delayId::mix, 1.0f);
        setParam (tree, delayId::feedback, 0.0f);
        setParam (tree, delayId::leftTime, 100.0f);

        if (modulated)
        {
            ModulationSettings s;
            s.lfoEnabled = true;
            s.lfoDepth = 0.01f;
            s.waveform = ModulationSettings::sine;
            s.rate = 1.0f;
            p->getModulationManager().setModulation (delayId::leftTime, s);
        }

        const int n = 96000;
        juce::AudioBuffer<float> b (2, n);
        // 480 Hz at 48 kHz has a period of exactly 100 samples, so an unmodulated echo crosses
        // zero at even distances.
        const auto tone = sine (480.0, 48000.0, n, 0.5f);

        for (int ch = 0; ch < 2; ++ch)
            b.copyFrom (ch, 0, tone.data(), n);

        processInBlocks (*p, b, 512);

        // Upward zero crossings of the left echo, interpolated, after the first echo has arrived.
        const auto* y = b.getReadPointer (0);
        std::vector<double> crossings;

        // Starts at 9600, twice the 4800 samples of the 100 ms delay. With -0.2 before and 0.3
        // after the crossing, the position is i - 1 + 0.4.
        for (int i = 9600; i < n; ++i)
            if (y[i - 1] < 0.0f && y[i] >= 0.0f)
                crossings.push_back (i - 1 + y[i - 1] / (y[i - 1] - y[i]));

        double lo = 1.0e9, hi = 0.0;

        // The result is the longest period minus the shortest, in samples.
        for (size_t k = 1; k < crossings.size(); ++k)
        {
            lo = std::min (lo, crossings[k] - crossings[k - 1]);
            hi = std::max (hi, crossings[k] - crossings[k - 1]);
        }

        return hi - lo;
    };

    EXPECT_LT (periodSpread (false), 0.01) << "the unmodulated echo wavers";
    EXPECT_GT (periodSpread (true), 0.5) << "the LFO on the delay time does not reach the echoes";
}
