#pragma once

#include "EffectPanel.h"
#include "gui/controls/TempoSyncControl.h"

namespace bo::gui
{

/** What the flanger and phaser panels share: a left / right LFO rate with tempo sync, a two-value
    knob for the range the LFO sweeps, feedback and mix knobs, and the mode and waveform boxes. The
    waveform box shows only in the mode "Normal" (the barber-pole modes sweep with their own
    sawtooth taps), from binding on, whatever changes the mode. The rate control's tempo is the
    effect's current tempo, 120 BPM before binding.

    Ids are prefix + the suffixes both effects share ("Feedback", "Mix", "Waveform", "Mode",
    "Enabled", "LeftRate", ...); the range's suffixes are the panel's own. Every binding step is
    the frame's loop over the panel's table (sweepRows). */
class SweepEffectPanel : public EffectPanel
{
public:
    TwoValueRotarySlider range;
    boRandomizableSlider feedbackKnob, mixKnob;
    boRandomizableComboBox waveformBox, modeBox;
    TempoSyncControl rateControl;

protected:
    struct Texts
    {
        juce::String rangeTitle, rangeSuffix, rangeTooltip;
        int rangeDecimals = 1;
        juce::String feedbackTooltip, mixTooltip, waveformTooltip;
    };

    /** Builds the rate control (with its rate range), the range knob, feedback, mix and the two
        boxes, in this order; the panel adds anything else and calls finishConstruction. */
    SweepEffectPanel (const PanelContext& context, const Variant& variant, float minRateHz, float maxRateHz, const Texts& texts);

    /** The rows of the shared controls, in registration order: the range (low and high suffixes
        are the panel's own), feedback, mix, the panel's own rows, waveform, mode, enable, and the
        rate control with the effect's tempo. The panel keeps them in its own table (declared
        after its controls). */
    std::vector<ControlTable::Row> sweepRows (const char* lowSuffix, const char* highSuffix, std::vector<ControlTable::Row> ownRows = {});

    /** The panel's attach: binds the effect (its tap, the tree, the prefix, the table's rows),
        the retrigger wrapper and the waveform box's visibility rule. */
    template <typename Effect>
    void attachSweep (Effect& sweepEffect, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix)
    {
        effectTempo = [e = &sweepEffect] { return e->getTempo(); };
        bind (EffectTap::of (sweepEffect), tree, idPrefix);
        followMode();
    }

    void updateWaveformVisibility (int modeIndex);

private:
    void followMode();

    std::function<double()> effectTempo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SweepEffectPanel)
};

} // namespace bo::gui
