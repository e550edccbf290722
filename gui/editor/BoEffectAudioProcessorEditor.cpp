/*
 * Runs the plug-in's editor window: its scale, layout, three tabs, slot buttons and host parameter
 * menus. Scale and size drive each other: setUIScale sets the window size from a scale, while a
 * size from outside passes through resized to applyScaleFromSize, and the settingScale flag keeps
 * the two from looping. The constructor creates the tab contents empty; their panels are built
 * later, in posted messages or when a command needs them, so much of the code tests pointers and
 * built flags. The destructor stops the timers before it releases the parts they reach.
 */
#include "BoEffectAudioProcessorEditor.h"

#include "blocks/ParameterIds.h"
#include "core/BoEffectAudioProcessor.h"
#include "core/SettingsManager.h"
#include "gui/bindings/RandomizableEffectComponent.h"
#include "gui/FixedColours.h"

namespace
{
    // Positions and sizes are written for this design size and multiplied by the scale. The window
    // limits set in the constructor are the same size at scale 0.5 (700 x 465) and 2.0 (2800 x
    // 1860).
    constexpr int designWidth = 1400;
    constexpr int designHeight = 930;

    // Rounds toward zero, so a scaled length is not larger than its exact value: 930 at scale 0.55
    // is 511.5 and becomes 511. Size requests and the checks against them both use it, so they
    // agree.
    int truncated (float v) noexcept { return (int) v; }
}

//==================================================================================================
void BoEffectAudioProcessorEditor::SizeConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                                                 const juce::Rectangle<int>& limits, bool isStretchingTop,
                                                                 bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    // The base class applies the size limits and the fixed ratio first; the code below then only
    // corrects the height.
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);

    // The height follows from the width and is cut to whole pixels as in setUIScale: a width of
    // 1000 gives 664.28 and so 664.
    const auto height = (int) ((double) bounds.getWidth() * designHeight / designWidth);

    // A derived height outside the limits is dropped, and the bounds stay as the base class left
    // them.
    if (height < getMinimumHeight() || height > getMaximumHeight())
        return;

    // While the top edge is dragged the bottom edge has to stay where it is, so the correction
    // moves the top. In the other cases the top stays and the bottom moves.
    if (isStretchingTop && ! isStretchingBottom)
        bounds.setTop (bounds.getBottom() - height);
    else
        bounds.setHeight (height);
}

// The space the window frame needs is taken off the display's usable area before a step is chosen.
// Without a display there is nothing to measure and the scale is 1.
float BoEffectAudioProcessorEditor::initialScaleFor (const juce::Displays::Display* display, juce::BorderSize<int> around)
{
    if (display == nullptr)
        return 1.0f;

    const auto area = around.subtractedFrom (display->userArea);
    return stepScaleFor (area.getWidth(), area.getHeight());
}

// Tries the scales from 1.00 down to 0.55 in steps of 0.05 and returns the first whose width and
// height both fit. For 1366 x 768, 0.85 needs a height of 790 and fails, 0.80 needs 1120 x 744 and
// is taken. The loop counts in whole percent, so no rounding error builds up. An area too small
// for 0.55 gets 0.5, whether that fits or not.
float BoEffectAudioProcessorEditor::stepScaleFor (int width, int height) noexcept
{
    for (int n = 100; n >= 55; n -= 5)
        if (width >= 14 * n && height >= (designHeight * n) / 100)
            return (float) n / 100.0f;

    return 0.5f;
}

// Returns the current scale untouched when its size fits the room, otherwise a smaller one, but
// not below 0.5. From scale 1 with a room of 1000 x 900, the free fit is 1000 / 1400, about 0.714,
// while the stepped fit is 0.70. The caller compares the result with the current scale, since at
// the lower bound nothing may be gained.
float BoEffectAudioProcessorEditor::scaleToFitRoom (float current, juce::Point<int> room, bool inSteps) noexcept
{
    if (truncated ((float) designWidth * current) <= room.x && truncated ((float) designHeight * current) <= room.y)
        return current;

    const auto fitting = inSteps ? stepScaleFor (room.x, room.y)
                                 : juce::jmin ((float) room.x / (float) designWidth, (float) room.y / (float) designHeight);
    return juce::jmax (0.5f, juce::jmin (current, fitting));
}

