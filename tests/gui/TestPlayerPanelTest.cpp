#include "LoopTestHelpers.h"
#include "ViewTestHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/TestAudioPlayer.h"
#include "gui/views/TestAudioPlayerComponent.h"

using bo::gui::TestAudioPlayerComponent;
using namespace testutil;

namespace pid = bo::ids::testPlayer;

namespace
{

/** The player panel bound as the Pre tab binds it, to a prepared processor's player, with its
    dialogs caught. A folder holds three short audio files. */
class TestPlayerPanel : public ProcessorViewTest
{
protected:
    TestPlayerPanel()
    {
        panel.attach (&player, &tree);
        panel.parameterStore = &processor.getParameterRandomizableStore();
        panel.configureControls();
        panel.setRandomization (&processor.getRandomizableMap(), &processor.getRandomizationRegistry());
        panel.setSize (420, 170);
        dialogs.install (panel.dialogs);

        for (const auto* name : { "a.wav", "b.wav", "c.wav" })
            EXPECT_TRUE (audiofiles::writeFile (temp.file (name), audiofiles::makeSignal (2, 12000)));
    }

    /** A block of the guitar through the player as the chain runs it (the player adds to it). */
    void runPlayer (int numSamples)
    {
        auto clip = looptest::stereoGuitar ("open-strings.wav", 0, numSamples);
        ASSERT_GT (clip.getNumSamples(), 0);

        for (int start = 0; start < numSamples; start += 512)
        {
            const auto n = juce::jmin (512, numSamples - start);
            player.process (clip.getWritePointer (0) + start, clip.getWritePointer (1) + start, n, 0.0f);
        }
    }

    bo::TestAudioPlayer& player = processor.getEffectChain().getTestPlayer();
    TestAudioPlayerComponent panel { *lnf };
};

} // namespace

// m:ss of whole seconds; the time label starts at "0:00 / 0:00".
TEST_F (TestPlayerPanel, TimeFormatTable)
{
    const std::pair<double, const char*> rows[] = {
        { 0.0, "0:00" }, { 75.9, "1:15" }, { 3725.0, "62:05" }, { -3.0, "0:00" }, { 59.99, "0:59" }, { 3600.0, "60:00" },
    };

    for (const auto& [seconds, text] : rows)
        EXPECT_EQ (TestAudioPlayerComponent::formatTime (seconds), text) << seconds;

    EXPECT_EQ (panel.timeLabel.getText(), "0:00 / 0:00");
    EXPECT_EQ (panel.fileLabel.getButtonText(), "Click to load audio") << "attached to a player with nothing loaded";
}

// The layout at scale 1.
TEST_F (TestPlayerPanel, LayoutAtScaleOne)
{
    const std::pair<juce::Component*, juce::Rectangle<int>> rows[] = {
        { &panel.enableButton,       { 4, 4, 22, 22 } },
        { &panel.strip,              { 30, 4, 84, 22 } },
        { &panel.fileLabel,          { 5, 35, 405, 22 } },
        { &panel.previousFileButton, { 5, 59, 28, 22 } },
        { &panel.reverseButton,      { 35, 59, 28, 22 } },
        { &panel.recordButton,       { 65, 59, 28, 22 } },
        { &panel.playButton,         { 95, 59, 28, 22 } },
        { &panel.nextFileButton,     { 125, 59, 28, 22 } },
        { &panel.halfSpeedButton,    { 158, 59, 28, 22 } },
        { &panel.doubleSpeedButton,  { 188, 59, 28, 22 } },
        { &panel.loadButton,         { 221, 59, 42, 22 } },
        { &panel.saveButton,         { 265, 59, 42, 22 } },
        { &panel.timeLabel,          { 309, 59, 101, 22 } },
        { &panel.waveform,           { 5, 85, 340, 81 } },
        { &panel.gainKnob,           { 350, 105, 60, 60 } },
        { &panel.levelMeter,         { 412, 100, 3, 60 } },
    };

    for (const auto& [component, bounds] : rows)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    EXPECT_EQ (panel.gainKnob.getTextBoxWidth(), 50);
    EXPECT_EQ (panel.gainKnob.getTextBoxHeight(), 18);
    EXPECT_EQ (panel.gainKnob.tags, juce::StringArray ({ "global", "audioPlayer" }));
    EXPECT_EQ (panel.enableButton.tags, juce::StringArray ({ "global" }));
}

