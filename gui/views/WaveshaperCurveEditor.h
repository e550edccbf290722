#pragma once

#include "dsp/WaveshaperCurveModel.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/controls/boRandomizableComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace bo::gui
{

/** The waveshaper curve editor that sits in the saturator panel: the curve of the saturator's
    WaveshaperCurveModel in a square at the left, the preset box to its right. The model is the one
    copy of the curve (read by the audio thread, stored with the state, slots and presets); the
    editor changes it in place and never through parameters.

    What the saturator panel relies on is here: binding the model, following it after the panel
    sets a shape itself, the preset box with its randomisation data (lock key "wsPreset", not a
    parameter) and the action wrapper through which a preset choice runs (inside the saturator's
    click-free fade). Drawing the curve with the pointer, the "smooth" gradient button (below the
    preset box) and the refresh after the model is replaced from a stored state belong to the
    curve editor's own work and plug into this class; the panel does not change for them.

    Message thread only. */
class WaveshaperCurveEditor : public juce::Component
{
public:
    explicit WaveshaperCurveEditor (boCustomLookAndFeel& lookAndFeel);
    ~WaveshaperCurveEditor() override;

    /** When set, a preset choice is handed to it as an action instead of running at once. */
    std::function<void (std::function<void()> action)> actionWrapper;

    /** The 21 shapes of WaveshaperCurveModel::getShapeName, item id = shape + 1. */
    boRandomizableComboBox presetBox;

    /** Binds the model (or none): sets its edit mode, shows its shape in the box (without
        notification) and repaints. */
    void setCurveModel (bo::dsp::WaveshaperCurveModel* model);
    bo::dsp::WaveshaperCurveModel* getCurveModel() const noexcept { return model; }

    /** The box follows the model's current shape (without notification); repaints. */
    void refreshFromModel();

    /** Gives the preset box the lock map, its lock key "wsPreset", the saturator's tags and the
        default item "Soft Clip"; nothing without a lock map. The owner registers the box. */
    void setRandomization (RandomizableMap* lockMap);

    /** The curve area: the square at the left, 2 pixels in. */
    juce::Rectangle<int> getCurveArea() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void presetChosen();
    void finishEdit();

    bo::dsp::WaveshaperCurveModel* model = nullptr;
    boCustomLookAndFeel& lookAndFeel;
    RandomizableMap* lockMap = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WaveshaperCurveEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveshaperCurveEditor)
};

} // namespace bo::gui
