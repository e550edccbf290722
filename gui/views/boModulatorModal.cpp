/*
 * Edits the modulation of one parameter in a pop-up panel: a centre value with a live trace, an
 * LFO section and an envelope follower section. The modulation controls write into one working
 * copy, settings, which commitSettings() hands to the modulation manager as a whole;
 * refreshControls() goes the other way and shows the copy without notifying. The centre knob
 * stands apart, as it drives the parameter itself through an attachment. setTarget() has to bind a
 * parameter and manager before edits reach anything, and it starts the timer that feeds the
 * read-outs and the trace. The two functions at the end build a bound modal and put it into a
 * call-out box that the user can drag by the header band.
 */
#include "boModulatorModal.h"

#include "blocks/NoteValues.h"
#include "core/BoEffectAudioProcessor.h"
#include "core/ModulationManager.h"
#include "gui/CallOut.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/FixedColours.h"

#include <algorithm>
#include <cmath>

namespace bo::gui
{

namespace
{
    // Plain int copies, because settings.waveform holds a number that updateWaveformControls()
    // compares with these two.
    constexpr int waveformChaos = bo::modulation::ModulationSettings::chaos;
    constexpr int waveformPerlin = bo::modulation::ModulationSettings::perlin;

    /** Sets a knob without telling anyone (the working copy is being shown, not edited). */
    void show (juce::Slider& knob, double value)               { knob.setValue (value, juce::dontSendNotification); }
    // Stored numbers count from 0, but JUCE reserves item id 0 for "nothing selected", so ids are
    // one higher: stored 2 selects id 3. setUpBox() subtracts the 1 again.
    void show (juce::ComboBox& box, int storedNumber)           { box.setSelectedId (storedNumber + 1, juce::dontSendNotification); }
    void show (juce::Button& toggle, bool on)                   { toggle.setToggleState (on, juce::dontSendNotification); }
}

// The build methods fill the header, the LFO and the envelope in turn, against a working copy that
// holds only defaults. No manager is bound yet, so nothing can be stored until setTarget().
boModulatorModal::boModulatorModal (boCustomLookAndFeel& lnf) : lookAndFeel (lnf)
{
    getProperties().set ("useBackgroundColour", true);

    // The leading spaces push the text to the right, because resized() puts the enable toggle and
    // the section's strip on the same title row.
    lfoGroup.setText ("       LFO");
    envGroup.setText ("       Signal Env");

    for (auto* group : { &lfoGroup, &envGroup })
    {
        group->setTextLabelPosition (juce::Justification::centredLeft);
        addAndMakeVisible (group);
    }

    buildHeader();
    buildLfoSection();
    buildEnvelopeSection();

    // Set last, so every child (and the text boxes the knobs and boxes made already) takes it.
    setLookAndFeel (&lookAndFeel);
    // Gives the first real layout: scaled() turns 580 x 452 design units into 870 x 678 pixels at
    // a uiScale of 1.5.
    setSize (scaled (580.0f), scaled (452.0f));
}

boModulatorModal::~boModulatorModal()
{
    // The timer and the attachment go first, while the knob and the parameter they work with still
    // exist.
    stopTimer();
    centreAttachment.reset();

    // Strips and modal let go of the look-and-feel here, since it belongs to the caller and is
    // only held by reference.
    for (auto* strip : { &headerStrip, &lfoStrip, &envStrip })
        strip->setCustomLookAndFeel (nullptr);

    setLookAndFeel (nullptr);
}

int boModulatorModal::scaled (float designUnits) const
{
    // The cast cuts the fraction off, so sums of scaled parts can fall short of the scaled sum: at
    // 1.5, two times scaled (5) is 14 while scaled (10) is 15. resized() therefore builds
    // positions from the same scaled parts.
    return (int) (designUnits * lookAndFeel.uiScale);
}

//==================================================================================================
// Construction

void boModulatorModal::setUpKnob (boRandomizableSlider& knob, const juce::String& key, const juce::String& caption,
                                  const juce::String& tooltip, double minimum, double maximum, double interval,
                                  double defaultValue, std::function<void (float)> write)
{
    // Common set-up for a knob that edits one field of the working copy. The write function stores
    // the value in its field, and the handler below then commits the whole copy.
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, scaled (50.0f), scaled (16.0f));
    knob.setName (caption);
    knob.setTooltip (tooltip);
    // The key doubles as the lock key: the randomise methods pass the same key to isUnlocked(). An
    // empty key, as for the note knob, means there is no lock to ask.
    knob.parameterId = key;
    // The range has to come before the value, because a slider limits its value to its range: the
    // release default of 100 would be cut to 10 by the range a new JUCE slider starts with.
    knob.setRange (minimum, maximum, interval);
    knob.defaultValue = defaultValue;
    knob.setValue (defaultValue, juce::dontSendNotification);

    // The handler refers to the knob by reference, which holds because the knob is a member that
    // owns this very handler. The write function is copied into it.
    if (write)
        knob.onValueChange = [this, &knob, write]
        {
            write ((float) knob.getValue());
            commitSettings();
        };

    addAndMakeVisible (knob);
}

void boModulatorModal::setUpBox (boRandomizableComboBox& box, const juce::String& key, const juce::StringArray& items,
                                 const juce::String& tooltip, int defaultItem, std::function<void (int)> write)
{
    // Ids start at 1, so the item at position n has id n + 1, the relation that show() and the
    // handler below rely on.
    box.addItemList (items, 1);
    box.parameterId = key;
    // This default is an item id counted from 1, not a stored number: 3 means the third item,
    // which is stored as 2.
    box.defaultValue = defaultItem;
    box.setTooltip (tooltip);
    box.setSelectedId (1, juce::dontSendNotification);
    box.onChange = [this, &box, write]
    {
        // Id 0 means that nothing is selected; without the check the write function would receive
        // -1 and commit it.
        if (box.getSelectedId() > 0)
        {
            write (box.getSelectedId() - 1);
            commitSettings();
        }
    };

    addAndMakeVisible (box);
}

