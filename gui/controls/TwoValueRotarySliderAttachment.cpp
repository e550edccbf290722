#include "TwoValueRotarySliderAttachment.h"

namespace bo::gui
{

TwoValueRotarySliderAttachment::TwoValueRotarySliderAttachment (juce::AudioProcessorValueTreeState& tree,
                                                                const juce::String& minId,
                                                                const juce::String& maxId,
                                                                TwoValueRotarySlider& sliderToUse)
    : parameters (tree), slider (sliderToUse), minParameterId (minId), maxParameterId (maxId),
      minParameter (tree.getParameter (minId)), maxParameter (tree.getParameter (maxId))
{
    if (! isBound())
        return;

    // The scale is the minimum parameter's; the maximum parameter's range is not consulted.
    const auto& range = minParameter->getNormalisableRange();
    slider.setRange (range.start, range.end, range.interval, range.skew);
    slider.lowParameterId = minParameterId;
    slider.highParameterId = maxParameterId;
    slider.onValueChange = [this] { writeBack(); };
    sync();

    minParameter->addListener (this);
    maxParameter->addListener (this);
}

TwoValueRotarySliderAttachment::~TwoValueRotarySliderAttachment()
{
    cancelPendingUpdate();

    if (minParameter != nullptr)
        minParameter->removeListener (this);

    if (maxParameter != nullptr)
        maxParameter->removeListener (this);
}

void TwoValueRotarySliderAttachment::sync()
{
    if (! isBound())
        return;

    const juce::ScopedValueSetter<bool> guard (updatingSlider, true);
    const auto low = minParameter->convertFrom0to1 (minParameter->getValue());
    const auto high = maxParameter->convertFrom0to1 (maxParameter->getValue());
    slider.setMinAndMaxValues (low, high, juce::sendNotification);
}

void TwoValueRotarySliderAttachment::writeBack()
{
    if (updatingSlider)
        return;

    // Both parameters every time, so a range that the slider exchanged reaches both.
    minParameter->setValueNotifyingHost (minParameter->convertTo0to1 ((float) slider.lowValue));
    maxParameter->setValueNotifyingHost (maxParameter->convertTo0to1 ((float) slider.highValue));
}

void TwoValueRotarySliderAttachment::parameterValueChanged (int parameterIndex, float)
{
    if (parameterIndex == minParameter->getParameterIndex() || parameterIndex == maxParameter->getParameterIndex())
        triggerAsyncUpdate();
}

} // namespace bo::gui