BoEffectAudioProcessorEditor::BoEffectAudioProcessorEditor (BoEffectAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      processor (processorToUse),
      header (&lookAndFeel),
      desktopTooltip (&lookAndFeel),
      screenFit (*this,
                 [this] { return initialFitDone && ! initialFitTimer.isTimerRunning(); },
                 [this] (bool settling) { fitWindowToScreen (settling); })
{
    content.setSize (designWidth, designHeight);
    content.setOpaque (false);

    preLabel.setText ("Pre", juce::dontSendNotification);
    toneLabel.setText ("Tone", juce::dontSendNotification);
    postLabel.setText ("Post", juce::dontSendNotification);
    desktopTooltip.setAlwaysOnTop (true);
    desktopTooltip.setOpaque (false);

    // Initial scale: the stored one, else the largest that fits the display. The standalone program's
    // window adds its title bar, notice and border, which must fit on the screen as well.
    const auto stored = processor.getUIScale();
    // Only the standalone program owns its window frame, so a plug-in window reserves no room for
    // one here.
    const auto frame = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone ? standaloneWindowFrame()
                                                                                            : juce::BorderSize<int>();
    const auto initial = stored > 0.0f ? stored : initialScaleFor (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), frame);
    // A stored scale of 0 or less counts as none. The flag remembers that the scale was not chosen
    // by the user, so that fitWindowToScreen may still shrink it in 0.05 steps while the window
    // settles; a later choice clears it.
    firstScaleInSteps = stored <= 0.0f;
    lookAndFeel.uiScale = juce::jmax (initial, 0.5f);
    lookAndFeel.invalidateFonts();

    setLookAndFeel (&lookAndFeel);
    // The default look and feel is shared by the whole process, and components without one of
    // their own or of a parent use it. The destructor has to take it back, because this object is
    // a member of the window.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);
    content.setSize (designWidth, designHeight);
    content.addAndMakeVisible (header);

    themeEditorSpot.setInterceptsMouseClicks (true, false);
    themeEditorSpot.onDoubleClick = [this] (const juce::MouseEvent&) { overlays.openThemeEditor(); };
    content.addAndMakeVisible (themeEditorSpot);
    themeEditorSpot.setAlwaysOnTop (true);

    // Header.
    auto& parameters = processor.getParameters();
    header.setRandomization (&processor.getRandomizationRegistry(), &processor.getRandomizableMap());
    header.setDesktopTooltip (&desktopTooltip);
    header.setModulationManager (&processor.getModulationManager());
    header.attachParameters (parameters);
    wireParameterMenuCallbacks (header);
    header.setParameterMenuCallback ([this] (const juce::String& id, juce::Point<int> p) { showHostParameterMenuForId (id, p); });
    header.setLevelGetters ([&p = processor] { return p.getInputLevelPreGain(); },
                            [&p = processor] { return p.getInputLevelPostGain(); });
    // Runs before installCallbacks, so filling the header's controls from the processor does not
    // reach the callbacks that write those settings back.
    refreshSettingsFromProcessor();
    processor.addStateLoadListener (this);

    installCallbacks();

    for (auto* label : { &preLabel, &toneLabel, &postLabel })
    {
        content.addAndMakeVisible (label);
        label->setFont (lookAndFeel.getScaledFont());
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::backgroundColourId, bo::gui::colours::none());
        label->setInterceptsMouseClicks (true, false);
        // The labels do not switch tabs themselves: the window listens to their mouse events and
        // its mouseDown tells them apart by eventComponent.
        label->addMouseListener (this, false);
        label->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    refreshTabLabelColours();
    setUpSlotRow();
    updateSlotButtonColours();

    // This size change reaches resized while the tab contents, the bottom section and the art are
    // still null, which is one reason for the null tests there.
    setSize (designWidth, designHeight);

    // Tab contents (empty until built), bottom section and art.
    preContent = std::make_unique<bo::gui::PreTabContent> (&lookAndFeel);
    toneContent = std::make_unique<bo::gui::ToneTabContent> (&lookAndFeel);
    postContent = std::make_unique<bo::gui::PostTabContent> (&lookAndFeel);
    bottomSection = std::make_unique<bo::gui::BottomSection> (&lookAndFeel);
    parameterArt = bo::gui::createArtBackground (lookAndFeel);
    content.addAndMakeVisible (*parameterArt);
    parameterArt->attachToProcessor (parameters);
    parameterArt->setVisible (processor.getParameterArtEnabled());
    bottomSection->setParameterMenuCallback ([this] (const juce::String& id, juce::Point<int> p) { showHostParameterMenuForId (id, p); });

    content.addAndMakeVisible (viewport);
    viewport.setScrollBarsShown (true, false);
    viewport.setOpaque (false);
    viewport.setInterceptsMouseClicks (false, true);
    content.addAndMakeVisible (*bottomSection);
    bindBottomSection();

    // What the update timer's steps reach of this window.
    followUp.lookAndFeel = &lookAndFeel;
    followUp.setUIScale = [this] (float scale) { setUIScale (scale); };
    // A scale taken over from the processor counts as chosen, like one picked in the header: later
    // fitting is no longer rounded to steps, and the screen fit is checked again.
    followUp.storedScaleFollowed = [this]
    {
        firstScaleInSteps = false;
        screenFit.checkSoon();
    };
    followUp.recolourSlots = [this] { updateSlotButtonColours(); };
    followUp.showLearning = [this] (bool visible) { header.setLearningLabelVisible (visible); };
    followUp.overlays = &overlays;
    followUp.panels = &bottomSection->getPanels();
    followUp.visualiser = &bottomSection->visualiser;
    followUp.art = parameterArt.get();
    followUp.tooltip = &desktopTooltip;

    bo::Theme::getInstance().onChange = [this] { themeChanged(); };
    updateOpaqueness();
    processor.getModulationManager().setOpenEditorCallback ([this] (const juce::String& id, const juce::String& name, juce::Rectangle<int> area)
                                                            { showModulatorModal (id, name, area); });
    modulationDisplayClock.manager = &processor.getModulationManager();
    // Tells the manager that this window's clock drives its refresh while the window is open. The
    // destructor stops the clock and then switches this off again.
    modulationDisplayClock.manager->setRefreshDrivenByEditor (true);
    modulationDisplayClock.startTimerHz (30);

    overlays.addToContent (&bottomSection->getPanels());

    if (parameters.getParameter (bo::ids::inputGain) != nullptr)
        inputGainAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, bo::ids::inputGain,
                                                                                                    header.inputGainSlider);

    for (auto* c : { static_cast<juce::Component*> (preContent.get()), static_cast<juce::Component*> (toneContent.get()),
                     static_cast<juce::Component*> (postContent.get()) })
        c->setSize (0, 580);

    sizeConstrainer.setSizeLimits (700, 465, 2800, 1860);
    sizeConstrainer.setFixedAspectRatio ((double) designWidth / (double) designHeight);
    setConstrainer (&sizeConstrainer);
    setResizable (true, true);

    setUIScale (lookAndFeel.uiScale);
    // Read after setUIScale, so this is the scale that call stored, already reduced if the window
    // came out smaller than asked. Both initial-fit checks compare against this one value.
    const auto s0 = processor.getUIScale();
    // The window may be given its real size only after this constructor has returned, so the fit
    // is checked from a posted message and again from the 200 ms timer. The safe pointer covers a
    // window closed before the message arrives.
    juce::MessageManager::callAsync ([safe = SafePointer<BoEffectAudioProcessorEditor> (this), s0]
                                     { if (safe != nullptr) safe->checkInitialFit (s0); });
    initialFitTimer.onTimeout = [this, s0] { checkInitialFit (s0); };
    initialFitTimer.startTimer (200);

    // Once on the screen (after the initial-fit checks) the window is kept inside the usable
    // area with its real frame, which only the window system knows.
    screenFit.start();

    // The parts were made before this look and feel was theirs (the header, for one, is built
    // with the editor): let everything that caches drawing objects, like the sliders' text boxes,
    // take them from it now.
    sendLookAndFeelChange();

    const auto storedTab = processor.getSelectedTab();
    // A stored index outside 0 to 2 opens the first tab, so that selectedTab stays valid for
    // labelForTab and contentForTab.
    selectedTab = storedTab >= 0 && storedTab <= 2 ? storedTab : 0;
    refreshTabLabelColours();
    showTab (selectedTab);

    // "tunerEnabled" switched on while no editor was open (host automation) mutes the output:
    // the editor opens on the tuner, as the button would have opened it.
    if (header.tunerButton.getToggleState())
    {
        showTunerModal();
        processor.setTunerEnabled (true);
    }

    // The update chain: timer first, then the Tone and the Post content, one posted step each.
    juce::MessageManager::callAsync ([safe = SafePointer<BoEffectAudioProcessorEditor> (this)]
    {
        if (safe == nullptr)
            return;

        safe->updateTimer.startTimer (30);

        juce::MessageManager::callAsync ([safe]
        {
            if (safe == nullptr)
                return;

            // Each step posts the next one, which lets painting and input run between the builds.
            // If showTab's own posted build came first, the built flag makes this call return at
            // once. The Pre tab is not in the chain: it is built when it is first shown or by
            // buildEveryPanel.
            safe->buildToneTab();

            juce::MessageManager::callAsync ([safe]
            {
                if (safe != nullptr)
                    safe->buildPostTab();
            });
        });
    });
}