void boModulatorModal::setUpEnableToggle (RandomizableToggleButton& toggle, const juce::String& key, const juce::String& tooltip,
                                          bool ModulationSettings::* field)
{
    // The pointer to member lets one handler serve both switches: it names the bool in the working
    // copy that this toggle writes.
    toggle.parameterId = key;
    toggle.setTooltip (tooltip);
    toggle.onClick = [this, &toggle, field]
    {
        settings.*field = toggle.getToggleState();
        commitSettings();
        // The whole modal repaints, because paintOverChildren() veils a section according to its
        // toggle.
        repaint();
    };

    addAndMakeVisible (toggle);
}

void boModulatorModal::buildHeader()
{
    titleLabel.setFont (lookAndFeel.getFontForHeight ((float) scaled (16.0f)));
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, lookAndFeel.groupTitleBarTextColour);
    titleLabel.setInterceptsMouseClicks (false, false);   // the title is part of the drag band
    addAndMakeVisible (titleLabel);

    // The strip passes an amount to its randomise callback, which is ignored here and in the two
    // section strips: the draws have fixed spreads.
    headerStrip.setCustomLookAndFeel (&lookAndFeel);
    headerStrip.setTags ({ "modulation" });
    headerStrip.setOnReset ([this] { resetAll(); });
    headerStrip.setOnRandomize ([this] (float) { randomiseAll(); });
    addAndMakeVisible (headerStrip);

    copyButton.setTooltip ("Copy modulation settings");
    copyButton.onClick = [this]
    {
        // There is no manager before setTarget() or after clearTarget().
        if (manager == nullptr)
            return;

        // Copies what the manager holds for this parameter rather than the working copy. The two
        // agree, since each edit is committed at once.
        manager->copyModulation (parameterId);
        pasteButton.setEnabled (true);
    };

    pasteButton.setTooltip ("Paste modulation settings");
    pasteButton.onClick = [this]
    {
        // The clipboard is asked again at the click, as the button's enabled state is only brought
        // up to date in setTarget() and after a copy made here.
        if (manager == nullptr || ! manager->isClipboardValid())
            return;

        manager->pasteModulation (parameterId);
        // The paste went straight to the manager, so the working copy must be read back. Otherwise
        // the next knob movement would commit the old copy over the pasted settings.
        settings = manager->getModulation (parameterId);
        refreshControls();
    };

    closeButton.setTooltip ("Close modulation editor");
    closeButton.onClick = [this]
    {
        // The owner of the window decides how to close; launchModulatorModal() installs a handler
        // that dismisses the call-out box.
        if (onClose)
            onClose();
    };

    for (auto* button : { &copyButton, &pasteButton, &closeButton })
        addAndMakeVisible (button);

    // This knob gets no write function, because its value is the parameter itself and not part of
    // the modulation settings. setTarget() gives it a range and an attachment.
    centreSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    centreSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, scaled (60.0f), scaled (16.0f));
    centreSlider.setTooltip ("Center value: the base parameter value around which modulation oscillates");
    addAndMakeVisible (centreSlider);

    for (auto* label : { &baseLabel, &modLabel })
    {
        label->setFont (lookAndFeel.getFontForHeight ((float) scaled (12.0f)));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setColour (juce::Label::textColourId, lookAndFeel.textColour.withAlpha (0.7f));
        addAndMakeVisible (label);
    }

    // The dashes stay until updateReadouts() finds both a parameter and a manager.
    baseLabel.setText ("Base: --", juce::dontSendNotification);
    modLabel.setText ("Mod: --", juce::dontSendNotification);

    // The box has an empty key and is left out of giveLockMap(), so it cannot be locked; the
    // randomise methods do not touch the mapping.
    setUpBox (mappingBox, {}, { "Linear", "Log", "Prop" }, "Mapping: how modulation offset is applied to the base value", 1,
              [this] (int n) { settings.mappingMode = n; });
}

