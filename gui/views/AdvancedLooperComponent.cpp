#include "AdvancedLooperComponent.h"

#include "blocks/ParameterIds.h"
#include "core/SettingsManager.h"
#include "dsp/AdvancedLooper.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/FixedColours.h"

namespace bo::gui
{

namespace aid = bo::ids::advancedLooper;

AdvancedLooperComponent::AdvancedLooperComponent (boCustomLookAndFeel& editorLookAndFeel)
    : waveform (editorLookAndFeel), lnf (editorLookAndFeel)
{
    setUpLooperFrame (*this, group, juce::Justification::centredLeft, timeLabel);

    wireTriggerButtons ({ { &recordButton,       symbols::record(),  "Record on active slot",           aid::record },
                          { &playButton,         symbols::play(),    "Play active slot",                aid::play },
                          { &reverseButton,      symbols::reverse(), "Reverse playback on active slot", aid::reverse },
                          { &halfSpeedButton,    "/2",               "Half speed playback",             aid::halfSpeed },
                          { &doubleSpeedButton,  "x2",               "Double speed playback",           aid::doubleSpeed },
                          { &previousSlotButton, "<",                "Previous slot",                   aid::slotPrev },
                          { &nextSlotButton,     ">",                "Next slot",                       aid::slotNext } },
                        *this, tree, menuCallback);

    clearButton.setButtonText ("i");
    clearButton.setTooltip ("Clear all slots");
    clearButton.onClick = [this] { clearAllSlots(); };

    loadButton.setButtonText ("load");
    loadButton.setTooltip ("Load audio file into active slot");
    loadButton.onClick = [this] { loadIntoActiveSlot(); };

    saveOptions.addItem ("save current", 1);
    saveOptions.addItem ("save all", 2);
    saveOptions.addItem ("save all mixed", 3);
    saveOptions.setSelectedId (1, juce::dontSendNotification);
    saveOptions.setUsesOwnPopup (true);
    saveOptions.setTooltip ("Save options");
    saveOptions.onChange = [this]
    {
        switch (saveOptions.getSelectedId())
        {
            case 1: saveCurrentSlot(); break;
            case 2: saveAllSlots(); break;
            case 3: saveAllMixed(); break;
            default: break;
        }
    };

    sendButton.setButtonText (symbols::sendBack());
    sendButton.setTooltip ("Send active slot output to plugin input for re-processing");
    sendButton.onClick = [this]
    {
        if (looper != nullptr)
        {
            const auto a = activeSlot();
            looper->setSlotSentToInput (a, ! looper->isSlotSentToInput (a));
        }
    };

    linkButton.setIcon (Icon::link);
    linkButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    linkButton.setClickingTogglesState (true);
    linkButton.setTooltip ("Link: sync all slots to slot 1's length and transport");

    // No tags, not registered: group randomisation and reset never touch the loop gains.
    setUpGainKnob (mainGainKnob, "Main", "Main output gain for all loop slots");
    mainGainKnob.parameterId = aid::mainGain;
    setUpGainKnob (slotGainKnob, "Slot", "Gain for active slot");

    for (auto* c : std::initializer_list<juce::Component*> { &recordButton, &playButton, &reverseButton, &halfSpeedButton,
                                                             &doubleSpeedButton, &clearButton, &previousSlotButton,
                                                             &nextSlotButton, &loadButton, &saveOptions, &sendButton,
                                                             &linkButton, &timeLabel, &mainGainKnob, &slotGainKnob })
        addAndMakeVisible (c);

    waveform.onWaveformRequest = [this] (int n)
    {
        if (looper != nullptr)
            looper->updateSlotWaveform (activeSlot(), n);
    };

    waveform.onLoopStartChanged = [this] (float x)
    {
        if (looper == nullptr)
            return;

        auto& slot = looper->getSlot (activeSlot());
        slot.waveformDirty = true;
        slot.regionStart = juce::jmin (x, slot.regionEnd.load() - 0.01f);
    };

    waveform.onLoopEndChanged = [this] (float x)
    {
        if (looper == nullptr)
            return;

        auto& slot = looper->getSlot (activeSlot());
        slot.waveformDirty = true;
        slot.regionEnd = juce::jmax (x, slot.regionStart.load() + 0.01f);
    };

    addAndMakeVisible (waveform);
    addChildComponent (slotMeter);

    setLookAndFeel (&lnf);
    applyThemeColours();
    startTimerHz (30);
}

AdvancedLooperComponent::~AdvancedLooperComponent()
{
    stopTimer();
    slotGainAttachment.reset();
    mainGainAttachment.reset();
    linkAttachment.reset();
    waveform.removeCallbacks();
    setLookAndFeel (nullptr);
}

void AdvancedLooperComponent::attach (bo::dsp::AdvancedLooper& newLooper, juce::AudioProcessorValueTreeState& newTree)
{
    looper = &newLooper;
    tree = &newTree;

    mainGainAttachment.reset();
    mainGainAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (newTree, aid::mainGain, mainGainKnob);
    linkAttachment.reset();
    linkAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (newTree, aid::tiedBuffers, linkButton);
    bindSlotGain();
}

void AdvancedLooperComponent::bindSlotGain()
{
    if (tree == nullptr || looper == nullptr)
        return;

    slotGainAttachment.reset();
    slotGainAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (*tree, aid::gain (activeSlot()), slotGainKnob);
}

int AdvancedLooperComponent::activeSlot() const
{
    return looper != nullptr ? looper->getActiveSlot() : 0;
}

int AdvancedLooperComponent::getLooperState() const
{
    return looper != nullptr ? (int) looper->getOverallState() : 0;
}

void AdvancedLooperComponent::lookAndFeelChanged()
{
    applyThemeColours();
}

void AdvancedLooperComponent::applyThemeColours()
{
    const auto track = lnf.buttonTrackColour;

    for (auto* b : std::initializer_list<juce::Button*> { &recordButton, &playButton, &reverseButton, &halfSpeedButton, &doubleSpeedButton })
        b->setColour (juce::TextButton::buttonOnColourId, track);

    sendButton.setColour (juce::TextButton::buttonColourId, track);

    // The slot arrows read as plain arrows.
    for (auto* b : { &previousSlotButton, &nextSlotButton })
    {
        b->setColour (juce::TextButton::buttonColourId, colours::none());
        b->setColour (juce::TextButton::buttonOnColourId, colours::none());
        b->setColour (juce::TextButton::textColourOffId, track);
        b->setColour (juce::TextButton::textColourOnId, track);
    }

    linkButton.normalColour = lnf.textColour;
    linkButton.hoverColour = lnf.randomizableColour;
    linkButton.toggledColour = lnf.fillColour;
    linkButton.repaint();

    timeLabel.setColour (juce::Label::textColourId, lnf.textColour);

    // Forget what the buttons show, so the next update paints them in the new theme's colours.
    rememberedState = -1;
    rememberedSpeed = -1;
    updateTransportColours();
}

void AdvancedLooperComponent::updateTransportColours()
{
    if (looper == nullptr)
        return;

    const auto a = activeSlot();
    const auto& slot = looper->getSlot (a);
    const auto state = (int) slot.transportState.load();
    const auto speed = (int) slot.speed.load();

    if (state == rememberedState && speed == rememberedSpeed && a == rememberedActiveSlot)
        return;

    rememberedState = state;
    rememberedSpeed = speed;
    setTransportColours (recordButton, playButton, reverseButton, state == 1, state == 2, state == 3, lnf.buttonTrackColour);
    setSpeedButtons (halfSpeedButton, doubleSpeedButton, speed, lnf.buttonTrackColour, lnf.fillColour);
}

void AdvancedLooperComponent::timerCallback()
{
    if (looper == nullptr)
        return;

    const auto a = activeSlot();

    if (a != rememberedActiveSlot)
    {
        rememberedActiveSlot = a;
        bindSlotGain();
    }

    updateTransportColours();

    const auto& slot = looper->getSlot (a);
    sendButton.setColour (juce::TextButton::buttonColourId, looper->isSlotSentToInput (a) ? lnf.fillColour : lnf.buttonTrackColour);

    const auto state = slot.transportState.load();
    const auto position = looper->getActiveSlotPositionSeconds();
    const auto length = looper->getSlotLengthSeconds (a);
    shownTime.show (timeLabel, state == LoopTransportState::recording, position, length);

    auto display = LooperWaveformComponent::DisplayState::ofTake (slot, state == LoopTransportState::playing,
                                                                   state == LoopTransportState::recording,
                                                                   state == LoopTransportState::reversed);
    display.playProgress = display.recordProgress = looper->getSlotProgress (a);
    display.hasContent = slot.loopLength.load() > 0;
    display.lengthSeconds = length;
    display.loadProgress = looper->getSlotFillFraction (a);

    if (waveform.setDisplayState (display))
        waveform.repaint();

    const auto showMeter = SettingsManager::getInstance().getDisplaySignalLevels();
    slotMeter.setVisible (showMeter);

    if (showMeter)
    {
        const auto peak = a >= 0 && a < bo::dsp::AdvancedLooper::numSlots ? looper->slotPeaks[(size_t) a].load() : 0.0f;
        slotMeter.setLevel (peak > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (peak)) : -100.0f);
    }

