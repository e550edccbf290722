/*
 * Builds the plug-in's header, lays it out and keeps it in step with the modulation engine, the
 * parameters and two pop-up panels. The global knobs send their changes to the engine, and
 * attachParameters ties the same knobs to parameters; globalTempoSync decides whether the rate or
 * the note knob shows and may send. Values for the settings panel come in through setters and are
 * copied to it silently, while the user's choices leave through callbacks. A new scale goes into
 * the look and feel before the editor is resized, because layout and painting read it there. A
 * timer feeds the meters.
 */
#include "boHeader.h"

#include "SiteLinks.h"
#include "blocks/NoteValues.h"
#include "blocks/ParameterIds.h"
#include "core/ModulationManager.h"
#include "core/SettingsManager.h"
#include "gui/EmbeddedResources.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/boDesktopTooltip.h"
#include "gui/FixedColours.h"

#include <cmath>

namespace
{
    // Rounds towards zero for negative values too: -5.5 becomes -5, so subtracting a truncated -5
    // units in resized() equals adding a truncated 5.
    int truncated (float v) noexcept { return (int) v; }

    // Turns a linear level into decibels for the meters: 1 gives 0 dB, 0.5 about -6 dB. Zero and
    // negative input, which have no logarithm, give the floor of -100 dB, and so does anything
    // quieter, such as 0.000001 (-120 dB).
    float levelToDb (float level) noexcept
    {
        return level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -100.0f) : -100.0f;
    }

    void setUpCommandButton (juce::Component& owner, boTextButton& button, const juce::String& text, const juce::String& tooltip)
    {
        button.setButtonText (text);
        button.setTooltip (tooltip);
        owner.addAndMakeVisible (button);
    }
}

