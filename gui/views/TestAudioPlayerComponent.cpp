/*
 * Turns clicks, drags and dialog results into parameter changes or direct player calls, then polls
 * the player to show what came of them. The constructor wires the controls while player and tree
 * are still null, so the callbacks look both up when they run and return early until attach
 * supplies them. File actions refresh the file label at once; the colours of the transport and
 * speed buttons follow on the timer tick, which runs while the component is visible. The file
 * lock, fileRandomizable, is a plain member and not a parameter, and both ways of loading a random
 * file check it.
 */
#include "TestAudioPlayerComponent.h"

#include "blocks/ParameterIds.h"
#include "core/SettingsManager.h"
#include "dsp/TestAudioPlayer.h"
#include "gui/boCustomLookAndFeel.h"

namespace bo::gui
{

namespace pid = bo::ids::testPlayer;

TestAudioPlayerComponent::TestAudioPlayerComponent (const PanelContext& context)
    : RandomizableEffectComponent (context), SharedTimer (this), waveform (*context.lookAndFeel), lnf (*context.lookAndFeel)
{
    group.setText ("audio player");
    group.setTextLabelPosition (juce::Justification::centred);

    enableButton.setTooltip ("Enable/disable audio player");
    // The disabled overlay depends on the toggle state and covers the whole panel, so a click has
    // to repaint more than the button.
    enableButton.onClick = [this] { repaint(); };

    strip.setCustomLookAndFeel (&lnf);
    strip.setTags ({ "audioPlayer" });
    strip.setOnRandomize ([this] (float) { loadRandomFileUnlessLocked(); });

    // The tree pointer and menuCallback are passed by reference and kept that way by the buttons.
    // A later attach or setParameterMenuCallback therefore takes effect without wiring them again.
    wireTriggerButtons ({ { &previousFileButton, "<",                "Load previous audio file from directory", pid::prevFile },
                          { &reverseButton,      symbols::reverse(), "Play audio in reverse (toggle)",          pid::reverse },
                          { &recordButton,       symbols::record(),  "Record audio (toggle)",                   pid::record },
                          { &playButton,         symbols::play(),    "Play audio forward (toggle)",             pid::play },
                          { &nextFileButton,     ">",                "Load next audio file from directory",     pid::nextFile },
                          { &halfSpeedButton,    "/2",               "Half speed playback",                     pid::halfSpeed },
                          { &doubleSpeedButton,  "x2",               "Double speed playback",                   pid::doubleSpeed } },
                        *this, tree, menuCallback);

    loadButton.setButtonText ("Load");
    loadButton.setTooltip ("Load audio file");
    loadButton.onClick = [this] { openLoadDialog(); };

    saveButton.setButtonText ("Save");
    saveButton.setTooltip ("Save recording to file");
    saveButton.onClick = [this] { openSaveDialog(); };

    fileLabel.setButtonText ("No audio loaded");
    fileLabel.setTooltip ("Current audio file - right-click to toggle randomization lock");
    fileLabel.onClick = [this] { openLoadDialog(); };
    // Flips the lock only; the loaded file stays. The label is refreshed so that it shows the new
    // lock state.
    fileLabel.onRightClick = [this]
    {
        fileRandomizable = ! fileRandomizable;
        updateFileLabel();
    };

    gainKnob.setName ("Gain");
    gainKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    gainKnob.setTextValueSuffix (" dB");
    gainKnob.setTooltip ("Playback gain (-48 to +12 dB)");

    timeLabel.setText ("0:00 / 0:00", juce::dontSendNotification);
    timeLabel.setJustificationType (juce::Justification::centredLeft);

    waveform.onWaveformRequest = [this] (int n)
    {
        if (player != nullptr)
            player->updateWaveform (n);
    };

    waveform.onLoopStartChanged = [this] (float x)
    {
        if (player == nullptr)
            return;

        // Keeps the start at 0 or above and at least 0.01 of the whole length before the end. With
        // the end at 0.5, a drag to 0.7 stores 0.49 and a drag to -0.2 stores 0.
        player->regionStart = x < 0.0f ? 0.0f : juce::jmin (x, player->regionEnd.load() - 0.01f);
        player->waveformDirty = true;
    };

    waveform.onLoopEndChanged = [this] (float x)
    {
        if (player == nullptr)
            return;

        const auto start = player->regionStart.load();
        // The mirror of the start rule: at least 0.01 after the start and at most 1. With the
        // start at 0.3, a drag to 0.2 stores 0.31 and a drag to 1.4 stores 1.
        player->regionEnd = x < start + 0.01f ? start + 0.01f : juce::jmin (x, 1.0f);
        player->waveformDirty = true;
    };

    // Later children lie in front of earlier ones, so the group frame comes first and stays behind
    // the controls.
    for (auto* c : std::initializer_list<juce::Component*> { &group, &enableButton, &strip, &previousFileButton, &reverseButton,
                                                             &recordButton, &playButton, &nextFileButton, &halfSpeedButton,
                                                             &doubleSpeedButton, &loadButton, &saveButton, &fileLabel,
                                                             &gainKnob, &timeLabel, &levelMeter, &waveform })
        addAndMakeVisible (c);

    setLookAndFeel (&lnf);
    applyThemeColours();
}

// Releases what refers to other objects before the members go. The attachments unregister from the
// tree's parameters here, so the tree they were made with must still exist. The look-and-feel is
// cleared because a component must not keep pointing to one that may be deleted after it.
TestAudioPlayerComponent::~TestAudioPlayerComponent()
{
    stopTimer();
    enableAttachment.reset();
    gainAttachment.reset();
    waveform.removeCallbacks();
    setLookAndFeel (nullptr);
}

// May be called again to change the player or tree, or with nulls to detach. The old attachments
// are dropped first, so no control is bound to two parameters at once. The transport buttons need
// no step here, since they read the tree member on each click.
void TestAudioPlayerComponent::attach (bo::TestAudioPlayer* newPlayer, juce::AudioProcessorValueTreeState* newTree)
{
    player = newPlayer;
    tree = newTree;
    enableAttachment.reset();
    gainAttachment.reset();

    if (tree != nullptr)
    {
        // Creating an attachment also moves the parameter's current value into its control, so the
        // button and knob are right from the start.
        enableAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (*tree, pid::enabled, enableButton);
        gainAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (*tree, pid::gain, gainKnob);
    }

    if (player != nullptr)
    {
        updateFileLabel();
        updateTransportColours();
    }
}

//==================================================================================================
void TestAudioPlayerComponent::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    // The base call comes first: the test and the calls below use the inherited lockMap and
    // registry, not the arguments.
    RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);

    if (lockMap == nullptr || registry == nullptr)
        return;

    strip.setRegistry (registry);

    // The enable button is tagged "global" alone, so the strip's "audioPlayer" tag matches the
    // gain but not the on/off state.
    prepareControl (enableButton, pid::enabled, { "global" }, tree);
    registerControl (enableButton);
    prepareControl (gainKnob, pid::gain, { "global", "audioPlayer" }, tree);
    registerControl (gainKnob);
}