BoEffectAudioProcessorEditor::~BoEffectAudioProcessorEditor()
{
    // Removed first, so that a state load can no longer call into a window that is being taken
    // apart.
    processor.removeStateLoadListener (this);
    juce::Typeface::clearTypefaceCache();

    // followUp holds plain pointers to the art and to parts of the bottom section, so the timer
    // that works through it has to stop before those parts are released below.
    updateTimer.stopTimer();
    modulationDisplayClock.stopTimer();
    modulationDisplayClock.manager->setRefreshDrivenByEditor (false);
    initialFitTimer.stopTimer();
    header.stopTimer();
    if (parameterArt != nullptr)
        parameterArt->stopTimers();
    if (bottomSection != nullptr)
        bottomSection->stopTimer();
    overlays.stopTimers();
    desktopTooltip.hideTip();

    content.removeAllChildren();

    // The look and feel is dropped before the part is deleted, and reset leaves the pointer null,
    // so the null tests elsewhere hold for anything that still runs. A part that was not created
    // is skipped.
    const auto release = [] (auto& part)
    {
        if (part != nullptr)
        {
            bo::gui::dropLookAndFeel (*part);
            part.reset();
        }
    };

    // The overlays first: the looper overlay reads the bottom section's panels.
    overlays.close();
    release (bottomSection);
    release (parameterArt);
    release (preContent);
    release (toneContent);
    release (postContent);

    juce::ImageCache::releaseUnusedImages();
    juce::ImageCache::setCacheTimeout (0);

    desktopTooltip.setVisible (false);
    desktopTooltip.removeFromDesktop();

    // Another editor in the same process may have made its own look and feel the default since;
    // that one has to stay.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    // The modulation manager and the theme live on after the window, and their callbacks capture
    // it, so they are cleared here.
    processor.getModulationManager().setOpenEditorCallback (nullptr);
    bo::Theme::getInstance().onChange = nullptr;
    header.onParameterArtChanged = nullptr;
    header.onADAAChanged = nullptr;
    header.onLooperLargeIconsChanged = nullptr;
    header.onOversamplingChanged = nullptr;
    header.onDisplaySignalLevelsChanged = nullptr;
    header.onLooperModeChanged = nullptr;
    header.onUIScaleChosen = nullptr;

    // The attachment listens to the header's slider, so it goes while that slider still exists,
    // whatever the order in which the members are destroyed.
    inputGainAttachment.reset();
    preBuilt = toneBuilt = postBuilt = false;

    // A component must not keep pointing to a look and feel that is gone. The window, the header
    // and the remaining parts let go of it here, before the member itself is destroyed.
    setLookAndFeel (nullptr);
    bo::gui::dropLookAndFeel (header);
    for (auto* c : std::initializer_list<juce::Component*> { &preLabel, &toneLabel, &postLabel, &prevSlotButton, &nextSlotButton,
                                                             &viewport, &content })
        c->setLookAndFeel (nullptr);
    for (auto& b : slotButtons)
        b.setLookAndFeel (nullptr);
    desktopTooltip.tooltipLookAndFeel = nullptr;
}

