#include "HpLpComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::filter;
}

HpLpComponent::HpLpComponent (boCustomLookAndFeel& lnf)
    : EffectPanel (lnf, { "filter", "filter", "Enable/disable HP/LP filter" }),
      control (lnf)
{
    addAndMakeVisible (control);
    finishConstruction();
}

void HpLpComponent::attach (bo::dsp::HpLpFilter& filter, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix)
{
    effect = &filter;
    bind (EffectTap::of (filter), tree, idPrefix);
    installRetriggerWrapper();
    strip.setTags ({ prefix });
    control.attach (tree, prefix);
    enableAttachment = attachment (enableToggle, idFor (id::enabled));
}

void HpLpComponent::resetToDefaults()
{
    if (effect == nullptr || parameters == nullptr)
        return;

    control.resetToDefaults();
    resetToDefault (enableToggle, idFor (id::enabled), parameters);
}

void HpLpComponent::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);

    if (lockMap == nullptr || registry == nullptr)
        return;

    strip.setRegistry (registry);
    const juce::StringArray knobTags { "global", "effects", getWorkingTag(), "tone" };
    prepareControl (control.rangeSlider, idFor (id::hpfFreq), idFor (id::hpfFreq), idFor (id::lpfFreq), knobTags, parameters);
    prepareControl (control.qSlider, idFor (id::filterQ), knobTags, parameters);
    prepareControl (enableToggle, idFor (id::enabled), { "global", "tone" }, parameters);

    registerControl (control.qSlider);
    registerControl (control.rangeSlider);
    registerControl (enableToggle);
}

void HpLpComponent::configureControls()
{
    control.rangeSlider.groupId = idFor (id::hpfFreq);
    control.rangeSlider.updateRandomizableProperty();
    registerSlider (&control.qSlider, idFor (id::filterQ));
    registerButton (&enableToggle, idFor (id::enabled));
    setTextBoxBelow (control.qSlider, 60, 20);
}

void HpLpComponent::resized()
{
    layoutFrame (scaled (4));
    control.setBounds (bo::HpLpControl::getPreferredBounds (lookAndFeel).withPosition (scaled (5), scaled (40)));
}

} // namespace bo::gui
