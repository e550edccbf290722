/*
 * Connects the looper's controls and waveform view to the looper and lays them out. A 30 Hz timer
 * polls the looper for transport state, position and length and passes them to the buttons, the
 * time label and the waveform; in the other direction, the waveform's callbacks write the loop
 * region into the looper. Loading and saving go through a file dialog to a second method that does
 * the work and reports the result. The looper arrives through attach, after construction, so the
 * code that uses it checks for null first.
 */
#include "LooperComponent.h"

#include "blocks/ParameterIds.h"
#include "dsp/Looper.h"
#include "gui/boCustomLookAndFeel.h"

namespace bo::gui
{

namespace lid = bo::ids::looper;

LooperComponent::LooperComponent (boCustomLookAndFeel& editorLookAndFeel)
    : waveform (editorLookAndFeel), lnf (editorLookAndFeel)
{
    setUpLooperFrame (*this, group, juce::Justification::centred, timeLabel);

    wireTriggerButtons ({ { &reverseButton,     symbols::reverse(), "Reverse playback",      lid::reverse },
                          { &recordButton,      symbols::record(),  "Record/Stop recording", lid::record },
                          { &playButton,        symbols::play(),    "Play/Stop playback",    lid::play },
                          { &halfSpeedButton,   "/2",               "Half speed playback",   lid::halfSpeed },
                          { &doubleSpeedButton, "x2",               "Double speed playback", lid::doubleSpeed } },
                        *this, tree, menuCallback);

    for (auto* b : { &reverseButton, &recordButton, &playButton, &halfSpeedButton, &doubleSpeedButton })
        addAndMakeVisible (b);

    loadButton.setButtonText ("load");
    loadButton.setTooltip ("Load audio file into looper");
    loadButton.onClick = [this] { loadAudioFile(); };
    addAndMakeVisible (loadButton);

    saveButton.setButtonText ("save");
    saveButton.setTooltip ("Save looper recording to file");
    saveButton.onClick = [this] { saveRecording(); };
    addAndMakeVisible (saveButton);

    addAndMakeVisible (timeLabel);

    // No tags, no lock map, not registered: group randomisation and reset never touch the gain.
    setUpGainKnob (gainKnob, "Gain", "Loop playback gain (-48 to +12 dB, Alt+Click for DAW parameter menu)");
    gainKnob.parameterId = lid::gain;
    addAndMakeVisible (gainKnob);

    waveform.onWaveformRequest = [this] (int n)
    {
        // The waveform exists before attach, so a request can come while there is no looper.
        if (looper != nullptr)
            looper->updateWaveform (n);
    };

    waveform.onLoopStartChanged = [this] (float x)
    {
        if (looper == nullptr)
            return;

        // Keeps 0 <= start <= end. With the end at 0.6, a drag to 0.8 gives 0.6 and a drag to -0.1
        // gives 0.
        looper->regionStart = x < 0.0f ? 0.0f : juce::jmin (x, looper->regionEnd.load());
        // Set after the new bound is stored, so the flag follows the change it announces.
        looper->waveformDirty = true;
    };

    waveform.onLoopEndChanged = [this] (float x)
    {
        if (looper == nullptr)
            return;

        const auto start = looper->regionStart.load();
        // The counterpart for the end: it stays between the start and 1. With the start at 0.3, a
        // drag to 0.1 gives 0.3 and a drag to 1.4 gives 1. Both bounds may meet, but they never
        // cross here.
        looper->regionEnd = x < start ? start : juce::jmin (x, 1.0f);
        looper->waveformDirty = true;
    };

    addAndMakeVisible (waveform);

    setLookAndFeel (&lnf);
    applyThemeColours();
    // The timer runs from construction on; until attach has been called its callback returns
    // early.
    startTimerHz (30);
}

LooperComponent::~LooperComponent()
{
    // Stopped first, so that no tick meets a half-dismantled component.
    stopTimer();
    // The attachment listens to gainKnob and must be gone before the knob is destroyed.
    gainAttachment.reset();
    // The waveform's callbacks capture this component.
    waveform.removeCallbacks();
    // The look and feel belongs to the editor, and the component must not keep using it during its
    // own destruction.
    setLookAndFeel (nullptr);
}

void LooperComponent::attach (bo::dsp::Looper& newLooper, juce::AudioProcessorValueTreeState& newTree)
{
    // Only addresses are kept, so the looper and the tree must outlive their use here.
    looper = &newLooper;
    tree = &newTree;
    // The old attachment has to go before the new one is made. Otherwise the new one would set the
    // knob to its parameter's value while the old one still listened, and that value would also be
    // written to the old parameter.
    gainAttachment.reset();
    gainAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (newTree, lid::gain, gainKnob);
}

int LooperComponent::getLooperState() const
{
    // Reads as 0 until a looper is attached.
    return looper != nullptr ? (int) looper->getTransportState() : 0;
}

void LooperComponent::lookAndFeelChanged()
{
    applyThemeColours();
}

void LooperComponent::applyThemeColours()
{
    for (auto* b : { &reverseButton, &recordButton, &playButton, &halfSpeedButton, &doubleSpeedButton })
        b->setColour (juce::TextButton::buttonOnColourId, lnf.buttonTrackColour);

    timeLabel.setColour (juce::Label::textColourId, lnf.textColour);

    // Forget what the buttons show, so the next update paints them in the new theme's colours
    // whatever the looper's state.
    rememberedState = -1;
    rememberedSpeed = -1;
    updateTransportColours();
}

void LooperComponent::updateTransportColours()
{
    if (looper == nullptr)
        return;

    const auto state = (int) looper->getTransportState();
    const auto speed = (int) looper->getSpeed();

    // Colours are set only on a change, because this runs on every timer tick and setting a new
    // colour triggers a repaint.
    if (state != rememberedState)
    {
        rememberedState = state;
        // States 1, 2 and 3 go with record, play and reverse, in the order of the buttons; in
        // another state all three flags are false.
        setTransportColours (recordButton, playButton, reverseButton, state == 1, state == 2, state == 3, lnf.buttonTrackColour);
    }

    // Speed is remembered apart from the state, so a change of speed alone leaves the transport
    // buttons untouched.
    if (speed != rememberedSpeed)
    {
        rememberedSpeed = speed;
        setSpeedButtons (halfSpeedButton, doubleSpeedButton, speed, lnf.buttonTrackColour, lnf.fillColour);
    }
}

void LooperComponent::timerCallback()
{
    updateTransportColours();

    if (looper == nullptr)
        return;

    // The values are read once per tick, so the label and the waveform show the same state and
    // length.
    const auto state = looper->getTransportState();
    const auto position = looper->getPositionSeconds();
    const auto rate = looper->getSampleRate();
    const auto length = looper->getLoopLength();

    // Length divided by rate gives seconds: 96000 samples at 48000 Hz are 2 s. A rate of 0 yields
    // 0 instead of a division by zero.
    shownTime.show (timeLabel, state == LoopTransportState::recording, position, rate > 0.0 ? length / rate : 0.0);

    auto display = LooperWaveformComponent::DisplayState::ofTake (*looper, state == LoopTransportState::playing,
                                                                   state == LoopTransportState::recording,
                                                                   state == LoopTransportState::reversed);
    // The fields that move during playback, recording or loading are filled in on top of what
    // ofTake took from the looper.
    display.playProgress = looper->getPlayheadPosition();
    display.recordProgress = (float) looper->getProgress();
    display.hasContent = length > 0;
    display.lengthSeconds = rate > 0.0 ? length / rate : 0.0;
    display.loadProgress = looper->fileLoader.getProgress();

    // Repaints only when setDisplayState returns true, so a tick does not have to cost a redraw.
    if (waveform.setDisplayState (display))
        waveform.repaint();
}

//==================================================================================================
void LooperComponent::saveRecording()
{
    // An empty loop is refused before the dialog opens, so the user does not choose a name for
    // nothing.
    if (looper == nullptr || looper->getLoopLength() <= 0)
    {
        showMessage (juce::MessageBoxIconType::WarningIcon, "No Recording", "No recorded audio to save.");
        return;
    }

    dialogs.open ({ "Save Recording", lastAudioFolderOrDocuments(), "*.wav", AudioFileDialogs::saveFile, "recording.wav" }, *this,
                  [this] (const juce::File& file) { saveRecordingTo (file); });
}

void LooperComponent::saveRecordingTo (const juce::File& chosen)
{
    // An empty File stands for a cancelled dialog and ends the save without a message.
    if (looper == nullptr || chosen == juce::File())
        return;

    // Remembered before the save is tried, so the next dialog starts in this folder even if
    // writing fails. Loading and saving share the remembered folder.
    rememberAudioFolder (chosen.getParentDirectory());
    reportResult (showMessage, looper->saveToFile (withWavExtension (chosen)), "Recording saved successfully.",
                  "Save Failed", "Could not save recording.");
}

void LooperComponent::loadAudioFile()
{
    // Unlike saving, loading needs no recorded content, only a looper.
    if (looper == nullptr)
        return;

    dialogs.open ({ "Load Audio File", lastAudioFolderOrDocuments(), "*.wav;*.mp3;*.aif;*.aiff;*.flac", AudioFileDialogs::openFile },
                  *this, [this] (const juce::File& file) { loadAudioFileFrom (file); });
}

void LooperComponent::loadAudioFileFrom (const juce::File& chosen)
{
    if (looper == nullptr || chosen == juce::File())
        return;

    rememberAudioFolder (chosen.getParentDirectory());
    // The result of loadFile decides between the success text and the failure message.
    reportResult (showMessage, looper->loadFile (chosen), "Audio file loaded successfully.", "Load Failed", "Could not load audio file.");
}

//==================================================================================================
void LooperComponent::resized()
{
    const auto s = lnf.getUIScale();
    const auto g = scaled (5.0f, s), d = scaled (2.0f, s), k = scaled (60.0f, s);
    const auto w = getWidth(), h = getHeight();
    const auto rowY = scaled (40.0f, s), rowH = scaled (22.0f, s), narrow = scaled (28.0f, s), wide = scaled (60.0f, s);

    group.setBounds (getLocalBounds());

    // x is the right edge of what has been placed so far, and place moves it on by gap and width.
    // With the unscaled sizes, reverse covers 10 to 38, record starts at 40, and save ends at 291.
    // The order of the calls is therefore the order on screen.
    auto x = 2 * g;
    const auto place = [&] (juce::Component& c, int gapBefore, int width)
    {
        x += gapBefore;
        c.setBounds (x, rowY, width, rowH);
        x += width;
    };

    place (reverseButton, 0, narrow);
    place (recordButton, d, narrow);
    place (playButton, d, narrow);
    place (halfSpeedButton, g, narrow);
    place (doubleSpeedButton, d, narrow);
    place (loadButton, g, wide);
    place (saveButton, g, wide);

    const auto labelX = x + g;
    // The label takes what is left between the save button and the gain knob. With the unscaled
    // sizes nothing is left below a width of 361, and the limit then gives 0 rather than a
    // negative width.
    timeLabel.setBounds (labelX, rowY, juce::jmax (0, w - g - k - labelX), rowH);
    timeLabel.setFont (lnf.getScaledFont());

    // The knob is a square at the right edge that starts level with the button row and reaches
    // down beside the waveform.
    gainKnob.setBounds (w - k - g, rowY, k, k);

    const auto waveY = rowY + rowH + scaled (4.0f, s);
    // The width makes the waveform end at w - g - k, exactly where the gain knob begins. The
    // height takes the rest above a small bottom margin, unscaled 200 - 66 - 4 = 130 for a height
    // of 200, but never drops below the scaled minimum of 10.
    waveform.setBounds (2 * g, waveY, w - 3 * g - k, juce::jmax (scaled (10.0f, s), h - waveY - scaled (4.0f, s)));
}

} // namespace bo::gui