//==================================================================================================
void BoEffectAudioProcessorEditor::installCallbacks()
{
    header.onParameterArtChanged = [this] (bool on)
    {
        processor.setParameterArtEnabled (on);

        // The constructor installs this callback before it creates the art, hence the null test.
        if (parameterArt != nullptr)
            parameterArt->setVisible (on);
    };

    header.onADAAChanged = [this] (bool on) { processor.setAntiAliasingEnabled (on); };

    header.onLooperLargeIconsChanged = [this] (bool on)
    {
        // This setting is a host parameter, unlike its neighbours, which go straight to the
        // processor. It takes a normalised value, so on is 1 and off is 0.
        if (auto* p = processor.getParameters().getParameter (bo::ids::looper::displayLargeIcons))
            p->setValueNotifyingHost (on ? 1.0f : 0.0f);
    };

    // The index is kept within 0 to 4 before it reaches the processor.
    header.onOversamplingChanged = [this] (int index) { processor.setOversamplingFactor (juce::jlimit (0, 4, index)); };
    header.onDisplaySignalLevelsChanged = [this] (bool on) { processor.setDisplaySignalLevels (on); };
    header.onLooperModeChanged = [this] (int mode) { processor.setLooperMode (mode); };
    header.onUIScaleChosen = [this]
    {
        // From here on a needed reduction uses the exact fit instead of 0.05 steps. The check
        // follows because the chosen scale may be too large for the screen.
        firstScaleInSteps = false;
        screenFit.checkSoon();
    };

    header.tunerButton.onClick = [this]
    {
        if (header.tunerButton.getToggleState())
        {
            showTunerModal();
            processor.setTunerEnabled (true);
        }
        else
        {
            hideTunerModal();
        }
    };

    // Brings the button back in step when the tuner is hidden by other means than the button.
    // Without a notification its onClick does not run, so the hiding is not started a second time.
    overlays.onTunerHidden = [this] { header.tunerButton.setToggleState (false, juce::dontSendNotification); };

    header.learnButton.onClick = [this] { commands.learnInputLevel(); };
    header.saveButton.onClick = [this] { commands.savePreset(); };
    header.loadButton.onClick = [this] { commands.loadPreset(); };
    header.undoButton.onClick = [this] { commands.undo(); };
    header.redoButton.onClick = [this] { commands.redo(); };
    header.resetButton.onClick = [this] { commands.panicReset(); };
    header.copyButton.onClick = [this] { commands.copySlot(); };
    header.pasteButton.onClick = [this] { commands.pasteSlot(); };

    // The commands reach the window through these.
    commands.strip = &header.randomizationStrip;
    commands.buildEveryPanel = [this] { buildEveryPanel(); };
    commands.repaintPanels = [this] { repaintPanels(); };
    // Recolours as soon as a slot is requested: updateSlotButtonColours shows a pending target
    // before the change has taken place.
    commands.slotRequested = [this] { updateSlotButtonColours(); };
    commands.showLearning = [this] (bool visible) { header.setLearningLabelVisible (visible); };

    // A click on the strip runs its own action on the group "global" and then the fan-out to
    // every panel, the whole of it inside one transition.
    header.randomizationStrip.actionWrapper = [this] (std::function<void()> action) { commands.runWholesale (std::move (action)); };
    header.randomizationStrip.setOnRandomize ([this] (float amount) { randomiseEveryPanel (amount); });
    header.randomizationStrip.setOnReset ([this] { resetEveryPanel(); });
}

void BoEffectAudioProcessorEditor::setUpSlotRow()
{
    // Sets up one arrow completely, from its look to its callbacks. The callbacks keep the
    // parameterId pointer and not a copy of the text, so the text has to outlive the buttons.
    const auto setUpArrow = [this] (boTextButton& button, const juce::String& text, const juce::String& tooltip, const char* parameterId)
    {
        button.setButtonText (text);
        button.setClickingTogglesState (false);
        button.setColour (juce::TextButton::buttonColourId, bo::gui::colours::none());
        button.setColour (juce::TextButton::buttonOnColourId, bo::gui::colours::none());
        button.setColour (juce::TextButton::textColourOffId, lookAndFeel.textColour);
        button.setColour (juce::TextButton::textColourOnId, lookAndFeel.textColour);
        button.setTooltip (tooltip);
        // The look and feel keeps room for rounded corners at unconnected edges; the arrows are
        // too narrow for that and their one glyph, so they count as connected on both sides.
        button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        button.onClick = [this, parameterId] { pulseParameter (parameterId); };
        button.onAltClick = [this, parameterId] (juce::Point<int> p) { showHostParameterMenuForId (parameterId, p); };
        button.onRightClickAt = button.onAltClick;
        content.addAndMakeVisible (button);
    };

    setUpArrow (prevSlotButton, "<", "Previous snapshot slot", bo::ids::slot::snapshotSlotPrev);

    for (int i = 0; i < 6; ++i)
    {
        auto& button = slotButtons[(size_t) i];
        const char* parameterId = bo::ids::slot::selectSlot[i];
        // Index 0 becomes A and index 5 becomes F.
        button.setButtonText (juce::String::charToString ((juce::juce_wchar) ('A' + i)));
        button.setTriggeredOnMouseDown (true);
        button.onClick = [this, i] { commands.selectSlot (i); };
        button.onAltClick = [this, parameterId] (juce::Point<int> p) { showHostParameterMenuForId (parameterId, p); };
        button.onRightClickAt = button.onAltClick;
        content.addAndMakeVisible (button);
    }

    setUpArrow (nextSlotButton, ">", "Next snapshot slot", bo::ids::slot::snapshotSlotNext);
}

//==================================================================================================
void BoEffectAudioProcessorEditor::setUIScale (float scale)
{
    // Zero or a negative scale means that none is set and is read as 1.
    if (scale <= 0.0f)
        scale = 1.0f;

    // While this is set, resized does not derive the scale from the size and parentSizeChanged
    // does nothing. Otherwise the rounding would feed back: scale 0.55 gives 770 x 511, and 511 /
    // 930 would turn it into about 0.5495.
    settingScale = true;
    lookAndFeel.invalidateFonts();
    lookAndFeel.uiScale = juce::jmax (scale, 0.5f);
    processor.setUIScale (scale);

    const auto a = truncated ((float) designWidth * scale);
    const auto b = truncated ((float) designHeight * scale);

    // setSize does not call resized when the size stays the same, yet the layout still has to be
    // redone for the new scale.
    if (getWidth() == a && getHeight() == b)
        resized();
    else
        setSize (a, b);

    settingScale = false;

    // The host or the constrainer may have granted less than was asked for. The scale is then
    // taken from the size really obtained: 1400 x 930 asked and 1120 x 744 granted gives 0.8. A
    // difference of up to 2 pixels is accepted as rounding.
    if (getWidth() < a - 2 || getHeight() < b - 2)
    {
        const auto d = juce::jmin ((float) getHeight() / (float) designHeight, (float) getWidth() / (float) designWidth);
        lookAndFeel.uiScale = juce::jmax (d, 0.5f);
        lookAndFeel.invalidateFonts();
        processor.setUIScale (d);
        resized();
    }
}