void TestAudioPlayerComponent::configureControls()
{
    registerButton (&enableButton, pid::enabled);
    gainKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 18);
    resized();
}

// Randomises the tagged controls through the registry, then handles the file separately, since it
// is not a registered control. With the file locked or the folder list empty, the current file
// stays.
void TestAudioPlayerComponent::randomise()
{
    if (registry != nullptr)
        registry->randomise (getRandomizationTags(), 1.0f);

    if (player != nullptr && fileRandomizable && ! player->getFolderFiles().isEmpty())
    {
        player->loadRandomFile();
        updateFileLabel();
    }
}

void TestAudioPlayerComponent::loadRandomFileUnlessLocked()
{
    if (player == nullptr || ! fileRandomizable)
        return;

    player->loadRandomFile();
    updateFileLabel();
}

// Without a tree nothing is reset, not even the transport flags. The controls are set with
// synchronous notification so that their attachments hear the change and write it to the
// parameters.
void TestAudioPlayerComponent::resetToDefaults()
{
    if (tree == nullptr)
        return;

    if (auto* enabled = tree->getParameter (pid::enabled))
        enableButton.setToggleState (enabled->getDefaultValue() > 0.5f, juce::sendNotificationSync);

    // The default is stored normalised from 0 to 1 while the knob works in dB, hence the
    // conversion. On a linear -48 to +12 range, 0.8 would become 0 dB.
    if (auto* gain = dynamic_cast<juce::RangedAudioParameter*> (tree->getParameter (pid::gain)))
        gainKnob.setValue (gain->convertFrom0to1 (gain->getDefaultValue()), juce::sendNotificationSync);

    if (player != nullptr)
    {
        // Stops playback; a running recording goes on.
        player->playing = false;
        player->reversed = false;
        updateTransportColours();
        updateFileLabel();
    }
}