void boModulatorModal::buildLfoSection()
{
    lfoStrip.setCustomLookAndFeel (&lookAndFeel);
    lfoStrip.setTags ({ "modulation-lfo" });
    lfoStrip.setOnReset ([this] { resetLfo(); });
    lfoStrip.setOnRandomize ([this] (float) { randomiseLfo(); });
    addAndMakeVisible (lfoStrip);

    setUpEnableToggle (lfoEnableButton, lfoEnableKey, "Enable/disable LFO modulation", &ModulationSettings::lfoEnabled);

    // The default given here belongs to the knob alone. resetLfo() takes its values from a
    // default-constructed ModulationSettings, so the two are set in different places.
    setUpKnob (rateSlider, rateKey, "Rate", "LFO speed: controls how fast the modulation oscillates",
               0.0, 1.0, 0.01, 0.5, [this] (float v) { settings.rate = v; });

    setUpKnob (noteSlider, {}, "Note", "Note value - syncs LFO rate to DAW tempo",
               0.0, NoteValues::count - 1, 1.0, NoteValues::defaultIndex, [this] (float v) { settings.noteValueIndex = (int) v; });
    // Replaces the number in the text box by the name of the note value. The limit keeps the index
    // inside the table for whatever value the slider passes.
    noteSlider.textFromValueFunction = [] (double v) { return NoteValues::name (juce::jlimit (0, NoteValues::count - 1, (int) v)); };
    // setUpKnob() already wrote the text as a number, so it has to be made again with the new
    // function.
    noteSlider.updateText();
    // Rate and note knob share one place in the layout. The rate shows until refreshControls() has
    // read the tempo sync setting.
    noteSlider.setVisible (false);

    syncButton.setIcon (Icon::tempoSync);
    // The button flips its state before onClick runs, so the handler reads the new state.
    syncButton.setClickingTogglesState (true);
    syncButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    syncButton.setTooltip ("Sync LFO rate to DAW tempo");
    syncButton.normalColour = lookAndFeel.textColour;
    syncButton.hoverColour = lookAndFeel.randomizableColour;
    syncButton.toggledColour = lookAndFeel.fillColour;
    syncButton.onClick = [this]
    {
        settings.tempoSync = syncButton.getToggleState();
        commitSettings();
        updateRateVisibility();
        resized();
    };
    addAndMakeVisible (syncButton);

    setUpKnob (depthSlider, lfoDepthKey, "Depth", "LFO depth: amount of modulation applied to the parameter",
               0.0, 1.0, 0.01, 0.5, [this] (float v) { settings.lfoDepth = v; });

    // The waveform decides which of the chaos and Perlin knobs show, so it writes itself.
    setUpBox (waveformBox, waveformKey, makeWaveformItems(), "LFO waveform shape", 1, [this] (int n)
    {
        settings.waveform = n;
        updateWaveformControls();
    });

    setUpKnob (smoothSlider, smoothingKey, "Smooth", "Smoothing: reduces abrupt changes in modulation output",
               0.0, 1.0, 0.01, 0.0, [this] (float v) { settings.smoothing = v; });
    // Phase is a fraction of the cycle from 0 to 1, as are the other LFO amounts here except the
    // seed, which moves in whole steps from 0 to 99.
    setUpKnob (phaseSlider, phaseKey, "Phase", "Phase offset: shifts the starting point of the LFO cycle",
               0.0, 1.0, 0.01, 0.0, [this] (float v) { settings.phase = v; });
    setUpKnob (chaosSlider, chaosAmountKey, "Chaos", "Chaos amount: 0=periodic, 1=fully chaotic",
               0.0, 1.0, 0.01, 0.5, [this] (float v) { settings.chaosAmount = v; });
    setUpKnob (detailSlider, perlinOctavesKey, "Detail", "Perlin detail: 0=smooth, 1=detailed (more octaves)",
               0.0, 1.0, 0.01, 0.5, [this] (float v) { settings.perlinOctaves = v; });
    setUpKnob (seedSlider, perlinOffsetKey, "Seed", "Perlin seed: generates unique noise patterns (0-99)",
               0.0, 99.0, 1.0, 0.0, [this] (float v) { settings.perlinOffset = v; });

    setUpBox (lfoCombineBox, lfoCombineKey, makeCombineModeItems(), "How LFO combines with other modulation sources", 1,
              [this] (int n) { settings.lfoCombineMode = n; });

    // Hides the knobs that the current waveform has no use for. This also runs resized() while the
    // modal still has no size; the setSize() that ends the constructor lays everything out again.
    updateWaveformControls();
}

void boModulatorModal::buildEnvelopeSection()
{
    envStrip.setCustomLookAndFeel (&lookAndFeel);
    envStrip.setTags ({ "modulation-env" });
    envStrip.setOnReset ([this] { resetEnvelope(); });
    envStrip.setOnRandomize ([this] (float) { randomiseEnvelope(); });
    addAndMakeVisible (envStrip);

    setUpEnableToggle (envEnableButton, envEnableKey, "Enable/disable envelope follower modulation", &ModulationSettings::envEnabled);

    setUpKnob (attackSlider, envAttackKey, "Attack", "Attack: how quickly envelope responds to level increases (ms)",
               1.0, 100.0, 0.1, 10.0, [this] (float v) { settings.envAttackMs = v; });
    setUpKnob (releaseSlider, envReleaseKey, "Release", "Release: how quickly envelope responds to level decreases (ms)",
               10.0, 1000.0, 1.0, 100.0, [this] (float v) { settings.envReleaseMs = v; });
    // A skew of 0.5 squares the knob's position, which gives the low values more travel: halfway
    // round is 10 + 990 * 0.25, about 258 ms, instead of 505 ms.
    releaseSlider.setSkewFactor (0.5);
    setUpKnob (thresholdSlider, envThresholdKey, "Thresh", "Threshold: minimum signal level required for envelope to activate",
               0.0, 1.0, 0.01, 0.0, [this] (float v) { settings.envThreshold = v; });
    setUpKnob (amountSlider, envAmountKey, "Amount", "Amount: multiplier for envelope effect (higher = more dramatic)",
               0.0, 9.0, 0.01, 1.0, [this] (float v) { settings.envAmount = v; });
    // The same skew puts 9 * 0.25 = 2.25 at the middle of the knob, leaving fine control around
    // the default of 1.
    amountSlider.setSkewFactor (0.5);

    // A double click picks "Sidechain", while the record's default and the strip's reset give "Input".
    setUpBox (sourceBox, envSourceKey, { "Input", "Player", "Sidechain" }, "Source: which audio signal to follow for envelope", 3,
              [this] (int n) { settings.envSource = n; });

    invertButton.setButtonText ("1-env");
    invertButton.setTooltip ("Invert envelope: loud = low, quiet = high");
    // Written by hand since this button has no lock key and needs no repaint of the section veil.
    invertButton.onClick = [this]
    {
        settings.envInvert = invertButton.getToggleState();
        commitSettings();
    };
    addAndMakeVisible (invertButton);

    setUpBox (envCombineBox, envCombineKey, makeCombineModeItems(), "How envelope combines with other modulation sources", 1,
              [this] (int n) { settings.envCombineMode = n; });
}

