/*
 * Tests the switching between six parameter slots, from the request to the restored values and the
 * sound. A switch fades the audio out in processBlock, stays silent until the message thread has
 * applied the target slot, then fades in again. The helpers therefore alternate audio blocks with
 * short runs of the message loop, and tests wait for the idle state before they read values or ask
 * for another switch. Requests come directly through requestSlot or through the selector and step
 * parameters, also from other threads. The last tests listen for clicks, echoes and modulation
 * across a switch.
 */
#include "TestHelpers.h"

#include "blocks/ParameterIds.h"

#include <gtest/gtest.h>
#include <cmath>
#include <thread>

using namespace testutil;

namespace
{
    constexpr double rate = 48000.0;

    // Has to be called on the message thread. Work handed to that thread, such as applying a slot,
    // does not happen until the loop runs here.
    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Gives the value in the parameter's own units, such as -9 for the gain, not the 0 to 1 range.
    // The id must exist, since the returned pointer is used unchecked.
    float raw (BoEffectAudioProcessor& p, const char* id)
    {
        return p.getParameters().getRawParameterValue (id)->load();
    }

    /** The parameter's own value: the selectors that the manager turns off are set without
        telling the host, which the tree's raw values follow only through notifications. */
    float selector (BoEffectAudioProcessor& p, int index)
    {
        // getValue is in the range 0 to 1, so the tests take above 0.5 as on.
        return p.getParameters().getParameter (bo::ids::selectSlot[index])->getValue();
    }

    /** Processes blocks of a quiet sine and lets the message thread run until the slot manager is
        idle again. Returns false when it never settles. */
    bool runUntilIdle (BoEffectAudioProcessor& p, int blockSize = 256)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        // Each pass gives one block to the fade and one millisecond to the message loop, because
        // neither alone takes a switch through its normal course. Idle is tested first, so nothing
        // is processed when no switch is waiting. The limit of 400 passes keeps a stuck switch
        // from hanging the test.
        for (int i = 0; i < 400; ++i)
        {
            if (p.getSlotManager().isIdle())
                return true;

            buffer.clear();
            p.processBlock (buffer, midi);
            pumpMessages (1);
        }

        return p.getSlotManager().isIdle();
    }

    // A refused request returns false without processing anything. True means that the manager
    // came to rest, so callers that care check the current slot themselves.
    bool switchTo (BoEffectAudioProcessor& p, int index)
    {
        return p.getSlotManager().requestSlot (index) && runUntilIdle (p);
    }
}

//==================================================================================================
TEST (SlotManager, ExcludedIds)
{
    for (const auto* id : { "looperGain", "looperMode", "limiterThreshold", "limiterEnabled", "selectSlotA",
                            "snapshotSlotNext", "advLoopTiedBuffers", "tunerEnabled" })
        EXPECT_TRUE (bo::SlotManager::isExcludedFromSlots (id)) << id;

    // Close relatives of the excluded names: advLoopTiedBuffers is excluded but advLoopGain0 is
    // not, so neither the prefix nor the word Gain decides it.
    for (const auto* id : { "outputGain", "advLoopGain0", "advLoopMainGain", "reverbMix", "flangerRate" })
        EXPECT_FALSE (bo::SlotManager::isExcludedFromSlots (id)) << id;
}