boHeader::boHeader (boCustomLookAndFeel* lookAndFeelToUse)
    : lookAndFeel (lookAndFeelToUse),
      makerLink ("brevant olsker", juce::URL (bo::links::makerSite))
{
    addAndMakeVisible (randomizationStrip);
    randomizationStrip.setCustomLookAndFeel (lookAndFeel);
    randomizationStrip.setTags ({ "global" });
    randomizationStrip.preferredGradientWidth = 81;

    setUpCommandButton (*this, undoButton, "undo", "Undo last change");
    setUpCommandButton (*this, redoButton, "redo", "Redo last undone change");
    setUpCommandButton (*this, resetButton, "reset", "Panic reset: re-initialize all DSP state without changing parameters");
    setUpCommandButton (*this, saveButton, "save", "Save preset");
    setUpCommandButton (*this, loadButton, "load", "Load preset");
    setUpCommandButton (*this, copyButton, "c", "Copy current settings to clipboard (for pasting into another slot)");
    setUpCommandButton (*this, pasteButton, "p", "Paste copied settings into current slot");
    setUpCommandButton (*this, settingsButton, "settings", "Plugin settings");
    setUpCommandButton (*this, aboutButton, "about", "About vellicor v2");
    settingsButton.onClick = [this] { showSettingsPanel(); };
    aboutButton.onClick = [this] { showAboutPanel(); };

    tooltipsToggle.setButtonText ("tooltips");
    tooltipsToggle.setToggleState (true, juce::dontSendNotification);
    tooltipsToggle.setTooltip ("Enable/disable tooltips");
    tooltipsToggle.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    tooltipsToggle.onClick = [this]
    {
        if (desktopTooltip == nullptr)
            return;

        desktopTooltip->enabled = tooltipsToggle.getToggleState();

        if (! desktopTooltip->enabled)
            desktopTooltip->hideTip();
    };
    addAndMakeVisible (tooltipsToggle);

    if (lookAndFeel != nullptr)
        makerLink.setColour (juce::HyperlinkButton::textColourId, lookAndFeel->textColour);
    makerLink.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (makerLink);

    setUpCommandButton (*this, tunerButton, "tuner", "Toggle tuner (Alt+Click for DAW parameter menu)");
    tunerButton.setClickingTogglesState (true);
    setUpCommandButton (*this, learnButton, "learn", "Learn input level for 3 seconds and auto-set input gain");

    learningLabel.setText ("learning...", juce::dontSendNotification);
    learningLabel.setJustificationType (juce::Justification::centred);
    if (lookAndFeel != nullptr)
    {
        learningLabel.setColour (juce::Label::textColourId, lookAndFeel->textColour);
        learningLabel.setFont (lookAndFeel->getScaledFont());
    }
    addChildComponent (learningLabel);

    inputGainSlider.setName ("input");
    inputGainSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    inputGainSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
    inputGainSlider.setTextValueSuffix (" dB");
    inputGainSlider.setComponentID ({});
    inputGainSlider.setTooltip ("Input gain - adjusts the signal level entering the effect chain");
    inputGainSlider.setMouseCursor (bo::gui::createSvgCursor (bo::gui::Icon::pinch, 42, 21, 21, bo::gui::colours::cursor(), bo::gui::colours::cursor()));
    addAndMakeVisible (inputGainSlider);

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);

    // About every 33 ms timerCallback runs on the message thread. It can do so before the level
    // getters are set, so it tests them.
    startTimerHz (30);

    setUpGlobalSlider (globalRateSlider, "Rate", "Global modulation rate\n(Shift+Right-click to randomize, Right-click to toggle randomizable)");
    globalRateSlider.setRange (0.0, 99.0, 0.01);
    // Has to follow setRange, since the skew is worked out from the range: half of the knob's
    // travel covers 0 to 5 Hz, the other half 5 to 99 Hz.
    globalRateSlider.setSkewFactorFromMidPoint (5.0);
    // The notification is delivered from the message loop later, when onValueChange below is in
    // place. The handler reads the knob at that moment, so a value loaded meanwhile by
    // setModulationManager is the one sent.
    globalRateSlider.setValue (7.83, juce::sendNotificationAsync);
    globalRateSlider.defaultValue = 7.83;
    globalRateSlider.setTextValueSuffix (" Hz");
    globalRateSlider.onValueChange = [this]
    {
        // While sync is on the note knob sets the pace, so a change of the hidden rate knob is
        // kept from the engine.
        if (modulationManager != nullptr && ! globalTempoSync)
            modulationManager->getEngine().setGlobalRate ((float) globalRateSlider.getValue());
    };
    addAndMakeVisible (globalRateSlider);

    setUpGlobalSlider (globalNoteSlider, "Note", "Global note value - syncs rate to DAW tempo (Shift+Right-click to randomize)");
    globalNoteSlider.setRange (0.0, 15.0, 1.0);
    globalNoteSlider.setValue (7.0, juce::dontSendNotification);
    globalNoteSlider.defaultValue = 7.0;
    // The knob's value is an index into 16 note names; the limit keeps a value outside 0 to 15
    // from reaching the name lookup. A new text function does not refresh the text by itself,
    // hence updateText.
    globalNoteSlider.textFromValueFunction = [] (double v) { return bo::NoteValues::name (juce::jlimit (0, 15, (int) v)); };
    globalNoteSlider.updateText();
    globalNoteSlider.onValueChange = [this]
    {
        if (modulationManager != nullptr && globalTempoSync)
            modulationManager->getEngine().setGlobalNoteValueIndex ((int) globalNoteSlider.getValue());
    };
    addChildComponent (globalNoteSlider);

    globalSyncButton.setIcon (bo::gui::Icon::tempoSync);
    if (lookAndFeel != nullptr)
    {
        globalSyncButton.normalColour = lookAndFeel->textColour;
        globalSyncButton.hoverColour = lookAndFeel->randomizableColour;
        globalSyncButton.toggledColour = lookAndFeel->fillColour;
    }
    globalSyncButton.setClickingTogglesState (true);
    globalSyncButton.setTooltip ("Sync global rate to DAW tempo");
    globalSyncButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    globalSyncButton.setSize (20, 20);
    globalSyncButton.onClick = [this] { globalSyncClicked(); };
    addAndMakeVisible (globalSyncButton);

    setUpGlobalSlider (globalSmoothSlider, "Smooth", "Global modulation smoothing\n(Shift+Right-click to randomize, Right-click to toggle randomizable)");
    globalSmoothSlider.setRange (0.0, 500.0, 1.0);
    globalSmoothSlider.setValue (42.0, juce::dontSendNotification);
    globalSmoothSlider.defaultValue = 42.0;
    globalSmoothSlider.setTextValueSuffix (" ms");
    globalSmoothSlider.onValueChange = [this]
    {
        if (modulationManager != nullptr)
            modulationManager->getEngine().setGlobalSmoothing ((float) globalSmoothSlider.getValue());
    };
    addAndMakeVisible (globalSmoothSlider);
}