    refreshSlotStrip();
}

bool AdvancedLooperComponent::refreshSlotStrip()
{
    static_assert (std::tuple_size_v<decltype (shownRings)> == bo::dsp::AdvancedLooper::numSlots);

    if (looper == nullptr)
        return false;

    auto changed = false;

    for (int i = 0; i < bo::dsp::AdvancedLooper::numSlots; ++i)
    {
        const auto& slot = looper->getSlot (i);
        RingState ring;
        ring.state = (int) slot.transportState.load();
        ring.progress = ring.state != (int) LoopTransportState::stopped ? looper->getSlotProgress (i) : 0.0f;
        ring.hasContent = slot.loopLength.load() > 0;

        if (! (ring == shownRings[(size_t) i]))
        {
            shownRings[(size_t) i] = ring;
            changed = true;
        }
    }

    if (const auto a = activeSlot(); a != shownActiveSlot)
    {
        shownActiveSlot = a;
        changed = true;
    }

    if (changed)
        repaint (stripBounds.expanded (2));

    return changed;
}

//==================================================================================================
void AdvancedLooperComponent::clearAllSlots()
{
    if (looper == nullptr)
        return;

    for (int k = 0; k < bo::dsp::AdvancedLooper::numSlots; ++k)
        looper->clearSlot (k);

    looper->selectSlot (0);
    repaint();
}

