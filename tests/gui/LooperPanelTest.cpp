#include "LoopTestHelpers.h"
#include "ViewTestHelpers.h"
#include "blocks/ParameterIds.h"
#include "gui/views/LooperComponent.h"

using bo::gui::LooperComponent;
using bo::LoopTransportState;
using namespace testutil;

namespace lid = bo::ids::looper;

namespace
{

/** The simple looper panel bound to a prepared processor's looper, with its message boxes and
    dialogs caught. */
class LooperPanel : public ProcessorViewTest
{
protected:
    LooperPanel()
    {
        panel.attach (looper, tree);
        panel.setSize (625, 110);
        panel.showMessage = messages.function();
        dialogs.install (panel.dialogs);
    }

    /** Records the guitar through the looper's own record button. */
    void recordGuitar (int numSamples = 2 * 48000 + 12000)
    {
        panel.recordButton.onClick();
        auto clip = looptest::stereoGuitar ("open-strings.wav", 2 * 48000, numSamples);
        ASSERT_GT (clip.getNumSamples(), 0);
        looptest::runInBlocks (looper, clip, 512);
        ASSERT_TRUE (triggerReset (lid::record));
        panel.recordButton.onClick();
        ASSERT_TRUE (triggerReset (lid::record));
        ASSERT_EQ (looper.getLoopLength(), numSamples);
    }

    bo::dsp::Looper& looper = processor.getEffectChain().getLooper();
    LooperComponent panel { *lnf };
};

} // namespace

// The layout at scale 1 in the bottom section's 625 x 110.
TEST_F (LooperPanel, LayoutAtScaleOne)
{
    const std::pair<juce::Component*, juce::Rectangle<int>> rows[] = {
        { &panel.reverseButton,     { 10, 40, 28, 22 } },
        { &panel.recordButton,      { 40, 40, 28, 22 } },
        { &panel.playButton,        { 70, 40, 28, 22 } },
        { &panel.halfSpeedButton,   { 103, 40, 28, 22 } },
        { &panel.doubleSpeedButton, { 133, 40, 28, 22 } },
        { &panel.loadButton,        { 166, 40, 60, 22 } },
        { &panel.saveButton,        { 231, 40, 60, 22 } },
        { &panel.timeLabel,         { 296, 40, 264, 22 } },
        { &panel.gainKnob,          { 560, 40, 60, 60 } },
        { &panel.waveform,          { 10, 66, 550, 40 } },
        { &panel.group,             { 0, 0, 625, 110 } },
    };

    for (const auto& [component, bounds] : rows)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    EXPECT_EQ (panel.timeLabel.getText(), "0:00 / 0:00");
    EXPECT_EQ (panel.recordButton.getButtonText(), juce::String::charToString (0x25cf));
    EXPECT_EQ (panel.gainKnob.parameterId, "looperGain");
    EXPECT_TRUE (panel.gainKnob.tags.isEmpty());
    EXPECT_EQ (panel.gainKnob.lockMap, nullptr);
}

// A click sets the trigger parameter to 1, the looper acts once on that edge, and a posted message
// sets the parameter back to 0; a second click before that reset finds no edge.
TEST_F (LooperPanel, TransportPressPulsesItsParameterForExactlyOneAction)
{
    struct Row { bo::gui::TransportButton* button; const char* id; LoopTransportState state; int speed; };
    const Row rows[] = {
        { &panel.recordButton,      lid::record,      LoopTransportState::recording, 2 },
        { &panel.recordButton,      lid::record,      LoopTransportState::stopped,   2 },
        { &panel.playButton,        lid::play,        LoopTransportState::playing,   2 },
        { &panel.reverseButton,     lid::reverse,     LoopTransportState::reversed,  2 },
        { &panel.reverseButton,     lid::reverse,     LoopTransportState::stopped,   2 },
        { &panel.doubleSpeedButton, lid::doubleSpeed, LoopTransportState::stopped,   3 },
        { &panel.halfSpeedButton,   lid::halfSpeed,   LoopTransportState::stopped,   2 },
        { &panel.halfSpeedButton,   lid::halfSpeed,   LoopTransportState::stopped,   1 },
    };

    for (const auto& row : rows)
    {
        row.button->onClick();
        EXPECT_EQ (triggerValue (tree, row.id), 1.0f) << row.id;
        EXPECT_EQ (looper.getTransportState(), row.state) << row.id;
        EXPECT_EQ ((int) looper.getSpeed(), row.speed) << row.id;

        row.button->onClick(); // still at 1: no edge, no second action
        EXPECT_EQ (looper.getTransportState(), row.state) << row.id;
        EXPECT_EQ ((int) looper.getSpeed(), row.speed) << row.id;

        EXPECT_TRUE (triggerReset (row.id)) << row.id;

        // Something to play once the first take is done.
        if (looper.getTransportState() == LoopTransportState::recording)
        {
            auto clip = looptest::stereoGuitar ("open-strings.wav", 0, 24000);
            looptest::runInBlocks (looper, clip, 512);
        }
    }
}