//==================================================================================================
void TestAudioPlayerComponent::applyThemeColours()
{
    // Colours set on a component override those of the look-and-feel, so these copies must be set
    // again whenever the theme changes. The transport buttons need no entry here, as each tick
    // recolours them.
    fileLabel.setColour (boFileLabelButton::bodyColourId, lnf.buttonTrackColour);
    fileLabel.setColour (boFileLabelButton::textColourId, lnf.buttonTextColour);
    timeLabel.setColour (juce::Label::textColourId, lnf.textColour);

    // Forget what the speed buttons show, so the next tick paints them in the new theme's colours.
    shownSpeed = -1;
    repaint();
}

void TestAudioPlayerComponent::updateFileLabel()
{
    if (player == nullptr)
        return;

    juce::String text;

    // Recording is tested first, so it wins over the name of audio that is already loaded.
    if (player->recording.load())
        text = "Recording...";
    else if (player->fileLoader.loadedSamples.load() <= 0)
        text = "Click to load audio";
    else
        text = player->getDisplayName();

    fileLabel.setButtonText (text);
    fileLabel.setRandomizable (fileRandomizable);
}

// At most one of play and reverse lights up. With playing and reversed both true only reverse
// does; with playing false neither does, whatever reversed holds.
void TestAudioPlayerComponent::updateTransportColours()
{
    if (player == nullptr)
        return;

    const auto playing = player->playing.load();
    const auto reversed = player->reversed.load();
    setTransportColours (recordButton, playButton, reverseButton, player->recording.load(), playing && ! reversed,
                         playing && reversed, lnf.buttonTrackColour);
}

void TestAudioPlayerComponent::updateSpeedButtons()
{
    if (player == nullptr)
        return;

    // This is a step and not a factor: setSpeedButtons takes 2 as normal speed and 4 as x4.
    // Comparing it with the step last painted spares the buttons needless updates.
    const auto speed = (int) player->getSpeed();

    if (speed == shownSpeed)
        return;

    shownSpeed = speed;
    setSpeedButtons (halfSpeedButton, doubleSpeedButton, speed, lnf.buttonTrackColour, lnf.fillColour);
}

void TestAudioPlayerComponent::timerCallback()
{
    if (player == nullptr)
        return;

    updateTransportColours();
    updateSpeedButtons();

    const auto loaded = player->fileLoader.loadedSamples.load();
    const auto recording = player->recording.load();

    // The previous and next buttons act through parameters and never call updateFileLabel, so a
    // new file name is noticed here by comparison. The same test replaces "Recording..." once
    // recording has ended and samples are present.
    if (loaded > 0 && ! recording && fileLabel.getButtonText() != player->getDisplayName())
        updateFileLabel();

    const auto position = player->getPositionSeconds();
    const auto length = player->getLengthSeconds();
    shownTime.show (timeLabel, recording, position, length);

    const auto playing = player->playing.load();
    const auto reversed = player->reversed.load();
    // ofTake fills the state from the player, and the lines below then overwrite single fields, so
    // they must come after it. Both progress fields get the same value, which gives one position
    // for playing and recording.
    auto display = LooperWaveformComponent::DisplayState::ofTake (*player, playing && ! reversed, recording, playing && reversed);
    display.playProgress = display.recordProgress = player->getProgress();
    display.hasContent = loaded > 0;
    display.lengthSeconds = length;
    display.loadProgress = player->getLoadProgress();

    if (waveform.setDisplayState (display))
        waveform.repaint();

    const auto showLevel = SettingsManager::getInstance().getDisplaySignalLevels();
    // Written on every tick, so a change of the setting reaches both the player and the meter at
    // the next one.
    player->meterEnabled = showLevel;
    levelMeter.setVisible (showLevel);

    if (showLevel)
    {
        const auto p = player->outputPeak.load();
        // Converts a linear peak to dB with a floor of -100: 0.5 gives about -6, and 0.000001
        // would give -120 but is held at -100. Zero has no finite logarithm and goes straight to
        // the floor.
        levelMeter.setLevel (p > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (p)) : -100.0f);
    }
}

void TestAudioPlayerComponent::visibilityChanged()
{
    // isVisible reports this component's own flag, so the timer keeps running when only a parent
    // is hidden.
    if (isVisible())
        startTimerHz (30);
    else
        stopTimer();
}

//==================================================================================================
void TestAudioPlayerComponent::openLoadDialog()
{
    if (player == nullptr)
        return;

    // The handler may capture this because open drops the result once the owner, passed as *this,
    // is gone.
    dialogs.open ({ "Select an audio file...", lastAudioFolderOr ({}), bo::TestAudioPlayer::acceptedPatterns, AudioFileDialogs::openFile },
                  *this, [this] (const juce::File& file) { loadFrom (file); });
}

