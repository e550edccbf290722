#pragma once

#include "EqualiserGraphSupport.h"
#include "dsp/GraphicEQ.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class boCustomLookAndFeel;

namespace bo::gui
{

/** One undoable change of a graphic equaliser's seeds: the seeds before and after it. Every seed
    change of the graphic view (a stroke, randomise, initialise, an impulse-response match) is one
    of these, so one undo step restores the whole seed array. Consecutive actions never merge.

    Made before the change (it copies "before"), then the change runs, then captureAfter; the undo
    manager's perform applies "after" once more, which changes nothing. A change callback (the
    graph's repaint) runs after every perform and undo. */
class GraphicEQSeedsAction : public juce::UndoableAction
{
public:
    GraphicEQSeedsAction (bo::dsp::GraphicEQ& equaliser, const juce::String& name, std::function<void()> onChange);

    /** Copies the seeds as they are now into "after". */
    void captureAfter();

    bool perform() override;
    bool undo() override;
    /** The bytes the two copies hold. */
    int getSizeInUnits() override;

    const juce::String& getName() const noexcept         { return name; }
    int getBandCountAtStart() const noexcept             { return bandCount; }
    const std::vector<float>& getBefore() const noexcept { return before; }
    const std::vector<float>& getAfter() const noexcept  { return after; }

private:
    static std::vector<float> copySeeds (const bo::dsp::GraphicEQ&);

    bo::dsp::GraphicEQ& equaliser;
    juce::String name;
    int bandCount = 0;
    std::vector<float> before, after;
    std::function<void()> onChange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphicEQSeedsAction)
};

/** The drawing surface of the graphic equaliser view: the equaliser's response over 20 Hz to
    20 kHz with its dB scale, a frequency grid, and the live spectra before and after the
    equaliser that the view copies in. The user draws the curve with any mouse button: every
    mouse event sets the seed of the one band whose centre lies nearest to the pointer, to the
    height of the pointer in dB divided by the Strength. A whole stroke, press to release, is one
    undo step "Draw EQ Curve".

    The drawn response is the display approximation of the peaking bands (a sum of resonance
    curves), not the filters' exact magnitude. While a stroke runs the dB scale stays at the one
    the stroke began with. Message thread only; the equaliser hands the seeds to the audio thread
    whole. */
class GraphicEQCurveGraph : public juce::Component
{
public:
    static constexpr int responsePoints = 256;
    static constexpr int labelHeight = 12;

    explicit GraphicEQCurveGraph (boCustomLookAndFeel* lookAndFeel = nullptr);
    ~GraphicEQCurveGraph() override;

    void setEqualiser (bo::dsp::GraphicEQ* equaliser) noexcept  { eq = equaliser; }
    bo::dsp::GraphicEQ* getEqualiser() const noexcept           { return eq; }
    void setUndoManager (juce::UndoManager* manager) noexcept   { undoManager = manager; }

    /** The spectra (1024 dB values each) and the analyser mode (0 off, 1 pre, 2 post, 3 both)
        that the view copies in. */
    std::array<float, eqgraph::spectrumBins> preSpectrum {}, postSpectrum {};
    int analyserMode = 0;

    /** The draw rule for one pointer position in the graph's coordinates: the nearest band takes
        (height above the centre line / (0.45 x height) x dB scale) / Strength, limited to -1..1. */
    void applyDrawPoint (float x, float y);

    /** The drawn response at point i of 256 (dB): the sum over the bands of g / (1 + Q^2 (f / c -
        c / f)^2) with g = Strength (modulated) x seed, bands under 0.001 dB left out. */
    void computeResponse (std::array<float, responsePoints>& responseDb) const;

    /** The dB scale chosen by the last paint (6 at first). */
    float getDisplayRange() const noexcept { return displayRange; }
    float getLockedRange() const noexcept  { return lockedRange; }
    bool isDragging() const noexcept       { return dragging; }
    bool hasPendingStroke() const noexcept { return pendingAction != nullptr; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void drawScale (juce::Graphics&, juce::Rectangle<float> area, float range);

    bo::dsp::GraphicEQ* eq = nullptr;
    juce::UndoManager* undoManager = nullptr;
    std::unique_ptr<GraphicEQSeedsAction> pendingAction;
    bool dragging = false;
    float displayRange = 6.0f;
    float lockedRange = 0.0f;
    boCustomLookAndFeel* lookAndFeel;
    eqgraph::LabelFont gridFont, scaleFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphicEQCurveGraph)
};

} // namespace bo::gui
