#pragma once

#include "EffectPanel.h"
#include "gui/boTextButton.h"

namespace bo::gui
{

/** The panel of the processor's output stage: output gain, pan, the delay of the right channel in
    samples and its polarity inversion, with a meter of the signal entering the output stage and
    one of the final output. The four parameters are read by the processor itself every block, so
    the panel binds to the tree only. The output stage cannot be switched off: no enable toggle,
    no overlay; no strip either, only an "i" that resets the group "output" (locks ignored).

    The meters read two level functions (linear, 1 = full scale) that the Post tab hands in;
    the panel writes no meter flag anywhere. */
class OutputComponent : public EffectPanel
{
public:
    explicit OutputComponent (const PanelContext& context);
    ~OutputComponent() override;

    void attach (juce::AudioProcessorValueTreeState& tree);

    /** With the tree of the context it was made with. */
    void attach() { attach (*getContext()->tree); }

    /** The level of the signal entering the output stage (input meter) and the final output
        level (output meter). */
    void setLevelSources (std::function<float()> inputLevel, std::function<float()> outputLevel);

    void resized() override;

    boTextButton resetButton;
    boRandomizableSlider gainKnob, panKnob, delayKnob;
    boRandomizableButton invertToggle;

private:
    /** The three knobs and the inversion (reset puts all four back). */
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputComponent)
};

} // namespace bo::gui