boHeader::~boHeader()
{
    stopTimer();

    // An attachment takes itself off its control's listener list when it is deleted, so the
    // control must still exist. Releasing them here makes that hold whatever the order of the
    // members.
    globalRateAttachment.reset();
    globalSmoothAttachment.reset();
    globalNoteAttachment.reset();
    globalSyncAttachment.reset();
    tunerAttachment.reset();

    for (auto* slider : { &inputGainSlider, static_cast<juce::Slider*> (&globalRateSlider),
                          static_cast<juce::Slider*> (&globalSmoothSlider), static_cast<juce::Slider*> (&globalNoteSlider) })
        slider->setLookAndFeel (nullptr);
}

void boHeader::setUpGlobalSlider (boRandomizableSlider& slider, const juce::String& name, const juce::String& tooltip)
{
    const auto s = getScale();
    slider.setName (name);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, truncated (60.0f * s), truncated (20.0f * s));
    slider.setTooltip (tooltip);
}

float boHeader::getScale() const noexcept
{
    return lookAndFeel != nullptr ? lookAndFeel->uiScale : 1.0f;
}

//==================================================================================================
void boHeader::setRandomization (bo::RandomizationRegistry* registry, bo::RandomizableMap* lockMap)
{
    randomizationStrip.setRegistry (registry);

    // Without a registry the knobs still get their lock map and tag but are registered nowhere.
    // The tag is set first, so a knob already carries it when the registry receives it.
    for (auto* slider : { &globalRateSlider, &globalSmoothSlider, &globalNoteSlider })
    {
        slider->lockMap = lockMap;
        slider->updateRandomizableProperty();
        slider->tags = { "global" };

        if (registry != nullptr)
            registry->registerSlider (slider);
    }
}

void boHeader::setModulationManager (boModulationManager* manager)
{
    // Null is accepted: the knobs keep their values and their handlers, which test this pointer,
    // send nothing.
    modulationManager = manager;

    if (manager == nullptr)
        return;

    const auto& engine = manager->getEngine();
    // Everything is read from the engine without notification; otherwise the values could be sent
    // straight back to the engine, and to a parameter that is already attached.
    globalRateSlider.setValue (engine.getGlobalRate(), juce::dontSendNotification);
    globalSmoothSlider.setValue (engine.getGlobalSmoothing(), juce::dontSendNotification);
    globalTempoSync = engine.getGlobalTempoSync();
    globalSyncButton.setToggleState (globalTempoSync, juce::dontSendNotification);
    globalNoteSlider.setValue (engine.getGlobalNoteValueIndex(), juce::dontSendNotification);
    updateGlobalRateVisibility();
}