TEST (SlotManager, SwitchToAnEmptySlotAppliesDefaultsAndSwitchingBackRestores)
{
    auto p = makeProcessor (rate, 256);
    auto& tree = p->getParameters();
    auto& slots = p->getSlotManager();
    auto& curve = p->getEffectChain().getSaturator().getCurveModel();

    // Moves two stored parameters, two excluded ones and the curve away from their defaults, so
    // that a reset, a restore and an untouched value can be told apart later.
    setParam (tree, bo::ids::outputGain, -9.0f);
    setParam (tree, bo::ids::delayRightSamples, 123.0f);
    setParam (tree, bo::ids::limiter::threshold, -12.0f);
    setParam (tree, bo::ids::looper::gain, -6.0f);
    curve.setShape (bo::dsp::hardClip);

    // Leaving slot 0 captures the live values into it before slot 1 is applied.
    ASSERT_TRUE (switchTo (*p, 1));
    EXPECT_EQ (slots.getCurrentSlot(), 1);

    // Slot A holds what was left; B was empty, so it brought the defaults and the straight curve.
    const auto a = slots.getSlotTree (0);
    ASSERT_TRUE (a.isValid());
    EXPECT_EQ (a.getType().toString(), "SlotState");
    EXPECT_FALSE (a.hasProperty (bo::ids::limiter::threshold)) << "excluded ids are never stored";
    EXPECT_FALSE (a.hasProperty (bo::ids::selectSlotA));
    // The curve is not a parameter, so the slot keeps it under a property of its own.
    EXPECT_TRUE (a.hasProperty ("_waveshaperCurve"));

    EXPECT_FLOAT_EQ (raw (*p, bo::ids::outputGain), 0.0f);
    EXPECT_FLOAT_EQ (raw (*p, bo::ids::delayRightSamples), 0.0f);
    EXPECT_EQ (curve.getShape(), (int) bo::dsp::linear);

    // Excluded parameters keep their values across the switch.
    EXPECT_FLOAT_EQ (raw (*p, bo::ids::limiter::threshold), -12.0f);
    EXPECT_FLOAT_EQ (raw (*p, bo::ids::looper::gain), -6.0f);

    // The slot selectors follow as radio buttons.
    EXPECT_LT (selector (*p, 0), 0.5f);
    EXPECT_GT (selector (*p, 1), 0.5f);

    // Changed while B is current, so it belongs to B: the switch to A must bring back -9 and the
    // next switch to B must bring back -3.
    setParam (tree, bo::ids::outputGain, -3.0f);
    ASSERT_TRUE (switchTo (*p, 0));
    EXPECT_FLOAT_EQ (raw (*p, bo::ids::outputGain), -9.0f);
    EXPECT_FLOAT_EQ (raw (*p, bo::ids::delayRightSamples), 123.0f);
    EXPECT_EQ (curve.getShape(), (int) bo::dsp::hardClip);

    ASSERT_TRUE (switchTo (*p, 1));
    EXPECT_FLOAT_EQ (raw (*p, bo::ids::outputGain), -3.0f) << "B keeps what it held when it was left";
}

TEST (SlotManager, RefusedRequestsChangeNothing)
{
    auto p = makeProcessor (rate, 256);
    auto& slots = p->getSlotManager();

    // Outside 0..5, or the current slot: refused and nothing starts.
    for (const int index : { -1, 6, 7, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0 })
    {
        EXPECT_FALSE (slots.requestSlot (index)) << index;
        EXPECT_EQ (slots.getFadeState(), bo::SlotManager::idle) << index;
        EXPECT_EQ (slots.getTargetSlot(), -1) << index;
    }

    // Indices outside 0..5 never reach a slot array.
    slots.captureSlot (-1);
    slots.captureSlot (6);
    EXPECT_FALSE (slots.getSlotTree (6).isValid());
    EXPECT_FALSE (slots.getSlotTree (-1).isValid());
    EXPECT_EQ (slots.getSlotModulation (99), nullptr);

    // A second request while a switch runs is dropped.
    ASSERT_TRUE (slots.requestSlot (2));
    EXPECT_FALSE (slots.requestSlot (3));
    ASSERT_TRUE (runUntilIdle (*p));
    // Ending on 2 shows that the request for 3 was dropped and not queued to run afterwards.
    EXPECT_EQ (slots.getCurrentSlot(), 2);
}

