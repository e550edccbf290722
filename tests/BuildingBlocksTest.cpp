/*
 * Feeds known values and constant signals through four small blocks and compares the results with
 * gains worked out by hand. The two fade blocks get an input of ones, so their output samples show
 * the gain or dry share directly. FaderRun joins successive blocks into one stream, so a fade can
 * be checked across block borders. The transition sequence also needs the message loop to run
 * between blocks, because part of it waits for the message thread.
 */
#include "TestHelpers.h"

#include "blocks/BypassFader.h"
#include "blocks/LinearRamp.h"
#include "blocks/ModulatedParameter.h"
#include "blocks/TransitionFade.h"

#include <gtest/gtest.h>

using bo::dsp::BypassFader;
using bo::dsp::LinearRamp;
using bo::dsp::ModulatedParameter;
using bo::dsp::TransitionFade;
using bo::modulation::ModulationValue;

//==================================================================================================
TEST (LinearRamp, RampsRetargetsAndJumps)
{
    LinearRamp ramp;
    ramp.reset (4);
    ramp.setTargetValue (1.0f);

    EXPECT_FLOAT_EQ (ramp.getNextValue(), 0.25f);
    EXPECT_FLOAT_EQ (ramp.getNextValue(), 0.5f);

    // Retargeting mid-ramp starts a new full-length ramp from the current value.
    ramp.setTargetValue (0.5f);
    // The new target equals the current value 0.5 but differs from the old target 1, so a ramp
    // with zero step still runs for its four samples.
    EXPECT_TRUE (ramp.isSmoothing());
    EXPECT_FLOAT_EQ (ramp.skip (4), 0.5f);
    EXPECT_FALSE (ramp.isSmoothing());

    // The same target again changes nothing.
    ramp.setTargetValue (0.5f);
    EXPECT_FALSE (ramp.isSmoothing());

    // Length 0 makes every retarget a jump.
    ramp.reset (0);
    ramp.setTargetValue (3.0f);
    EXPECT_FLOAT_EQ (ramp.getCurrentValue(), 3.0f);
    EXPECT_FALSE (ramp.isSmoothing());
}

//==================================================================================================
TEST (ModulatedParameter, MappingModesAndLimits)
{
    // The numbers in m act as amount, mode, range start and range end. Mode 0 adds the amount,
    // mode 1 multiplies by 2^(6 * amount / span), and mode 2 scales the raw value: 0.5 * (1 + 0.2)
    // = 0.6.
    struct Case { float raw; ModulationValue m; float expected; const char* what; };
    const Case cases[] = {
        { 0.3f, { 0.0f, 0, 0.0f, 1.0f }, 0.3f, "amount 0 yields the raw value" },
        { 0.3f, { 0.2f, 0, 0.0f, 1.0f }, 0.5f, "additive" },
        { 0.3f, { 0.9f, 0, 0.0f, 1.0f }, 1.0f, "additive limited to the end" },
        { 0.3f, { -0.9f, 0, 0.0f, 1.0f }, 0.0f, "additive limited to the start" },
        { 0.3f, { 0.5f, 0, 0.0f, 0.00005f }, 0.3f, "span below 0.0001 is ignored" },
        { 10.0f, { 100.0f, 1, 0.0f, 10000.0f }, 10.0f * std::exp2 (6.0f * 100.0f / 10000.0f), "exponential" },
        { 1.0f, { 100.0f, 1, 0.0f, 100.0f }, 64.0f, "exponential at amount = span multiplies by 64" },
        { 0.5f, { 0.2f, 2, 0.0f, 1.0f }, 0.6f, "proportional" },
        { 0.0f, { 0.2f, 2, 0.0f, 1.0f }, 0.0f, "proportional at the range start stays" },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ModulatedParameter::applyModulation (c.raw, c.m), c.expected, 1.0e-4f) << c.what;
}