void AdvancedLooperComponent::saveCurrentSlot()
{
    if (looper == nullptr)
        return;

    const auto a = activeSlot();

    if (looper->getSlot (a).loopLength.load() <= 0)
    {
        showMessage (juce::MessageBoxIconType::WarningIcon, "No Recording", "Active slot has no recorded audio.");
        return;
    }

    dialogs.open ({ "Save Current Slot", lastAudioFolderOrDocuments(), "*.wav", AudioFileDialogs::saveFile,
                    "slot_" + juce::String (a + 1) + ".wav" }, *this,
                  [this, a] (const juce::File& file) { saveSlotTo (a, file); });
}

void AdvancedLooperComponent::saveSlotTo (int slot, const juce::File& chosen)
{
    if (looper == nullptr || chosen == juce::File())
        return;

    rememberAudioFolder (chosen.getParentDirectory());
    reportResult (showMessage, looper->saveSlotToFile (slot, withWavExtension (chosen)),
                  "Slot " + juce::String (slot + 1) + " saved successfully.", "Save Failed", "Could not save recording.");
}

bool AdvancedLooperComponent::refuseWithoutRecordings()
{
    if (looper == nullptr)
        return true;

    if (looper->hasAnyRecording())
        return false;

    showMessage (juce::MessageBoxIconType::WarningIcon, "No Recordings", "No slots contain recorded audio.");
    return true;
}

