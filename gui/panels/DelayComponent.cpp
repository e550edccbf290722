/*
 * Assembles the delay's time, feedback, filter and mix controls and its spillover toggle, and
 * binds them to the tree through one control table. attach() stores the delay, binds the table and
 * then installs the retrigger wrapper. The layout runs from left to right and takes the widths of
 * the two compound controls from the controls themselves.
 */
#include "DelayComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::delay;
}

// The time and filter controls take the look-and-feel from the base, which is already built at
// this point. The tempo is passed as a function, which here returns the same constant on each
// call.
DelayComponent::DelayComponent (const PanelContext& context)
    : EffectPanel (context, { "delay", "delay", "Enable/disable delay" }),
      timeControl (lookAndFeel, bo::TempoSyncControl::DelayTime),
      filterControl (lookAndFeel),
      controls (*this, { ControlTable::tempoSync (timeControl, "delayLeft", "delayRight", id::tempoSync, id::timeLinked,
                                                  [] { return noteTempo; }),
                         ControlTable::knob (feedbackKnob, id::feedback).textBox (60),
                         ControlTable::knob (mixKnob, id::mix).textBox (60),
                         ControlTable::filter (filterControl, "delay").textBox (60),
                         ControlTable::toggle (enableToggle, id::enabled).tags ({ "global" }),
                         ControlTable::toggle (spilloverToggle, id::spillover).boundOnly() })
{
    addAndMakeVisible (timeControl);
    addAndMakeVisible (filterControl);
    setUpKnob (feedbackKnob, "Feedback", {}, "Feedback amount - controls delay repeats (0 to 1)");
    setUpKnob (mixKnob, "Mix", {}, "Dry/wet mix (0 to 1)");

    spilloverToggle.setButtonText ("Spillover");
    spilloverToggle.setTooltip ("Spillover - delay tail continues naturally when switching slots");
    addAndMakeVisible (spilloverToggle);
    finishConstruction();
}

void DelayComponent::attach (bo::dsp::StereoDelay& delay, juce::AudioProcessorValueTreeState& tree)
{
    effect = &delay;
    bind (EffectTap::of (delay), tree);
    installRetriggerWrapper();
}

void DelayComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto m = scaled (5), k = knobSize(), y0 = scaled (40);
    const auto time = bo::TempoSyncControl::getPreferredBounds (lookAndFeel);
    const auto filter = bo::HpLpControl::getPreferredBounds (lookAndFeel);
    const auto u = time.getWidth();

    // withPosition() keeps the preferred size and moves only the corner. Feedback and filter
    // follow without a gap, each starting where its neighbour ends; the mix knob stands one margin
    // after the filter. If a compound control changes its preferred width, what lies to its right
    // moves along.
    timeControl.setBounds (time.withPosition (2 * m, y0));
    feedbackKnob.setBounds (2 * m + u, y0, k, k);
    filterControl.setBounds (filter.withPosition (2 * m + u + k, y0));
    mixKnob.setBounds (k + u + 3 * m + filter.getWidth(), y0, k, k);
    spilloverToggle.setBounds (2 * m + scaled (10), y0 + k + m, scaled (90), scaled (22));
}

} // namespace bo::gui
