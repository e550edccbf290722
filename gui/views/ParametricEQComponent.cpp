/*
 * Shows a parametric equaliser as a graph of spectrum, response curve and one numbered node per
 * active band, and edits it by mouse, knobs and a band editor. Edits are written to the parameter
 * tree under ids built from prefix, name and band index, while drawing reads the values back from
 * the equaliser. selectedBand ties selector, highlighted node and editor together. refreshGraph
 * notices changes made elsewhere by comparing a hash, and rangeDirty puts off the choice of the dB
 * scale until the next paint. attach has to run before setRandomization, which builds its control
 * ids from the prefix.
 */
#include "ParametricEQComponent.h"

#include "core/ModulationManager.h"
#include "gui/FixedColours.h"
#include "gui/SvgIconButton.h"
#include "gui/boCustomLookAndFeel.h"

#include <cstring>

namespace bo::gui
{

namespace
{
    // Band items use ids from 1 upwards, so the "--" item needs an id above every possible band.
    constexpr int noSelectionId = 1000;
    constexpr int peakType = bo::dsp::ParametricEQ::peak;

    void setUpKnob (juce::Component& owner, boRandomizableSlider& knob, const juce::String& name, const juce::String& suffix,
                    int decimals, const juce::String& tooltip)
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setName (name);
        knob.setTextValueSuffix (suffix);
        knob.setNumDecimalPlacesToDisplay (decimals);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 14);
        knob.setTooltip (tooltip);
        owner.addAndMakeVisible (knob);
    }

    /** The 200 frequencies of the response curve, 20 x 1000^(k / 199): the same for every paint. */
    const std::array<float, ParametricEQComponent::responsePoints>& curveFrequencies()
    {
        static const auto frequencies = []
        {
            std::array<float, ParametricEQComponent::responsePoints> f {};

            for (int k = 0; k < ParametricEQComponent::responsePoints; ++k)
                f[(size_t) k] = 20.0f * std::pow (1000.0f, (float) k / (float) (ParametricEQComponent::responsePoints - 1));

            return f;
        }();

        return frequencies;
    }

    float magnitudeToDb (float magnitude) noexcept
    {
        // Magnitude 1 gives 0 dB and 10 gives 20 dB. The floor keeps a magnitude of zero away from
        // the logarithm, so no infinite value reaches the range or the curve.
        return juce::jlimit (-1024.0f, 1024.0f, 20.0f * std::log10 (juce::jmax (magnitude, 1.0e-40f)));
    }

    /** One step of the common hash-combine (with the golden-ratio constant) over a 32-bit value. */
    void combine (juce::uint64& h, juce::uint32 v) noexcept
    {
        h ^= h * 64u + (juce::uint64) (juce::uint32) (v + 2654435769u) + (h >> 2);
    }

    void combine (juce::uint64& h, float v) noexcept
    {
        // Hashes the exact bit pattern, so the smallest change of a value counts. memcpy is the
        // well-defined way to read a float's bits.
        juce::uint32 bits;
        std::memcpy (&bits, &v, sizeof (bits));
        combine (h, bits);
    }
}

ParametricEQComponent::ParametricEQComponent (boCustomLookAndFeel& lnf)
    : SharedTimer (this),
      panelHost (*this, &lnf, bo::boExpandablePanelHost::below),
      lookAndFeel (lnf),
      penCursor (createSvgCursor (Icon::pen, 38, 19, 19, colours::cursor(), colours::cursor()))
{
    strip.setCustomLookAndFeel (&lookAndFeel);
    strip.setTags ({ "curveeq" });
    addAndMakeVisible (strip);

    spectrumBox.addItemList ({ "Off", "Pre", "Post", "Both" }, 1);
    spectrumBox.setSelectedId (1, juce::dontSendNotification);
    spectrumBox.setTooltip ("Spectrum analyzer: Off/Pre-EQ/Post-EQ/Both");
    // Set after the initial selection, which is silent anyway, so construction asks for no repaint
    // here.
    spectrumBox.onChange = [this] { repaintGraph(); };
    addAndMakeVisible (spectrumBox);

    setUpKnob (*this, outputKnob, "Output", " dB", 1, "Output gain");
    setUpKnob (*this, strengthKnob, "Strength", " dB", 1, "Global gain range (max effect of per-node gain)");
    setUpKnob (*this, qKnob, "Q", {}, 2, "Global Q multiplier (affects all bands)");
    strengthKnob.setRange (0.0, 48.0, 0.1);
    qKnob.setNormalisableRange ([] { juce::NormalisableRange<double> r (0.1, 18.0, 0.01); r.setSkewForCentre (1.0); return r; }());

    // The common gain and Q change the response and the node heights.
    for (auto* knob : { &strengthKnob, &qKnob })
        knob->onValueChange = [this] { rangeDirty = true; repaintGraph(); };

    bandSelector.setTooltip ("Select a band to edit (double-click graph to add, select + delete to remove)");
    bandSelector.onChange = [this]
    {
        const auto id = bandSelector.getSelectedId();
        // Item 3 selects band index 2; the "--" item and an empty selection (id 0) both become -1.
        selectBand (id >= 1 && id < noSelectionId ? id - 1 : -1);
    };
    addAndMakeVisible (bandSelector);

    deleteButton.setTooltip ("Delete selected band");
    deleteButton.onClick = [this] { deleteSelectedBand(); };
    addAndMakeVisible (deleteButton);

    // Closing the editor also lets the band go, so no node stays highlighted without its editor.
    panelHost.onClose = [this] { selectBand (-1); };
}