TEST (ModulatedParameter, WithoutEngineAnswersTheRawValueAndRamps)
{
    ModulatedParameter p;
    p.attach (nullptr, "someId");
    p.setRawValue (2.0f);
    // 20 samples per second times 0.5 s gives the ten samples. The raw value is set first, so the
    // parameter starts settled at 2 instead of ramping to it.
    p.prepare (20.0, 0.5f); // 10-sample ramp

    EXPECT_FLOAT_EQ (p.getModulatedValue(), 2.0f);
    EXPECT_FLOAT_EQ (p.getCurrentValue(), 2.0f);

    p.setRawValue (3.0f);
    // One step is (3 - 2) / 10 = 0.1. The skip below goes far beyond the nine samples left and
    // must stop at the target.
    EXPECT_FLOAT_EQ (p.getNextValue(), 2.1f);
    EXPECT_FLOAT_EQ (p.skip (100), 3.0f);
}

//==================================================================================================
namespace
{
    struct FaderRun
    {
        BypassFader fader;
        std::vector<float> left, right;

        explicit FaderRun (bool on)
        {
            // Setting the state before prepare makes the fader start settled on that side, with no
            // fade pending.
            fader.setDesiredState (on);
            fader.prepare (512);
        }

        /** One block: dry input 1, the "effect" writes 0, so the output is the dry share. */
        bool block (int n)
        {
            std::vector<float> l ((size_t) n, 1.0f), r ((size_t) n, 1.0f);
            // This must come before the effect writes: the buffer is overwritten next, so the dry
            // share can only come from what the fader keeps here.
            const bool ran = fader.prepareBlock (l.data(), n, r.data());

            if (ran)
            {
                std::fill (l.begin(), l.end(), 0.0f);
                std::fill (r.begin(), r.end(), 0.0f);
            }

            // Called even when the effect was skipped; the output must then be the untouched
            // input.
            fader.mixWithDry (l.data(), n, r.data());
            left.insert (left.end(), l.begin(), l.end());
            right.insert (right.end(), r.begin(), r.end());
            return ran;
        }
    };
}

TEST (BypassFader, SwitchingOffFadesOverExactly256Samples)
{
    FaderRun run (true);
    EXPECT_TRUE (run.block (64));
    run.fader.setDesiredState (false);

    // The decision to run is made per block: the fade ends after 256 samples, but the effect still
    // runs for this whole block and is skipped from the next one.
    EXPECT_TRUE (run.block (512));
    EXPECT_FALSE (run.block (64)) << "a faded-out effect must not run";

    // Fade-out gains 1, 255/256, ..., 1/256, then dry from the next sample on.
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (run.left[(size_t) (64 + i)], (float) i / 256.0f, 1.0e-6f) << i;

    for (int i = 256; i < 512 + 64; ++i)
        ASSERT_EQ (run.left[(size_t) (64 + i)], 1.0f) << i;

    EXPECT_EQ (run.left, run.right);
}

TEST (BypassFader, ReversesWithoutJumpAndRetriggers)
{
    FaderRun run (true);
    run.fader.setDesiredState (false);
    run.block (100);
    run.fader.setDesiredState (true);
    run.block (400);

    // The dry share may move by one fade step per sample at most, so a restart from either end at
    // the reversal would show as a larger step.
    EXPECT_LE (testutil::largestStep (run.left.data(), (int) run.left.size()), 1.0f / 256.0f + 1.0e-6f);
    // State 0 means that no fade is running; it doesn't tell on from off, so the mix is checked as
    // well.
    EXPECT_EQ (run.fader.getFadeState(), 0);
    EXPECT_FLOAT_EQ (run.fader.getMix(), 1.0f);

    // A retrigger while fully on: 256 samples down, 256 up, the effect running throughout.
    FaderRun retrig (true);
    retrig.fader.requestRetrigger();
    EXPECT_TRUE (retrig.block (512));
    // The dry share reaches 255/256 at the end of the way down and 1 on the next sample. The way
    // up starts from gain 0, so sample 511 still holds 1/256 and full effect comes with the next
    // block.
    EXPECT_NEAR (retrig.left[255], 255.0f / 256.0f, 1.0e-6f);
    EXPECT_NEAR (retrig.left[256], 1.0f, 1.0e-6f);
    EXPECT_NEAR (retrig.left[511], 1.0f / 256.0f, 1.0e-6f);
    EXPECT_TRUE (retrig.block (8));
    EXPECT_EQ (retrig.left.back(), 0.0f);

    // A retrigger request while a fade runs is dropped.
    FaderRun fading (false);
    fading.fader.setDesiredState (true);
    fading.block (10);
    fading.fader.requestRetrigger();
    // The fade-in ends after 256 of the 410 samples. A queued retrigger would then be 154 samples
    // into its way down, and the last sample would not be 0.
    fading.block (400);
    EXPECT_EQ (fading.left.back(), 0.0f);
    EXPECT_EQ (fading.fader.getFadeState(), 0);
}