// Calls the two fade stages directly instead of processBlock, so no effect touches the signal and
// the gain can be read off sample by sample.
TEST (SlotManager, FadeGainsFollowTheCurvesAndWaitForTheApply)
{
    auto p = makeProcessor (rate, 64);
    auto& slots = p->getSlotManager();
    juce::AudioBuffer<float> block (2, 64);

    // With a constant input of 1 the output equals the gain. The stages work in place, so the
    // block is filled again for each run.
    auto runPre = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, 64);

        slots.processPreStage (block, 2, 64);
    };

    // Idle: both stages leave the block untouched.
    runPre();
    EXPECT_EQ (block.getSample (0, 10), 1.0f);
    block.setSample (1, 5, 0.25f);
    slots.processPostStage (block, 2, 64);
    EXPECT_EQ (block.getSample (1, 5), 0.25f);

    ASSERT_TRUE (slots.requestSlot (1));

    std::vector<float> gains;

    // The fade lasts 256 samples, four blocks of 64. Gains are collected before the post stage
    // runs, because that stage changes the same block.
    for (int b = 0; b < 4; ++b)
    {
        runPre();

        for (int i = 0; i < 64; ++i)
            gains.push_back (block.getSample (0, i));

        slots.processPostStage (block, 2, 64);
    }

    // A quarter cosine: sample 0 has gain 1, sample 128 has cos(pi/4), about 0.707, and sample 254
    // about 0.012. Sample 255 is left out because the curve would give about 0.006 there, while
    // the fade ends on exactly 0.
    for (int k = 0; k < 255; ++k)
        EXPECT_NEAR (gains[(size_t) k], std::cos ((float) k * juce::MathConstants<float>::pi / 512.0f), 1.0e-6f) << k;

    EXPECT_EQ (gains[255], 0.0f) << "the fade-out ends with the last sample of the fourth block";
    EXPECT_EQ (slots.getFadeState(), bo::SlotManager::silent);
    EXPECT_TRUE (slots.isApplyPending());

    // Silent until the message thread has applied the slot, however many blocks pass.
    for (int b = 0; b < 3; ++b)
    {
        runPre();
        EXPECT_EQ (block.getMagnitude (0, 64), 0.0f);
    }

    // The apply step runs inside this call; no audio block is processed meanwhile, so the fade-in
    // starts with the next one.
    pumpMessages (20);
    EXPECT_FALSE (slots.isApplyPending());
    EXPECT_EQ (slots.getCurrentSlot(), 1);

    gains.clear();

    // Five blocks give 320 samples, the 256 of the fade-in and 64 beyond it. Channel 1 is read
    // here and channel 0 in the fade-out, so both are covered.
    for (int b = 0; b < 5; ++b)
    {
        runPre();

        for (int i = 0; i < 64; ++i)
            gains.push_back (block.getSample (1, i));
    }

    // The mirror image of the fade-out, from 0 at sample 0 through about 0.707 at sample 128. From
    // sample 255 on the gain must be exactly 1, with no rounding left over.
    for (int k = 0; k < 255; ++k)
        EXPECT_NEAR (gains[(size_t) k], std::sin ((float) k * juce::MathConstants<float>::pi / 512.0f), 1.0e-6f) << k;

    for (size_t k = 255; k < gains.size(); ++k)
        EXPECT_EQ (gains[k], 1.0f) << k;

    EXPECT_EQ (slots.getFadeState(), bo::SlotManager::idle);
}

TEST (SlotManager, SteppingIsEdgeTriggeredAndWraps)
{
    auto p = makeProcessor (rate, 256);
    auto& tree = p->getParameters();
    auto& slots = p->getSlotManager();

    auto setNext = [&] (float v) { setParam (tree, bo::ids::snapshotSlotNext, v); };
    auto setPrev = [&] (float v) { setParam (tree, bo::ids::snapshotSlotPrev, v); };

    // A step needs a change from low to high. The second 1 follows a 1, so it moves nothing; the
    // value has to return to 0 before it can step again.
    setNext (1.0f);
    ASSERT_TRUE (runUntilIdle (*p));
    setNext (1.0f);
    ASSERT_TRUE (runUntilIdle (*p));
    EXPECT_EQ (slots.getCurrentSlot(), 1) << "a held value steps once";

    setNext (0.0f);
    setNext (1.0f);
    ASSERT_TRUE (runUntilIdle (*p));
    EXPECT_EQ (slots.getCurrentSlot(), 2);

    // Three steps back from slot 2 go 1, 0, 5. The wait after each one matters because a request
    // made during a running switch is dropped.
    setNext (0.0f);
    setPrev (1.0f);
    ASSERT_TRUE (runUntilIdle (*p));
    setPrev (0.0f);
    setPrev (1.0f);
    ASSERT_TRUE (runUntilIdle (*p));
    setPrev (0.0f);
    setPrev (1.0f);
    ASSERT_TRUE (runUntilIdle (*p));
    EXPECT_EQ (slots.getCurrentSlot(), 5) << "previous from A wraps to F";

    setPrev (0.0f);
    setNext (1.0f);
    ASSERT_TRUE (runUntilIdle (*p));
    EXPECT_EQ (slots.getCurrentSlot(), 0) << "next from F wraps to A";
}

