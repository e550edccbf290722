/*
 * Runs the graphic equaliser's panel: knobs and boxes reach the equaliser through parameter
 * attachments, while the curve's seeds are changed directly on it. Each seed change goes through
 * performSeedsChange, which wraps it in an undoable action when the tree has an undo manager.
 * attach supplies the equaliser, the tree and the prefix from which parameter ids are built, so it
 * has to run before setRandomization. While the view is visible a 20 Hz timer runs, and
 * refreshSpectra passes the analyser's data on to the graph.
 */
#include "GraphicEQComponent.h"

#include "core/ModulationManager.h"
#include "gui/boCustomLookAndFeel.h"

namespace bo::gui
{

namespace
{
    void setUpKnob (juce::Component& owner, boRandomizableSlider& knob, const juce::String& name, const juce::String& suffix,
                    const juce::String& tooltip)
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setName (name);
        knob.setTextValueSuffix (suffix);
        knob.setNumDecimalPlacesToDisplay (1);
        knob.setTooltip (tooltip);
        owner.addAndMakeVisible (knob);
    }

    // Shared by the constructor and configureControls, so both give the knobs the same text box.
    constexpr int knobTextWidth = 50, knobTextHeight = 16;
}

GraphicEQComponent::GraphicEQComponent (boCustomLookAndFeel& lnf) : SharedTimer (this), graph (&lnf), lookAndFeel (lnf)
{
    strip.setCustomLookAndFeel (&lookAndFeel);
    strip.setTags ({ "geq2" });
    strip.setOnReset ([this] { initCurve(); });
    // The strip acts on the curve alone; the knobs and the band count keep their values, unlike in
    // randomise(). The amount is captured by value and scales how far the seeds are blended.
    strip.setOnRandomize ([this] (float amount)
    {
        performSeedsChange ("Randomize EQ Curve", [amount] (bo::dsp::GraphicEQ& e) { e.blendRandomSeeds (amount); });
        graph.repaint();
    });
    addAndMakeVisible (strip);

    setUpKnob (*this, strengthKnob, "Strength", " dB", "EQ curve intensity (0-48 dB)");
    setUpKnob (*this, qKnob, "Q", {}, "Filter Q factor (0.5-10)");
    setUpKnob (*this, outputKnob, "Output", " dB", "Output gain (-48 to +48 dB)");

    // The drawn curve depends on Strength and Q.
    strengthKnob.onValueChange = [this] { graph.repaint(); };
    qKnob.onValueChange = [this] { graph.repaint(); };

    for (auto* knob : { &strengthKnob, &qKnob, &outputKnob })
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, knobTextWidth, knobTextHeight);

    loadIrButton.setTooltip ("Load IR file and match its frequency response");
    loadIrButton.onClick = [this] { chooseImpulseResponse(); };
    addAndMakeVisible (loadIrButton);

    // The boxes are filled here, before attach, because a combo box attachment turns the
    // parameter's value into an item index using the number of items. With five items a normalised
    // 0.5 selects index 2, "31", so the order and count must match the parameter.
    bandsBox.addItemList ({ "10", "15", "31", "61", "121" }, 1);
    bandsBox.setTooltip ("Number of EQ bands (ISO 266 standard)");
    bandsBox.onChange = [this]
    {
        // The band count reaches the equaliser through its parameter.
        if (eq != nullptr)
            graph.repaint();
    };
    addAndMakeVisible (bandsBox);

    addAndMakeVisible (graph);

    fftBox.addItemList ({ "Off", "Pre", "Post", "Both" }, 1);
    fftBox.setSelectedId (1, juce::dontSendNotification);
    fftBox.setTooltip ("FFT spectrum analyzer: Off, Pre-EQ, Post-EQ, or Both");
    addAndMakeVisible (fftBox);
}

GraphicEQComponent::~GraphicEQComponent()
{
    // Stopped before anything is torn down, so that no tick reaches a view that is partly
    // destroyed.
    stopTimer();

    // The attachments go before the controls they refer to.
    strengthAttachment.reset();
    qAttachment.reset();
    outputAttachment.reset();
    bandsAttachment.reset();
    fftAttachment.reset();
}