// Right click and Alt+click open the host menu of the button's parameter and never pulse it; with
// no callback, nothing happens.
TEST_F (LooperPanel, TransportMenuGestures)
{
    std::vector<std::pair<juce::String, juce::Point<int>>> calls;
    panel.setParameterMenuCallback ([&] (juce::RangedAudioParameter* p, juce::Point<int> at) { calls.push_back ({ p->paramID, at }); });

    for (auto modifiers : { mods::right, mods::altLeft })
    {
        panel.playButton.mouseDown (mouseEvent (panel.playButton, { 5.0f, 5.0f }, modifiers));
        panel.playButton.mouseUp (mouseEvent (panel.playButton, { 5.0f, 5.0f }, modifiers));
    }

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].first, "looperPlay");
    EXPECT_EQ (calls[1].first, "looperPlay");
    EXPECT_EQ (triggerValue (tree, lid::play), 0.0f);
    EXPECT_EQ (looper.getTransportState(), LoopTransportState::stopped);

    panel.setParameterMenuCallback (nullptr);
    panel.playButton.mouseDown (mouseEvent (panel.playButton, { 5.0f, 5.0f }, mods::right));
    EXPECT_EQ (calls.size(), 2u);
}

// An unbound panel: clicks, timer and load do nothing; save reports that there is no recording.
TEST_F (LooperPanel, UnboundPanelDoesNothing)
{
    LooperComponent unbound (*lnf);
    unbound.showMessage = messages.function();
    dialogs.install (unbound.dialogs);

    unbound.recordButton.onClick();
    unbound.timerCallback();
    unbound.loadAudioFile();
    EXPECT_EQ (unbound.getLooperState(), 0);
    EXPECT_TRUE (dialogs.requests.empty());
    EXPECT_EQ (unbound.timeLabel.getText(), "0:00 / 0:00");

    unbound.saveRecording();
    EXPECT_EQ (messages.last().title, "No Recording");
}