TEST (SlotManager, SelectorsAreLevelTriggeredRadioButtons)
{
    auto p = makeProcessor (rate, 256);
    auto& tree = p->getParameters();
    auto& slots = p->getSlotManager();

    setParam (tree, bo::ids::selectSlotA, 1.0f);
    EXPECT_EQ (slots.getFadeState(), bo::SlotManager::idle) << "the current slot's selector does nothing";

    setParam (tree, bo::ids::selectSlotC, 1.0f);
    ASSERT_TRUE (runUntilIdle (*p));
    EXPECT_EQ (slots.getCurrentSlot(), 2);

    // Turning on C must also have turned off A, the selector of the slot that was left.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (selector (*p, i) > 0.5f, i == 2) << i;

    // C is already the current slot, so repeating its selector must not start a fade.
    setParam (tree, bo::ids::selectSlotC, 1.0f);
    EXPECT_EQ (slots.getFadeState(), bo::SlotManager::idle);
}

TEST (SlotManager, HostThreadRequestsAreCarriedOutOnTheMessageThread)
{
    auto p = makeProcessor (rate, 256);
    auto& tree = p->getParameters();
    auto& slots = p->getSlotManager();
    setParam (tree, bo::ids::outputGain, -4.0f);

    // Host automation of a selector on another thread only records the request.
    std::thread host ([&] { setParam (tree, bo::ids::selectSlotE, 1.0f); });
    // Nothing has run the message loop between the request and the checks below, so they see
    // exactly what the other thread did by itself.
    host.join();

    EXPECT_EQ (slots.getFadeState(), bo::SlotManager::idle) << "the switch started on the host thread";
    EXPECT_FALSE (slots.getSlotTree (0).isValid()) << "the host thread captured a slot";
    // isIdle is false although the fade state is idle: it also counts a request that is recorded
    // but not started, which is what lets runUntilIdle wait for it.
    EXPECT_FALSE (slots.isIdle());

    ASSERT_TRUE (runUntilIdle (*p));
    EXPECT_EQ (slots.getCurrentSlot(), 4);
    ASSERT_TRUE (slots.getSlotTree (0).isValid());
    // Slots store values in the range 0 to 1, so -4 is converted before the comparison.
    EXPECT_NEAR ((double) slots.getSlotTree (0).getProperty (bo::ids::outputGain),
                 (double) tree.getParameter (bo::ids::outputGain)->convertTo0to1 (-4.0f), 1.0e-6);

    // The same from the audio thread: stepping while blocks are processed.
    std::thread audio ([&] { setParam (tree, bo::ids::snapshotSlotNext, 1.0f); });
    // Stepping from slot 4 leads to 5; the switch itself starts in the wait below, once the
    // message loop runs.
    audio.join();
    ASSERT_TRUE (runUntilIdle (*p));
    EXPECT_EQ (slots.getCurrentSlot(), 5);
}