// Uses the smaller of the two ratios so that the design fits in both directions: 1050 x 800 gives
// 0.75 from the width and 0.86 from the height, so 0.75. Until the initial fit is done the result
// is not stored, because sizes set while the window opens are not the user's choice.
void BoEffectAudioProcessorEditor::applyScaleFromSize()
{
    const auto d = juce::jmin ((float) getHeight() / (float) designHeight, (float) getWidth() / (float) designWidth);
    lookAndFeel.uiScale = juce::jmax (d, 0.5f);
    lookAndFeel.invalidateFonts();

    if (initialFitDone)
        processor.setUIScale (d);
}

void BoEffectAudioProcessorEditor::parentSizeChanged()
{
    // The window's own setSize can make the parent change size; reacting to that would start a
    // second scaling inside the first.
    if (settingScale)
        return;

    auto* parent = getParentComponent();

    // A parent without a size yet would give a ratio of 0 and shrink the window to the minimum
    // scale.
    if (parent == nullptr || parent->getWidth() <= 0 || parent->getHeight() <= 0)
        return;

    // Reacts only to a parent that is too small, and so does not enlarge the window. A parent of
    // 1120 x 930 around a window of 1400 x 930 gives 0.8.
    if (parent->getWidth() < getWidth() - 2 || parent->getHeight() < getHeight() - 2)
        setUIScale (juce::jmax (0.5f, juce::jmin ((float) parent->getHeight() / (float) designHeight,
                                                  (float) parent->getWidth() / (float) designWidth)));
}

// Compares the real size with the one that storedScale calls for and, if it falls short by more
// than 2 pixels, takes the scale from the real size. Setting initialFitDone afterwards allows
// applyScaleFromSize to store scales and is one of the two conditions under which screenFit may
// act.
void BoEffectAudioProcessorEditor::checkInitialFit (float storedScale)
{
    if (getWidth() < truncated ((float) designWidth * storedScale) - 2 || getHeight() < truncated ((float) designHeight * storedScale) - 2)
        setUIScale (juce::jmax (0.5f, juce::jmin ((float) getHeight() / (float) designHeight, (float) getWidth() / (float) designWidth)));

    initialFitDone = true;
}

void BoEffectAudioProcessorEditor::fitWindowToScreen (bool settling)
{
    auto* top = getTopLevelComponent();
    const auto placement = bo::gui::screenfit::measure (*top);

    // Without a measurement nothing is scaled or moved in this pass.
    if (! placement)
        return;

    // The standalone program's window is the program's own to move; a host's window is not.
    const auto mayMove = top != this && processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    const auto inTop = top->getLocalArea (this, getLocalBounds());
    // The space the top-level window keeps around the editor, as top, left, bottom and right. With
    // the editor at (8, 30), 1400 x 930 in size, in a window of 1416 x 968, it is 30, 8, 8 and 8.
    const juce::BorderSize<int> chrome (inTop.getY(), inTop.getX(), top->getHeight() - inTop.getBottom(), top->getWidth() - inTop.getRight());
    const auto room = bo::gui::screenfit::roomFor (*placement, inTop + placement->window.getPosition(), mayMove, chrome);

    if (getWidth() > room.x || getHeight() > room.y)
    {
        const auto scale = lookAndFeel.uiScale;
        const auto fitted = scaleToFitRoom (scale, room, settling && firstScaleInSteps);

        // The window is only ever made smaller here. At the lowest scale the fit returns 0.5
        // again, and without this test every check would repeat the same resize.
        if (fitted < scale)
        {
            setUIScale (fitted);
            header.refreshUIScaleChoice();
        }
    }

    if (mayMove)
    {
        // The window bounds are read again, because the scaling above may have changed them; only
        // the frame and the usable area come from the earlier measurement.
        const auto offset = bo::gui::screenfit::offsetInto (placement->frame.addedTo (top->getScreenBounds()), placement->usable);

        if (! offset.isOrigin())
            top->setTopLeftPosition (top->getPosition() + offset);
    }
}

