#include "WahComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::wah;
}

WahComponent::WahComponent (boCustomLookAndFeel& lnf)
    : EffectPanel (lnf, { "wah", "wah", "Enable/disable wah" })
{
    setUpKnob (positionKnob, "Position", {}, "Wah pedal position - controls filter center frequency (0 to 1)");
    setUpRange (frequencyRange, "Freq Range", " Hz", 0,
                "Frequency range - drag thumbs to set min/max sweep frequencies (20 to 20000 Hz)");
    setUpKnob (qKnob, "Q", {}, "Filter resonance - controls the sharpness of the wah peak (1 to 20)");
    setUpKnob (mixKnob, "Mix", {}, "Dry/wet mix - balance between original and wah signal (0 to 1)");
    finishConstruction();
}

void WahComponent::attach (bo::dsp::Wah& wah, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix)
{
    effect = &wah;
    bind (EffectTap::of (wah), tree, idPrefix);
    installRetriggerWrapper();

    positionAttachment = attachment (positionKnob, idFor (id::position));
    qAttachment = attachment (qKnob, idFor (id::q));
    mixAttachment = attachment (mixKnob, idFor (id::mix));
    enableAttachment = attachment (enableToggle, idFor (id::enabled));
    rangeAttachment = attachment (frequencyRange, idFor (id::minFreq), idFor (id::maxFreq));
}

void WahComponent::resetToDefaults()
{
    if (parameters == nullptr)
        return;

    resetToDefault (positionKnob, idFor (id::position), parameters);
    resetToDefault (qKnob, idFor (id::q), parameters);
    resetToDefault (mixKnob, idFor (id::mix), parameters);
    resetToDefault (frequencyRange, idFor (id::minFreq), idFor (id::maxFreq), parameters);
    resetToDefault (enableToggle, idFor (id::enabled), parameters);
}

void WahComponent::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);

    if (lockMap == nullptr || registry == nullptr)
        return;

    strip.setRegistry (registry);
    const auto tags = controlTags();
    prepareControl (positionKnob, idFor (id::position), tags, parameters);
    prepareControl (qKnob, idFor (id::q), tags, parameters);
    prepareControl (mixKnob, idFor (id::mix), tags, parameters);
    prepareControl (frequencyRange, idFor (id::minFreq), idFor (id::minFreq), idFor (id::maxFreq), tags, parameters);
    prepareControl (enableToggle, idFor (id::enabled), tags, parameters);
    strip.setTags ({ getWorkingTag() });

    registerControl (positionKnob);
    registerControl (qKnob);
    registerControl (mixKnob);
    registerControl (frequencyRange);
    registerControl (enableToggle);
}

void WahComponent::configureControls()
{
    registerSlider (&positionKnob, idFor (id::position));
    registerSlider (&qKnob, idFor (id::q));
    registerSlider (&mixKnob, idFor (id::mix));
    registerButton (&enableToggle, idFor (id::enabled));

    for (auto* knob : { &positionKnob, &qKnob, &mixKnob })
        setTextBoxBelow (*knob, 70, 20);
}

void WahComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto f = scaled (5), k = knobSize(), y0 = scaled (40);
    const auto rw = scaled (lookAndFeel.twoValueKnobWidth), rh = scaled (lookAndFeel.twoValueKnobHeight);

    positionKnob.setBounds (2 * f, y0, k, k);
    frequencyRange.setBounds (3 * f + k, y0, rw, rh);
    qKnob.setBounds (4 * f + k + rw, y0, k, k);
    mixKnob.setBounds (5 * f + 2 * k + rw, y0, k, k);
}

} // namespace bo::gui