TEST (SlotManager, SwitchFinishesWithoutAudio)
{
    auto p = makeProcessor (rate, 256);
    auto& slots = p->getSlotManager();

    ASSERT_TRUE (slots.requestSlot (3));

    // No block is processed, so the fade cannot advance in the usual way and the manager has to
    // finish from the message thread. The wait is at most 30 runs of 50 ms, 1.5 seconds.
    for (int i = 0; i < 30 && ! slots.isIdle(); ++i)
        pumpMessages (50);

    EXPECT_TRUE (slots.isIdle()) << "a switch asked for while no audio flows never ends";
    EXPECT_EQ (slots.getCurrentSlot(), 3);
    // A new request is accepted, so the finished switch has left nothing behind that blocks the
    // next one.
    EXPECT_TRUE (slots.requestSlot (0));
}

TEST (SlotManager, CopyAndPasteLeaveTheSlotsAlone)
{
    auto p = makeProcessor (rate, 256);
    auto& tree = p->getParameters();
    auto& slots = p->getSlotManager();

    slots.pasteClipboardToCurrent(); // nothing to paste yet
    EXPECT_FALSE (slots.hasClipboard());

    setParam (tree, bo::ids::outputGain, -5.0f);
    setParam (tree, bo::ids::limiter::threshold, -20.0f);
    slots.copyCurrentToClipboard();

    // Both values move after the copy. The paste must bring the gain back from 3 to -5, while the
    // threshold stays at -2 and does not return to the -20 it had when copied.
    setParam (tree, bo::ids::outputGain, 3.0f);
    setParam (tree, bo::ids::limiter::threshold, -2.0f);
    slots.pasteClipboardToCurrent();

    EXPECT_FLOAT_EQ (raw (*p, bo::ids::outputGain), -5.0f);
    EXPECT_FLOAT_EQ (raw (*p, bo::ids::limiter::threshold), -2.0f) << "the clipboard never carries excluded ids";

    // Still invalid, the state of a slot that was never captured: copy and paste work on the live
    // values and the clipboard.
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE (slots.getSlotTree (i).isValid()) << i;
}

//==================================================================================================
// Sound: a switch between slots that differ sharply never clicks, and the delay's echoes of the
// slot being left ring on after it.
TEST (SlotManager, SwitchWhileASinePlaysHasNoClick)
{
    constexpr int block = 256;
    auto p = makeProcessor (rate, block);
    auto& tree = p->getParameters();

    // Slot B inverts the right channel and moves the right delay: without a fade both would jump.
    setParam (tree, bo::ids::invertRight, 1.0f);
    setParam (tree, bo::ids::delayRightSamples, 400.0f);
    // Stores the live values in slot B without switching, so slot A stays current. The two lines
    // below then put the live values back, which makes the slots differ.
    p->getSlotManager().captureSlot (1);
    setParam (tree, bo::ids::invertRight, 0.0f);
    setParam (tree, bo::ids::delayRightSamples, 0.0f);

    constexpr float amplitude = 0.5f;
    constexpr double frequency = 220.0;
    const auto total = (int) rate;
    const auto input = sine (frequency, rate, total, amplitude);
    std::vector<float> left, right;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    // One second holds 187 whole blocks; the remaining half block is not processed. The 100 blocks
    // between the two requests give the first switch time to end, since a request during a switch
    // is refused and would fail the assertion.
    for (int start = 0, n = 0; start + block <= total; start += block, ++n)
    {
        if (n == 20)
            ASSERT_TRUE (p->getSlotManager().requestSlot (1));
        if (n == 120)
            ASSERT_TRUE (p->getSlotManager().requestSlot (0));

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, block);

        p->processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);
        // Lets the slot be applied between blocks; without it the output would stay silent after
        // the fade-out.
        pumpMessages (1);
    }

    ASSERT_EQ (p->getSlotManager().getCurrentSlot(), 0);

    // The sine's own largest step plus the steepest step of the two fade gains (the pre- and
    // post-stage gains multiply).
    const auto sineStep = amplitude * (float) (juce::MathConstants<double>::twoPi * frequency / rate);
    // Each gain changes by at most pi/512 per sample, so their product changes by at most twice
    // that, scaled by the amplitude: about 0.0061. The sine adds about 0.0144, and with the 10
    // percent margin the limit is about 0.0226. Inverting the channel at a peak without a fade
    // would jump by 1.0.
    const auto fadeStep = amplitude * 2.0f * juce::MathConstants<float>::pi / 512.0f;
    const auto allowed = (sineStep + fadeStep) * 1.1f;

    EXPECT_LE (largestStep (left.data(), (int) left.size()), allowed);
    EXPECT_LE (largestStep (right.data(), (int) right.size()), allowed) << "the switch clicks on the right channel";
}