void boHeader::attachParameters (juce::AudioProcessorValueTreeState& tree)
{
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    parameters = &tree;

    globalRateSlider.parameterId = bo::ids::globalModRate;
    globalSmoothSlider.parameterId = bo::ids::globalModSmoothing;
    globalNoteSlider.parameterId = bo::ids::globalModNoteValue;

    for (auto* slider : { &globalRateSlider, &globalSmoothSlider, &globalNoteSlider })
        slider->updateRandomizableProperty();

    // An attachment needs a parameter with its id. Where the tree has none, the control is left
    // unattached.
    const auto has = [&tree] (const char* id) { return tree.getParameter (id) != nullptr; };

    // Creating a slider attachment replaces the range, text and value set in the constructor with
    // the parameter's own.
    if (has (bo::ids::globalModRate))
        globalRateAttachment = std::make_unique<SliderAttachment> (tree, bo::ids::globalModRate, globalRateSlider);
    if (has (bo::ids::globalModSmoothing))
        globalSmoothAttachment = std::make_unique<SliderAttachment> (tree, bo::ids::globalModSmoothing, globalSmoothSlider);
    if (has (bo::ids::globalModNoteValue))
        globalNoteAttachment = std::make_unique<SliderAttachment> (tree, bo::ids::globalModNoteValue, globalNoteSlider);
    if (has (bo::ids::globalModTempoSync))
        globalSyncAttachment = std::make_unique<ButtonAttachment> (tree, bo::ids::globalModTempoSync, globalSyncButton);
    if (has (bo::ids::tunerEnabled))
        tunerAttachment = std::make_unique<ButtonAttachment> (tree, bo::ids::tunerEnabled, tunerButton);

    // The attachment gave the note knob the parameter's text; it shows the note value's name.
    globalNoteSlider.textFromValueFunction = [] (double v) { return bo::NoteValues::name (juce::jlimit (0, 15, (int) v)); };
    globalNoteSlider.updateText();

    // The attached sync parameter decides which of the two knobs shows.
    globalTempoSync = globalSyncButton.getToggleState();
    updateGlobalRateVisibility();
}

void boHeader::setParameterMenuCallback (std::function<void (const juce::String&, juce::Point<int>)> callback)
{
    onParameterMenu = std::move (callback);

    for (auto* slider : { &globalRateSlider, &globalSmoothSlider, &globalNoteSlider })
        slider->setParameterMenuCallback (onParameterMenu);

    // Reads the member at click time, so a later callback takes effect without setting this
    // handler again; the three knobs hold copies and are given the new one above.
    tunerButton.onAltClick = [this] (juce::Point<int> screenPosition)
    {
        if (onParameterMenu)
            onParameterMenu (bo::ids::tunerEnabled, screenPosition);
    };
}

void boHeader::setLevelGetters (std::function<float()> input, std::function<float()> output)
{
    getInputLevel = std::move (input);
    getOutputLevel = std::move (output);
}

//==================================================================================================
void boHeader::globalSyncClicked()
{
    globalTempoSync = globalSyncButton.getToggleState();

    if (modulationManager != nullptr)
    {
        auto& engine = modulationManager->getEngine();
        engine.setGlobalTempoSync (globalTempoSync);

        // The note knob's handler ignores changes while sync is off, so the engine may hold an
        // older index. Switching on sends the one the knob shows, for example 7 for a knob left at
        // its default.
        if (globalTempoSync)
            engine.setGlobalNoteValueIndex ((int) globalNoteSlider.getValue());
    }

    updateGlobalRateVisibility();
    resized();
}

// Exactly one of the two knobs is made visible, which lets them share the same bounds in
// resized().
void boHeader::updateGlobalRateVisibility()
{
    globalRateSlider.setVisible (! globalTempoSync);
    globalNoteSlider.setVisible (globalTempoSync);
}

//==================================================================================================
void boHeader::setParameterArtEnabled (bool on)  { parameterArtEnabled = on; syncSettingsPanel(); }
// This setter and its neighbours carry a value from outside into the panel. They call none of the
// change callbacks, so an owner can answer a callback with the setter and no loop arises.
void boHeader::setADAAEnabled (bool on)          { adaaEnabled = on; syncSettingsPanel(); }
void boHeader::setOversamplingIndex (int index)  { oversamplingIndex = index; syncSettingsPanel(); }
void boHeader::setLooperLargeIcons (bool on)     { looperLargeIcons = on; syncSettingsPanel(); }
void boHeader::setDisplaySignalLevels (bool on)  { displaySignalLevels = on; syncSettingsPanel(); }
void boHeader::setLooperMode (int mode)          { looperMode = mode; syncSettingsPanel(); }

