#include "TremoloComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::tremolo;
}

TremoloComponent::TremoloComponent (boCustomLookAndFeel& lnf)
    : EffectPanel (lnf, { "tremolo", "tremolo", "Enable/disable tremolo" }),
      rateControl (lnf, bo::TempoSyncControl::Rate)
{
    addAndMakeVisible (rateControl);
    setUpKnob (depthKnob, "Depth", {}, "Modulation depth - intensity of volume fluctuation (0 to 1)");
    setUpChoiceBox (waveformBox, { "Sine", "Triangle", "Square" }, "LFO waveform shape for tremolo modulation");
    finishConstruction();
}

void TremoloComponent::attach (bo::dsp::Tremolo& tremolo, juce::AudioProcessorValueTreeState& tree)
{
    effect = &tremolo;
    bind (EffectTap::of (tremolo), tree);
    installRetriggerWrapper();

    rateControl.attach (tree, "tremoloLeft", "tremoloRight", id::tempoSync, [] { return noteTempo; }, id::rateLinked);
    depthAttachment = attachment (depthKnob, id::depth);
    waveformAttachment = attachment (waveformBox, id::waveform);
    enableAttachment = attachment (enableToggle, id::enabled);
}

void TremoloComponent::resetToDefaults()
{
    if (parameters == nullptr)
        return;

    rateControl.resetToDefaults();
    resetToDefault (depthKnob, id::depth, parameters);
    resetToDefault (waveformBox, id::waveform, parameters);
    resetToDefault (enableToggle, id::enabled, parameters);
}

void TremoloComponent::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);

    if (lockMap == nullptr || registry == nullptr)
        return;

    strip.setRegistry (registry);
    const auto tags = controlTags();
    prepareControl (rateControl.leftRateSlider, id::leftRate, tags, parameters);
    prepareControl (rateControl.rightRateSlider, id::rightRate, tags, parameters);
    prepareControl (rateControl.leftNoteSlider, id::leftNoteValue, tags, parameters);
    prepareControl (rateControl.rightNoteSlider, id::rightNoteValue, tags, parameters);
    prepareControl (depthKnob, id::depth, tags, parameters);
    prepareControl (waveformBox, id::waveform, tags, parameters);
    prepareControl (enableToggle, id::enabled, { "global" }, parameters);

    for (auto* knob : { &rateControl.leftRateSlider, &rateControl.rightRateSlider, &rateControl.leftNoteSlider,
                        &rateControl.rightNoteSlider, &depthKnob })
        registerControl (*knob);

    registerControl (waveformBox);
    registerControl (enableToggle);
}

void TremoloComponent::configureControls()
{
    registerSlider (&rateControl.leftRateSlider, id::leftRate);
    registerSlider (&rateControl.rightRateSlider, id::rightRate);
    registerSlider (&rateControl.leftNoteSlider, id::leftNoteValue);
    registerSlider (&rateControl.rightNoteSlider, id::rightNoteValue);
    registerSlider (&depthKnob, id::depth);
    registerButton (&enableToggle, id::enabled);

    waveformBox.parameterId = id::waveform;
    waveformBox.updateRandomizableProperty();

    for (auto* knob : { &rateControl.leftRateSlider, &rateControl.rightRateSlider, &rateControl.leftNoteSlider, &rateControl.rightNoteSlider })
        setTextBoxBelow (*knob, 70, 20);

    setTextBoxBelow (depthKnob, 60, 20);
}

void TremoloComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto f = scaled (5), k = knobSize(), y0 = scaled (40);
    const auto rate = bo::TempoSyncControl::getPreferredBounds (lookAndFeel);

    rateControl.setBounds (2 * f, y0, rate.getWidth(), rate.getHeight());
    depthKnob.setBounds (2 * f + rate.getWidth(), y0, k, k);
    waveformBox.setBounds (f, y0 + k + f, scaled (80), scaled (22));
}

} // namespace bo::gui