void AdvancedLooperComponent::saveAllSlots()
{
    if (refuseWithoutRecordings())
        return;

    dialogs.open ({ "Save All Slots - Choose Directory", lastAudioFolderOrDocuments(), {}, AudioFileDialogs::openFolder }, *this,
                  [this] (const juce::File& folder) { saveAllSlotsTo (folder); });
}

void AdvancedLooperComponent::saveAllSlotsTo (const juce::File& folder)
{
    if (looper == nullptr || folder == juce::File())
        return;

    rememberAudioFolder (folder);
    reportResult (showMessage, looper->saveAllSlotsToDirectory (folder), "All slots saved successfully.", "Save Failed",
                  "Could not save slots.");
}

void AdvancedLooperComponent::saveAllMixed()
{
    if (refuseWithoutRecordings())
        return;

    dialogs.open ({ "Save All Mixed", lastAudioFolderOrDocuments(), "*.wav", AudioFileDialogs::saveFile, "mix.wav" }, *this,
                  [this] (const juce::File& file) { saveAllMixedTo (file); });
}

void AdvancedLooperComponent::saveAllMixedTo (const juce::File& chosen)
{
    if (looper == nullptr || chosen == juce::File())
        return;

    rememberAudioFolder (chosen.getParentDirectory());
    reportResult (showMessage, looper->saveMixToFile (withWavExtension (chosen)), "Mixed audio saved successfully.", "Save Failed",
                  "Could not save mixed audio.");
}

void AdvancedLooperComponent::loadIntoActiveSlot()
{
    if (looper == nullptr)
        return;

    dialogs.open ({ "Load Audio File", lastAudioFolderOrDocuments(), "*.wav;*.mp3;*.aif;*.aiff;*.flac", AudioFileDialogs::openFile },
                  *this, [this] (const juce::File& file) { loadIntoActiveSlotFrom (file); });
}

void AdvancedLooperComponent::loadIntoActiveSlotFrom (const juce::File& chosen)
{
    if (looper == nullptr || chosen == juce::File())
        return;

    rememberAudioFolder (chosen.getParentDirectory());
    const auto a = activeSlot();
    reportResult (showMessage, looper->loadFileIntoSlot (a, chosen), "Audio file loaded into slot " + juce::String (a + 1) + ".",
                  "Load Failed", "Could not load audio file.");
}

//==================================================================================================
void AdvancedLooperComponent::paintOverChildren (juce::Graphics& g)
{
    if (! stripBounds.isEmpty())
        paintSlotStrip (g);

    if (separatorX > 0)
    {
        const auto s = lnf.getUIScale();
        g.setColour (lnf.outlineColour);
        g.drawVerticalLine (separatorX, (float) scaled (38.0f, s), (float) (getHeight() - scaled (8.0f, s)));
    }
}

void AdvancedLooperComponent::paintSlotStrip (juce::Graphics& g)
{
    if (looper == nullptr)
        return;

    const auto s = lnf.getUIScale();
    const auto cell = scaled (16.0f, s);
    const auto step = cell + scaled (3.0f, s);
    const auto stroke = 3.5f * s;
    const auto half = (float) cell * 0.5f;
    const auto r = half - stroke / 2.0f;
    const auto cy = (float) (stripBounds.getY() + stripBounds.getHeight() / 2);
    const auto active = activeSlot();
    const juce::PathStrokeType ringStroke (stroke);

    for (int i = 0; i < bo::dsp::AdvancedLooper::numSlots; ++i)
    {
        const auto cx = (float) (stripBounds.getX() + i * step) + half;
        const auto& slot = looper->getSlot (i);
        const auto state = slot.transportState.load();

        g.setColour (lnf.sliderTrackColour);
        g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, stroke);

        if (state != LoopTransportState::stopped)
        {
            const auto w = looper->getSlotProgress (i) * juce::MathConstants<float>::twoPi;
            juce::Path arc;

            if (state == LoopTransportState::reversed)
                arc.addCentredArc (cx, cy, r, r, 0.0f, -w, 0.0f, true);
            else
                arc.addCentredArc (cx, cy, r, r, 0.0f, 0.0f, w, true);

            g.setColour (lnf.randomizableColour);
            g.strokePath (arc, ringStroke);
        }
        else if (slot.loopLength.load() > 0)
        {
            g.setColour (lnf.randomizableColour);
            g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, stroke);
        }

        const auto u = r - stroke / 2.0f - s;

        if (i == active && u > 0.0f)
        {
            g.setColour (lnf.fillColour);
            g.fillEllipse (cx - u, cy - u, 2.0f * u, 2.0f * u);
        }
    }
}