// Before the settings panel exists the values merely wait in their fields; showSettingsPanel calls
// this again once it has built the panel.
void boHeader::syncSettingsPanel()
{
    if (settingsPanel == nullptr)
        return;

    auto& p = *settingsPanel;
    p.parameterArtToggle.setToggleState (parameterArtEnabled, juce::dontSendNotification);
    p.adaaToggle.setToggleState (adaaEnabled, juce::dontSendNotification);
    p.looperLargeIconsToggle.setToggleState (looperLargeIcons, juce::dontSendNotification);
    p.displaySignalLevelsToggle.setToggleState (displaySignalLevels, juce::dontSendNotification);
    // Combo box ids start at 1, because 0 means nothing selected: index 0 becomes id 1, index 2
    // becomes id 3.
    p.oversamplingBox.setSelectedId (oversamplingIndex + 1, juce::dontSendNotification);
    p.looperModeBox.setSelectedId (looperMode + 1, juce::dontSendNotification);
}

// Climbs the parents to the enclosing editor. The result is null while the header is not inside
// one; then an overlay is not put over anything and a chosen scale resizes no window.
juce::AudioProcessorEditor* boHeader::findEditor() const
{
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (c))
            return editor;

    return nullptr;
}

namespace
{
    /** Shows the overlay over the editor at the look and feel's scale. */
    void showOverlayOver (boModalOverlay& overlay, float scale, juce::Component* editor)
    {
        overlay.scale = scale;

        if (overlay.isShowing())
            if (auto* parent = overlay.getParentComponent())
                overlay.setBounds (parent->getLocalBounds());

        overlay.layoutContent();

        if (editor != nullptr)
            overlay.showOver (*editor);
    }
}

void boHeader::showSettingsPanel()
{
    if (settingsOverlay == nullptr)
    {
        settingsPanel = std::make_unique<SettingsPanel> (lookAndFeel);
        auto& p = *settingsPanel;
        // The handlers look the callbacks up when they run, so these may be assigned or replaced
        // after the panel was built. The scale is the exception: applyUIScaleChoice handles it
        // here.
        p.onParameterArtToggle = [this] (bool on)     { if (onParameterArtChanged) onParameterArtChanged (on); };
        p.onADAAToggle = [this] (bool on)             { if (onADAAChanged) onADAAChanged (on); };
        p.onLooperLargeIconsToggle = [this] (bool on) { if (onLooperLargeIconsChanged) onLooperLargeIconsChanged (on); };
        p.onOversamplingChange = [this] (int index)   { if (onOversamplingChanged) onOversamplingChanged (index); };
        p.onUIScaleChange = [this] (float factor)     { applyUIScaleChoice (factor); };
        p.onLooperModeChange = [this] (int mode)      { if (onLooperModeChanged) onLooperModeChanged (mode); };
        p.onDisplaySignalLevelsToggle = [this] (bool on) { if (onDisplaySignalLevelsChanged) onDisplaySignalLevelsChanged (on); };

        settingsOverlay = boModalOverlay::create();
        settingsOverlay->getScale = [this] { return getScale(); };
        settingsOverlay->onClickOutside = [this] { settingsOverlay->hide(); };
        // The overlay gets a plain pointer and the size in design units; settingsPanel keeps the
        // ownership, so the panel has to live as long as the overlay uses it.
        settingsOverlay->setContent (settingsPanel.get(), 300, 370);
        syncSettingsPanel();
    }

    settingsPanel->showUIScale (getScale());
    showOverlayOver (*settingsOverlay, getScale(), findEditor());
}

