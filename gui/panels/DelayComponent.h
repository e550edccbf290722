#pragma once

#include "EffectPanel.h"
#include "dsp/StereoDelay.h"
#include "gui/controls/HpLpControl.h"
#include "gui/controls/TempoSyncControl.h"

namespace bo::gui
{

/** The panel of the output-stage stereo delay (bo::dsp::StereoDelay): left and right delay times
    with note values, time link and tempo sync, feedback and mix knobs, the "HP/LP" filter in the
    feedback path with its Q, and the spillover toggle.

    The delay reads its times in milliseconds only. Tempo sync acts through the time control,
    which writes the time a note value gives at a fixed 120 BPM (a beat of 500 ms: "1/4" is 500 ms,
    "1/8" 250 ms), limited to the 1 to 5000 ms the delay holds; switching sync on snaps both
    times to their nearest note values. Spillover has no lock and no randomisation or reset
    reaches it; the enable toggle carries only "global". */
class DelayComponent : public EffectPanel
{
public:
    explicit DelayComponent (const PanelContext& context);

    void attach (bo::dsp::StereoDelay& delay, juce::AudioProcessorValueTreeState& tree);

    /** With the tree of the context it was made with. */
    void attach (bo::dsp::StereoDelay& delay) { attach (delay, *getContext()->tree); }

    void resized() override;

    /** The tempo the time control converts note values at. */
    static constexpr double noteTempo = 120.0;

    boRandomizableButton spilloverToggle;
    bo::TempoSyncControl timeControl;
    boRandomizableSlider feedbackKnob, mixKnob;
    bo::HpLpControl filterControl;

private:
    bo::dsp::StereoDelay* effect = nullptr;

    /** Reset puts times, feedback, mix, filter and enable back; sync, link, notes stay, and
        spillover is bound only (its id serves its host menu). */
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayComponent)
};

} // namespace bo::gui
