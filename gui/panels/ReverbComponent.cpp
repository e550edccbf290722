#include "ReverbComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::reverb;
}

ReverbComponent::ReverbComponent (boCustomLookAndFeel& lnf)
    : EffectPanel (lnf, { "reverb", "reverb", "Enable/disable reverb" }),
      filterControl (lnf)
{
    addAndMakeVisible (filterControl);
    setUpKnob (roomSizeKnob, "Size", {}, "Size of the reverb room - larger values create longer reverb tails (0 to 1)");
    setUpKnob (dampingKnob, "Damping", {}, "High frequency damping - controls brightness of reverb tail (0 to 1)");
    setUpKnob (widthKnob, "Width", {}, "Stereo width - controls spatial spread of reverb (0 to 1)");
    setUpKnob (mixKnob, "Mix", {}, "Dry/wet mix - 0 = dry only, 1 = wet only (equal power crossfade)");
    spilloverToggle.setButtonText ("Spillover");
    spilloverToggle.setTooltip ("Spillover - reverb tail continues naturally when switching slots");
    addAndMakeVisible (spilloverToggle);
    finishConstruction();
}

void ReverbComponent::attach (bo::dsp::Reverb& reverb, juce::AudioProcessorValueTreeState& tree)
{
    effect = &reverb;
    bind (EffectTap::of (reverb), tree);
    installRetriggerWrapper();

    roomSizeAttachment = attachment (roomSizeKnob, id::roomSize);
    dampingAttachment = attachment (dampingKnob, id::damping);
    widthAttachment = attachment (widthKnob, id::width);
    enableAttachment = attachment (enableToggle, id::enabled);
    spilloverAttachment = attachment (spilloverToggle, id::spillover);
    spilloverToggle.parameterId = id::spillover;   // for its parameter menu only: no lock, no tags
    filterControl.attach (tree, "reverb");
    mixAttachment = attachment (mixKnob, id::mix);
}

void ReverbComponent::resetToDefaults()
{
    if (parameters == nullptr)
        return;

    resetToDefault (roomSizeKnob, id::roomSize, parameters);
    resetToDefault (dampingKnob, id::damping, parameters);
    resetToDefault (widthKnob, id::width, parameters);
    filterControl.resetToDefaults();
    resetToDefault (mixKnob, id::mix, parameters);
    resetToDefault (enableToggle, id::enabled, parameters);
}

void ReverbComponent::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);

    if (lockMap == nullptr || registry == nullptr)
        return;

    strip.setRegistry (registry);
    const auto tags = controlTags();
    prepareControl (roomSizeKnob, id::roomSize, tags, parameters);
    prepareControl (dampingKnob, id::damping, tags, parameters);
    prepareControl (widthKnob, id::width, tags, parameters);
    prepareControl (filterControl.rangeSlider, id::hpfFreq, id::hpfFreq, id::lpfFreq, tags, parameters);
    prepareControl (filterControl.qSlider, id::filterQ, tags, parameters);
    prepareControl (mixKnob, id::mix, tags, parameters);
    prepareControl (enableToggle, id::enabled, { "global" }, parameters);

    registerControl (roomSizeKnob);
    registerControl (dampingKnob);
    registerControl (widthKnob);
    registerControl (filterControl.rangeSlider);
    registerControl (filterControl.qSlider);
    registerControl (mixKnob);
    registerControl (enableToggle);
}

void ReverbComponent::configureControls()
{
    registerSlider (&roomSizeKnob, id::roomSize);
    registerSlider (&dampingKnob, id::damping);
    registerSlider (&widthKnob, id::width);
    registerSlider (&filterControl.qSlider, id::filterQ);
    registerSlider (&mixKnob, id::mix);
    filterControl.rangeSlider.groupId = id::hpfFreq;
    filterControl.rangeSlider.updateRandomizableProperty();
    registerButton (&enableToggle, id::enabled);

    for (auto* knob : { &roomSizeKnob, &dampingKnob, &widthKnob })
        setTextBoxBelow (*knob, 70, 20);

    setTextBoxBelow (filterControl.qSlider, 60, 20);
    setTextBoxBelow (mixKnob, 60, 20);
}

void ReverbComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto m = scaled (5), k = knobSize(), y0 = scaled (40);
    const auto filter = bo::HpLpControl::getPreferredBounds (lookAndFeel);

    roomSizeKnob.setBounds (2 * m, y0, k, k);
    dampingKnob.setBounds (k + 3 * m, y0, k, k);
    widthKnob.setBounds (2 * k + 4 * m, y0, k, k);
    filterControl.setBounds (filter.withPosition (3 * k + 4 * m, y0));
    mixKnob.setBounds (3 * k + 5 * m + filter.getWidth(), y0, k, k);
    spilloverToggle.setBounds (m + scaled (10), k + y0 + m, scaled (90), scaled (22));
}

} // namespace bo::gui