void boHeader::showAboutPanel()
{
    if (aboutOverlay == nullptr)
    {
        aboutPanel = std::make_unique<boAbout> (lookAndFeel);
        aboutOverlay = boModalOverlay::create();
        aboutOverlay->getScale = [this] { return getScale(); };
        aboutOverlay->onClickOutside = [this]
        {
            // Hiding the panel itself, not just its overlay, is what drops a check in flight;
            // otherwise its message box could come up after closing.
            aboutPanel->hide();
            aboutOverlay->hide();
        };
        aboutOverlay->setContent (aboutPanel.get(), 500, 400);
    }

    // Setting unchanged bounds does not trigger a layout, yet the panel's fonts depend on the
    // scale, so it is laid out explicitly.
    aboutPanel->resized();
    aboutPanel->repaint();
    aboutOverlay->scale = getScale();
    // The panel starts invisible and is hidden again when closed, so showing the overlay alone
    // would not bring it back.
    aboutPanel->show();
    showOverlayOver (*aboutOverlay, getScale(), findEditor());
}

void boHeader::applyUIScaleChoice (float factor)
{
    if (lookAndFeel != nullptr)
    {
        // The order matters: setSize runs the layout, which reads the scale and the fonts, so both
        // must be current by then.
        lookAndFeel->uiScale = juce::jmax (factor, 0.5f);
        lookAndFeel->invalidateFonts();
    }

    // 1400 x 930 is the editor's size at scale 1; a factor of 1.5 gives 2100 x 1395.
    if (auto* editor = findEditor())
        editor->setSize (juce::roundToInt (factor * 1400.0f), juce::roundToInt (factor * 930.0f));

    if (settingsOverlay != nullptr)
    {
        settingsOverlay->scale = factor;

        if (settingsOverlay->isShowing())
            if (auto* parent = settingsOverlay->getParentComponent())
                settingsOverlay->setBounds (parent->getLocalBounds());

        settingsOverlay->layoutContent();
    }

    if (onUIScaleChosen)
        onUIScaleChosen();
}

void boHeader::refreshUIScaleChoice()
{
    if (settingsPanel != nullptr)
        settingsPanel->showUIScale (getScale());
}

//==================================================================================================
juce::Typeface::Ptr boHeader::getDisplayTypeface()
{
    if (displayTypeface == nullptr)
        displayTypeface = bo::gui::createDisplayTypeface();

    return displayTypeface;
}

void boHeader::lookAndFeelChanged()
{
    if (lookAndFeel != nullptr)
    {
        makerLink.setColour (juce::HyperlinkButton::textColourId, lookAndFeel->textColour);
        learningLabel.setColour (juce::Label::textColourId, lookAndFeel->textColour);
    }

    repaint();
}

void boHeader::paint (juce::Graphics& g)
{
    const auto s = getScale();
    const auto m = truncated (10.0f * s);

    // The title font is rebuilt only when the scale changes. The exact comparison works because
    // both sides come from the same product.
    if (titleFontHeight != 56.0f * s)
    {
        titleFont = juce::Font (getDisplayTypeface()).withHeight (56.0f * s);
        titleFontHeight = 56.0f * s;
    }

    g.setColour (bo::gui::paletteOf (lookAndFeel).fillColour);
    g.setFont (titleFont);
    // At scale 1 and a width of 1400 the box runs from x 590 to 1390, so the text ends 10 pixels
    // from the right edge; the negative y lifts it by 7.
    g.drawText ("vellicor v2", juce::Rectangle<int> (getWidth() - truncated (800.0f * s) - m, truncated (-7.0f * s),
                                                     truncated (800.0f * s), truncated (64.0f * s)),
                juce::Justification::topRight, false);
}

