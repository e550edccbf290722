#pragma once

#include "EffectPanel.h"
#include "dsp/Tremolo.h"
#include "gui/controls/TempoSyncControl.h"

namespace bo::gui
{

/** The panel of the post-section tremolo (bo::dsp::Tremolo): left and right LFO rates with their
    note values, rate link and tempo sync, the depth knob and the waveform box. The tremolo itself
    reads only rates; tempo sync acts through the rate control, which turns a note value into a
    rate at a fixed 120 BPM (so "1/4" is 2 Hz whatever the host's tempo). Its enable toggle
    carries only "global": the strip never switches the tremolo, the panel's own randomise may. */
class TremoloComponent : public EffectPanel
{
public:
    explicit TremoloComponent (const PanelContext& context);

    void attach (bo::dsp::Tremolo& tremolo, juce::AudioProcessorValueTreeState& tree);

    /** With the tree of the context it was made with. */
    void attach (bo::dsp::Tremolo& tremolo) { attach (tremolo, *getContext()->tree); }

    void resized() override;

    /** The tempo the rate control converts note values at. */
    static constexpr double noteTempo = 120.0;

    bo::TempoSyncControl rateControl;
    boRandomizableSlider depthKnob;
    boRandomizableComboBox waveformBox;

private:
    bo::dsp::Tremolo* effect = nullptr;

    /** Reset puts rates, depth, waveform and enable back; sync, link and the notes stay. */
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TremoloComponent)
};

} // namespace bo::gui