bool AdvancedLooperComponent::isOnStrip (juce::Point<int> position) const
{
    return looper != nullptr && ! stripBounds.isEmpty() && stripBounds.expanded (2).contains (position);
}

void AdvancedLooperComponent::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (isOnStrip (e.getPosition()) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void AdvancedLooperComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! isOnStrip (e.getPosition()))
        return;

    const auto s = lnf.getUIScale();
    const auto step = scaled (16.0f, s) + scaled (3.0f, s);
    const auto index = (e.getPosition().x - stripBounds.getX()) / step; // truncates towards zero

    if (index >= 0 && index < bo::dsp::AdvancedLooper::numSlots)
    {
        looper->selectSlot (index);
        repaint();
    }
}

//==================================================================================================
void AdvancedLooperComponent::resized()
{
    const auto s = lnf.getUIScale();
    const auto g = scaled (5.0f, s), d = scaled (2.0f, s), h = scaled (22.0f, s), k = scaled (60.0f, s), one = scaled (1.0f, s);
    const auto w = getWidth(), height = getHeight();

    group.setBounds (getLocalBounds());

    // Top row: clear, previous, the slot rings, next, link.
    const auto y1 = scaled (3.0f, s);
    const auto cell = scaled (16.0f, s);
    clearButton.setBounds (2 * g, y1, h, h);
    previousSlotButton.setBounds (clearButton.getRight() + one, y1, scaled (25.0f, s), h);
    stripBounds = { previousSlotButton.getRight() + one, g + (h - cell) / 2, 6 * cell + 5 * scaled (3.0f, s), cell };
    nextSlotButton.setBounds (stripBounds.getRight() + one, y1, scaled (25.0f, s), h);
    const auto link = scaled (20.0f, s);
    linkButton.setBounds (nextSlotButton.getRight() + one, y1 + (h - link) / 2, link, link);

    // Second row: transport, speeds, load, save options, send, time.
    const auto y2 = scaled (35.0f, s);
    const auto narrow = scaled (28.0f, s);
    auto x = 2 * g;
    const auto place = [&] (juce::Component& c, int gapBefore, int width)
    {
        x += gapBefore;
        c.setBounds (x, y2, width, h);
        x += width;
    };

    place (reverseButton, 0, narrow);
    place (recordButton, d, narrow);
    place (playButton, d, narrow);
    place (halfSpeedButton, g, narrow);
    place (doubleSpeedButton, d, narrow);
    place (loadButton, g, scaled (60.0f, s));
    place (saveOptions, g, scaled (100.0f, s));
    place (sendButton, d, scaled (25.0f, s) + scaled (10.0f, s));

    const auto labelX = x + g;
    timeLabel.setBounds (labelX, y2, juce::jmax (0, w - 2 * k - 3 * g - labelX), h);
    timeLabel.setFont (lnf.getScaledFont());

    // Knobs, separator, meter, waveform.
    const auto knobY = scaled (40.0f, s);
    slotGainKnob.setBounds (w - 2 * k - 2 * g, knobY, k, k);
    mainGainKnob.setBounds (w - k - g, knobY, k, k);
    separatorX = (w - k - g) - g / 2;
    slotMeter.setBounds (separatorX - scaled (3.0f, s) - scaled (5.0f, s), knobY + scaled (5.0f, s), scaled (3.0f, s), k - scaled (10.0f, s));

    const auto waveY = y2 + scaled (4.0f, s) + h;
    waveform.setBounds (2 * g, waveY, w - 2 * k - 5 * g, juce::jmax (scaled (10.0f, s), height - waveY - scaled (4.0f, s)));
}

} // namespace bo::gui