// The speed buttons through the player's own triggers: texts and colours by the speed table.
TEST_F (TestPlayerPanel, SpeedButtonsFollowTheTable)
{
    const auto track = lnf->buttonTrackColour, fill = lnf->fillColour;
    struct Row { boTextButton* press; const char* id; const char* half; juce::Colour halfColour; const char* twice; juce::Colour twiceColour; };
    const Row rows[] = {
        { &panel.halfSpeedButton,   pid::halfSpeed,   "/2", fill.withAlpha (0.5f), "x1", track },
        { &panel.halfSpeedButton,   pid::halfSpeed,   "/4", fill,                  "/2", track },
        { &panel.halfSpeedButton,   pid::halfSpeed,   "/4", fill,                  "/2", track },  // held at x0.25
        { &panel.doubleSpeedButton, pid::doubleSpeed, "/2", fill.withAlpha (0.5f), "x1", track },
        { &panel.doubleSpeedButton, pid::doubleSpeed, "/2", track,                 "x2", track },
        { &panel.doubleSpeedButton, pid::doubleSpeed, "x1", track,                 "x2", fill.withAlpha (0.5f) },
        { &panel.doubleSpeedButton, pid::doubleSpeed, "x2", track,                 "x4", fill },
    };

    for (const auto& row : rows)
    {
        row.press->onClick();
        panel.timerCallback();
        EXPECT_EQ (panel.halfSpeedButton.getButtonText(), row.half);
        EXPECT_EQ (panel.halfSpeedButton.findColour (juce::TextButton::buttonColourId), row.halfColour) << row.half;
        EXPECT_EQ (panel.doubleSpeedButton.getButtonText(), row.twice);
        EXPECT_EQ (panel.doubleSpeedButton.findColour (juce::TextButton::buttonColourId), row.twiceColour) << row.twice;
        ASSERT_TRUE (triggerReset (row.id));
    }
}

// The waveform's region callbacks: the start stays 0.01 below the end, the end 0.01 above the start,
// both within 0..1.
TEST_F (TestPlayerPanel, RegionClamps)
{
    panel.waveform.onLoopStartChanged (0.995f);
    EXPECT_FLOAT_EQ (player.regionStart.load(), 0.99f);
    panel.waveform.onLoopEndChanged (0.5f);
    EXPECT_FLOAT_EQ (player.regionEnd.load(), 1.0f) << "below the start: start + 0.01";
    panel.waveform.onLoopStartChanged (-0.3f);
    EXPECT_FLOAT_EQ (player.regionStart.load(), 0.0f);
    panel.waveform.onLoopEndChanged (0.005f);
    EXPECT_FLOAT_EQ (player.regionEnd.load(), 0.01f);
    panel.waveform.onLoopEndChanged (1.4f);
    EXPECT_FLOAT_EQ (player.regionEnd.load(), 1.0f);
    EXPECT_TRUE (player.waveformDirty.load());
}

// Load and save through the dialogs: the folder is remembered, the label shows the file, a save is
// written as .wav and becomes the current file; with nothing loaded Save opens no dialog.
TEST_F (TestPlayerPanel, LoadAndSaveDialogs)
{
    panel.openSaveDialog();
    EXPECT_TRUE (dialogs.requests.empty()) << "nothing to save";

    panel.openLoadDialog();
    ASSERT_EQ (dialogs.requests.size(), 1u);
    EXPECT_EQ (dialogs.requests[0].title, "Select an audio file...");
    EXPECT_EQ (dialogs.requests[0].patterns, "*.wav;*.aiff;*.aif;*.flac;*.mp3;*.ogg");
    EXPECT_EQ (dialogs.requests[0].initialFolder, juce::File()) << "no remembered folder: the system's choice";
    dialogs.choose (temp.file ("b.wav"));
    EXPECT_EQ (panel.fileLabel.getButtonText(), "b");
    EXPECT_EQ (bo::SettingsManager::getInstance().getLastAudioDirectory(), temp.folder.getFullPathName());

    const std::pair<const char*, const char*> names[] = { { "take", "take.wav" }, { "take2.aif", "take2.wav" } };

    for (const auto& [chosen, written] : names)
    {
        panel.openSaveDialog();
        EXPECT_EQ (dialogs.requests.back().title, "Save recording as...");
        EXPECT_EQ (dialogs.requests.back().patterns, "*.wav");
        EXPECT_EQ (dialogs.requests.back().initialFolder, temp.folder);
        dialogs.choose (temp.file (chosen));
        EXPECT_TRUE (temp.file (written).existsAsFile()) << chosen;
        EXPECT_EQ (panel.fileLabel.getButtonText(), juce::File (written).getFileNameWithoutExtension());
    }

    EXPECT_FALSE (temp.file ("take2.aif").exists());

    // A left click on the file label opens the load dialog too.
    panel.fileLabel.onClick();
    EXPECT_EQ (dialogs.requests.back().title, "Select an audio file...");
}