ParametricEQComponent::~ParametricEQComponent()
{
    // The timer stops first so no refresh runs during teardown. The editor closes next, while the
    // members its callbacks use still exist.
    stopTimer();
    panelHost.hidePanel();
    spectrumAttachment.reset();
    outputAttachment.reset();
    strengthAttachment.reset();
    qAttachment.reset();
    strip.setCustomLookAndFeel (nullptr);
}

void ParametricEQComponent::attach (bo::dsp::ParametricEQ& equaliser, juce::AudioProcessorValueTreeState& tree,
                                    const juce::String& newPrefix, const juce::String& groupId)
{
    // Both objects are kept by address, so they must outlive their use by this view.
    eq = &equaliser;
    parameters = &tree;
    prefix = newPrefix;

    // The strip's burst of parameter changes runs while the equaliser fades to its dry signal and
    // back (a request the audio thread picks up).
    strip.actionWrapper = [this] (std::function<void()> action)
    {
        if (eq != nullptr)
            eq->fader.requestRetrigger();

        action();
    };

    // Replaces the constructor's general tag, so the strip addresses this equaliser's own group.
    strip.setTags ({ prefix });
    rebuildBandSelector();

    const auto sliderAttachment = [&tree] (const juce::String& id, juce::Slider& knob) -> std::unique_ptr<juce::SliderParameterAttachment>
    {
        if (auto* p = tree.getParameter (id))
            return std::make_unique<juce::SliderParameterAttachment> (*p, knob, tree.undoManager);

        return {};
    };

    // Dropped before the lookup, so a tree without the FFTMode parameter leaves the box unbound
    // instead of tied to the earlier one.
    spectrumAttachment.reset();

    // Only the spectrum mode uses groupId. Views given the same groupId and tree share one mode,
    // while their gains and bands stay under their own prefixes.
    if (auto* p = tree.getParameter ((groupId.isNotEmpty() ? groupId : prefix) + "FFTMode"))
        spectrumAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (*p, spectrumBox, tree.undoManager);

    outputAttachment = sliderAttachment (prefix + "Output", outputKnob);
    strengthAttachment = sliderAttachment (prefix + "GlobalGain", strengthKnob);
    qAttachment = sliderAttachment (prefix + "GlobalQ", qKnob);
    rangeDirty = true;
    repaintGraph();
}

//==================================================================================================
// Randomisation set-up

juce::StringArray ParametricEQComponent::getRandomizationTags() const
{
    return { "global", prefix.isNotEmpty() ? prefix : juce::String ("curveeq"), "tone" };
}

void ParametricEQComponent::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    // Both objects are required; if either is null the call changes nothing.
    if (newLockMap == nullptr || newRegistry == nullptr)
        return;

    RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);
    strip.setRegistry (registry);
    // The strip's two actions go to the band versions, not to randomise and resetToDefaults, which
    // also run the registry over the whole prefix group.
    strip.setOnRandomize ([this] (float amount) { randomiseBands (amount); });
    strip.setOnReset ([this] { initBands(); });

    const auto tags = getRandomizationTags();

    for (auto [knob, suffix] : { std::pair { &outputKnob, "Output" }, std::pair { &qKnob, "GlobalQ" }, std::pair { &strengthKnob, "GlobalGain" } })
    {
        // The id and parameters come from attach, so each knob gets them before it is registered.
        prepareControl (*knob, prefix + suffix, tags, parameters);
        registerControl (*knob);
    }
}

void ParametricEQComponent::configureControls()
{
    for (auto* knob : { &outputKnob, &strengthKnob, &qKnob })
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 14);
}

void ParametricEQComponent::setModulationManager (boModulationManager* manager)
{
    RandomizableEffectComponent::setModulationManager (manager);
    strip.modulationManager = manager;

    if (manager != nullptr)
        for (auto* knob : { &outputKnob, &qKnob, &strengthKnob })
            manager->registerSlider (knob);
}

//==================================================================================================
// Band randomisation and reset

bool ParametricEQComponent::isLocked (const juce::String& id) const
{
    // Without a lock map nothing counts as locked.
    return lockMap != nullptr && ! lockMap->isRandomizable (id);
}

// The common frame of the group edits: open an undo transaction, run the body, record the edits,
// repaint. The body may use eq without a test because of the check at the top. With clearSelection
// the editor is closed before the body changes the bands.
template <typename Body>
void ParametricEQComponent::bandOperation (const juce::String& name, bool clearSelection, Body&& body)
{
    if (eq == nullptr || parameters == nullptr)
        return;

    eqgraph::beginTransaction (*parameters, name);

    if (clearSelection)
        selectBand (-1);

    body();
    // Has to follow the body, since the edits to be recorded are made there.
    eqgraph::recordPendingEdits (*parameters);
    repaintGraph();
}

void ParametricEQComponent::randomiseBandModulation (boModulationManager& manager, const juce::String& parameterId, float amount)
{
    RandomizationRegistry::randomiseModulation (manager, parameterId, amount);
}

void ParametricEQComponent::randomiseBand (int index, boModulationManager* modulation, float amount)
{
    auto& random = juce::Random::getSystemRandom();

    // One draw per unlocked value, in the order Freq, Q, Gain, Type; a band parameter's
    // modulation (when asked for) follows its value, also for a locked parameter.
    const struct { const char* suffix; float (*value) (float); } continuous[] = {
        { "Freq", [] (float r) { return eqgraph::proportionToFrequency (r); } },
        { "Q",    [] (float r) { return 0.1f + 0.9f * r; } },
        { "Gain", [] (float r) { return 2.0f * r - 1.0f; } },
    };

    for (const auto& p : continuous)
    {
        const auto id = bandId (p.suffix, index);

        if (! isLocked (id))
            setBandParameter (index, p.suffix, p.value (random.nextFloat()));

        if (modulation != nullptr)
            randomiseBandModulation (*modulation, id, amount);
    }

    if (! isLocked (bandId ("Type", index)))
    {
        const auto r = random.nextFloat();
        // Peak gets 60 percent of the draws and each shelf 15. The last 10 percent pick evenly
        // among all twelve types, so peak and the shelves can come up there too.
        const auto type = r < 0.6f ? peakType
                        : r < 0.75f ? (int) bo::dsp::ParametricEQ::lowShelf
                        : r < 0.9f ? (int) bo::dsp::ParametricEQ::highShelf
                        : random.nextInt (12);
        setBandParameter (index, "Type", (float) type);
    }
}

