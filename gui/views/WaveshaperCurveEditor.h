#pragma once

#include "dsp/WaveshaperCurveModel.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/controls/boRandomizableComboBox.h"
#include "gui/bindings/boRandomizationControlStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace bo::gui
{

/** The waveshaper curve editor of the saturator panel: the transfer curve of the saturator's
    WaveshaperCurveModel in a square at the left, where the user draws it freehand, and to its
    right the preset box (the 21 named shapes) and the "smooth" button.

    The model is the one copy of the curve: the audio thread reads it, the state, the comparison
    slots and presets store it. The editor changes it in place (never through parameters, never
    undoably); the model hands every change to the audio thread whole.

    The owning panel binds the model (setCurveModel), may set an action wrapper through which a
    preset choice and the smoothing run (inside the saturator's click-free fade), gives the preset
    box its randomisation data (setRandomization: lock key "wsPreset", not a parameter) and
    registers the box with the registry; a registry randomise or reset changes the box with a
    notification and so applies the preset. The editor follows a model that is replaced from a
    stored state (a state load, a slot switch, a paste) through the model's change callback,
    which may come from any thread and only posts a message.

    A stroke: press inside the curve square sets the one table entry under the pointer; every
    drag step draws the straight line from the previous point, so a fast stroke leaves no gaps;
    the release shows "Custom" in the preset box. Message thread only. */
class WaveshaperCurveEditor : public juce::Component
{
public:
    explicit WaveshaperCurveEditor (boCustomLookAndFeel& lookAndFeel);
    ~WaveshaperCurveEditor() override;

    /** When set, a preset choice and a smoothing are handed to it as an action instead of running
        at once; the wrapper runs the action now or later. */
    std::function<void (std::function<void()> action)> actionWrapper;

    /** The 21 shapes of WaveshaperCurveModel::getShapeName, item id = shape + 1. */
    boRandomizableComboBox presetBox;

    /** "smooth": a click's position across it sets how strongly (1 pass at the left edge, 9999 at
        the right edge). */
    boGradientButton smoothButton { "smooth", "Click left for subtle smoothing, right for heavy smoothing" };

    /** Binds the model (or none): sets its edit mode to 1, shows its shape in the box (without
        notification), installs the model's change callback and repaints. */
    void setCurveModel (bo::dsp::WaveshaperCurveModel* model);
    bo::dsp::WaveshaperCurveModel* getCurveModel() const noexcept { return model; }

    /** The box follows the model's current shape (without notification); repaints. */
    void refreshFromModel();

    /** Gives the preset box the lock map, its lock key "wsPreset", the saturator's tags and the
        default item "Soft Clip"; nothing without a lock map. The owner registers the box. */
    void setRandomization (RandomizableMap* lockMap);

    /** The curve area: the square at the left, 2 pixels in. */
    juce::Rectangle<int> getCurveArea() const;

    /** Curve units (-1..1 on both axes, +1 at the top) of a point in the editor, limited to the
        area's edges. */
    juce::Point<float> toCurve (juce::Point<int> position) const;

    /** The smoothing passes for a click at amount a (0..1) across the smooth button. */
    static int smoothingPassesFor (float amount) noexcept;

    /** Sets the preset shape (the box's change handler and the registry reach it). */
    void applyPreset (int shape);
    /** Smooths the curve with the given number of passes. */
    void applySmoothing (int passes);

    bool isDrawing() const noexcept { return drawing; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}

private:
    void presetChosen();
    void smoothClicked (float amount);
    /** Runs the action through the wrapper when there is one, else at once followed by a repaint. */
    void run (std::function<void()> action);
    /** The box shows the model's shape (after a stroke: "Custom"). */
    void finishEdit();
    void repaintLater();
    void drawGrid (juce::Graphics&, juce::Rectangle<float> area) const;

    bo::dsp::WaveshaperCurveModel* model = nullptr;
    boCustomLookAndFeel& lookAndFeel;
    RandomizableMap* lockMap = nullptr;
    juce::MouseCursor penCursor;

    bool drawing = false;
    juce::Point<float> lastPoint;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WaveshaperCurveEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveshaperCurveEditor)
};

} // namespace bo::gui