// The position in this list is the stored waveform number: "Sin" is 0, "Chaos" 7 and "Perlin" 8.
// The order has to agree with ModulationSettings, because updateWaveformControls() compares the
// stored number with its constants.
juce::StringArray boModulatorModal::makeWaveformItems()
{
    return { "Sin", "Tri", "Saw", "Rmp", "Sqr", "S&H", "Smth", "Chaos", "Perlin" };
}

// The position is the stored combine mode, 0 to 4, and the randomise methods draw from exactly
// five. A new mode needs a change in both places.
juce::StringArray boModulatorModal::makeCombineModeItems()
{
    // +, -, multiplication sign, division sign, small o with stroke (average).
    return { "+", "-", juce::String::charToString ((juce::juce_wchar) 0x00D7), juce::String::charToString ((juce::juce_wchar) 0x00F7),
             juce::String::charToString ((juce::juce_wchar) 0x00F8) };
}

//==================================================================================================
// Binding

juce::RangedAudioParameter* boModulatorModal::getTargetParameter() const
{
    // Null without a binding, without an id, or when the tree does not know the id, so callers
    // check the result.
    return parameters != nullptr && parameterId.isNotEmpty() ? parameters->getParameter (parameterId) : nullptr;
}

// Can be called again to move the modal to another parameter: the old attachment is released, the
// new one made, and settings, read-outs and history start afresh for the new id.
void boModulatorModal::setTarget (const juce::String& newParameterId, const juce::String& newDisplayName, boModulationManager* newManager,
                                  RandomizableMap* newLockMap, juce::AudioProcessorValueTreeState* newParameters)
{
    parameterId = newParameterId;
    displayName = newDisplayName;
    manager = newManager;
    parameters = newParameters;
    // Has to come before the knob takes its new range and id, so that the knob is no longer tied
    // to the previous parameter while it changes.
    releaseCentre();
    giveLockMap (newLockMap);

    if (auto* parameter = getTargetParameter())
    {
        const auto& range = parameter->getNormalisableRange();
        // The parameter's range works in float and the slider's in double, so the range is carried
        // over field by field, skew included.
        centreSlider.setNormalisableRange ({ range.start, range.end, range.interval, range.skew, range.symmetricSkew });
        centreSlider.parameterId = parameterId;
        centreSlider.setName (displayName);
        // The parameter reports its default as a position from 0 to 1, while the knob wants it in
        // the parameter's own units.
        centreSlider.defaultValue = range.convertFrom0to1 (parameter->getDefaultValue());
        // Needed although giveLockMap() just did the same for this knob: at that time the knob's
        // parameterId was still empty.
        centreSlider.updateRandomizableProperty();
        // From here on the attachment keeps knob and parameter in step, beginning with the
        // parameter's current value.
        centreAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (*parameters, parameterId, centreSlider);

        if (manager != nullptr)
            manager->addSlider (&centreSlider);
    }

    settings = manager != nullptr ? manager->getModulation (parameterId) : ModulationSettings {};
    titleLabel.setText (displayName + " Mod", juce::dontSendNotification);
    refreshControls();
    pasteButton.setEnabled (manager != nullptr && manager->isClipboardValid());

    // Drops the previous target's trace, so that the graph does not mix two parameters.
    history.fill (0.0f);
    historyWriteIndex = 0;
    startTimerHz (30);
    // Applies the uiScale of this moment, which may differ from the one at construction.
    setSize (scaled (580.0f), scaled (452.0f));
}

// Stops the timer before the pointers go. Afterwards commitSettings() and updateReadouts() do
// nothing, since they check for null, and the controls keep showing the last working copy.
void boModulatorModal::clearTarget()
{
    stopTimer();
    releaseCentre();
    manager = nullptr;
    parameters = nullptr;
    giveLockMap (nullptr);
}

void boModulatorModal::releaseCentre()
{
    // The attachment goes first, as it listens to both the knob and the parameter. Clearing the id
    // then leaves the knob naming no parameter.
    centreAttachment.reset();
    centreSlider.parameterId = {};

    // The attachment leaves text functions behind that refer to its parameter.
    centreSlider.textFromValueFunction = nullptr;
    centreSlider.valueFromTextFunction = nullptr;
}

// Passes the map, or null to take it away, to the controls that have a lock key. Note knob,
// mapping box, sync and invert button are missing because they have none.
void boModulatorModal::giveLockMap (RandomizableMap* newLockMap)
{
    lockMap = newLockMap;

    for (auto* knob : { &centreSlider, &rateSlider, &depthSlider, &smoothSlider, &phaseSlider, &chaosSlider, &detailSlider,
                        &seedSlider, &attackSlider, &releaseSlider, &thresholdSlider, &amountSlider })
    {
        knob->lockMap = lockMap;
        knob->updateRandomizableProperty();
    }

    for (auto* box : { &waveformBox, &lfoCombineBox, &sourceBox, &envCombineBox })
    {
        box->lockMap = lockMap;
        box->updateRandomizableProperty();
    }

    for (auto* toggle : { &lfoEnableButton, &envEnableButton })
    {
        toggle->lockMap = lockMap;
        toggle->updateRandomizableProperty();
        // Toggles need this extra call to show their lock state; knobs and boxes get by with the
        // property update.
        toggle->updateLockColour();
    }
}