TEST (SlotManager, DelayEchoesOfTheSlotBeingLeftRingOn)
{
    constexpr int block = 256;
    auto p = makeProcessor (rate, block);
    auto& tree = p->getParameters();

    setParam (tree, bo::ids::delay::enabled, 1.0f);
    // Spillover is on in the slot being left; it is the setting under which the echoes are
    // expected to outlive the switch.
    setParam (tree, bo::ids::delay::spillover, 1.0f);
    setParam (tree, bo::ids::delay::mix, 0.5f);
    setParam (tree, bo::ids::delay::feedback, 0.6f);
    setParam (tree, bo::ids::delay::tempoSync, 0.0f);
    setParam (tree, bo::ids::delay::leftTime, 300.0f);
    setParam (tree, bo::ids::delay::rightTime, 300.0f);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const auto burst = sine (440.0, rate, block, 0.5f);

    // One burst, then silence while the switch to B (delay off) runs and after it.
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, burst.data(), block);

    p->processBlock (buffer, midi);
    // Requested straight after the burst, before its echoes have had time to come back, so what is
    // heard later must have been kept in the delay.
    ASSERT_TRUE (p->getSlotManager().requestSlot (1));

    float after = 0.0f;

    for (int n = 0; n < 200; ++n)
    {
        buffer.clear();
        p->processBlock (buffer, midi);
        pumpMessages (1);

        // Blocks during the switch are left out, so the level measured belongs to slot B. The
        // input is silent by then and B has the delay off, so sound here can come only from what A
        // left behind. The 200 blocks last a little over one second.
        if (p->getSlotManager().isIdle())
            after = std::max (after, buffer.getMagnitude (0, block));
    }

    EXPECT_EQ (p->getSlotManager().getCurrentSlot(), 1);
    EXPECT_LT (raw (*p, bo::ids::delay::enabled), 0.5f) << "slot B should have the delay off";
    EXPECT_GT (after, 0.01f) << "the echoes stopped at the switch";
}

TEST (SlotManager, ModulationTravelsWithTheSlot)
{
    auto p = makeProcessor (rate, 256);
    auto& modulation = p->getModulationManager();

    boModulationManager::ModulationSettings lfo;
    lfo.lfoEnabled = true;
    lfo.lfoDepth = 0.4f;
    lfo.waveform = 2;
    // Attached to outputPan while slot 0 is current, so leaving that slot has to store it along
    // with the parameter values.
    modulation.setModulation (bo::ids::outputPan, lfo);

    ASSERT_TRUE (switchTo (*p, 1));
    EXPECT_FALSE (modulation.hasModulation (bo::ids::outputPan)) << "an empty slot brings no modulation";

    ASSERT_TRUE (switchTo (*p, 0));
    // Must hold before the two reads below, which are meant to see the restored settings and not
    // those of a parameter without modulation.
    ASSERT_TRUE (modulation.hasModulation (bo::ids::outputPan));
    EXPECT_FLOAT_EQ (modulation.getModulation (bo::ids::outputPan).lfoDepth, 0.4f);
    EXPECT_EQ (modulation.getModulation (bo::ids::outputPan).waveform, 2);

    // The clipboard carries it too, and a clipboard without modulation clears it.
    p->getSlotManager().copyCurrentToClipboard();
    // Clears the live modulation after the copy, so finding it again can only be the work of the
    // paste.
    modulation.clearAllModulation();
    p->getSlotManager().pasteClipboardToCurrent();
    EXPECT_TRUE (modulation.hasModulation (bo::ids::outputPan));
}
