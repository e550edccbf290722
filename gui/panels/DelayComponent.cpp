#include "DelayComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::delay;
}

DelayComponent::DelayComponent (boCustomLookAndFeel& lnf)
    : EffectPanel (lnf, { "delay", "delay", "Enable/disable delay" }),
      timeControl (lnf, bo::TempoSyncControl::DelayTime),
      filterControl (lnf)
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

    timeControl.attach (tree, "delayLeft", "delayRight", id::tempoSync, [] { return noteTempo; }, id::timeLinked);
    filterControl.attach (tree, "delay");
    feedbackAttachment = attachment (feedbackKnob, id::feedback);
    mixAttachment = attachment (mixKnob, id::mix);
    enableAttachment = attachment (enableToggle, id::enabled);
    spilloverAttachment = attachment (spilloverToggle, id::spillover);
    spilloverToggle.parameterId = id::spillover;   // for its parameter menu only: no lock, no tags
}

void DelayComponent::resetToDefaults()
{
    if (parameters == nullptr)
        return;

    timeControl.resetToDefaults();
    resetToDefault (feedbackKnob, id::feedback, parameters);
    resetToDefault (mixKnob, id::mix, parameters);
    filterControl.resetToDefaults();
    resetToDefault (enableToggle, id::enabled, parameters);
}

void DelayComponent::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);

    if (lockMap == nullptr || registry == nullptr)
        return;

    strip.setRegistry (registry);
    const auto tags = controlTags();
    prepareControl (timeControl.leftRateSlider, id::leftTime, tags, parameters);
    prepareControl (timeControl.rightRateSlider, id::rightTime, tags, parameters);
    prepareControl (timeControl.leftNoteSlider, id::leftNoteValue, tags, parameters);
    prepareControl (timeControl.rightNoteSlider, id::rightNoteValue, tags, parameters);
    prepareControl (feedbackKnob, id::feedback, tags, parameters);
    prepareControl (mixKnob, id::mix, tags, parameters);
    prepareControl (filterControl.rangeSlider, id::hpfFreq, id::hpfFreq, id::lpfFreq, tags, parameters);
    prepareControl (filterControl.qSlider, id::filterQ, tags, parameters);
    prepareControl (enableToggle, id::enabled, { "global" }, parameters);

    for (auto* knob : { &timeControl.leftRateSlider, &timeControl.rightRateSlider, &timeControl.leftNoteSlider,
                        &timeControl.rightNoteSlider, &feedbackKnob, &mixKnob })
        registerControl (*knob);

    registerControl (filterControl.rangeSlider);
    registerControl (filterControl.qSlider);
    registerControl (enableToggle);
}

void DelayComponent::configureControls()
{
    registerSlider (&timeControl.leftRateSlider, id::leftTime);
    registerSlider (&timeControl.rightRateSlider, id::rightTime);
    registerSlider (&timeControl.leftNoteSlider, id::leftNoteValue);
    registerSlider (&timeControl.rightNoteSlider, id::rightNoteValue);
    registerSlider (&feedbackKnob, id::feedback);
    registerSlider (&mixKnob, id::mix);
    registerSlider (&filterControl.qSlider, id::filterQ);
    filterControl.rangeSlider.groupId = id::hpfFreq;
    filterControl.rangeSlider.updateRandomizableProperty();
    registerButton (&enableToggle, id::enabled);

    for (auto* knob : { &timeControl.leftRateSlider, &timeControl.rightRateSlider, &timeControl.leftNoteSlider, &timeControl.rightNoteSlider })
        setTextBoxBelow (*knob, 70, 20);

    for (auto* knob : { &feedbackKnob, &mixKnob, &filterControl.qSlider })
        setTextBoxBelow (*knob, 60, 20);
}

void DelayComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto m = scaled (5), k = knobSize(), y0 = scaled (40);
    const auto time = bo::TempoSyncControl::getPreferredBounds (lookAndFeel);
    const auto filter = bo::HpLpControl::getPreferredBounds (lookAndFeel);
    const auto u = time.getWidth();

    timeControl.setBounds (time.withPosition (2 * m, y0));
    feedbackKnob.setBounds (2 * m + u, y0, k, k);
    filterControl.setBounds (filter.withPosition (2 * m + u + k, y0));
    mixKnob.setBounds (k + u + 3 * m + filter.getWidth(), y0, k, k);
    spilloverToggle.setBounds (2 * m + scaled (10), y0 + k + m, scaled (90), scaled (22));
}

} // namespace bo::gui
