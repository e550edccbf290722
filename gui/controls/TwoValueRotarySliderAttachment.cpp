/*
 * Ties a two-value slider to two parameters of a value tree state, one for each thumb. sync copies
 * the parameters into the slider, and writeBack, installed as the slider's onValueChange, copies
 * the slider into the parameters; updatingSlider keeps the first from setting off the second.
 * Parameter callbacks only request an asynchronous update, since they may arrive on a thread other
 * than the message thread.
 */
#include "TwoValueRotarySliderAttachment.h"

namespace bo::gui
{

TwoValueRotarySliderAttachment::TwoValueRotarySliderAttachment (juce::AudioProcessorValueTreeState& tree,
                                                                const juce::String& minId,
                                                                const juce::String& maxId,
                                                                TwoValueRotarySlider& sliderToUse)
    : slider (&sliderToUse), minParameterId (minId), maxParameterId (maxId),
      minParameter (tree.getParameter (minId)), maxParameter (tree.getParameter (maxId))
{
    // getParameter returns null for an unknown id. An unbound attachment leaves the slider as it
    // was.
    if (! isBound())
        return;

    // The scale is the minimum parameter's; the maximum parameter's range is not consulted.
    const auto& range = minParameter->getNormalisableRange();
    // The range must be set before sync, which would otherwise clamp the parameter values into the
    // slider's old range.
    sliderToUse.setRange (range.start, range.end, range.interval, range.skew);
    sliderToUse.lowParameterId = minParameterId;
    sliderToUse.highParameterId = maxParameterId;
    sliderToUse.onValueChange = [this] { writeBack(); };
    sync();

    minParameter->addListener (this);
    maxParameter->addListener (this);
}

TwoValueRotarySliderAttachment::~TwoValueRotarySliderAttachment()
{
    cancelPendingUpdate();

    // Tested one by one, as a single id may have been found without the other.
    if (minParameter != nullptr)
        minParameter->removeListener (this);

    if (maxParameter != nullptr)
        maxParameter->removeListener (this);

    // The callback captures this attachment and must not outlive it.
    if (isBound() && slider != nullptr)
        slider->onValueChange = nullptr;
}

void TwoValueRotarySliderAttachment::sync()
{
    if (! isBound() || slider == nullptr)
        return;

    // The notification sent below reaches writeBack, which returns while this flag is set;
    // otherwise reading the parameters would write them back to the host.
    const juce::ScopedValueSetter<bool> guard (updatingSlider, true);
    const auto low = minParameter->convertFrom0to1 (minParameter->getValue());
    const auto high = maxParameter->convertFrom0to1 (maxParameter->getValue());
    slider->setMinAndMaxValues (low, high, juce::sendNotification);
}

void TwoValueRotarySliderAttachment::writeBack()
{
    if (updatingSlider || slider == nullptr)
        return;

    // Both parameters every time, so a range that the slider exchanged reaches both.
    minParameter->setValueNotifyingHost (minParameter->convertTo0to1 ((float) slider->lowValue));
    // Each write also calls parameterValueChanged here, so an edit in the slider requests an
    // asynchronous update too.
    maxParameter->setValueNotifyingHost (maxParameter->convertTo0to1 ((float) slider->highValue));
}

void TwoValueRotarySliderAttachment::parameterValueChanged (int parameterIndex, float)
{
    if (parameterIndex == minParameter->getParameterIndex() || parameterIndex == maxParameter->getParameterIndex())
        triggerAsyncUpdate();
}

} // namespace bo::gui