TEST (BypassFader, MonoCopiesOnlyTheLeftChannel)
{
    BypassFader fader;
    fader.setDesiredState (true);
    fader.prepare (64);
    // Switching off makes a dry share appear; with the effect fully on, the output would be zeros
    // and show nothing about the dry copy.
    fader.setDesiredState (false);

    std::vector<float> mono (64, 1.0f);
    ASSERT_TRUE (fader.prepareBlock (mono.data(), 64, nullptr));
    std::fill (mono.begin(), mono.end(), 0.0f);
    fader.mixWithDry (mono.data(), 64, nullptr);
    EXPECT_NEAR (mono[63], 63.0f / 256.0f, 1.0e-6f);
}

//==================================================================================================
TEST (TransitionFade, RunsTheWholeSequenceWithSixtyFourSampleBlocks)
{
    TransitionFade fade;
    int audioActions = 0;
    bool messageAction = false;
    fade.setAudioThreadAction ([&audioActions] { ++audioActions; });

    ASSERT_TRUE (fade.start ([&messageAction] { messageAction = true; }));
    EXPECT_FALSE (fade.start ({})) << "a start while busy must be refused";

    std::vector<float> out;
    std::vector<int> states;

    for (int block = 0; block < 20; ++block)
    {
        std::vector<float> l (64, 1.0f);
        fade.process (l.data(), 64, nullptr);
        out.insert (out.end(), l.begin(), l.end());
        // The state is recorded before the message loop runs, so it shows what the audio side
        // alone has reached.
        states.push_back (fade.getState());
        // Lets the pending message-thread action run; without it the sequence would stay silent
        // and never fade in.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    EXPECT_TRUE (messageAction);
    EXPECT_EQ (audioActions, 1);
    // This fade steps down before its first sample, so it starts at 255/256 and reaches 0 on
    // sample 255, unlike the bypass fade, which starts at full gain.
    EXPECT_FLOAT_EQ (out[0], 255.0f / 256.0f);
    EXPECT_EQ (out[255], 0.0f);
    EXPECT_EQ (states[3], TransitionFade::silentAwaitingMessageThread) << "the fade-out spans four blocks";

    // The fade-in spans four blocks and ends at unity on its 256th sample.
    const auto firstFadeIn = std::find_if (out.begin() + 256, out.end(), [] (float v) { return v > 0.0f; }) - out.begin();
    // If no sample rises above 0, the search gives out.size(), and the assertion stops the test
    // before that index is used.
    ASSERT_LT (firstFadeIn, (long) out.size());
    EXPECT_EQ (firstFadeIn % 64, 0) << "the fade-in starts at a block start";
    EXPECT_FLOAT_EQ (out[(size_t) firstFadeIn], 1.0f / 256.0f);
    EXPECT_FLOAT_EQ (out[(size_t) firstFadeIn + 255], 1.0f);
    EXPECT_TRUE (fade.isIdle());
    EXPECT_TRUE (fade.start ({}));
}

TEST (TransitionFade, CompletesWithoutAudio)
{
    TransitionFade fade;
    int audioActions = 0, messageActions = 0;
    fade.setAudioThreadAction ([&audioActions] { ++audioActions; });
    ASSERT_TRUE (fade.start ([&messageActions] { ++messageActions; }));

    // Neither process nor the message loop has run, so both actions must have been carried out
    // within this call, once each.
    fade.completeWithoutAudio();

    EXPECT_EQ (messageActions, 1);
    EXPECT_EQ (audioActions, 1);
    EXPECT_TRUE (fade.isIdle());

    std::vector<float> l (8, 1.0f);
    // Back in idle, the block must pass audio at unity, with no fade-in left over.
    fade.process (l.data(), 8, nullptr);
    EXPECT_EQ (l[7], 1.0f);
}
