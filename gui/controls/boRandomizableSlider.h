#pragma once

#include "core/RandomizationStores.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A slider bound to one parameter that takes part in randomisation and modulation. This is the
    part the modulation manager drives: the modulation gestures (Ctrl + left click asks for the
    modulation editor, Ctrl + right click switches the parameter's modulation on or off) and the
    modulation display, which a 30 Hz timer refreshes from two sources while the slider shows. */
class boRandomizableSlider : public juce::Slider,
                             private juce::Timer
{
public:
    boRandomizableSlider() = default;
    ~boRandomizableSlider() override { stopTimer(); }

    std::function<void()> onCtrlClick;
    juce::String parameterId;
    juce::StringArray tags;
    double defaultValue = 0.0;
    bo::RandomizableMap* lockMap = nullptr;
    std::function<void (const juce::String&, const juce::String&, juce::Rectangle<int>)> onModulationRequest;
    std::function<void (const juce::String&)> onModulationToggle;
    std::function<void (const juce::String&, juce::Point<int>)> onParameterMenu;
    std::function<float()> modulationValueSource;
    std::function<bool()> modulationActiveSource;

    /** Replaces both modulation-display sources and, when the slider is showing, starts the
        display timer. */
    void setModulationSource (std::function<float()> valueSource, std::function<bool()> activeSource)
    {
        modulationValueSource = std::move (valueSource);
        modulationActiveSource = std::move (activeSource);

        if (isShowing())
            startTimerHz (30);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.mods.isCtrlDown() && parameterId.isNotEmpty())
        {
            if (e.mods.isRightButtonDown())
            {
                if (onModulationToggle)
                    onModulationToggle (parameterId);
            }
            else if (onModulationRequest)
            {
                onModulationRequest (parameterId, getName(), getScreenBounds());
            }

            return;
        }

        juce::Slider::mouseDown (e);
    }

    void visibilityChanged() override
    {
        juce::Slider::visibilityChanged();

        if (isShowing() && (modulationValueSource || modulationActiveSource))
            startTimerHz (30);
        else
            stopTimer();
    }

private:
    void timerCallback() override
    {
        const auto active = modulationActiveSource ? modulationActiveSource() : false;
        const auto value = modulationValueSource ? modulationValueSource() : 0.0f;
        auto& props = getProperties();

        if ((bool) props.getWithDefault ("hasModulation", false) != active
            || std::abs ((double) props.getWithDefault ("modulationValue", 0.0) - (double) value) > 0.001)
        {
            props.set ("hasModulation", active);
            props.set ("modulationValue", (double) value);
            repaint();
        }
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boRandomizableSlider)
};