//==================================================================================================
// Settings

void boModulatorModal::commitSettings()
{
    // Sends the complete record, not just the changed field, so the working copy must be up to
    // date before each commit.
    if (manager != nullptr)
        manager->setModulation (parameterId, settings);
}

// Uses the silent show() functions throughout. A notifying change would come back as an edit and
// replace the stored value by the knob's rounded one: a drawn rate of 0.1234 shows as 0.12, yet
// settings keeps 0.1234 until the knob is moved.
void boModulatorModal::refreshControls()
{
    show (mappingBox, settings.mappingMode);
    show (lfoEnableButton, settings.lfoEnabled);
    show (rateSlider, settings.rate);
    show (noteSlider, settings.noteValueIndex);
    show (syncButton, settings.tempoSync);
    show (depthSlider, settings.lfoDepth);
    show (waveformBox, settings.waveform);
    show (smoothSlider, settings.smoothing);
    show (phaseSlider, settings.phase);
    show (chaosSlider, settings.chaosAmount);
    show (detailSlider, settings.perlinOctaves);
    show (seedSlider, settings.perlinOffset);
    show (lfoCombineBox, settings.lfoCombineMode);
    // These two read settings rather than the controls, and decide which of the knobs sharing a
    // place are visible.
    updateRateVisibility();
    updateWaveformControls();

    show (envEnableButton, settings.envEnabled);
    show (attackSlider, settings.envAttackMs);
    show (releaseSlider, settings.envReleaseMs);
    show (thresholdSlider, settings.envThreshold);
    show (amountSlider, settings.envAmount);
    show (sourceBox, settings.envSource);
    show (invertButton, settings.envInvert);
    show (envCombineBox, settings.envCombineMode);
    // The section veils depend on the toggles just set, so the whole modal is painted again.
    repaint();
}

void boModulatorModal::updateRateVisibility()
{
    // Exactly one of the two is visible, as both have the same bounds.
    rateSlider.setVisible (! settings.tempoSync);
    noteSlider.setVisible (settings.tempoSync);
}

void boModulatorModal::updateWaveformControls()
{
    // Chaos and detail knob share a column, which works because one waveform number can match only
    // one of the two constants.
    chaosSlider.setVisible (settings.waveform == waveformChaos);
    detailSlider.setVisible (settings.waveform == waveformPerlin);
    seedSlider.setVisible (settings.waveform == waveformPerlin);
    resized();
}

bool boModulatorModal::isUnlocked (const juce::String& key) const
{
    return gestures::isUnlocked (lockMap, key);
}

void boModulatorModal::resetAll()
{
    // Notifies on purpose, unlike show(): the attachment has to hear the change to pass the
    // default on to the parameter.
    if (auto* parameter = getTargetParameter())
        centreSlider.setValue (parameter->getNormalisableRange().convertFrom0to1 (parameter->getDefaultValue()), juce::sendNotificationSync);

    // Clears the whole record, including switches, mapping, tempo sync and note value, which the
    // section resets leave alone. Locks are not asked by this or the section resets.
    settings = {};
    refreshControls();
    commitSettings();
}

void boModulatorModal::resetLfo()
{
    // The LFO's switch, waveform and tempo sync are choices, not amounts: they stay.
    const ModulationSettings d;
    // Copied field by field, so that the envelope half and the mapping survive. The note value is
    // not reset either.
    settings.rate = d.rate;
    settings.lfoDepth = d.lfoDepth;
    settings.lfoCombineMode = d.lfoCombineMode;
    settings.smoothing = d.smoothing;
    settings.phase = d.phase;
    settings.chaosAmount = d.chaosAmount;
    settings.perlinOctaves = d.perlinOctaves;
    settings.perlinOffset = d.perlinOffset;
    refreshControls();
    commitSettings();
}

void boModulatorModal::resetEnvelope()
{
    // The section's on/off switch is left out, so a reset does not switch the follower on or off.
    const ModulationSettings d;
    settings.envAttackMs = d.envAttackMs;
    settings.envReleaseMs = d.envReleaseMs;
    settings.envThreshold = d.envThreshold;
    settings.envAmount = d.envAmount;
    settings.envSource = d.envSource;
    settings.envInvert = d.envInvert;
    settings.envCombineMode = d.envCombineMode;
    refreshControls();
    commitSettings();
}

// Changes only the working copy, skipping locked fields. The callers, randomiseAll() and
// randomiseLfo(), refresh the controls and commit afterwards.
void boModulatorModal::randomiseLfoShape (juce::Random& random)
{
    const auto r = [&random] { return random.nextFloat(); };

    // The 0.1 floor keeps a drawn depth from vanishing: a draw of 0 gives 0.1, a draw of 0.5 gives
    // 0.55.
    if (isUnlocked (lfoDepthKey))       settings.lfoDepth = 0.1f + 0.9f * r();
    if (isUnlocked (rateKey))           settings.rate = r();
    if (isUnlocked (waveformKey))       settings.waveform = random.nextInt (ModulationSettings::numWaveforms);
    // The product of two draws leans towards little smoothing: 0.5 and 0.6 give 0.3, and the
    // average is 0.25 instead of 0.5.
    if (isUnlocked (smoothingKey))      settings.smoothing = r() * r();
    if (isUnlocked (phaseKey))          settings.phase = r();
}

