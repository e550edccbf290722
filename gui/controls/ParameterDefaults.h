#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

/** Defaults of the parameter tree for the controls bound to it: what a panel's reset and its
    randomisation set-up read. Every function skips a parameter the tree does not know (and a
    null tree). Message thread only. */
namespace bo::gui
{

class TwoValueRotarySlider;

/** The parameter's default in its own units (convertFrom0to1 of the normalised default). */
std::optional<float> parameterDefault (const juce::AudioProcessorValueTreeState* parameters, const juce::String& id);

/** Puts a control back to its parameter's default with a change notification, so that its
    attachment writes the parameter: a knob to the default value, a toggle to (normalised
    default > 0.5), a choice box to item id (default index + 1). */
void resetToDefault (juce::Slider&, const juce::String& id, const juce::AudioProcessorValueTreeState* parameters);
void resetToDefault (juce::Button&, const juce::String& id, const juce::AudioProcessorValueTreeState* parameters);
void resetToDefault (juce::ComboBox&, const juce::String& id, const juce::AudioProcessorValueTreeState* parameters);

/** Both ends of a range in one step, so the thumbs reach both defaults whatever their order
    before (one end at a time could pass the other and stop short). */
void resetToDefault (TwoValueRotarySlider&, const juce::String& lowId, const juce::String& highId,
                     const juce::AudioProcessorValueTreeState* parameters);

/** Sets a parameter that has no control at hand (one of a closed advanced panel) to its default,
    notifying the host. */
void resetParameterToDefault (const juce::String& id, juce::AudioProcessorValueTreeState* parameters);

} // namespace bo::gui