void ParametricEQComponent::resetBand (int index)
{
    // removeBand gives its freed slot the same four values, and addBandAt starts with the same Q
    // and type; change them together.
    const std::pair<const char*, float> values[] = { { "Freq", 1000.0f }, { "Q", 0.5f }, { "Gain", 0.0f }, { "Type", (float) peakType } };

    for (const auto& [suffix, value] : values)
        if (! isLocked (bandId (suffix, index)))
            setBandParameter (index, suffix, value);
}

void ParametricEQComponent::randomise()
{
    bandOperation ("Randomize Parametric EQ", true, [this]
    {
        if (registry != nullptr)
            registry->randomise ({ prefix }, 1.0f);

        // The band editor's controls are never registered, so the registry cannot reach the bands
        // and they are drawn here one by one. No modulation is passed, so band modulation stays as
        // it is.
        for (int i = 0, n = eq->getNumBands(); i < n; ++i)
            randomiseBand (i);
    });
}

void ParametricEQComponent::resetToDefaults()
{
    // Resets the registered controls and the bands in use but keeps the number of bands, whereas
    // initBands also empties the graph.
    bandOperation ("Init Parametric EQ", true, [this]
    {
        if (registry != nullptr)
            registry->resetToDefaults ({ prefix });

        for (int i = 0, n = eq->getNumBands(); i < n; ++i)
            resetBand (i);
    });
}

void ParametricEQComponent::randomiseBands (float amount)
{
    bandOperation ("Randomize EQ Bands", true, [this, amount]
    {
        // A null manager tells randomiseBand to leave modulation alone, which is the case unless
        // the strip's toggle is on and a registry is set.
        auto* modulation = strip.affectsModulationToggle.getToggleState() && registry != nullptr
                               ? registry->getModulationManager() : nullptr;

        for (int i = 0, n = eq->getNumBands(); i < n; ++i)
            randomiseBand (i, modulation, amount);
    });
}

void ParametricEQComponent::initBands()
{
    bandOperation ("Init EQ Bands", true, [this]
    {
        // Modulation is removed from every slot, in use or not, and without regard to locks. Type
        // is left out, as elsewhere in this view, where only Freq, Q and Gain are modulated.
        if (auto* modulation = registry != nullptr ? registry->getModulationManager() : nullptr)
            for (int i = 0; i < maxBands; ++i)
                for (auto* suffix : { "Freq", "Q", "Gain" })
                    modulation->removeModulation (bandId (suffix, i));

        // All 32 bands, so bands added later start from the reset values too.
        for (int i = 0; i < maxBands; ++i)
            resetBand (i);

        // Set to zero outside resetBand's lock check, so locked bands keep their values but also
        // leave the graph.
        setParameter (prefix + "NumBands", 0.0f);
        rebuildBandSelector();
    });
}

void ParametricEQComponent::randomiseSelectedBand()
{
    if (selectedBand < 0)
        return;

    // The selection must be kept here: clearing it would set selectedBand to -1 before the body
    // reads it.
    bandOperation ("Randomize EQ Band", false, [this] { randomiseBand (selectedBand); });
}

void ParametricEQComponent::initSelectedBand()
{
    if (selectedBand < 0)
        return;

    bandOperation ("Init EQ Band", false, [this] { resetBand (selectedBand); });
}

//==================================================================================================
// Band parameters