// The follower's part of both envelope draws; like randomiseLfoShape() it leaves refresh and
// commit to the caller.
void boModulatorModal::randomiseFollower (juce::Random& random)
{
    const auto r = [&random] { return random.nextFloat(); };

    if (isUnlocked (envAttackKey))      settings.envAttackMs = 1.0f + 99.0f * r();
    // Spread evenly in milliseconds, not along the skewed knob: a draw of 0.5 gives 505 ms, well
    // past the knob's middle.
    if (isUnlocked (envReleaseKey))     settings.envReleaseMs = 10.0f + 990.0f * r();
    // Threshold and amount use only part of their knobs' ranges, 0 to 0.5 of 1 and 0.5 to 4 of 9,
    // which keeps the extremes out of the draw.
    if (isUnlocked (envThresholdKey))   settings.envThreshold = 0.5f * r();
    if (isUnlocked (envAmountKey))      settings.envAmount = 0.5f + 3.5f * r();
    // The upper bound of nextInt() is excluded, so this gives 0, 1 or 2, one for each item of the
    // source box.
    if (isUnlocked (envSourceKey))      settings.envSource = random.nextInt (3);
}

void boModulatorModal::randomiseAll()
{
    juce::Random random;

    // Draws a position along the knob's travel and converts it, so a skewed range is covered
    // evenly as the user sees it. The notification carries the value to the parameter.
    if (auto* parameter = getTargetParameter(); parameter != nullptr && isUnlocked (parameterId))
        centreSlider.setValue (centreSlider.proportionOfLengthToValue (random.nextDouble()), juce::sendNotificationSync);

    // The two switches and the source keep their locks too: a lock the user set is never ignored.
    if (isUnlocked (lfoEnableKey))      settings.lfoEnabled = random.nextFloat() < 0.7f;
    // The switches are drawn independently. When neither is locked, the LFO comes on in about 70
    // of 100 runs and the follower in 30, and both end up off in about 21 (0.3 * 0.7).
    if (isUnlocked (envEnableKey))      settings.envEnabled = random.nextFloat() < 0.3f;

    // Chaos, Perlin, the combine modes, mapping, sync, note value and invert stay as they are.
    randomiseLfoShape (random);
    randomiseFollower (random);
    refreshControls();
    commitSettings();
}

void boModulatorModal::randomiseLfo()
{
    // Goes further than randomiseAll(), with the chaos, Perlin and combine settings as well, but
    // leaves switch, tempo sync and note value alone.
    juce::Random random;
    randomiseLfoShape (random);

    if (isUnlocked (chaosAmountKey))    settings.chaosAmount = random.nextFloat();
    if (isUnlocked (perlinOctavesKey))  settings.perlinOctaves = random.nextFloat();
    if (isUnlocked (perlinOffsetKey))   settings.perlinOffset = (float) random.nextInt (100);   // a whole seed, as the knob shows
    if (isUnlocked (lfoCombineKey))     settings.lfoCombineMode = random.nextInt (5);

    refreshControls();
    commitSettings();
}

void boModulatorModal::randomiseEnvelope()
{
    juce::Random random;
    randomiseFollower (random);
    // Drawn without asking for a lock, because the invert button has no lock key.
    settings.envInvert = random.nextBool();

    if (isUnlocked (envCombineKey))     settings.envCombineMode = random.nextInt (5);

    refreshControls();
    commitSettings();
}

//==================================================================================================
// Read-out

void boModulatorModal::updateReadouts()
{
    auto* parameter = getTargetParameter();

    if (parameter == nullptr || manager == nullptr)
        return;

    // The parameter makes both texts itself, so base and modulated value appear in its own format
    // and units.
    const auto baseText = parameter->getText (parameter->getValue(), 64);
    const auto modulated = manager->getModulatedValue (parameterId);
    // The modulated value comes in the parameter's units, while getText() expects a position from
    // 0 to 1.
    const auto position = parameter->getNormalisableRange().convertTo0to1 (modulated);
    // The check for finite values is needed beside the limit: comparisons with NaN are false, so
    // jlimit() would pass NaN through. Such a position is shown as 0.
    const auto modText = parameter->getText (std::isfinite (position) ? juce::jlimit (0.0f, 1.0f, position) : 0.0f, 64);

    baseLabel.setText ("Base: " + baseText, juce::dontSendNotification);
    modLabel.setText ("Mod: " + modText, juce::dontSendNotification);
}

void boModulatorModal::timerCallback()
{
    updateReadouts();

    if (manager != nullptr)
    {
        // Writes over the oldest entry and moves on, wrapping at historySize. Afterwards the index
        // points at the entry that is now oldest, where the drawing starts.
        history[(size_t) historyWriteIndex] = manager->getNormalisedModulation (parameterId);
        historyWriteIndex = (historyWriteIndex + 1) % historySize;

        // The limits follow what the buffer holds now, so the graph scales itself and zooms in
        // again once a peak has been overwritten.
        const auto [lowest, highest] = std::minmax_element (history.begin(), history.end());
        historyMin = *lowest;
        historyMax = *highest;

        // A flat trace would give a span of almost nothing to divide by. With these limits a
        // resting 0 lies at (0 + 0.01) / 0.02 = 0.5, half way up.
        if (historyMax - historyMin < 0.001f)
        {
            historyMin = -0.01f;
            historyMax = 0.01f;
        }
    }

    // Only the graph needs painting here; the labels repaint themselves when their text changes.
    repaint (graphArea);
}

void boModulatorModal::paint (juce::Graphics& g)
{
    // The area is empty until resized() has run.
    if (graphArea.getWidth() > 0 && graphArea.getHeight() > 0)
        drawModulationGraph (g, graphArea);
}