// Randomise: nothing to pick from an empty folder list or a one-file folder; a locked file stays in
// both the panel's and the strip's randomise; unlocked, another file of the folder is loaded.
TEST_F (TestPlayerPanel, RandomFileAndItsLock)
{
    panel.randomise();
    EXPECT_EQ (player.getCurrentFile(), juce::File()) << "empty folder list: nothing loaded";

    const auto lonely = temp.folder.getChildFile ("one");
    ASSERT_TRUE (lonely.createDirectory());
    ASSERT_TRUE (audiofiles::writeFile (lonely.getChildFile ("only.wav"), audiofiles::makeSignal (2, 8000)));
    panel.loadFrom (lonely.getChildFile ("only.wav"));
    panel.randomise();
    EXPECT_EQ (player.getCurrentFile(), lonely.getChildFile ("only.wav"));

    panel.loadFrom (temp.file ("a.wav"));
    panel.fileLabel.mouseDown (mouseEvent (panel.fileLabel, { 5.0f, 5.0f }, mods::right));
    panel.fileLabel.mouseUp (mouseEvent (panel.fileLabel, { 5.0f, 5.0f }, mods::right));
    EXPECT_FALSE (panel.isFileRandomizable());
    EXPECT_FALSE ((bool) panel.fileLabel.getProperties()["randomizable"]);

    for (int i = 0; i < 5; ++i)
    {
        panel.randomise();
        panel.strip.randomiseAction (0.5f, false);
    }

    EXPECT_EQ (player.getCurrentFile(), temp.file ("a.wav")) << "the lock keeps the file";

    panel.fileLabel.onRightClick();
    EXPECT_TRUE (panel.isFileRandomizable());
    panel.strip.randomiseAction (0.5f, false);
    EXPECT_NE (player.getCurrentFile(), temp.file ("a.wav"));
    EXPECT_EQ (panel.fileLabel.getButtonText(), player.getDisplayName());
    const auto previous = player.getCurrentFile();
    panel.randomise();
    EXPECT_NE (player.getCurrentFile(), previous);
}

// Recording: the label reads "Recording..." and the time "REC ..."; a kept recording shows as
// "Recording". A file loaded through the next-file parameter shows within one tick.
TEST_F (TestPlayerPanel, RecordingAndOutsideFileSteps)
{
    panel.recordButton.onClick();
    ASSERT_TRUE (player.recording.load());
    runPlayer (60000);
    panel.timerCallback();
    EXPECT_EQ (panel.timeLabel.getText(), "REC 0:01");
    EXPECT_EQ (panel.recordButton.findColour (juce::TextButton::buttonColourId), juce::Colours::red);
    panel.fileLabel.onRightClick(); // any refresh while recording reads "Recording..."
    EXPECT_EQ (panel.fileLabel.getButtonText(), "Recording...");

    ASSERT_TRUE (triggerReset (pid::record));
    panel.recordButton.onClick();
    panel.timerCallback();
    EXPECT_EQ (panel.fileLabel.getButtonText(), "Recording");
    EXPECT_EQ (panel.timeLabel.getText(), "0:00 / 0:01");

    panel.loadFrom (temp.file ("a.wav"));
    setParam (tree, pid::nextFile, 1.0f);
    setParam (tree, pid::nextFile, 0.0f);
    panel.timerCallback();
    EXPECT_EQ (panel.fileLabel.getButtonText(), "b");
}

// Reset: playback stops, gain to 0 dB, the enable toggle off; a running recording goes on.
TEST_F (TestPlayerPanel, ResetStopsPlaybackOnly)
{
    panel.loadFrom (temp.file ("a.wav"));
    panel.enableButton.setToggleState (true, juce::sendNotificationSync);
    panel.gainKnob.setValue (-12.0, juce::sendNotificationSync);
    panel.playButton.onClick();
    ASSERT_TRUE (player.playing.load());

    panel.resetToDefaults();
    EXPECT_FALSE (player.playing.load());
    EXPECT_FALSE (panel.enableButton.getToggleState());
    EXPECT_EQ (tree.getRawParameterValue (pid::enabled)->load(), 0.0f);
    EXPECT_NEAR (tree.getRawParameterValue (pid::gain)->load(), 0.0f, 1.0e-4f);

    ASSERT_TRUE (triggerReset (pid::play));
    panel.recordButton.onClick();
    panel.resetToDefaults();
    EXPECT_TRUE (player.recording.load());
}

// The panel with a guitar file loaded, playing a region, with its level showing; and disabled.
TEST_F (TestPlayerPanel, SnapshotWithAGuitarFile)
{
    bo::SettingsManager::getInstance().setDisplaySignalLevels (true);
    panel.loadFrom (recordingFile ("clean-riff.wav"));
    audiofiles::waitUntilLoaded (player.fileLoader);
    panel.enableButton.setToggleState (true, juce::sendNotificationSync);
    player.regionStart = 0.2f;
    player.regionEnd = 0.7f;
    panel.playButton.onClick();
    panel.timerCallback(); // the meter flag: the player measures its level from now on

    juce::AudioBuffer<float> block (2, 512);

    for (int i = 0; i < 200; ++i)
    {
        block.clear();
        player.process (block.getWritePointer (0), block.getWritePointer (1), 512, 0.0f);
    }

    panel.timerCallback();
    paint (panel);
    panel.timerCallback();
    snapshot (panel, "test-player-panel");
    EXPECT_EQ (panel.fileLabel.getButtonText(), "clean-riff");
    EXPECT_TRUE (panel.levelMeter.isVisible());
    EXPECT_GT (panel.levelMeter.getLevelDb(), -40.0f);
    EXPECT_EQ (panel.playButton.findColour (juce::TextButton::buttonColourId), juce::Colours::green);

    panel.enableButton.setToggleState (false, juce::sendNotificationSync);
    snapshot (panel, "test-player-panel-disabled");
}
