#pragma once

#include "EqualiserGraphSupport.h"
#include "ParametricEQBandEditorPanel.h"
#include "dsp/ParametricEQ.h"
#include "gui/SharedTimer.h"
#include "gui/boComboBox.h"
#include "gui/bindings/RandomizableEffectComponent.h"
#include "gui/controls/boExpandablePanelHost.h"
#include "gui/controls/boRandomizableComboBox.h"
#include "gui/controls/boRandomizableSlider.h"
#include "gui/bindings/boRandomizationControlStrip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>

class boCustomLookAndFeel;

namespace bo::gui
{

/** The body of an equaliser slot in parametric mode: a graph of the equaliser's bands over a
    logarithmic axis from 20 Hz to 20 kHz (the summed response as a curve, each active band as a
    numbered node, and on request the live spectrum before and/or after the equaliser), with the
    Strength (common gain range), Q (common Q) and Output knobs, the analyser box, a band selector
    with a delete button, a randomisation strip, and the band editor panel that opens below the
    view for the selected band.

    The user edits bands on the graph: double-click to add a band at the pointer ("Add EQ Band"),
    press and drag a node to move it ("Drag EQ Band"), turn the wheel over a node for its Q
    ("Adjust EQ Band Q"), double-click a node or press "x" to remove it ("Remove EQ Band",
    "Delete EQ Band"). Every edit is a change of band parameters in the parameter tree with host
    notification, inside one named undo transaction; the equaliser follows through its listener.
    What the graph shows comes from the equaliser itself (modulation included), so the drawing
    shows what is heard.

    The equaliser selector builds the view, then calls attach, configureControls, setRandomization
    and setModulationManager in this order, shows it while the slot is in parametric mode, and
    calls setOwnerDisabled when the slot is switched on or off. Message thread only; the spectra
    are copied under the analyser's short lock and drawing never waits on the audio thread. */
class ParametricEQComponent : public RandomizableEffectComponent,
                              private SharedTimer
{
public:
    static constexpr int maxBands = bo::dsp::ParametricEQ::maxBands;
    static constexpr int responsePoints = 200;

    explicit ParametricEQComponent (boCustomLookAndFeel& lookAndFeel);
    ~ParametricEQComponent() override;

    /** Binds the equaliser and the tree ("peq1" or "peq2"; the group id "eq1" or "eq2" names the
        analyser box's "FFTMode", shared with the graphic view of the slot). */
    void attach (bo::dsp::ParametricEQ& equaliser, juce::AudioProcessorValueTreeState& tree,
                 const juce::String& prefix, const juce::String& groupId);

    //==============================================================================================
    // Randomisation and reset

    /** "Randomize Parametric EQ": the three knobs through the registry, then full random values
        for every band in use (band count and modulation untouched). */
    void randomise() override;
    /** "Init Parametric EQ": the knobs to their defaults and every band in use to Peak, 1000 Hz,
        gain 0, Q 0.5 (band count and modulation untouched). */
    void resetToDefaults() override;
    /** {"global", prefix, "tone"} ({"global", "curveeq", "tone"} while unbound). */
    juce::StringArray getRandomizationTags() const override;
    void setRandomization (RandomizableMap* lockMap, RandomizationRegistry* registry) override;
    /** Text boxes of the three knobs below them, editable, 40 x 14. */
    void configureControls() override;
    void setModulationManager (boModulationManager* manager) override;

    /** The strip's randomise ("Randomize EQ Bands"): full random values for every band in use,
        and, with "Randomization affects modulation" on, the modulation of each band's Freq, Q and
        Gain blended by the amount. */
    void randomiseBands (float amount);
    /** The strip's reset ("Init EQ Bands"): no band modulation, all 32 bands to the reset values
        (locked ones kept), no bands in use. */
    void initBands();
    /** The band editor's strip: the selected band only ("Randomize EQ Band", "Init EQ Band"). */
    void randomiseSelectedBand();
    void initSelectedBand();

    /** Randomises one band parameter's modulation with the amount (the registry's rule). */
    static void randomiseBandModulation (boModulationManager& manager, const juce::String& parameterId, float amount);

    //==============================================================================================
    // Bands

    /** Writes prefix + suffix + index with host notification (inside the open transaction);
        skipped without a tree, for a negative index or an id the tree does not have. */
    void setBandParameter (int index, const juce::String& suffix, float value);

    /** The band whose node lies within twice the node radius of the point (the lowest index when
        nodes overlap), or -1. */
    int findBandAt (juce::Point<int> position) const;

    /** Selects the band (its editor opens) or, for an index outside the bands in use, nothing. */
    void selectBand (int index);
    int getSelectedBand() const noexcept { return selectedBand; }
    int getHoveredBand() const noexcept  { return hoveredBand; }

    /** Opens, rebinds or closes the band editor panel for the selection. */
    void updateBandEditor();
    /** "--" (id 1000) and "1" .. "n" for the bands in use, the selection shown without
        notification. */
    void rebuildBandSelector();
    /** The "x" button: removes the selected band ("Delete EQ Band"). */
    void deleteSelectedBand();

    /** The band editor panel while it is shown, else null. */
    ParametricEQBandEditorPanel* getBandEditor() const;

    /** The graph's rectangle widened by its label margins (28 left, 10 right, 10 top, 14 below):
        the only area the graph ever repaints. */
    juce::Rectangle<int> getGraphRepaintArea() const;
    juce::Rectangle<int> getGraphArea() const noexcept { return graphArea; }

    /** The slot was switched off (true) or on: passed to the band editor, which greys itself. */
    void setOwnerDisabled (bool disabled);
    bool isOwnerDisabled() const noexcept { return ownerDisabled; }

    //==============================================================================================
    // Graph mapping (view coordinates)

    float frequencyToX (float hz) const noexcept;
    float xToFrequency (float x) const noexcept;
    float gainToY (float db) const noexcept;
    float yToGain (float y) const noexcept;
    /** A band's gain multiplier for a height: dB / GlobalGain limited to -1..1 (0 when GlobalGain
        is 0.01 dB or less), over the given dB scale. */
    float yToBandGain (float y, float range) const noexcept;

    /** The dB scale that fits the current response and band gains (48 without bands). */
    float computeDisplayRange() const;
    float getDisplayRange() const noexcept { return displayRange; }
    /** The response in dB at the 200 log-spaced frequencies 20 x 1000^(k / 199) that the curve is
        drawn through, from the equaliser's own filter designs. */
    void computeResponse (std::array<float, responsePoints>& frequencies, std::array<float, responsePoints>& responseDb) const;
    /** A fingerprint of everything the graph draws of the bands; the timer compares it. */
    juce::uint64 computeBandHash() const;

    /** One refresh (the 30 Hz timer's work): spectra and band changes. */
    void refreshGraph();
    const std::array<float, eqgraph::spectrumBins>& getPreSpectrum() const noexcept  { return preSpectrum; }
    const std::array<float, eqgraph::spectrumBins>& getPostSpectrum() const noexcept { return postSpectrum; }

    //==============================================================================================
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void moved() override;
    void visibilityChanged() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    bo::boRandomizationControlStrip strip;
    boRandomizableComboBox spectrumBox;
    boRandomizableSlider outputKnob, strengthKnob, qKnob;
    boComboBox bandSelector;
    juce::TextButton deleteButton { "x" };

private:
    void timerCallback() override { refreshGraph(); }

    /** The shared frame of every band randomisation and reset: needs an equaliser and a tree,
        opens the named transaction, clears the selection when asked, runs the body, records the
        edits and repaints. */
    template <typename Body> void bandOperation (const juce::String& name, bool clearSelection, Body&& body);
    /** Full random values for the band's unlocked parameters; with a manager, the modulation of
        its Freq, Q and Gain follows each value, blended by amount. */
    void randomiseBand (int index, boModulationManager* modulation = nullptr, float amount = 0.0f);
    void resetBand (int index);
    void setParameter (const juce::String& id, float value);
    bool isLocked (const juce::String& id) const;
    juce::String bandId (const juce::String& suffix, int index) const { return prefix + suffix + juce::String (index); }

    /** Removes band k inside the open transaction (modulation moved, equaliser and parameters
        shifted down, band count lowered, selection cleared). */
    void removeBand (int k);
    void addBandAt (juce::Point<float> position);
    float parameterValue (const juce::String& id) const;

    void repaintGraph() { repaint (getGraphRepaintArea()); }
    int nodeRadius() const noexcept;
    juce::Point<float> nodePosition (int band) const;
    bool inGraph (juce::Point<float> position) const noexcept;

    /** The dB scale in use: the one frozen at the start of a drag while it runs. */
    float currentRange() const noexcept { return dragging && frozenRange > 0.0f ? frozenRange : displayRange; }
    void drawGrid (juce::Graphics&, float range);
    void drawResponseCurve (juce::Graphics&);
    void drawBandNodes (juce::Graphics&);

    bool ownerDisabled = false;
    bo::boExpandablePanelHost panelHost;
    std::unique_ptr<juce::ComboBoxParameterAttachment> spectrumAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> outputAttachment, strengthAttachment, qAttachment;

    boCustomLookAndFeel& lookAndFeel;
    juce::MouseCursor penCursor;

    bo::dsp::ParametricEQ* eq = nullptr;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::String prefix;
    juce::Rectangle<int> graphArea;

    std::array<float, eqgraph::spectrumBins> preSpectrum {}, postSpectrum {};
    bool spectraLive = false;

    int draggedBand = -1, hoveredBand = -1, selectedBand = -1;
    bool dragging = false;
    float displayRange = 48.0f;
    float frozenRange = 0.0f;
    bool rangeDirty = true;
    juce::uint64 bandHash = 0;

    eqgraph::LabelFont frequencyFont, rangeFont, nodeFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParametricEQComponent)
};

} // namespace bo::gui
