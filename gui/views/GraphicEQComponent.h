#pragma once

#include "GraphicEQCurveGraph.h"
#include "gui/SharedTimer.h"
#include "gui/bindings/RandomizableEffectComponent.h"
#include "gui/controls/boRandomizableComboBox.h"
#include "gui/controls/boRandomizableSlider.h"
#include "gui/bindings/boRandomizationControlStrip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class boCustomLookAndFeel;

namespace bo::gui
{

/** The body of an equaliser slot in graphic mode: Strength, Q and Output knobs, the band-count
    and analyser boxes, a randomisation strip, "Load IR", and the curve graph on which the user
    draws the equaliser's seeds.

    The equaliser selector panel builds it, then calls attach (the slot's GraphicEQ, the parameter
    tree, "geq1" or "geq2", the slot's group prefix "eq1" or "eq2"), configureControls,
    setRandomization and setModulationManager in this order, and shows it while the slot is in
    graphic mode. Its forwarding calls randomiseCurve and initCurve.

    Every change of the seed array made here (randomise, initialise, impulse-response match, a
    stroke on the graph) is one undo step of the processor's undo manager; the knobs and boxes
    change their parameters through attachments. While shown, the view copies the equaliser's
    live spectra into the graph 20 times a second (they sink towards -100 dB while the equaliser
    is off). Message thread only. */
class GraphicEQComponent : public RandomizableEffectComponent,
                           private SharedTimer
{
public:
    explicit GraphicEQComponent (boCustomLookAndFeel& lookAndFeel);
    ~GraphicEQComponent() override;

    /** Binds the equaliser and the tree: the graph gets the equaliser and the tree's undo
        manager, the strip the tags {prefix}, and the five controls their parameters (the
        analyser box the group's "FFTMode", shared with the parametric view of the slot). */
    void attach (bo::dsp::GraphicEQ& equaliser, juce::AudioProcessorValueTreeState& tree,
                 const juce::String& prefix, const juce::String& groupPrefix);

    //==============================================================================================
    /** New random seeds ("Randomize Graphic EQ"), then the registry randomises the view's knobs
        and band count. */
    void randomise() override;
    /** Flat seeds ("Init Graphic EQ"), the knobs and band count to their defaults, and no
        modulation on the view's parameters. */
    void resetToDefaults() override;
    /** {"global", prefix, "tone"} ("geq2" while unbound). */
    juce::StringArray getRandomizationTags() const override;
    void setRandomization (RandomizableMap* lockMap, RandomizationRegistry* registry) override;
    /** Text boxes of the three knobs below them, editable, 50 x 16. */
    void configureControls() override;
    void setModulationManager (boModulationManager* manager) override;

    /** The equaliser selector's strip handlers: new random seeds ("Randomize EQ Curve") and flat
        seeds ("Init EQ Curve"). */
    void randomiseCurve();
    void initCurve();

    /** Runs a change of the seeds as one undoable transaction named name (without an undo
        manager, just runs it). Nothing without an equaliser. */
    void performSeedsChange (const juce::String& name, const std::function<void (bo::dsp::GraphicEQ&)>& change);

    /** What the "Load IR" chooser does with the chosen file: a file that exists sets the seeds
        from its magnitude response ("Load IR"); anything else (a cancelled dialog) does nothing. */
    void loadImpulseResponse (const juce::File& file);

    /** One refresh of the spectra (the 20 Hz timer's work). */
    void refreshSpectra();

    void resized() override;
    void paint (juce::Graphics&) override {}
    void visibilityChanged() override;

    GraphicEQCurveGraph& getGraph() noexcept { return graph; }
    const std::array<float, eqgraph::spectrumBins>& getPreSpectrum() const noexcept  { return preSpectrum; }
    const std::array<float, eqgraph::spectrumBins>& getPostSpectrum() const noexcept { return postSpectrum; }

    bo::boRandomizationControlStrip strip;
    boRandomizableSlider strengthKnob, qKnob;
    juce::TextButton loadIrButton { "Load IR" };
    boRandomizableComboBox bandsBox;
    boRandomizableSlider outputKnob;
    boRandomizableComboBox fftBox;

private:
    void timerCallback() override { refreshSpectra(); }
    void chooseImpulseResponse();
    int scaled (float designUnits) const;

    bo::dsp::GraphicEQ* eq = nullptr;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::String prefix;
    std::unique_ptr<juce::FileChooser> fileChooser;
    GraphicEQCurveGraph graph;
    std::unique_ptr<juce::SliderParameterAttachment> strengthAttachment, qAttachment, outputAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> bandsAttachment, fftAttachment;
    boCustomLookAndFeel& lookAndFeel;
    std::array<float, eqgraph::spectrumBins> preSpectrum {}, postSpectrum {};

    JUCE_DECLARE_WEAK_REFERENCEABLE (GraphicEQComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphicEQComponent)
};

} // namespace bo::gui
