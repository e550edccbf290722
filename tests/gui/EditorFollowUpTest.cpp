#include "EditorTestHelpers.h"

#include "blocks/ParameterIds.h"
#include "gui/editor/EditorCommands.h"
#include "gui/editor/EditorFollowUp.h"
#include "gui/editor/EditorOverlays.h"

#include <cmath>

// The editor's follow-up of the processor, step by step, without a window: the stored scale, the
// end of the input learning, the tuner reading and the art's level. (The visualiser's feed needs
// a display: see EditorDesktop.TheWaveformIsRedrawnOnlyWhenItsSamplesChange.)

namespace
{
class FollowUp : public testutil::GuiTest
{
protected:
    // Declared before the processor, so the process-wide settings are reset before it is built and
    // again only after it is destroyed.
    testutil::FreshSettings settings;
    std::unique_ptr<BoEffectAudioProcessor> processor = testutil::makeProcessor();
    bo::gui::EditorFollowUp followUp { *processor };
};
} // namespace

TEST_F (FollowUp, AStoredScaleIsShownAndAWindowThatKeepsItsSizeKeepsTheScaleThatFits)
{
    boCustomLookAndFeel lookAndFeel;
    float largestWindowScale = 10.0f;
    int applied = 0, followed = 0;
    followUp.lookAndFeel = &lookAndFeel;
    followUp.setUIScale = [&] (float scale)
    {
        ++applied;
        // Plays a window that refuses to grow past a limit. It never writes to the processor, so a
        // changed stored scale in the table is the follow-up's own doing.
        lookAndFeel.uiScale = juce::jmin (scale, largestWindowScale);
    };
    followUp.storedScaleFollowed = [&followed] { ++followed; };

    struct Case
    {
        const char* what;
        float shown, stored, largest;
        int applied;
        float shownAfter, storedAfter;
    };

    // In the second row 1.5 is asked for but 1.0 is shown, 0.5 apart, so the stored scale falls
    // back to 1.0. In the fourth 1.495 is only 0.005 short, so 1.5 stays stored.
    const Case cases[] = {
        { "a state load stored 1.5", 1.0f, 1.5f, 10.0f, 1, 1.5f, 1.5f },
        { "the window takes at most 1.0", 1.0f, 1.5f, 1.0f, 1, 1.0f, 1.0f },
        { "within 0.001 counts as shown", 1.0f, 1.0005f, 10.0f, 0, 1.0f, 1.0005f },
        { "a window within 0.01 of it stores nothing", 1.0f, 1.5f, 1.495f, 1, 1.495f, 1.5f },
        { "0 is not a scale", 0.75f, 0.0f, 10.0f, 0, 0.75f, 0.0f },
        { "nor below", 0.75f, -1.0f, 10.0f, 0, 0.75f, -1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        applied = followed = 0;
        lookAndFeel.uiScale = c.shown;
        largestWindowScale = c.largest;
        processor->setUIScale (c.stored);

        followUp.followStoredScale();
        EXPECT_EQ (applied, c.applied);
        EXPECT_EQ (followed, c.applied) << "the window checks it fits the screen after each";
        EXPECT_FLOAT_EQ (lookAndFeel.uiScale, c.shownAfter);
        EXPECT_FLOAT_EQ (processor->getUIScale(), c.storedAfter);
    }

    // Without a window nothing is followed.
    bo::gui::EditorFollowUp bare { *processor };
    processor->setUIScale (2.0f);
    bare.tick();
    EXPECT_FLOAT_EQ (processor->getUIScale(), 2.0f);
}

TEST_F (FollowUp, TheInputLearningEndsOnceThreeSecondsAreGathered)
{
    // The learn button's command starts and cancels it; the follow-up finishes it.
    bo::gui::EditorCommands commands { *processor };
    bool labelShown = false;
    commands.showLearning = [&labelShown] (bool visible) { labelShown = visible; };
    // The command and the follow-up share one flag, so the label shows what whichever of them
    // spoke last has asked for.
    followUp.showLearning = commands.showLearning;
    auto* gain = processor->getParameters().getRawParameterValue (bo::ids::inputGain);
    const auto before = gain->load();

    // Cancelled before it completes: nothing changes.
    commands.learnInputLevel();
    EXPECT_TRUE (labelShown);
    commands.learnInputLevel();
    EXPECT_FALSE (labelShown);
    followUp.tick();
    EXPECT_FLOAT_EQ (gain->load(), before);

    // Learning a signal that peaks at 0.5 (-6.02 dB) for three seconds sets -3 dB - (-6.02 dB).
    commands.learnInputLevel();
    // No audio has been processed yet, so this step must leave the learning and its label alone.
    followUp.followInputLearning();
    EXPECT_TRUE (labelShown);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    // 144000 / 512 truncates to 281 blocks, 128 samples short of three seconds at 48 kHz; the two
    // extra blocks bring the total to 144896.
    for (int i = 0; i < 48000 * 3 / 512 + 2; ++i)
    {
        // processBlock writes its output into the same buffer, so the input is rebuilt for each
        // block.
        block.clear();
        block.setSample (0, 100, 0.5f);
        block.setSample (1, 200, -0.25f);
        processor->processBlock (block, midi);
    }

    ASSERT_TRUE (processor->isCalibrationDone());
    followUp.followInputLearning();
    EXPECT_FALSE (labelShown);
    EXPECT_FALSE (processor->isCalibrationActive());
    EXPECT_NEAR (gain->load(), -3.0f - 20.0f * std::log10 (0.5f), 0.01f);

    // A learning started elsewhere (another editor of the processor) shows the label too.
    processor->startInputCalibration();
    followUp.followInputLearning();
    EXPECT_TRUE (labelShown);
    processor->cancelInputCalibration();
    followUp.followInputLearning();
    EXPECT_FALSE (labelShown);
}

TEST_F (FollowUp, TheTunerReadingIsCopiedOnlyWhileTheTunerModalIsOpen)
{
    boCustomLookAndFeel lookAndFeel;
    juce::Component window, content;
    window.setSize (1400, 930);
    bo::gui::EditorOverlays overlays { window, content, lookAndFeel, *processor };
    auto tuner = std::make_unique<testutil::CountingTuner>();
    // Ownership moves to the overlays below; this pointer keeps the counter readable.
    auto* counting = tuner.get();
    overlays.tunerComponent = std::move (tuner);
    followUp.overlays = &overlays;

    followUp.tick();
    EXPECT_EQ (counting->results, 0);

    overlays.showTunerModal();
    followUp.tick();
    EXPECT_EQ (counting->results, 1);
    followUp.feedTuner();
    EXPECT_EQ (counting->results, 2);

    overlays.hideTunerModal();
    followUp.tick();
    EXPECT_EQ (counting->results, 2);
}

TEST_F (FollowUp, TheArtGetsTheOutputLevelLimitedToOne)
{
    testutil::RecordingArt art;
    followUp.art = &art;

    // The recorder starts at -1, so a 0 here proves that the tick delivered a level.
    followUp.tick();
    EXPECT_FLOAT_EQ (art.signalLevel, 0.0f) << "silence";

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    // Amplitude 4 is well over full scale, and i * 512 + n carries the sine's phase across the
    // blocks without a jump.
    for (int i = 0; i < 20; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 512; ++n)
                block.setSample (ch, n, 4.0f * std::sin (0.05f * (float) (i * 512 + n)));

        processor->processBlock (block, midi);
    }

    followUp.feedArt();
    EXPECT_GT (art.signalLevel, 0.0f);
    EXPECT_LE (art.signalLevel, 1.0f);
}
