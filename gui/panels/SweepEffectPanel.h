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
    "Enabled", "LeftRate", ...); the range's suffixes are the panel's own. */
class SweepEffectPanel : public EffectPanel
{
public:
    /** The knobs and boxes of the panel with their randomisation data, in registration order. */
    TwoValueRotarySlider range;
    boRandomizableSlider feedbackKnob, mixKnob;
    boRandomizableComboBox waveformBox, modeBox;
    TempoSyncControl rateControl;

    void resetToDefaults() override;
    void setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry) override;
    void configureControls() override;

protected:
    struct Texts
    {
        juce::String rangeTitle, rangeSuffix, rangeTooltip;
        int rangeDecimals = 1;
        juce::String feedbackTooltip, mixTooltip, waveformTooltip;
    };

    /** Builds the rate control (with its rate range), the range knob, feedback, mix and the two
        boxes, in this order; the panel adds anything else and calls finishConstruction. */
    SweepEffectPanel (boCustomLookAndFeel& lookAndFeel, const Variant& variant, float minRateHz, float maxRateHz,
                      const char* lowSuffix, const char* highSuffix, const Texts& texts);

    /** The panel's attach: binds the effect (its tap, the tree, the prefix), the retrigger
        wrapper, the attachments, the rate control with the effect's tempo, and the waveform box's
        visibility rule. */
    template <typename Effect>
    void attachSweep (Effect& sweepEffect, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix)
    {
        bind (EffectTap::of (sweepEffect), tree, idPrefix);
        attachControls ([e = &sweepEffect] { return e->getTempo(); });
    }

    /** Hooks for a panel's own choice box between mix and waveform (the phaser's stages). */
    virtual void attachExtraControls() {}
    virtual void resetExtraControls() {}
    virtual void prepareExtraControls() {}
    virtual void registerExtraControls() {}

    void updateWaveformVisibility (int modeIndex);

private:
    void attachControls (std::function<double()> effectTempo);

    const char* const lowSuffix;
    const char* const highSuffix;
    std::unique_ptr<TwoValueRotarySliderAttachment> rangeAttachment;
    std::unique_ptr<SliderAttachment> feedbackAttachment, mixAttachment;
    std::unique_ptr<ComboBoxAttachment> waveformAttachment, modeAttachment;
    std::unique_ptr<ButtonAttachment> enableAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SweepEffectPanel)
};

} // namespace bo::gui
