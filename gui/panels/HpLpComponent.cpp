/*
 * Shows one high-pass/low-pass filter through a single combined control plus the enable toggle,
 * both bound by the control table. attach connects the effect's tap first and then sets up the
 * strip.
 */
#include "HpLpComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::filter;
}

// The header declares control before controls, so the control is already constructed when the
// table's first row refers to it.
HpLpComponent::HpLpComponent (const PanelContext& context)
    : EffectPanel (context, { "filter", "filter", "Enable/disable HP/LP filter" }),
      control (lookAndFeel),
      controls (*this, { ControlTable::filter (control, {}).textBox (60),
                         ControlTable::toggle (enableToggle, id::enabled).tags ({ "global", "tone" }) })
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
}

void HpLpComponent::resized()
{
    layoutFrame (scaled (4));
    control.setBounds (bo::HpLpControl::getPreferredBounds (lookAndFeel).withPosition (scaled (5), scaled (40)));
}

} // namespace bo::gui