//==================================================================================================
void BoEffectAudioProcessorEditor::resized()
{
    // A size that comes from outside decides the scale. During setUIScale the scale is already set
    // and must be kept.
    if (! settingScale)
        applyScaleFromSize();

    const auto s = lookAndFeel.uiScale;
    const auto t = [s] (float v) { return truncated (v * s); };
    const auto W = getWidth(), H = getHeight();

    content.setBounds (0, 0, W, H);
    lookAndFeel.tooltipArea = getScreenBounds();

    // The top of the tab area: 70 for the header plus 30 for the row of tabs. Both are rounded on
    // their own, so at scale 0.55 this is 38 + 16 = 54 and not 55. Whatever adjoins the tab area
    // should use T instead of scaling 100.
    const auto T = t (70.0f) + t (30.0f);
    const auto h = t (24.0f);
    // The extra pixel makes the labels reach over the top row of the tab body, where paint leaves
    // the outline open for the selected tab. At scale 1, T is 100 and the labels cover rows 77 to
    // 100.
    const auto L = T - h + 1;
    const auto b = t (10.0f), w = t (100.0f), tw = t (25.0f), u = t (30.0f), v = t (2.0f);
    // The slot row is measured from the right edge: a margin of 10, two arrows, six buttons and
    // seven gaps. At scale 1 this is 1400 - 10 - 50 - 180 - 14 = 1146, and the last arrow ends at
    // 1390.
    const auto X = W - t (10.0f) - 2 * tw - 6 * u - 7 * v;
    const auto B = t (250.0f);

    header.setBounds (0, 0, W, t (70.0f));
    themeEditorSpot.setBounds (t (1145.0f), t (18.0f), t (16.0f), t (16.0f));
    themeEditorSpot.toFront (false);

    preLabel.setBounds (b, L, w, h);
    // Neighbouring labels overlap by one pixel, so that their outlines share a column instead of
    // forming a double line.
    toneLabel.setBounds (b + w - 1, L, w, h);
    postLabel.setBounds (b + 2 * w - 2, L, w, h);

    for (auto* label : { &preLabel, &toneLabel, &postLabel })
        label->setFont (lookAndFeel.getScaledFont());

    prevSlotButton.setBounds (X, L - v, tw, h);

    for (int i = 0; i < 6; ++i)
        slotButtons[(size_t) i].setBounds (X + v + tw + i * (u + v), L - v, u, h);

    nextSlotButton.setBounds (X + tw + 6 * u + 7 * v, L - v, tw, h);

    if (bottomSection != nullptr)
    {
        bottomSection->setBounds (0, H - B, W, B);
        // Called directly, because setBounds does not lead to resized when the size is unchanged,
        // although the scale may be new. The tab contents below get the same treatment.
        bottomSection->resized();
    }

    // What the header, the tab row and the bottom section leave over. At scale 1 this is 930 - 250
    // - 100 = 580, exactly the height given to the tab contents below.
    const juce::Rectangle<int> tabArea (0, T, W, H - B - T);
    viewport.setBounds (tabArea);

    if (parameterArt != nullptr)
    {
        parameterArt->setBounds (tabArea);
        parameterArt->toBack();
    }

    overlays.layOut (tabArea);

    for (auto* c : tabContents())
    {
        if (c != nullptr)
        {
            c->setSize (W, t (580.0f));
            c->resized();
        }
    }

    // Has to follow the layout of the tab contents, since the areas are taken from the panels'
    // bounds.
    updateArtExclusionAreas();
    overlays.layoutTunerModal();
}

void BoEffectAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto s = lookAndFeel.uiScale;
    const auto margin = truncated (10.0f * s);
    const auto vb = viewport.getBounds();
    const juce::Rectangle<int> body (vb.getX() + margin, vb.getY(), vb.getWidth() - 2 * margin, vb.getHeight() - truncated (5.0f * s));

    // The tab body is filled below: an opaque body colour leaves nothing of the background to show
    // there, so the background is not filled under it (the art repaints that area many times a
    // second).
    {
        const juce::Graphics::ScopedSaveState state (g);

        if (lookAndFeel.tabBackgroundColour.isOpaque())
            g.excludeClipRegion (body);

        g.fillAll (lookAndFeel.backgroundColour);
    }

    g.setColour (lookAndFeel.tabBackgroundColour);
    for (auto* label : { &preLabel, &toneLabel, &postLabel })
        g.fillRect (label->getBounds());
    g.fillRect (body);

    const auto* selected = labelForTab (selectedTab);
    const auto sel = selected != nullptr ? selected->getBounds() : juce::Rectangle<int>();
    const auto x0 = body.getX(), x1 = body.getRight(), y0 = body.getY(), y1 = body.getBottom();

    g.setColour (lookAndFeel.outlineColour);
    // The top line is drawn in two pieces, left and right of the selected label, so that this tab
    // and the body look joined. For the first tab the left piece has width 0, since label and body
    // start at the same margin.
    g.fillRect (x0, y0, juce::jmax (0, sel.getX() - x0), 1);
    g.fillRect (sel.getRight(), y0, juce::jmax (0, x1 - sel.getRight()), 1);
    g.fillRect (x0, y0, 1, y1 - y0);
    g.fillRect (x0, y1 - 1, x1 - x0, 1);
    g.fillRect (x1 - 1, y0, 1, y1 - y0);

    for (auto* label : { &preLabel, &toneLabel, &postLabel })
    {
        const auto r = label->getBounds();

        // The selected label gets three sides and stays open at the bottom; the others get a full
        // frame.
        if (label == selected)
        {
            g.fillRect (r.getX(), r.getY(), r.getWidth(), 1);
            g.fillRect (r.getX(), r.getY(), 1, r.getHeight());
            g.fillRect (r.getRight() - 1, r.getY(), 1, r.getHeight());
        }
        else
        {
            g.drawRect (r, 1);
        }
    }
}

//==================================================================================================
juce::Label* BoEffectAudioProcessorEditor::labelForTab (int index) noexcept
{
    switch (index)
    {
        case 0:  return &preLabel;
        case 1:  return &toneLabel;
        case 2:  return &postLabel;
        default: return nullptr;
    }
}

juce::Component* BoEffectAudioProcessorEditor::contentForTab (int index) const noexcept
{
    switch (index)
    {
        case 0:  return preContent.get();
        case 1:  return toneContent.get();
        case 2:  return postContent.get();
        default: return nullptr;
    }
}

// The content objects exist from the constructor on, so a pointer from contentForTab does not say
// that there are panels in it; these flags do. An unknown index counts as not built.
bool BoEffectAudioProcessorEditor::isTabBuilt (int index) const noexcept
{
    return index == 0 ? preBuilt : index == 1 ? toneBuilt : index == 2 ? postBuilt : false;
}

void BoEffectAudioProcessorEditor::buildTab (int index)
{
    if (index == 0)       buildPreTab();
    else if (index == 1)  buildToneTab();
    else if (index == 2)  buildPostTab();
}

void BoEffectAudioProcessorEditor::refreshTabLabelColours()
{
    for (int i = 0; i < 3; ++i)
        labelForTab (i)->setColour (juce::Label::textColourId, i == selectedTab ? lookAndFeel.fillColour : lookAndFeel.textColour);
}

void BoEffectAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    for (int i = 0; i < 3; ++i)
    {
        // Clicks on the tab already open, and on anything that is not a label, match nothing and
        // change nothing.
        if (e.eventComponent == labelForTab (i) && i != selectedTab)
        {
            selectedTab = i;
            processor.setSelectedTab (i);
            refreshTabLabelColours();
            showTab (i);
            // The window draws the tab outlines in paint, so switching tabs has to repaint it as
            // well as the labels.
            repaint();
            return;
        }
    }
}

void BoEffectAudioProcessorEditor::showTab (int index)
{
    for (int i = 0; i < 3; ++i)
        if (auto* c = contentForTab (i))
            c->setVisible (i == index);

    // The false leaves ownership with the unique pointers; otherwise the viewport would delete a
    // content when another one is shown.
    if (auto* c = contentForTab (index))
        viewport.setViewedComponent (c, false);

    if (isTabBuilt (index))
    {
        updateArtExclusionAreas();
        return;
    }

    // The empty tab is shown first and its panels follow in a later message, so the click is not
    // held up by the build.
    postTabBuild (index);
}

void BoEffectAudioProcessorEditor::postTabBuild (int index)
{
    juce::MessageManager::callAsync ([safe = SafePointer<BoEffectAudioProcessorEditor> (this), index]
    {
        // Tested when the message runs, not when it is posted: by then the window may be closed or
        // the tab built by the start-up chain or a command.
        if (safe == nullptr || safe->isTabBuilt (index) || safe->contentForTab (index) == nullptr)
            return;

        safe->buildTab (index);
        safe->updateArtExclusionAreas();
    });
}

// The flag makes further calls harmless, which matters because showTab and buildEveryPanel can
// both ask for the build. The callbacks are wired after createPanels, because the wiring walks
// over the children that exist at that moment.
void BoEffectAudioProcessorEditor::buildPreTab()
{
    if (preBuilt || preContent == nullptr)
        return;

    preContent->createPanels (processor);
    preContent->setModulationManager (&processor.getModulationManager());
    wireParameterMenuCallbacks (*preContent);
    preContent->setPlayerParameterMenuCallback ([this] (juce::RangedAudioParameter* p, juce::Point<int> at) { showHostParameterMenu (p, at); });
    preBuilt = true;
}

void BoEffectAudioProcessorEditor::buildToneTab()
{
    if (toneBuilt || toneContent == nullptr)
        return;

    toneContent->createPanels (processor);
    toneContent->setModulationManager (&processor.getModulationManager());
    wireParameterMenuCallbacks (*toneContent);
    toneBuilt = true;
}

void BoEffectAudioProcessorEditor::buildPostTab()
{
    if (postBuilt || postContent == nullptr)
        return;

    postContent->createPanels (processor);
    wireParameterMenuCallbacks (*postContent);
    postBuilt = true;
}

void BoEffectAudioProcessorEditor::bindBottomSection()
{
    // Called by the constructor and again by each buildEveryPanel, but the processor is bound
    // once.
    if (bottomBound || bottomSection == nullptr)
        return;

    bottomSection->bindProcessor (processor);
    wireParameterMenuCallbacks (*bottomSection);
    bottomBound = true;
}

// Tells the art which parts of its area are covered. The art has the same bounds as the viewport,
// so panel bounds, which are relative to the tab content, are shifted by the scroll position.
// Added to them is the strip between the selected label and the topmost panel. With panels
// starting at y = 10 and no scrolling it is 10 high; scrolled down by 30, top becomes -20 and the
// strip is dropped.
void BoEffectAudioProcessorEditor::updateArtExclusionAreas()
{
    if (parameterArt == nullptr)
        return;

    std::vector<juce::Rectangle<int>> areas;
    const auto view = viewport.getViewPosition();
    const auto s = lookAndFeel.uiScale;
    auto top = truncated (10.0f * s);

    if (isTabBuilt (selectedTab))
    {
        if (auto* c = static_cast<bo::gui::TabContent*> (contentForTab (selectedTab)))
        {
            const auto panels = c->getPanelBounds();

            // Starts from the largest value so that the minimum below comes from the panels alone;
            // the default of 10 design pixels serves a tab without panels.
            if (! panels.empty())
                top = std::numeric_limits<int>::max();

            for (const auto& r : panels)
            {
                top = juce::jmin (top, r.getY());
                areas.push_back (r - view);
            }
        }
    }

    top -= view.getY();

    if (top > 0)
        if (const auto* label = labelForTab (selectedTab))
            areas.emplace_back (label->getX(), 0, label->getWidth(), top);

    parameterArt->setExclusionAreas (areas);
}

// Panels of a tab that has not been opened do not exist yet, so a command that must reach all of
// them calls this first. Parts already built are skipped by their flags.
void BoEffectAudioProcessorEditor::buildEveryPanel()
{
    buildPreTab();
    buildToneTab();
    buildPostTab();
    bindBottomSection();
}

std::array<bo::gui::TabContent*, 3> BoEffectAudioProcessorEditor::tabContents() const noexcept
{
    return { preContent.get(), toneContent.get(), postContent.get() };
}

// The amount only affects the equaliser bands; the tabs and the limiter are randomised without it.
// The bands are left out while the Tone panels are not built.
void BoEffectAudioProcessorEditor::randomiseEveryPanel (float amount)
{
    for (auto* tab : tabContents())
        if (tab != nullptr)
            tab->randomiseAll();

    if (bottomSection != nullptr)
        bottomSection->randomiseLimiter();

    if (toneBuilt && toneContent != nullptr)
        toneContent->randomiseEqualiserBands (amount);
}

void BoEffectAudioProcessorEditor::resetEveryPanel()
{
    for (auto* tab : tabContents())
        if (tab != nullptr)
            tab->resetAll();

    if (bottomSection != nullptr)
        bottomSection->resetLimiter();

    if (toneBuilt && toneContent != nullptr)
        toneContent->resetEqualiserBands();
}