void GraphicEQComponent::attach (bo::dsp::GraphicEQ& equaliser, juce::AudioProcessorValueTreeState& tree,
                                 const juce::String& newPrefix, const juce::String& groupPrefix)
{
    eq = &equaliser;
    parameters = &tree;
    prefix = newPrefix;

    graph.setEqualiser (eq);
    graph.setUndoManager (tree.undoManager);
    strip.setTags ({ prefix });

    // An id the tree does not know yields an empty attachment: the control stays usable but is
    // bound to nothing.
    const auto sliderAttachment = [&tree] (const juce::String& id, juce::Slider& knob) -> std::unique_ptr<juce::SliderParameterAttachment>
    {
        if (auto* p = tree.getParameter (id))
            return std::make_unique<juce::SliderParameterAttachment> (*p, knob, tree.undoManager);

        return {};
    };

    const auto boxAttachment = [&tree] (const juce::String& id, juce::ComboBox& box) -> std::unique_ptr<juce::ComboBoxParameterAttachment>
    {
        if (auto* p = tree.getParameter (id))
            return std::make_unique<juce::ComboBoxParameterAttachment> (*p, box, tree.undoManager);

        return {};
    };

    strengthAttachment = sliderAttachment (prefix + "Strength", strengthKnob);
    qAttachment = sliderAttachment (prefix + "Q", qKnob);
    outputAttachment = sliderAttachment (prefix + "Output", outputKnob);
    bandsAttachment = boxAttachment (prefix + "Bands", bandsBox);
    // The analyser mode can belong to a group: with a groupPrefix the box binds to that prefix's
    // "FFTMode", while the other four controls stay with the view's own prefix.
    fftAttachment = boxAttachment ((groupPrefix.isNotEmpty() ? groupPrefix : prefix) + "FFTMode", fftBox);
}

//==================================================================================================
// Randomisation

juce::StringArray GraphicEQComponent::getRandomizationTags() const
{
    // Before attach the prefix is empty, so "geq2" stands in, the same tag the constructor gives
    // the strip.
    return { "global", prefix.isNotEmpty() ? prefix : juce::String ("geq2"), "tone" };
}

void GraphicEQComponent::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);
    // Passed on before the early return, so the strip also learns of a registry that has become
    // null.
    strip.setRegistry (registry);

    if (lockMap == nullptr || registry == nullptr)
        return;

    const auto tags = getRandomizationTags();

    // The suffixes must match those used in attach, since the ids built here name the same
    // parameters.
    for (auto [knob, suffix] : { std::pair { &strengthKnob, "Strength" }, std::pair { &qKnob, "Q" }, std::pair { &outputKnob, "Output" } })
    {
        prepareControl (*knob, prefix + suffix, tags, parameters);
        registerControl (*knob);
    }

    prepareControl (bandsBox, prefix + "Bands", tags, parameters);
    registerControl (bandsBox);
}

void GraphicEQComponent::configureControls()
{
    for (auto* knob : { &strengthKnob, &qKnob, &outputKnob })
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, knobTextWidth, knobTextHeight);
}

void GraphicEQComponent::setModulationManager (boModulationManager* manager)
{
    RandomizableEffectComponent::setModulationManager (manager);
    strip.modulationManager = manager;
}

void GraphicEQComponent::randomise()
{
    // The seed change comes first because it opens the named transaction; the parameter changes
    // below are then recorded into it.
    performSeedsChange ("Randomize Graphic EQ", [] (bo::dsp::GraphicEQ& e) { e.randomiseSeeds(); });

    // The view's own controls only (they carry the prefix among their tags): the view's full
    // tag list holds "global", which would reach every panel of the editor.
    if (registry != nullptr && prefix.isNotEmpty())
        registry->randomise ({ prefix }, 1.0f);

    if (parameters != nullptr)
        eqgraph::recordPendingEdits (*parameters);

    graph.repaint();
}

void GraphicEQComponent::resetToDefaults()
{
    performSeedsChange ("Init Graphic EQ", [] (bo::dsp::GraphicEQ& e) { e.resetSeeds(); });

    if (registry != nullptr && prefix.isNotEmpty())
    {
        // Parameters go back to their defaults first, then any modulation on the same ids is
        // removed, so that both the values and what moves them are reset.
        registry->resetToDefaults ({ prefix });

        if (modulationManager != nullptr)
            for (const auto& id : registry->collectParameterIds ({ prefix }, false))
                modulationManager->removeModulation (id);
    }

    if (parameters != nullptr)
        eqgraph::recordPendingEdits (*parameters);

    graph.repaint();
}

void GraphicEQComponent::randomiseCurve()
{
    performSeedsChange ("Randomize EQ Curve", [] (bo::dsp::GraphicEQ& e) { e.randomiseSeeds(); });
    graph.repaint();
}

void GraphicEQComponent::initCurve()
{
    performSeedsChange ("Init EQ Curve", [] (bo::dsp::GraphicEQ& e) { e.resetSeeds(); });
    graph.repaint();
}

//==================================================================================================
// Seeds

void GraphicEQComponent::performSeedsChange (const juce::String& name, const std::function<void (bo::dsp::GraphicEQ&)>& change)
{
    // Does nothing until attach has supplied an equaliser.
    if (eq == nullptr)
        return;

    auto* undoManager = parameters != nullptr ? parameters->undoManager : nullptr;

    if (undoManager == nullptr)
    {
        // Without an undo manager the change is applied directly and cannot be undone.
        change (*eq);
        return;
    }

    // The action is held by the undo manager and may outlive this view, so its callback reaches
    // the graph through a pointer that turns null when the graph is deleted.
    juce::Component::SafePointer<GraphicEQCurveGraph> safeGraph (&graph);
    auto action = std::make_unique<GraphicEQSeedsAction> (*eq, name, [safeGraph]
    {
        if (safeGraph != nullptr)
            safeGraph->repaint();
    });

    // The order matters: the action is built before the change and captureAfter runs after it, so
    // the two calls bracket the edit. beginTransaction must precede perform, or the action would
    // join the previous transaction. perform takes ownership, hence release(), and runs the action
    // at once, although the change is already in place.
    change (*eq);
    action->captureAfter();
    eqgraph::beginTransaction (*parameters, name);
    undoManager->perform (action.release(), name);
}