void TestAudioPlayerComponent::loadFrom (const juce::File& chosen)
{
    if (player == nullptr || chosen == juce::File())
        return;

    // Remembered before the load, so the next dialog starts in this folder whatever becomes of the
    // file.
    rememberAudioFolder (chosen.getParentDirectory());
    player->loadFile (chosen);
    updateFileLabel();
}

void TestAudioPlayerComponent::openSaveDialog()
{
    if (player == nullptr || player->fileLoader.loadedSamples.load() <= 0)
        return;

    dialogs.open ({ "Save recording as...", lastAudioFolderOr ({}), "*.wav", AudioFileDialogs::saveFile }, *this,
                  [this] (const juce::File& file) { saveTo (file); });
}

void TestAudioPlayerComponent::saveTo (const juce::File& chosen)
{
    if (player == nullptr || chosen == juce::File())
        return;

    rememberAudioFolder (chosen.getParentDirectory());

    if (player->saveToFile (withWavExtension (chosen)))
        updateFileLabel();
}

//==================================================================================================
void TestAudioPlayerComponent::paintOverChildren (juce::Graphics& g)
{
    // Runs after the children have painted, so the overlay dims them too. It only draws: the
    // controls beneath still take clicks.
    if (! enableButton.getToggleState())
        lnf.fillDisabledOverlay (g, getLocalBounds());
}

// Lays out from the top down. At scale 1 the file label starts at y 35, the button row at 35 + 22
// + 2 = 59 and the waveform at 59 + 22 + 4 = 85. Fonts are set here as well, so a change of UI
// scale needs a call to this method even when the size stays the same.
void TestAudioPlayerComponent::resized()
{
    const auto s = lnf.getUIScale();
    const auto sc = [s] (float v) { return scaled (v, s); };
    const auto w = getWidth(), h = getHeight();
    const auto toggle = sc (22.0f), knob = sc (60.0f);

    group.setBounds (getLocalBounds());
    enableButton.setBounds (sc (4.0f), sc (4.0f), toggle, toggle);
    strip.setBounds (sc (4.0f) + sc (4.0f) + toggle, sc (4.0f), strip.getPreferredWidth(), toggle);
    fileLabel.setBounds (sc (5.0f), sc (35.0f), w - sc (10.0f) - sc (5.0f), toggle);

    const auto rowY = sc (35.0f) + toggle + sc (2.0f);
    auto x = sc (5.0f);
    // Moves x along the row, so the order of the calls is the order on screen, and x ends at the
    // right edge of the last button.
    const auto place = [&] (juce::Component& c, int gapBefore, int width)
    {
        x += gapBefore;
        c.setBounds (x, rowY, width, toggle);
        x += width;
    };

    const auto narrow = sc (28.0f), small = sc (2.0f), gap = sc (5.0f);
    place (previousFileButton, 0, narrow);
    place (reverseButton, small, narrow);
    place (recordButton, small, narrow);
    place (playButton, small, narrow);
    place (nextFileButton, small, narrow);
    place (halfSpeedButton, gap, narrow);
    place (doubleSpeedButton, small, narrow);
    place (loadButton, gap, sc (42.0f));
    place (saveButton, small, sc (42.0f));

    const auto labelX = x + small;

    // At scale 1 labelX is 309, so the panel must be wider than 319 for the label to fit. In a
    // narrower one it keeps its earlier bounds and never gets a negative width.
    if (w - sc (10.0f) - labelX > 0)
        timeLabel.setBounds (labelX, rowY, w - sc (10.0f) - labelX, toggle);

    const auto waveY = rowY + toggle + sc (4.0f);
    // The waveform ends at w - 75 at scale 1, which leaves 5 pixels before the knob at w - 70. Its
    // height never drops below the scaled 10, even in a very low panel.
    waveform.setBounds (sc (5.0f), waveY, w - sc (80.0f), juce::jmax (h - sc (89.0f), sc (10.0f)));
    gainKnob.setBounds (w - sc (10.0f) - knob, h - sc (5.0f) - knob, knob, knob);
    levelMeter.setBounds (w - sc (5.0f) - sc (3.0f), h - sc (10.0f) - knob, sc (3.0f), knob);

    fileLabel.setCustomFont (lnf.getFontForHeight (14.0f * s));
    timeLabel.setFont (lnf.getScaledFont());
}

} // namespace bo::gui
