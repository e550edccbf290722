#pragma once

#include "gui/controls/boRandomizableButton.h"
#include "gui/controls/boRandomizableSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Set-up of the controls every effect panel and advanced panel shares. */
namespace bo::gui
{

/** A rotary knob added to parent: style, name (the label the look and feel draws), value
    suffix, tooltip. */
inline void addKnob (juce::Component& parent, boRandomizableSlider& knob, const juce::String& name, const juce::String& suffix,
                     const juce::String& tooltip)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextValueSuffix (suffix);
    knob.setName (name);
    knob.setTooltip (tooltip);
    parent.addAndMakeVisible (knob);
}

/** A toggle with its text added to parent. */
inline void addToggle (juce::Component& parent, boRandomizableButton& toggle, const juce::String& text, const juce::String& tooltip)
{
    toggle.setButtonText (text);
    toggle.setTooltip (tooltip);
    parent.addAndMakeVisible (toggle);
}

/** The text box below the knob, editable, width x height pixels. */
inline void setTextBoxBelow (juce::Slider& knob, int width, int height)
{
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, width, height);
}

} // namespace bo::gui