void boModulatorModal::drawModulationGraph (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (lookAndFeel.buttonTrackColour);
    g.fillRect (area);

    const auto x = (float) area.getX(), y = (float) area.getY(), w = (float) area.getWidth(), h = (float) area.getHeight();

    if (w < 4.0f || h < 4.0f)
        return;

    // A strip at the right is kept free of the trace for the two limit labels.
    const auto labelWidth = (float) scaled (28.0f);
    const auto plotWidth = w - labelWidth;
    auto range = historyMax - historyMin;

    // Keeps the divisions below away from a zero span, for a paint that comes before the first
    // timer tick has set the limits.
    if (range < 0.001f)
        range = 0.2f;

    if (historyMin <= 0.0f && historyMax >= 0.0f)
    {
        g.setColour (colours::onDisplay().withAlpha (0.5f));
        // The zero line is drawn only when 0 lies within the limits. From -0.25 to 0.75 it sits a
        // quarter of the height above the bottom edge; the subtraction is there because y grows
        // downwards.
        g.drawHorizontalLine ((int) (y + h - (-historyMin / range) * h), x, x + plotWidth);
    }

    juce::Path trace;

    for (int i = 0; i < historySize; ++i)
    {
        // Starts at the write index, the oldest entry, and wraps round, so time runs from left to
        // right with the newest value at the right edge.
        const auto value = history[(size_t) ((historyWriteIndex + i) % historySize)];
        // Dividing by historySize - 1 puts the first point on the left edge and the last one
        // exactly on plotWidth.
        const auto px = x + (float) i * plotWidth / (float) (historySize - 1);
        const auto py = y + h - h * juce::jlimit (0.0f, 1.0f, (value - historyMin) / range);

        if (i == 0)
            trace.startNewSubPath (px, py);
        else
            trace.lineTo (px, py);
    }

    g.setColour (lookAndFeel.modulationColour);
    g.strokePath (trace, juce::PathStrokeType (1.5f));

    const auto labelHeight = (float) scaled (10.0f);
    g.setColour (colours::onDisplay().withAlpha (0.8f));
    g.setFont (lookAndFeel.getFontForHeight ((float) scaled (9.0f)));
    g.drawText (juce::String (historyMax, 2), juce::Rectangle<float> (x + plotWidth + 2.0f, y + 2.0f, labelWidth - 4.0f, labelHeight),
                juce::Justification::centredLeft, false);
    g.drawText (juce::String (historyMin, 2), juce::Rectangle<float> (x + plotWidth + 2.0f, y + h - labelHeight - 2.0f, labelWidth - 4.0f, labelHeight),
                juce::Justification::centredLeft, false);
}

// The veil has to lie on top of the knobs, which paint() cannot do, as it draws beneath the
// children. It is only painted: the controls of a section that is off can still be edited.
void boModulatorModal::paintOverChildren (juce::Graphics& g)
{
    if (! lfoEnableButton.getToggleState())
        lookAndFeel.fillDisabledOverlay (g, lfoGroup.getBounds());

    if (! envEnableButton.getToggleState())
        lookAndFeel.fillDisabledOverlay (g, envGroup.getBounds());
}

//==================================================================================================
// Moving the call-out box by its header band

void boModulatorModal::mouseDown (const juce::MouseEvent& e)
{
    // The same 30 units as the header band in resized(); a press further down starts no drag.
    if (e.y > scaled (30.0f))
        return;

    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
    {
        // Screen positions are used because the modal moves along with the box, so positions
        // relative to it would shift during the drag.
        dragStartMouse = e.getScreenPosition();
        dragStartBox = box->getPosition();
        dragging = true;
    }
}

void boModulatorModal::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Counts from the start of the drag instead of adding up steps: a pointer that went from (100,
    // 50) to (130, 40) puts the box 30 right and 10 up from where it began.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->setTopLeftPosition (dragStartBox + (e.getScreenPosition() - dragStartMouse));
}

void boModulatorModal::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

//==================================================================================================
// Layout

