#pragma once

#include "EffectPanel.h"
#include "dsp/Reverb.h"
#include "gui/controls/HpLpControl.h"

namespace bo::gui
{

/** The panel of the output-stage reverb (bo::dsp::Reverb): room size, damping, width and mix
    knobs, the "HP/LP" filter of the wet signal with its Q, and the spillover toggle (the tail of
    the slot being left rings on across a comparison-slot switch). Spillover is a setting of the
    set-up, not of the sound: it has no lock and no randomisation or reset reaches it. The enable
    toggle carries only "global", so the strip never switches the reverb. */
class ReverbComponent : public EffectPanel
{
public:
    explicit ReverbComponent (const PanelContext& context);

    void attach (bo::dsp::Reverb& reverb, juce::AudioProcessorValueTreeState& tree);

    /** With the tree of the context it was made with. */
    void attach (bo::dsp::Reverb& reverb) { attach (reverb, *getContext()->tree); }

    void resized() override;

    boRandomizableSlider roomSizeKnob, dampingKnob, widthKnob, mixKnob;
    boRandomizableButton spilloverToggle;
    bo::HpLpControl filterControl;

private:
    bo::dsp::Reverb* effect = nullptr;

    /** Reset puts knobs, filter and enable back; spillover is bound only (its id serves its host
        menu), so no randomisation or reset reaches it. */
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbComponent)
};

} // namespace bo::gui