void ParametricEQComponent::setParameter (const juce::String& id, float value)
{
    if (parameters == nullptr)
        return;

    // Callers pass real units such as Hz; the host interface takes 0..1, hence the conversion. An
    // unknown id is ignored.
    if (auto* p = parameters->getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void ParametricEQComponent::setBandParameter (int index, const juce::String& suffix, float value)
{
    if (index >= 0)
        setParameter (bandId (suffix, index), value);
}

float ParametricEQComponent::parameterValue (const juce::String& id) const
{
    // A missing tree and an unknown id both read as 0, which callers cannot tell from a real 0.
    if (parameters != nullptr)
        if (auto* p = parameters->getParameter (id))
            return p->convertFrom0to1 (p->getValue());

    return 0.0f;
}

void ParametricEQComponent::addBandAt (juce::Point<float> position)
{
    // Bands in use are 0 to n - 1, so n is the first free slot. The caller has already checked eq.
    const auto n = eq->getNumBands();

    if (n >= maxBands)
        return;

    // The values are written while the slot is still out of use, and only then is the count
    // raised, so the band appears with its settings in place. With three bands, index 3 is filled
    // and NumBands becomes 4.
    setBandParameter (n, "Freq", xToFrequency (position.x));
    setBandParameter (n, "Gain", yToBandGain (position.y, displayRange));
    setBandParameter (n, "Q", 0.5f);
    setBandParameter (n, "Type", (float) peakType);
    setParameter (prefix + "NumBands", (float) (n + 1));
    rebuildBandSelector();
    // selectBand checks the index against the equaliser's count, so it must come after NumBands is
    // raised.
    selectBand (n);
    repaint();
}

void ParametricEQComponent::removeBand (int k)
{
    // Read once and used to the end, because the equaliser's own count may change while the band
    // is being removed.
    const auto n = eq->getNumBands();

    if (n <= 0 || ! juce::isPositiveAndBelow (k, n))
        return;

    // The band's modulation goes with it; the modulation of the bands above moves down with them.
    if (auto* modulation = registry != nullptr ? registry->getModulationManager() : nullptr)
    {
        for (auto* suffix : { "Freq", "Q", "Gain" })
            modulation->removeModulation (bandId (suffix, k));

        // Ascending order means each target is already free. Removing band 1 of four clears 1,
        // then moves 2 to 1 and 3 to 2.
        for (int i = k; i < n - 1; ++i)
            for (auto* suffix : { "Freq", "Q", "Gain" })
                modulation->moveModulation (bandId (suffix, i + 1), bandId (suffix, i));
    }

    eq->removeBand (k);

    // Each value is read before it is overwritten: band i takes band i + 1's values, ascending.
    for (int i = k; i < n - 1; ++i)
        for (auto* suffix : { "Type", "Freq", "Gain", "Q", "Active" })
            setBandParameter (i, suffix, parameterValue (bandId (suffix, i + 1)));

    // After the shift the last slot still holds a copy of its former band. It is put back to
    // default values so nothing of that band stays behind.
    const std::pair<const char*, float> fresh[] = { { "Type", (float) peakType }, { "Freq", 1000.0f }, { "Gain", 0.0f }, { "Q", 0.5f }, { "Active", 1.0f } };

    for (const auto& [suffix, value] : fresh)
        setBandParameter (n - 1, suffix, value);

    setParameter (prefix + "NumBands", (float) (n - 1));

    // The selection is dropped, not moved down, because the index now belongs to the next band or
    // to none. updateBandEditor closes the editor on -1.
    selectedBand = -1;
    updateBandEditor();
    bandSelector.setSelectedId (0, juce::dontSendNotification);
    repaint();
    rebuildBandSelector();
    repaint();
}

void ParametricEQComponent::deleteSelectedBand()
{
    if (selectedBand < 0 || eq == nullptr || parameters == nullptr)
        return;

    // removeBand opens no transaction itself; this method and mouseDoubleClick each wrap it, so
    // one deletion is one undo step.
    eqgraph::beginTransaction (*parameters, "Delete EQ Band");
    removeBand (selectedBand);
    eqgraph::recordPendingEdits (*parameters);
}

//==================================================================================================
// Selection and the band editor

void ParametricEQComponent::selectBand (int index)
{
    if (eq == nullptr)
    {
        selectedBand = -1;
        updateBandEditor();
        rebuildBandSelector();
        return;
    }

    // A negative index or one past the bands in use means no selection, so callers can pass
    // either.
    selectedBand = juce::isPositiveAndBelow (index, eq->getNumBands()) ? index : -1;
    updateBandEditor();
    // Silent, because a notification would run the selector's onChange and enter selectBand again.
    // Without a selection the id is 0, which leaves the box showing no item.
    bandSelector.setSelectedId (selectedBand + 1, juce::dontSendNotification);
    repaintGraph();
}

ParametricEQBandEditorPanel* ParametricEQComponent::getBandEditor() const
{
    // Answers null both when no panel is open and when the open one is of another type.
    return dynamic_cast<ParametricEQBandEditorPanel*> (panelHost.getPanel());
}

void ParametricEQComponent::updateBandEditor()
{
    // Also closes an editor whose band has gone out of use, not only one that was deselected.
    if (selectedBand < 0 || eq == nullptr || parameters == nullptr || selectedBand >= eq->getNumBands())
    {
        panelHost.hidePanel();
        return;
    }

    // A manager set on this view wins; the registry's is the fallback, and with neither the knobs
    // are simply not registered.
    auto* modulation = modulationManager != nullptr ? modulationManager
                     : registry != nullptr ? registry->getModulationManager() : nullptr;

    const auto setChangeCallbacks = [this] (ParametricEQBandEditorPanel& panel)
    {
        panel.onFreqChanged = [this] { repaintGraph(); };
        panel.onQChanged = [this] { repaintGraph(); };
        // Gain and type mark the range dirty at once. Frequency and Q leave that to refreshGraph,
        // whose hash includes both.
        panel.onGainChanged = [this] { rangeDirty = true; repaintGraph(); };
        panel.onTypeChanged = [this] { rangeDirty = true; repaintGraph(); };
    };

    // The manager shows a knob's modulation by the id the knob had when it was registered, so
    // the knobs are registered again whenever they change band.
    const auto registerKnobs = [modulation] (ParametricEQBandEditorPanel& panel)
    {
        if (modulation != nullptr)
            for (auto* knob : { &panel.freqKnob, &panel.qKnob, &panel.gainKnob })
                modulation->registerSlider (knob);
    };

    if (auto* shown = getBandEditor())
    {
        // An open editor is reused. setBand comes before registerKnobs because it writes the new
        // ids the manager goes by.
        shown->setBand (selectedBand, parameters, prefix);
        setChangeCallbacks (*shown);
        shown->installValueCallbacks();
        registerKnobs (*shown);
        return;
    }

    auto panel = std::make_unique<ParametricEQBandEditorPanel> (lookAndFeel);
    panel->setBand (selectedBand, parameters, prefix);
    panel->lockMap = lockMap;
    panel->registry = registry;
    panel->strip.setRegistry (registry);

    for (auto* knob : { &panel->freqKnob, &panel->qKnob, &panel->gainKnob })
    {
        // setBand has already refreshed this property, but before the lock map was known, so it is
        // refreshed again.
        knob->lockMap = lockMap;
        knob->updateRandomizableProperty();
    }

    panel->typeBox.lockMap = lockMap;
    panel->typeBox.updateRandomizableProperty();
    registerKnobs (*panel);

    panel->onRandomiseBand = [this] { randomiseSelectedBand(); };
    panel->onInitBand = [this] { initSelectedBand(); };
    setChangeCallbacks (*panel);

    // The strip's handlers capture the panel's plain address, as the unique_ptr is moved away
    // below. They live in the panel's own strip, so they go when the panel goes.
    auto* p = panel.get();
    p->strip.setOnRandomize ([p] (float) { if (p->onRandomiseBand) p->onRandomiseBand(); });
    p->strip.setOnReset ([p] { if (p->onInitBand) p->onInitBand(); });
    p->installValueCallbacks();

    panelHost.togglePanel (std::move (panel));
    // A newly opened editor has not seen earlier setOwnerDisabled calls, so the remembered state
    // is passed on.
    panelHost.setOwnerDisabled (ownerDisabled);
}

void ParametricEQComponent::rebuildBandSelector()
{
    bandSelector.clear (juce::dontSendNotification);

    if (eq == nullptr)
        return;

    const auto n = eq->getNumBands();
    // This entry makes the item count one more than the band count, and refreshGraph relies on
    // exactly that to notice a changed number of bands.
    bandSelector.addItem ("--", noSelectionId);

    for (int i = 1; i <= n; ++i)
        bandSelector.addItem (juce::String (i), i);

    // A selection that no longer fits shows "--" here, but selectedBand itself is left for the
    // caller to clear.
    bandSelector.setSelectedId (juce::isPositiveAndBelow (selectedBand, n) ? selectedBand + 1 : noSelectionId, juce::dontSendNotification);
}

void ParametricEQComponent::setOwnerDisabled (bool disabled)
{
    // Remembered because an editor opened later needs it too.
    ownerDisabled = disabled;
    panelHost.setOwnerDisabled (disabled);
    repaint();
}

//==================================================================================================
// Mapping

float ParametricEQComponent::frequencyToX (float hz) const noexcept
{
    return eqgraph::frequencyToProportion (hz) * (float) graphArea.getWidth() + (float) graphArea.getX();
}

float ParametricEQComponent::xToFrequency (float x) const noexcept
{
    const auto w = (float) graphArea.getWidth();
    // Before the first layout the width is 0; the position then counts as the left edge and
    // nothing is divided by zero.
    return eqgraph::proportionToFrequency (w > 0.0f ? (x - (float) graphArea.getX()) / w : 0.0f);
}

float ParametricEQComponent::gainToY (float db) const noexcept
{
    const auto range = currentRange();
    const auto h = (float) graphArea.getHeight();
    // The range is symmetric, so 0 dB lies in the middle. With range 12 and an area 86 high from y
    // 40, +12 dB is at 40, 0 dB at 83 and -12 dB at 126.
    return (float) graphArea.getY() + h - (db + range) / (2.0f * range) * h;
}

float ParametricEQComponent::yToGain (float y) const noexcept
{
    const auto range = currentRange();
    const auto h = (float) graphArea.getHeight();
    return h > 0.0f ? ((float) graphArea.getBottom() - y) / h * 2.0f * range - range : 0.0f;
}

float ParametricEQComponent::yToBandGain (float y, float range) const noexcept
{
    const auto globalGain = eq != nullptr ? eq->getGlobalGain() : 0.0f;
    const auto h = (float) graphArea.getHeight();

    // With almost no global gain a band's multiplier has no visible effect and the division below
    // would blow up, so the multiplier is 0.
    if (globalGain <= 0.01f || h <= 0.0f)
        return 0.0f;

    const auto db = ((float) graphArea.getBottom() - y) / h * 2.0f * range - range;
    // A node's height is multiplier times global gain. With a global gain of 24 dB a pointer at 12
    // dB gives 0.5, and one at 40 dB is held at 1.
    return juce::jlimit (-1.0f, 1.0f, db / globalGain);
}

void ParametricEQComponent::computeResponse (std::array<float, responsePoints>& frequencies, std::array<float, responsePoints>& responseDb) const
{
    frequencies = curveFrequencies();
    // Without an equaliser the curve stays flat at 0 dB.
    responseDb.fill (0.0f);

    if (eq == nullptr)
        return;

    std::array<float, responsePoints> magnitudes {};
    eq->getMagnitudeResponse (frequencies.data(), magnitudes.data(), responsePoints);

    for (size_t k = 0; k < magnitudes.size(); ++k)
        responseDb[k] = magnitudeToDb (magnitudes[k]);
}

float ParametricEQComponent::computeDisplayRange() const
{
    // The scale of an empty graph.
    if (eq == nullptr || eq->getNumBands() <= 0)
        return 48.0f;

    // The response at every active band's frequency and at the 200 curve frequencies, in one call.
    std::array<float, maxBands + responsePoints> frequencies {}, magnitudes {};
    int count = 0;
    // Both start at 0, so 0 dB always counts towards the range.
    float highest = 0.0f, lowest = 0.0f;

    for (int i = 0, n = eq->getNumBands(); i < n; ++i)
    {
        if (! eq->isBandActive (i))
            continue;

        frequencies[(size_t) count++] = eq->getBandFrequency (i);
        const auto gainDb = juce::jlimit (-1024.0f, 1024.0f, eq->getBandGainDb (i));
        // A node sits at its own band's gain, which the combined curve need not reach when
        // neighbours work against it. Both are measured so the nodes fit the scale too.
        highest = juce::jmax (highest, gainDb);
        lowest = juce::jmin (lowest, gainDb);
    }

    for (auto f : curveFrequencies())
        frequencies[(size_t) count++] = f;

    // count covers only the filled part: with 2 active bands it is 202.
    eq->getMagnitudeResponse (frequencies.data(), magnitudes.data(), count);

    for (int k = 0; k < count; ++k)
    {
        const auto db = magnitudeToDb (magnitudes[(size_t) k]);
        highest = juce::jmax (highest, db);
        lowest = juce::jmin (lowest, db);
    }

    // One figure serves both directions: a peak of +18 dB with a dip of -30 dB asks for a range
    // that fits 30.
    return eqgraph::chooseDisplayRange (juce::jmax (std::abs (highest), std::abs (lowest)));
}

juce::uint64 ParametricEQComponent::computeBandHash() const
{
    if (eq == nullptr)
        return 0;

    juce::uint64 h = 0;
    const auto n = eq->getNumBands();
    // Everything that shapes the curve goes in, so automation, undo and the knobs are all noticed
    // the same way. Inactive bands are skipped, and switching a band on or off therefore changes
    // the hash.
    combine (h, eq->getGlobalGain());
    combine (h, eq->getGlobalQ());
    combine (h, (float) n);

    for (int i = 0; i < n; ++i)
    {
        if (! eq->isBandActive (i))
            continue;

        combine (h, eq->getBandFrequency (i));
        combine (h, eq->getBandGain (i));
        combine (h, eq->getBandQ (i));
        combine (h, (float) eq->getBandType (i));
    }

    return h;
}

//==================================================================================================
// Refresh

void ParametricEQComponent::visibilityChanged()
{
    // Polling stops while the view is hidden and starts again when it is shown. isVisible looks at
    // this component's own flag, not at its parents'.
    if (isVisible())
        startTimerHz (30);
    else
        stopTimer();
}

void ParametricEQComponent::refreshGraph()
{
    bool repaintDue = false;

    if (eq != nullptr && eq->isAnalyserOn())
    {
        if (eq->isEnabled())
        {
            if (eq->hasNewPreSpectrum())
            {
                // The flag is cleared after the copy. Without new data the previous spectrum
                // simply stays on show.
                eq->copyPreSpectrum (preSpectrum.data());
                eq->clearNewPreSpectrum();
            }

            if (eq->hasNewPostSpectrum())
            {
                eq->copyPostSpectrum (postSpectrum.data());
                eq->clearNewPostSpectrum();
            }
        }
        else
        {
            // A disabled equaliser has its spectra faded step by step on each refresh, not frozen
            // at the last picture.
            eqgraph::decaySpectrum (preSpectrum.data(), eqgraph::spectrumBins);
            eqgraph::decaySpectrum (postSpectrum.data(), eqgraph::spectrumBins);
        }

        // Remembers that the arrays may hold data, so switching the analyser off clears them and
        // repaints once, and later refreshes stay idle.
        spectraLive = true;
        repaintDue = true;
    }
    else if (spectraLive)
    {
        preSpectrum.fill (0.0f);
        postSpectrum.fill (0.0f);
        spectraLive = false;
        repaintDue = true;
    }

    if (const auto hash = computeBandHash(); hash != bandHash)
    {
        bandHash = hash;
        // An outside change can also alter the scale, so the range is worked out again at the next
        // paint that is not part of a drag.
        rangeDirty = true;
        repaintDue = true;
    }

    // The band count also changes without this view (undo, automation, a loaded preset or slot):
    // the selector then lists the bands in use again, and a selected band that is no longer in
    // use is let go (its editor closes).
    if (eq != nullptr && bandSelector.getNumItems() != eq->getNumBands() + 1)
    {
        // The selection is dropped before the rebuild, so the new list is not matched against a
        // band that is gone.
        if (selectedBand >= eq->getNumBands())
            selectBand (-1);

        rebuildBandSelector();
    }

    if (repaintDue)
        repaintGraph();
}

//==================================================================================================
// Drawing

juce::Rectangle<int> ParametricEQComponent::getGraphRepaintArea() const
{
    if (graphArea.isEmpty())
        return graphArea;

    // Negative trims widen the area to take in the labels drawn outside the graph: 28 pixels on
    // the left for the dB figures, 14 below for the frequencies. It must grow with any label in
    // drawGrid that moves further out, or old pixels stay behind.
    return graphArea.withTrimmedLeft (-28).withTrimmedRight (-10).withTrimmedTop (-10).withTrimmedBottom (-14);
}

int ParametricEQComponent::nodeRadius() const noexcept
{
    return (int) (8.0f * lookAndFeel.getUIScale());
}

juce::Point<float> ParametricEQComponent::nodePosition (int band) const
{
    // Uses eq without a test; findBandAt and the painting code have both checked it before they
    // get here.
    return { frequencyToX (eq->getBandFrequency (band)), gainToY (eq->getBandGainDb (band)) };
}

bool ParametricEQComponent::inGraph (juce::Point<float> p) const noexcept
{
    // The right and bottom edges are excluded, so neighbouring pixels outside the area do not
    // count.
    return p.x >= (float) graphArea.getX() && p.x < (float) graphArea.getRight()
        && p.y >= (float) graphArea.getY() && p.y < (float) graphArea.getBottom();
}

void ParametricEQComponent::paintOverChildren (juce::Graphics& g)
{
    if (graphArea.getWidth() <= 0 || graphArea.getHeight() <= 0)
        return;

    g.setColour (lookAndFeel.graphBackgroundColour);
    g.fillRect (graphArea);

    // The scale is held during a drag, or the graph would rescale under the pointer. The flag
    // stays set, so a paint after the drag catches up.
    if (! dragging && rangeDirty)
    {
        displayRange = computeDisplayRange();
        rangeDirty = false;
    }

    drawGrid (g, currentRange());

    if (eq == nullptr)
        return;

    // The selector's ids are 1 Off, 2 Pre, 3 Post and 4 Both, so Both passes each of the two tests
    // below.
    if (const auto mode = spectrumBox.getSelectedId(); mode > 1)
    {
        const auto rate = eq->getSampleRate();

        if (mode == 2 || mode == 4)
            eqgraph::drawSpectrum (g, graphArea.toFloat(), preSpectrum.data(), rate, lookAndFeel.visualizerLeftColour);

        if (mode == 3 || mode == 4)
            eqgraph::drawSpectrum (g, graphArea.toFloat(), postSpectrum.data(), rate, lookAndFeel.visualizerRightColour);
    }

    drawResponseCurve (g);
    drawBandNodes (g);
}

void ParametricEQComponent::drawGrid (juce::Graphics& g, float range)
{
    const auto area = graphArea.toFloat();
    const auto faint = lookAndFeel.graphGridColour.withAlpha (boCustomLookAndFeel::limitAlpha (lookAndFeel.graphGridAlpha));

    struct Line { float hz; const char* label; };
    static constexpr Line lines[] = { { 100.0f, "100" }, { 500.0f, "500" }, { 1000.0f, "1k" }, { 5000.0f, "5k" }, { 10000.0f, "10k" } };

    g.setColour (faint);

    for (const auto& line : lines)
        g.drawVerticalLine ((int) frequencyToX (line.hz), area.getY(), area.getBottom());

    // The step grows with the range to keep the lines readable: range 24 uses 6 dB and draws nine
    // lines, from -24 to 24.
    const auto step = range <= 6.0f ? 2.0f : range <= 12.0f ? 3.0f : range <= 24.0f ? 6.0f : range <= 48.0f ? 12.0f
                    : range <= 96.0f ? 24.0f : range <= 192.0f ? 48.0f : range <= 384.0f ? 96.0f : 192.0f;

    // The small margin keeps the top line from being lost to rounding when the steps add up.
    for (auto db = -range; db <= range + 0.001f; db += step)
    {
        // The 0 dB line gets the full grid colour; the tolerance again allows for rounding.
        g.setColour (std::abs (db) < 0.1f ? lookAndFeel.graphGridColour : faint);
        g.drawHorizontalLine ((int) gainToY (db), area.getX(), area.getRight());
    }

    g.setColour (lookAndFeel.textColour);
    g.setFont (frequencyFont.get (&lookAndFeel, 10.0f));

    for (const auto& line : lines)
        g.drawText (line.label, juce::Rectangle<float> (frequencyToX (line.hz) - 18.0f, area.getBottom(), 36.0f, 12.0f),
                    juce::Justification::centred, false);

    // Starts 28 pixels left of the graph, the same width getGraphRepaintArea adds on that side.
    const auto labelX = area.getX() - 28.0f;
    const auto rangeText = juce::String ((int) range);
    g.setFont (rangeFont.get (&lookAndFeel, 11.0f));
    g.drawText ("+" + rangeText, juce::Rectangle<float> (labelX, area.getY(), 26.0f, 14.0f), juce::Justification::centredRight, false);
    g.drawText ("-" + rangeText, juce::Rectangle<float> (labelX, area.getBottom() - 14.0f, 26.0f, 14.0f), juce::Justification::centredRight, false);
    g.setFont (frequencyFont.get (&lookAndFeel, 10.0f));
    g.drawText ("0", juce::Rectangle<float> (labelX, gainToY (0.0f) - 6.0f, 26.0f, 12.0f), juce::Justification::centredRight, false);
}

void ParametricEQComponent::drawResponseCurve (juce::Graphics& g)
{
    if (eq->getNumBands() <= 0)
        return;

    std::array<float, responsePoints> frequencies, responseDb;
    computeResponse (frequencies, responseDb);

    juce::Path curve;
    // A JUCE path stores three floats for each point, so the curve is built without growing its
    // storage.
    curve.preallocateSpace (3 * responsePoints);

    for (size_t k = 0; k < frequencies.size(); ++k)
    {
        const juce::Point<float> p (frequencyToX (frequencies[k]), gainToY (responseDb[k]));

        if (k == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }

    g.setColour (lookAndFeel.graphLineColour);
    g.strokePath (curve, juce::PathStrokeType (2.0f));
}

void ParametricEQComponent::drawBandNodes (juce::Graphics& g)
{
    const auto r = nodeRadius();
    const auto radius = (float) r;
    g.setFont (nodeFont.get (&lookAndFeel, 10.0f * lookAndFeel.getUIScale()));

    for (int i = 0, n = eq->getNumBands(); i < n; ++i)
    {
        if (! eq->isBandActive (i))
            continue;

        const auto centre = nodePosition (i);
        // The selected band is told apart by colour, the hovered or dragged one by a halo; a node
        // can show both.
        const auto colour = i == selectedBand ? lookAndFeel.fillColour : lookAndFeel.randomizableColour;

        if (i == draggedBand || i == hoveredBand)
        {
            g.setColour (colour.withAlpha (0.3f));
            // The sizes are diameters: the halo reaches one and a half node radii from the centre.
            g.fillEllipse (juce::Rectangle<float> (3.0f * radius, 3.0f * radius).withCentre (centre));
        }

        const auto node = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
        g.setColour (colour);
        g.fillEllipse (node);
        g.setColour (colour.brighter (0.3f));
        g.drawEllipse (node, 1.5f);

        g.setColour (colours::onDisplay());
        g.drawText (juce::String (i + 1), juce::Rectangle<int> ((int) centre.x - r, (int) centre.y - r, 2 * r, 2 * r),
                    juce::Justification::centred, true);
    }
}

//==================================================================================================
// Gestures

int ParametricEQComponent::findBandAt (juce::Point<int> position) const
{
    if (eq == nullptr)
        return -1;

    const auto r = nodeRadius();

    // A cheap early exit. The margin equals the hit distance used below, so a node on the graph's
    // edge can still be caught from outside.
    if (! graphArea.expanded (2 * r).contains (position))
        return -1;

    for (int i = 0, n = eq->getNumBands(); i < n; ++i)
        if (eq->isBandActive (i) && nodePosition (i).getDistanceFrom (position.toFloat()) <= 2.0f * (float) r)
            return i;

    return -1;
}

void ParametricEQComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto band = findBandAt (e.getPosition());

    // Repaints only when another node, or none, comes under the pointer, not on every movement.
    if (band != hoveredBand)
    {
        hoveredBand = band;
        repaintGraph();
    }

    // The pen shows where a double click would add a band.
    setMouseCursor (band >= 0 ? juce::MouseCursor (juce::MouseCursor::PointingHandCursor)
                    : inGraph (e.position) ? penCursor
                    : juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

void ParametricEQComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto band = findBandAt (e.getPosition());

    if (band < 0)
        return;

    // The press alone already selects the band and opens its editor, even if no drag follows.
    selectBand (band);

    // Opened once per press, so the moves that follow share this transaction.
    if (parameters != nullptr)
        eqgraph::beginTransaction (*parameters, "Drag EQ Band");

    draggedBand = band;
    dragging = true;
    // mouseDrag converts heights with this copy, so one pointer position means the same gain
    // throughout the drag.
    frozenRange = displayRange;
}

void ParametricEQComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || draggedBand < 0 || eq == nullptr)
        return;

    // The node jumps to the pointer; the dB scale stays the one the drag began with.
    const auto range = frozenRange > 0.0f ? frozenRange : displayRange;
    setBandParameter (draggedBand, "Freq", xToFrequency (e.position.x));
    setBandParameter (draggedBand, "Gain", yToBandGain (e.position.y, range));
    rangeDirty = true;
    repaintGraph();
}

void ParametricEQComponent::mouseUp (const juce::MouseEvent&)
{
    // A release that did not begin on a node has nothing to record.
    if (dragging && parameters != nullptr)
        eqgraph::recordPendingEdits (*parameters);

    dragging = false;
    draggedBand = -1;
    frozenRange = 0.0f;
}

void ParametricEQComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (eq == nullptr || parameters == nullptr)
        return;

    // On a node the double click removes the band, on free graph area it adds one. Elsewhere it
    // returns without opening a transaction.
    if (const auto band = findBandAt (e.getPosition()); band >= 0)
    {
        eqgraph::beginTransaction (*parameters, "Remove EQ Band");
        removeBand (band);
    }
    else if (inGraph (e.position))
    {
        eqgraph::beginTransaction (*parameters, "Add EQ Band");
        addBandAt (e.position);
    }
    else
    {
        return;
    }

    eqgraph::recordPendingEdits (*parameters);
}

void ParametricEQComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel is never passed on to the parent, also away from the nodes.
    const auto band = findBandAt (e.getPosition());

    if (band < 0 || eq == nullptr)
        return;

    if (parameters != nullptr)
        eqgraph::beginTransaction (*parameters, "Adjust EQ Band Q");

    // A wheel delta of 0.2 moves Q by 0.01, for example from 0.5 to 0.51. The limits are the ones
    // randomiseBand draws from.
    setBandParameter (band, "Q", juce::jlimit (0.1f, 1.0f, eq->getBandQ (band) + wheel.deltaY * 0.05f));

    if (parameters != nullptr)
        eqgraph::recordPendingEdits (*parameters);

    repaintGraph();
}

//==================================================================================================
// Layout

void ParametricEQComponent::resized()
{
    const auto s = lookAndFeel.getUIScale();
    // Each value is scaled and truncated on its own, so a sum of scaled parts can be a pixel short
    // of the scaled sum.
    const auto scaled = [s] (float v) { return (int) (v * s); };
    const auto k = scaled (lookAndFeel.knobSize), r = scaled (lookAndFeel.buttonSize);
    const auto w = getWidth();

    strip.setBounds (scaled (34), scaled (4), strip.getPreferredWidth(), r);
    strengthKnob.setBounds (scaled (10), scaled (40), k, k);
    qKnob.setBounds (scaled (75), scaled (40), k, k);
    bandSelector.setBounds (scaled (10), scaled (40) + k, scaled (80), r);
    deleteButton.setBounds (scaled (95), scaled (40) + k, r + scaled (2), r);
    outputKnob.setBounds (w - k - scaled (15), scaled (40), k, k);
    spectrumBox.setBounds (w - scaled (85), scaled (40) + k, scaled (70), r);

    // The graph takes the room between the Q knob and the output knob, with 28 units on the left
    // for the dB labels. With a knob size of 40 at scale 1 and a width of 500, it starts at 143
    // and is 292 wide and 86 high. A view too narrow gets width 0, and painting then skips the
    // graph.
    const auto graphX = scaled (75) + k + scaled (28);
    graphArea = { graphX, scaled (40), juce::jmax (0, w - k - scaled (15) - scaled (10) - graphX), scaled (100) - scaled (14) };

    panelHost.positionPanel();
}

void ParametricEQComponent::moved()
{
    // A move without a change of size does not reach resized, so the open editor is placed again
    // here too.
    panelHost.positionPanel();
}

} // namespace bo::gui