void boModulatorModal::resized()
{
    // Lays out everything from the scaled sizes below. The numbers in the following comments are
    // for a scale of 1.
    const auto s = [this] (float n) { return scaled (n); };
    const auto w = getWidth();
    const auto q = s (22.0f), k = s (60.0f);
    const auto sh = (int) (lookAndFeel.buttonSize * lookAndFeel.uiScale);
    // The header strip's preferred width is used for all three strips.
    const auto sw = headerStrip.getPreferredWidth();
    const auto m5 = s (5.0f), m8 = s (8.0f), band = s (30.0f);

    // Header band: strip, Copy, Paste, title, "x".
    headerStrip.setBounds (m5, (band - sh) / 2, sw, sh);
    copyButton.setBounds (sw + 2 * m5, (band - q) / 2, s (60.0f), q);
    pasteButton.setBounds (sw + 3 * m5 + s (60.0f), (band - q) / 2, s (60.0f), q);
    closeButton.setBounds (w - m5 - s (25.0f), (band - q) / 2, s (25.0f), q);
    // Begins 5 past the Paste button, which ends at sw + 135, and the width below leaves the same
    // gap before the close button.
    const auto titleX = sw + 4 * m5 + 2 * s (60.0f);
    titleLabel.setBounds (titleX, 0, w - 2 * m5 - titleX - s (25.0f), band);

    // Centre value row: knob, read-outs and mapping, trace.
    const auto row = band + 3 * m5;
    centreSlider.setBounds (m5, row, k, k);
    baseLabel.setBounds (k + 2 * m5, row + k / 4, s (80.0f), s (16.0f));
    modLabel.setBounds (k + 2 * m5, row + k / 2, s (80.0f), s (16.0f));
    mappingBox.setBounds (k + 2 * m5, row + k / 2 + s (16.0f) + s (2.0f), s (75.0f), s (22.0f));
    // Takes what is left beside the read-outs: it begins at 155 and, in a modal 580 wide, is 420
    // wide, ending 5 before the right edge.
    graphArea = { k + 3 * m5 + s (80.0f), row, w - 4 * m5 - k - s (80.0f), k };

    // The two groups.
    const auto groupHeight = s (22.0f) + 3 * m8 + k + s (24.0f) + s (10.0f);
    const auto lfoTop = band + 4 * m5 + s (75.0f);
    const auto envTop = lfoTop + groupHeight + m5;
    lfoGroup.setBounds (m5, lfoTop, w - 2 * m5, groupHeight);
    envGroup.setBounds (m5, envTop, w - 2 * m5, groupHeight);

    const auto titleOffset = (s (24.0f) - q) / 2 + m8 / 3;
    const auto placeTitleRow = [&] (juce::Component& toggle, juce::Component& strip, int top)
    {
        // Toggle and strip lie inside the group's bounds on its title row, so the veil of a
        // disabled section covers them too.
        toggle.setBounds (m5 + m8 / 2, top + titleOffset, q, q);
        strip.setBounds (q + 2 * m5 + m8 / 2, top + titleOffset + (q - sh) / 2, sw, sh);
    };

    placeTitleRow (lfoEnableButton, lfoStrip, lfoTop);
    placeTitleRow (envEnableButton, envStrip, envTop);

    // LFO: rate (or note) with the sync toggle, then depth, smooth, phase and the waveform's knobs.
    const auto lfoKnobs = lfoTop + s (24.0f) + m8 + s (10.0f);
    rateSlider.setBounds (m5 + m8, lfoKnobs, k, k);
    noteSlider.setBounds (m5 + m8, lfoKnobs, k, k);
    syncButton.setBounds (k + m5, lfoKnobs + (k - s (20.0f)) / 2 + s (10.0f), s (20.0f), s (20.0f));

    // Columns start behind the sync toggle and are one knob plus a gap apart: 90, 155, 220, 285
    // and 350.
    const auto column = [&] (int i) { return k + 2 * m5 + s (20.0f) + i * (k + m5); };
    depthSlider.setBounds (column (0), lfoKnobs, k, k);
    smoothSlider.setBounds (column (1), lfoKnobs, k, k);
    phaseSlider.setBounds (column (2), lfoKnobs, k, k);
    chaosSlider.setBounds (column (3), lfoKnobs, k, k);
    // Same column as the chaos knob, since updateWaveformControls() never shows both.
    detailSlider.setBounds (column (3), lfoKnobs, k, k);
    seedSlider.setBounds (column (4), lfoKnobs, k, k);

    const auto lfoBoxes = lfoKnobs + k + m8;
    waveformBox.setBounds (m5 + m8, lfoBoxes, s (75.0f), s (22.0f));
    lfoCombineBox.setBounds (w - m5 - m8 - s (48.0f), lfoBoxes, s (48.0f), s (22.0f));

    // Envelope: four knobs, then source, invert and combine.
    const auto envKnobs = envTop + s (24.0f) + m8 + s (10.0f);
    int i = 0;

    // No sync toggle here, so the four knobs start at the group's left margin: 13, 78, 143 and
    // 208.
    for (auto* knob : { &attackSlider, &releaseSlider, &thresholdSlider, &amountSlider })
        knob->setBounds (m5 + m8 + (i++) * (k + m5), envKnobs, k, k);

    const auto envBoxes = envKnobs + k + m8;
    sourceBox.setBounds (m5 + m8, envBoxes, s (90.0f), s (22.0f));
    invertButton.setBounds (2 * m5 + m8 + s (90.0f), envBoxes, s (65.0f), s (22.0f));
    envCombineBox.setBounds (w - m5 - m8 - s (48.0f), envBoxes, s (48.0f), s (22.0f));
}

//==================================================================================================
std::unique_ptr<boModulatorModal> makeModulatorModal (boCustomLookAndFeel& lookAndFeel, BoEffectAudioProcessor& processor,
                                                      const juce::String& parameterId, const juce::String& displayName)
{
    // The modal is bound and its timer runs before it is shown. It keeps plain pointers to the
    // processor's manager, lock map and parameters, so it must be gone, or unbound with
    // clearTarget(), before the processor is.
    auto modal = std::make_unique<boModulatorModal> (lookAndFeel);
    modal->setTarget (parameterId, displayName, &processor.getModulationManager(), &processor.getRandomizableMap(),
                      &processor.getParameters());
    return modal;
}

juce::CallOutBox& launchModulatorModal (std::unique_ptr<boModulatorModal> modal, juce::Rectangle<int> screenArea, juce::Component* keepInside)
{
    // The plain pointer is taken before the move, as the unique_ptr is empty afterwards while the
    // modal lives on inside the box.
    auto* content = modal.get();
    auto& box = callout::launch (std::move (modal), screenArea, keepInside);
    box.setLookAndFeel (&content->getCustomLookAndFeel());

    // Dismissal is posted, so the modal is not deleted inside its own button's click.
    content->onClose = [safeBox = juce::Component::SafePointer<juce::CallOutBox> (&box)]
    {
        // The pointer turns null once the box is deleted, so a late close request does nothing.
        if (safeBox != nullptr)
            safeBox->dismiss();
    };

    return box;
}

} // namespace bo::gui