// Save: an empty looper answers "No Recording" without a dialog; a recording is written as .wav
// whatever extension the name had, the folder is remembered (and saved in the settings file), and
// the message says how it went.
TEST_F (LooperPanel, SaveHandlerTextsAndExtension)
{
    panel.saveRecording();
    EXPECT_EQ (messages.last().title, "No Recording");
    EXPECT_EQ (messages.last().text, "No recorded audio to save.");
    EXPECT_EQ (messages.last().icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (dialogs.requests.empty()) << "no dialog for an empty looper";

    recordGuitar();

    const std::pair<const char*, const char*> names[] = {
        { "take", "take.wav" }, { "take.aiff", "take.wav" }, { "loud.WAV", "loud.wav" }, { "done.wav", "done.wav" },
    };

    for (const auto& [chosen, written] : names)
    {
        panel.saveRecording();
        ASSERT_FALSE (dialogs.requests.empty());
        const auto& request = dialogs.requests.back();
        EXPECT_EQ (request.title, "Save Recording");
        EXPECT_EQ (request.patterns, "*.wav");
        EXPECT_EQ (request.flags, bo::gui::AudioFileDialogs::saveFile);
        EXPECT_EQ (request.proposedName, "recording.wav");

        dialogs.choose (temp.file (chosen));
        EXPECT_TRUE (temp.file (written).existsAsFile()) << chosen;
        EXPECT_EQ (messages.last().title, "Success");
        EXPECT_EQ (messages.last().text, "Recording saved successfully.");
        EXPECT_EQ (messages.last().icon, juce::MessageBoxIconType::InfoIcon);
    }

    EXPECT_FALSE (temp.file ("take.aiff").exists());
    EXPECT_EQ (readAudioFile (temp.file ("take.wav")).getNumSamples(), looper.getLoopLength());

    // The folder is remembered, in the settings file too, and the next dialog opens there.
    EXPECT_EQ (bo::SettingsManager::getInstance().getLastAudioDirectory(), temp.folder.getFullPathName());
    EXPECT_TRUE (bo::SettingsManager::getSettingsFile().loadFileAsString().contains (temp.folder.getFileName()));
    panel.saveRecording();
    EXPECT_EQ (dialogs.requests.back().initialFolder, temp.folder);

    // A remembered folder that no longer exists: the dialog opens in the documents folder, or in
    // the home folder when there is none (a missing folder would become the file name). A file
    // that cannot be written fails with its message.
    const auto gone = temp.file ("gone");
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    bo::SettingsManager::getInstance().setLastAudioDirectory (gone.getFullPathName());
    ASSERT_FALSE (documents.exists());
    panel.saveRecording();
    EXPECT_EQ (dialogs.requests.back().initialFolder, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    ASSERT_TRUE (documents.createDirectory());
    panel.saveRecording();
    EXPECT_EQ (dialogs.requests.back().initialFolder, documents);
    dialogs.choose (gone.getChildFile ("take.wav"));
    EXPECT_EQ (messages.last().title, "Save Failed");
    EXPECT_EQ (messages.last().text, "Could not save recording.");
    EXPECT_EQ (messages.last().icon, juce::MessageBoxIconType::WarningIcon);
}

// Load: the folder is remembered before the load whatever its result; the messages name success
// and failure.
TEST_F (LooperPanel, LoadHandlerTexts)
{
    const auto wav = temp.file ("loop.wav");
    ASSERT_TRUE (audiofiles::writeFile (wav, audiofiles::makeSignal (2, 30000)));

    panel.loadAudioFile();
    ASSERT_EQ (dialogs.requests.size(), 1u);
    EXPECT_EQ (dialogs.requests[0].title, "Load Audio File");
    EXPECT_EQ (dialogs.requests[0].patterns, "*.wav;*.mp3;*.aif;*.aiff;*.flac");
    EXPECT_EQ (dialogs.requests[0].flags, bo::gui::AudioFileDialogs::openFile);
    dialogs.choose (wav);
    EXPECT_EQ (messages.last().title, "Success");
    EXPECT_EQ (messages.last().text, "Audio file loaded successfully.");
    EXPECT_EQ (looper.getLoopLength(), 30000);

    const auto other = temp.folder.getChildFile ("sub");
    ASSERT_TRUE (other.createDirectory());
    const auto notAudio = other.getChildFile ("notes.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("not audio"));
    panel.loadAudioFileFrom (notAudio);
    EXPECT_EQ (messages.last().title, "Load Failed");
    EXPECT_EQ (messages.last().text, "Could not load audio file.");
    EXPECT_EQ (messages.last().icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (bo::SettingsManager::getInstance().getLastAudioDirectory(), other.getFullPathName());
}

// The timer mirrors the looper: time label, waveform state, transport colours; region drags write
// the looper's region.
TEST_F (LooperPanel, TimerMirrorsTheLooper)
{
    panel.recordButton.onClick();
    auto clip = looptest::stereoGuitar ("open-strings.wav", 0, 60000);
    looptest::runInBlocks (looper, clip, 512);
    panel.timerCallback();
    EXPECT_EQ (panel.timeLabel.getText(), "REC 0:01");
    EXPECT_EQ (panel.recordButton.findColour (juce::TextButton::buttonColourId), juce::Colours::red);
    EXPECT_TRUE (panel.waveform.getDisplayState().isRecording);

    ASSERT_TRUE (triggerReset (lid::record));
    panel.playButton.onClick();
    panel.timerCallback();
    EXPECT_EQ (panel.recordButton.findColour (juce::TextButton::buttonColourId), lnf->buttonTrackColour);
    EXPECT_EQ (panel.playButton.findColour (juce::TextButton::buttonColourId), juce::Colours::green);
    EXPECT_EQ (panel.timeLabel.getText(), "0:00 / 0:01");

    const auto& display = panel.waveform.getDisplayState();
    EXPECT_TRUE (display.hasContent && display.isPlaying);
    EXPECT_NEAR (display.lengthSeconds, 60000.0 / 48000.0, 1.0e-9);
    EXPECT_EQ (display.minValues, &looper.waveformMin);

    // The view's region callbacks write the looper (the start never past the end).
    panel.waveform.onLoopEndChanged (0.6f);
    panel.waveform.onLoopStartChanged (0.8f);
    EXPECT_FLOAT_EQ (looper.regionEnd.load(), 0.6f);
    EXPECT_FLOAT_EQ (looper.regionStart.load(), 0.6f);
    panel.waveform.onLoopStartChanged (-0.2f);
    EXPECT_FLOAT_EQ (looper.regionStart.load(), 0.0f);
    panel.waveform.onLoopEndChanged (1.5f);
    EXPECT_FLOAT_EQ (looper.regionEnd.load(), 1.0f);
    EXPECT_TRUE (looper.waveformDirty.load());
}

TEST (TransportTimeLabel, FollowsEveryChangeOfWhatItShows)
{
    // The label is set only when the shown seconds or the recording state change; every step must
    // still end on the text of that moment.
    struct Step
    {
        bool recording;
        double position, length;
        const char* text;
    };

    const Step steps[] = {
        { false, 0.0, 0.0, "0:00 / 0:00" },
        { false, 1.2, 10.0, "0:01 / 0:10" },
        { false, 1.9, 10.0, "0:01 / 0:10" },
        { false, 2.0, 10.0, "0:02 / 0:10" },
        { true, 2.0, 10.0, "REC 0:02" },
        { false, 2.0, 10.0, "0:02 / 0:10" },
        { false, 2.0, 11.5, "0:02 / 0:11" },
        { false, -1.0, 11.5, "0:00 / 0:11" },
        { false, 61.0, 75.0, "1:01 / 1:15" },
    };

    juce::Label label;
    bo::gui::TransportTimeLabel shown;

    for (const auto& step : steps)
    {
        shown.show (label, step.recording, step.position, step.length);
        EXPECT_EQ (label.getText(), step.text) << step.position << " of " << step.length;
    }
}

// The speed buttons follow the speed table; after a theme change they and the transport buttons
// take the new colours, also when the looper is stopped at x1.
TEST_F (LooperPanel, SpeedTableAndThemeChange)
{
    const auto track = lnf->buttonTrackColour, fill = lnf->fillColour;
    struct Row { const char* half; juce::Colour halfColour; const char* twice; juce::Colour twiceColour; };
    const Row table[] = {
        { "/4", fill, "/2", track }, { "/2", fill.withAlpha (0.5f), "x1", track }, { "/2", track, "x2", track },
        { "x1", track, "x2", fill.withAlpha (0.5f) }, { "x2", track, "x4", fill },
    };

    const auto goToSpeed = [this] (int step)
    {
        while ((int) looper.getSpeed() > step)
            looptest::press (looper, lid::halfSpeed);

        while ((int) looper.getSpeed() < step)
            looptest::press (looper, lid::doubleSpeed);
    };

    for (int step = 0; step < 5; ++step)
    {
        goToSpeed (step);
        panel.timerCallback();
        EXPECT_EQ (panel.halfSpeedButton.getButtonText(), table[step].half) << step;
        EXPECT_EQ (panel.halfSpeedButton.findColour (juce::TextButton::buttonColourId), table[step].halfColour) << step;
        EXPECT_EQ (panel.doubleSpeedButton.getButtonText(), table[step].twice) << step;
        EXPECT_EQ (panel.doubleSpeedButton.findColour (juce::TextButton::buttonColourId), table[step].twiceColour) << step;
    }

    // Back to stopped at x1, then a theme with another button colour.
    goToSpeed (2);
    panel.timerCallback();
    bo::Theme::getInstance().buttonTrackColour = juce::Colour (0xff123456);
    lnf->applyTheme();
    panel.applyThemeColours();

    for (auto* b : { &panel.recordButton, &panel.playButton, &panel.reverseButton, &panel.halfSpeedButton, &panel.doubleSpeedButton })
    {
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff123456)) << b->getButtonText();
        EXPECT_EQ (b->findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff123456));
    }
}

// The panel with a recorded guitar loop playing inside a region, and while recording a new take.
TEST_F (LooperPanel, SnapshotWithARecordedLoop)
{
    recordGuitar();
    looper.regionStart = 0.1f;
    looper.regionEnd = 0.85f;
    panel.playButton.onClick();
    looptest::playSilence (looper, 30000, 512);
    panel.timerCallback();
    paint (panel);          // the first paint asks for the columns
    panel.timerCallback();  // this tick brings their count
    const auto image = snapshot (panel, "looper-panel-playing");

    const auto& display = panel.waveform.getDisplayState();
    ASSERT_EQ (display.numPoints, panel.waveform.getWidth());
    EXPECT_TRUE (display.isPlaying);

    // Columns stand out from the background along the waveform's middle.
    const auto background = lnf->graphBackgroundColour;
    const auto origin = panel.waveform.getPosition();
    int drawn = 0;

    for (int x = 100; x < 400; x += 10)
        drawn += closeTo (image.getPixelAt (origin.x + x, origin.y + panel.waveform.getHeight() / 2), background, 2) ? 0 : 1;

    EXPECT_GT (drawn, 20);

    ASSERT_TRUE (triggerReset (lid::play));
    panel.recordButton.onClick();
    auto more = looptest::stereoGuitar ("clean-riff.wav", 0, 40000);
    looptest::runInBlocks (looper, more, 512);
    panel.timerCallback();
    snapshot (panel, "looper-panel-recording");
}