// Works from left to right, most positions built on the one before, so a changed width moves what
// follows. At scale 1 the input knob is at x 15, learn at 85, tuner at 150, the rate knob at 220,
// smoothing at 296 and the strip at 366.
void boHeader::resized()
{
    const auto s = getScale();
    const auto t = [s] (float v) { return truncated (v * s); };

    if (linkFontHeight != 22.0f * s)
    {
        linkFontHeight = 22.0f * s;
        makerLink.setFont (juce::Font (getDisplayTypeface()).withHeight (linkFontHeight), false, juce::Justification::centred);
    }

    const auto S5 = t (5.0f), S60 = t (60.0f), P = S5 + S60;
    const auto bh = truncated (s * (lookAndFeel != nullptr ? lookAndFeel->buttonSize : 22.0f));
    // Subtracting the negative step adds it: y1 is 5 + 5 = 10 at scale 1, and with buttons 22 high
    // the second row starts at 35.
    const auto y1 = S5 - t (-5.0f);
    const auto y2 = y1 + bh + t (3.0f);

    inputMeter.setBounds (t (10.0f), 2 * S5, t (3.0f), S60 - t (10.0f));
    const auto xi = t (10.0f) + t (3.0f) + t (2.0f);
    inputGainSlider.setBounds (xi, S5, S60, S60);
    inputGainSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, t (80.0f), t (20.0f));
    const auto xo = xi + S60 + t (2.0f);
    outputMeter.setBounds (xo, 2 * S5, t (3.0f), S60 - t (10.0f));

    const auto xl = xo + t (3.0f) + S5;
    learnButton.setBounds (xl, y1, S60, bh);
    learningLabel.setBounds (xl, y1 + bh + t (2.0f), S60, t (16.0f));
    if (lookAndFeel != nullptr)
        learningLabel.setFont (lookAndFeel->getScaledFont());

    const auto xt = xl + P;
    tunerButton.setBounds (xt, y1, S60, bh);

    const auto xr = xt + S60 + S5 - t (-5.0f);
    globalRateSlider.setBounds (xr, S5, S60, S60);
    globalNoteSlider.setBounds (xr, S5, S60, S60);
    // The sync button reaches 8 units back into the knob's square, x 272 to 292 at scale 1, and
    // smoothing follows 4 units after it.
    const auto xs = xr + S60 - t (8.0f);
    globalSyncButton.setBounds (xs, (S60 - t (20.0f)) / 2 + t (10.0f) + S5, t (20.0f), t (20.0f));
    const auto xm = xs + t (20.0f) + t (4.0f);
    globalSmoothSlider.setBounds (xm, S5, S60, S60);

    const auto xg = xm + S60 + S5 - t (-5.0f);
    // The strip sets its own width, so what stands to its right shifts with it: with 200 at scale
    // 1, save is at 576, load at 641 and settings at 706.
    const auto stripWidth = randomizationStrip.getPreferredWidth();
    const auto stripHeight = randomizationStrip.lookAndFeel != nullptr ? truncated (s * randomizationStrip.lookAndFeel->buttonSize) : 24;
    randomizationStrip.setBounds (xg, y1, stripWidth, stripHeight);

    const auto xv = xg + stripWidth + S5 - t (-5.0f);
    saveButton.setBounds (xv, y1, S60, bh);
    const auto xd = xv + P;
    loadButton.setBounds (xd, y1, S60, bh);
    settingsButton.setBounds (xd + P, y1, S60 + t (15.0f), bh);
    const auto xa = xd + P + S60 + t (15.0f) + S5;
    aboutButton.setBounds (xa, y1, S60, bh);
    tooltipsToggle.setBounds (xa + S60 + S5 + t (10.0f), y1, 2 * S60, bh);

    undoButton.setBounds (xg, y2, S60, bh);
    redoButton.setBounds (xg + P, y2, S60, bh);
    // Copy and paste share the width of one button: (60 - 5) / 2 gives 27 each, with 5 between
    // them, 59 in all.
    const auto q = (S60 - S5) / 2;
    copyButton.setBounds (xv, y2, q, bh);
    pasteButton.setBounds (xv + q + S5, y2, q, bh);
    resetButton.setBounds (xd, y2, S60, bh);

    makerLink.setBounds (getWidth() - t (10.0f) - t (225.0f), t (37.0f), t (225.0f), t (22.0f));
}

void boHeader::timerCallback()
{
    // The setting is read at each tick, so a change shows within a tick or so without anyone
    // telling the header.
    const auto show = bo::SettingsManager::getInstance().getDisplaySignalLevels();
    inputMeter.setVisible (show);
    outputMeter.setVisible (show);

    if (! show)
        return;

    if (getInputLevel)
        inputMeter.setLevel (levelToDb (getInputLevel()));

    if (getOutputLevel)
        outputMeter.setLevel (levelToDb (getOutputLevel()));
}
