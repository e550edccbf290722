/*
 * Builds one row of room size, damping, width, filter and mix with the spillover toggle beneath
 * it, and ties them to their parameters through one table. The constructor makes the rows and sets
 * up the controls; attach then stores the reverb and passes its tap and the tree to bind. The
 * layout takes the filter's size from the filter control itself, so the mix knob moves with it.
 */
#include "ReverbComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::reverb;
}

// The enable row is given "global" as its only tag, so an action addressed to the reverb's own tag
// does not reach the on/off state through this row.
ReverbComponent::ReverbComponent (const PanelContext& context)
    : EffectPanel (context, { "reverb", "reverb", "Enable/disable reverb" }),
      filterControl (lookAndFeel),
      controls (*this, { ControlTable::knob (roomSizeKnob, id::roomSize),
                         ControlTable::knob (dampingKnob, id::damping),
                         ControlTable::knob (widthKnob, id::width),
                         ControlTable::filter (filterControl, "reverb").textBox (60),
                         ControlTable::knob (mixKnob, id::mix).textBox (60),
                         ControlTable::toggle (enableToggle, id::enabled).tags ({ "global" }),
                         ControlTable::toggle (spilloverToggle, id::spillover).boundOnly() })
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
    // Binds the table first and installs the retrigger wrapper afterwards, the same order as in
    // the pitch shifter's attach.
    bind (EffectTap::of (reverb), tree);
    installRetriggerWrapper();
}

void ReverbComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto m = scaled (5), k = knobSize(), y0 = scaled (40);
    // Only the width and height of these bounds count, since withPosition replaces their origin
    // below.
    const auto filter = bo::HpLpControl::getPreferredBounds (lookAndFeel);

    roomSizeKnob.setBounds (2 * m, y0, k, k);
    dampingKnob.setBounds (k + 3 * m, y0, k, k);
    widthKnob.setBounds (2 * k + 4 * m, y0, k, k);
    // The filter starts exactly where the width knob ends: with k = 60 and m = 5 that knob covers
    // 140 to 200 and 3 * 60 + 4 * 5 is 200.
    filterControl.setBounds (filter.withPosition (3 * k + 4 * m, y0));
    // One margin after the filter: for a filter 80 wide, 180 + 25 + 80 = 285, which is 5 past its
    // right edge at 280.
    mixKnob.setBounds (3 * k + 5 * m + filter.getWidth(), y0, k, k);
    spilloverToggle.setBounds (m + scaled (10), k + y0 + m, scaled (90), scaled (22));
}

} // namespace bo::gui
