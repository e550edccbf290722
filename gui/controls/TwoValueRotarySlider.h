#pragma once

#include "core/RandomizationStores.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace bo::gui
{

/** A rotary control with a lower and an upper value, each bound to its own parameter id. This is
    the part the modulation manager drives: the modulation gestures it installs and the
    per-thumb modulation display it feeds. */
class TwoValueRotarySlider : public juce::Component,
                             public juce::SettableTooltipClient
{
public:
    TwoValueRotarySlider() = default;

    std::function<void()> onValueChange;
    double lowValue = 0.0, highValue = 1.0;
    double minimum = 0.0, maximum = 1.0, interval = 0.0, skew = 1.0;
    juce::String groupId;
    juce::StringArray tags;
    bo::RandomizableMap* lockMap = nullptr;
    juce::String lowParameterId, highParameterId;
    bool lowHasModulation = false, highHasModulation = false;
    float lowModulatedNorm = 0.0f, highModulatedNorm = 0.0f;
    std::function<void (const juce::String&, const juce::String&, juce::Rectangle<int>)> onModulationRequest;
    std::function<void (const juce::String&)> onModulationToggle;
    std::function<void (const juce::String&, juce::Point<int>)> onParameterMenu;
    double defaultLow = 0.0, defaultHigh = 1.0;

    /** Stores the lower thumb's modulation state and modulated position (0..1) and repaints;
        nothing when both equal the stored values. */
    void setLowModulationDisplay (bool modulated, float position)
    {
        if (modulated == lowHasModulation && position == lowModulatedNorm)
            return;

        lowHasModulation = modulated;
        lowModulatedNorm = position;
        repaint();
    }

    /** The same for the upper thumb. */
    void setHighModulationDisplay (bool modulated, float position)
    {
        if (modulated == highHasModulation && position == highModulatedNorm)
            return;

        highHasModulation = modulated;
        highModulatedNorm = position;
        repaint();
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoValueRotarySlider)
};

} // namespace bo::gui
