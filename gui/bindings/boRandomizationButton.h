#pragma once

#include "RandomizationRegistry.h"
#include "gui/controls/ControlGestures.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** A text button that randomises (mode randomiseMode, amount 1) or resets (resetMode) a tag group
    through the registry: the "r" and "i" buttons of panels that have no strip.

    It may also listen to a trigger parameter, so a host can press it: when the parameter goes
    above 0.5 the button runs its action on the message thread and then sets the parameter back
    to 0. A right click opens the host's menu for the trigger parameter instead of clicking. When
    actionWrapper is set the action runs through it, as a strip's does. */
class boRandomizationButton : public juce::TextButton,
                              private juce::AudioProcessorParameter::Listener,
                              private juce::AsyncUpdater
{
public:
    enum Mode { randomiseMode = 0, resetMode = 1 };

    explicit boRandomizationButton (const juce::String& buttonText = "r", Mode mode = randomiseMode);
    ~boRandomizationButton() override;

    Mode mode;
    bo::RandomizationRegistry* registry = nullptr;
    juce::StringArray tags;
    bo::gui::gestures::ParameterMenuCallback onParameterMenu;
    std::function<void (std::function<void()> action)> actionWrapper;

    void setParameterMenuCallback (bo::gui::gestures::ParameterMenuCallback callback) { onParameterMenu = std::move (callback); }

    /** Listens to the trigger parameter of the tree (replacing an earlier one); an id the tree does
        not know leaves the button without a trigger. */
    void attachTrigger (juce::AudioProcessorValueTreeState& parameters, const juce::String& triggerParameterId);
    const juce::String& getTriggerParameterId() const noexcept { return triggerId; }

    /** The button's action: randomise the tags at amount 1, or reset them (through actionWrapper). */
    void runAction();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void clicked() override { runAction(); }
    void detachTrigger();
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override;

    juce::RangedAudioParameter* trigger = nullptr;
    juce::String triggerId;
    bool suppressNextMouseUp = false;
    std::atomic<bool> pressPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boRandomizationButton)
};