void GraphicEQComponent::chooseImpulseResponse()
{
    if (eq == nullptr)
        return;

    // Held in a member because the chooser has to stay alive while its dialog is open; launchAsync
    // returns immediately.
    fileChooser = std::make_unique<juce::FileChooser> ("Select IR File", juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                       "*.wav;*.aiff;*.aif;*.flac", true);

    juce::WeakReference<GraphicEQComponent> weakThis (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [weakThis] (const juce::FileChooser& chooser)
                              {
                                  // The view may have been deleted while the dialog was open. A
                                  // cancelled dialog yields an empty File, which
                                  // loadImpulseResponse turns away because it does not exist.
                                  if (auto* view = weakThis.get())
                                      view->loadImpulseResponse (chooser.getResult());
                              });
}

void GraphicEQComponent::loadImpulseResponse (const juce::File& file)
{
    if (eq == nullptr || ! file.exists())
        return;

    // Matching a file is a seed change like the others, so one undo brings the previous curve
    // back.
    performSeedsChange ("Load IR", [file] (bo::dsp::GraphicEQ& e) { e.matchImpulseResponseFile (file); });
    graph.repaint();
}

//==================================================================================================
// Spectra

void GraphicEQComponent::visibilityChanged()
{
    // isVisible reports this component's own flag, so hiding a parent does not stop the timer.
    if (isVisible())
        startTimerHz (20);
    else
        stopTimer();
}

void GraphicEQComponent::refreshSpectra()
{
    // With the analyser off, the graph's arrays are cleared; the view's own copies keep their last
    // values.
    if (eq == nullptr || ! eq->isAnalyserOn())
    {
        graph.preSpectrum.fill (0.0f);
        graph.postSpectrum.fill (0.0f);
        graph.analyserMode = 0;
        graph.repaint();
        return;
    }

    const auto mode = eq->getFftMode();

    if (eq->isEnabled())
    {
        bool fresh = false;

        // Each flag is cleared once its spectrum is copied, so the same data is not taken twice.
        // Pre and post are checked separately, as either may arrive alone.
        if (eq->hasNewPreSpectrum())
        {
            eq->copyPreSpectrum (preSpectrum.data());
            eq->clearNewPreSpectrum();
            fresh = true;
        }

        if (eq->hasNewPostSpectrum())
        {
            eq->copyPostSpectrum (postSpectrum.data());
            eq->clearNewPostSpectrum();
            fresh = true;
        }

        // Nothing new has arrived, so the graph keeps its picture and the repaint is saved.
        if (! fresh)
            return;
    }
    else
    {
        // A disabled equaliser fades from the last spectra held here, one decay step per call.
        // That is why the view keeps its own copies and hands them to the graph below.
        eqgraph::decaySpectrum (preSpectrum.data(), eqgraph::spectrumBins);
        eqgraph::decaySpectrum (postSpectrum.data(), eqgraph::spectrumBins);
    }

    graph.preSpectrum = preSpectrum;
    graph.postSpectrum = postSpectrum;
    graph.analyserMode = mode;
    graph.repaint();
}

//==================================================================================================
// Layout

int GraphicEQComponent::scaled (float designUnits) const
{
    // The cast drops the fraction: 29 units at a scale of 1.25 give 36.25, so 36 pixels.
    return (int) (designUnits * lookAndFeel.getUIScale());
}

void GraphicEQComponent::resized()
{
    const auto w = getWidth();
    strip.setBounds (scaled (29), scaled (4), strip.getPreferredWidth(), scaled (22));
    strengthKnob.setBounds (scaled (5), scaled (40), scaled (60), scaled (60));
    qKnob.setBounds (scaled (70), scaled (40), scaled (60), scaled (60));
    loadIrButton.setBounds (scaled (5), scaled (100), scaled (60), scaled (22));
    bandsBox.setBounds (scaled (70), scaled (100), scaled (70), scaled (22));
    outputKnob.setBounds (w - scaled (65), scaled (40), scaled (60), scaled (60));
    fftBox.setBounds (w - scaled (75), scaled (100), scaled (70), scaled (22));
    // The 220 units are the 145 to the graph's left plus the 75 that fftBox's column takes on the
    // right. At scale 1 and a width of 1000 the graph spans 145 to 925, where fftBox's column
    // begins.
    graph.setBounds (scaled (145), scaled (40), w - scaled (220), scaled (100));
}

} // namespace bo::gui
