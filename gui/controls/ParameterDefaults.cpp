/*
 * Reads default values from the parameter tree and applies them to a control or straight to the
 * parameter. The control versions only move the control and rely on its attachment to write the
 * parameter, so an unattached control leaves the parameter as it was. Knobs, choice boxes and
 * ranges take the default in real units from parameterDefault, while toggles and
 * resetParameterToDefault use the normalised default.
 */
#include "ParameterDefaults.h"

#include "TwoValueRotarySlider.h"

namespace bo::gui
{

std::optional<float> parameterDefault (const juce::AudioProcessorValueTreeState* parameters, const juce::String& id)
{
    if (parameters != nullptr)
        if (auto* parameter = parameters->getParameter (id))
            return parameter->convertFrom0to1 (parameter->getDefaultValue());

    return {};
}

void resetToDefault (juce::Slider& slider, const juce::String& id, const juce::AudioProcessorValueTreeState* parameters)
{
    if (const auto d = parameterDefault (parameters, id))
        slider.setValue (*d, juce::sendNotification);
}

void resetToDefault (juce::Button& button, const juce::String& id, const juce::AudioProcessorValueTreeState* parameters)
{
    if (parameters != nullptr)
        if (auto* parameter = parameters->getParameter (id))
            button.setToggleState (parameter->getDefaultValue() > 0.5f, juce::sendNotification);
}

void resetToDefault (juce::ComboBox& box, const juce::String& id, const juce::AudioProcessorValueTreeState* parameters)
{
    // Item id 0 means no selection in a juce::ComboBox, so a default index of 2 selects id 3.
    if (const auto d = parameterDefault (parameters, id))
        box.setSelectedId ((int) *d + 1, juce::sendNotification);
}

void resetToDefault (TwoValueRotarySlider& slider, const juce::String& lowId, const juce::String& highId,
                     const juce::AudioProcessorValueTreeState* parameters)
{
    const auto low = parameterDefault (parameters, lowId);
    const auto high = parameterDefault (parameters, highId);

    // With only one of the two defaults known, neither thumb moves.
    if (low && high)
        slider.setMinAndMaxValues (*low, *high, juce::sendNotification);
}

void resetParameterToDefault (const juce::String& id, juce::AudioProcessorValueTreeState* parameters)
{
    if (parameters != nullptr)
        if (auto* parameter = parameters->getParameter (id))
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

} // namespace bo::gui