void BoEffectAudioProcessorEditor::repaintPanels()
{
    for (auto* c : { static_cast<juce::Component*> (preContent.get()), static_cast<juce::Component*> (toneContent.get()),
                     static_cast<juce::Component*> (postContent.get()), static_cast<juce::Component*> (bottomSection.get()) })
        if (c != nullptr)
            c->repaint();
}

//==================================================================================================
void BoEffectAudioProcessorEditor::refreshSettingsFromProcessor()
{
    header.setParameterArtEnabled (processor.getParameterArtEnabled());
    header.setADAAEnabled (processor.getAntiAliasingEnabled());
    header.setOversamplingIndex (processor.getOversamplingFactor());
    header.setDisplaySignalLevels (processor.getDisplaySignalLevels());
    header.setLooperMode (processor.getLooperMode());

    // The parameter's raw value is a float shared with other threads, hence the atomic load; above
    // 0.5 counts as on.
    if (auto* raw = processor.getParameters().getRawParameterValue (bo::ids::looper::displayLargeIcons))
        header.setLooperLargeIcons (raw->load() > 0.5f);

    if (parameterArt != nullptr)
        parameterArt->setVisible (processor.getParameterArtEnabled());
}

void BoEffectAudioProcessorEditor::updateSlotButtonColours (bool force)
{
    const auto& slots = processor.getSlotManager();
    const auto pending = slots.getTargetSlot();
    // A slot that has been requested but not reached yet takes precedence: with slot 0 current and
    // 3 as target, button D is lit. A negative target means that no change is pending.
    const auto k = pending >= 0 ? pending : slots.getCurrentSlot();

    // The update timer calls this again and again, so it returns when neither the slot nor one of
    // the three colours has changed. themeChanged passes force to skip this test.
    if (! force && k == colouredSlot && colouredFill == lookAndFeel.fillColour
        && colouredBackground == lookAndFeel.backgroundColour && colouredText == lookAndFeel.textColour)
        return;

    colouredSlot = k;
    colouredFill = lookAndFeel.fillColour;
    colouredBackground = lookAndFeel.backgroundColour;
    colouredText = lookAndFeel.textColour;

    for (int i = 0; i < 6; ++i)
    {
        auto& button = slotButtons[(size_t) i];
        // The lit button swaps the two colours: the fill colour lies behind and the background
        // colour is used for the letter.
        button.setColour (juce::TextButton::buttonColourId, i == k ? lookAndFeel.fillColour : lookAndFeel.backgroundColour);
        button.setColour (juce::TextButton::textColourOffId, i == k ? lookAndFeel.backgroundColour : lookAndFeel.textColour);
    }

    for (auto* arrow : { &prevSlotButton, &nextSlotButton })
    {
        arrow->setColour (juce::TextButton::textColourOffId, lookAndFeel.textColour);
        arrow->setColour (juce::TextButton::textColourOnId, lookAndFeel.textColour);
    }
}

//==================================================================================================
void BoEffectAudioProcessorEditor::showHostParameterMenuForId (const juce::String& parameterId, juce::Point<int> screenPosition)
{
    if (auto* p = processor.getParameters().getParameter (parameterId))
        showHostParameterMenu (p, screenPosition);
}

void BoEffectAudioProcessorEditor::showHostParameterMenu (juce::RangedAudioParameter* parameter, juce::Point<int> screenPosition)
{
    auto* context = getHostContext();

    // A host need not offer parameter menus; the context, or the menu it returns below, can then
    // be null and nothing is shown.
    if (parameter == nullptr || context == nullptr)
        return;

    // The target area is a single pixel, so the menu opens at the point that was clicked.
    if (auto menu = context->getContextMenuForParameter (parameter))
        menu->getEquivalentPopupMenu().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 }));
}

void BoEffectAudioProcessorEditor::wireParameterMenuCallbacks (juce::Component& root)
{
    // The controls keep copies of this callback, so it holds a safe pointer and does nothing once
    // the window is gone.
    const bo::gui::gestures::ParameterMenuCallback callback = [safe = SafePointer<BoEffectAudioProcessorEditor> (this)]
                                                              (const juce::String& id, juce::Point<int> p)
    {
        if (safe != nullptr)
            safe->showHostParameterMenuForId (id, p);
    };

    // Controls at any depth, then every panel (which may hand the callback on to parts of its own).
    bo::gui::RandomizableEffectComponent::giveParameterMenuCallback (root, callback);

    // A named std::function can call itself, which the walk through all levels needs. Capturing by
    // reference is sound because the walk ends before this method returns.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* panel = dynamic_cast<bo::gui::RandomizableEffectComponent*> (child))
                panel->setParameterMenuCallback (callback);

            visit (*child);
        }
    };

    visit (root);
}

//==================================================================================================
//==================================================================================================
void BoEffectAudioProcessorEditor::updateOpaqueness()
{
    // paint covers every pixel with the background colour: with an opaque one nothing behind the
    // editor (the standalone window's own background) needs painting when part of it repaints.
    setOpaque (lookAndFeel.backgroundColour.isOpaque());
}

void BoEffectAudioProcessorEditor::themeChanged()
{
    // Comes first, because the steps after it read their colours from the look and feel.
    lookAndFeel.applyTheme();
    updateOpaqueness();
    refreshTabLabelColours();
    updateSlotButtonColours (true);

    if (bottomSection != nullptr)
        bottomSection->getPanels().applyThemeColours();

    if (preContent != nullptr && preContent->testPlayer != nullptr)
        preContent->testPlayer->applyThemeColours();

    // Makes the child components take the new colours into the drawing objects they cache; a
    // repaint alone would draw with the old ones.
    sendLookAndFeelChange();

    for (auto* c : { static_cast<juce::Component*> (preContent.get()), static_cast<juce::Component*> (toneContent.get()),
                     static_cast<juce::Component*> (postContent.get()), static_cast<juce::Component*> (bottomSection.get()),
                     static_cast<juce::Component*> (parameterArt.get()) })
        if (c != nullptr)
            c->repaint();

    repaint();
}
