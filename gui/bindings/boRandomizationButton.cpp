/*
 * Turns two kinds of press, a mouse click and a rising trigger parameter, into one action on the
 * registry's tag group. A parameter change just leaves a flag and posts an async update; the
 * action follows later on the message thread. Attaching and detaching keep the listener
 * registration, the pointer and the stored id in step.
 */
#include "boRandomizationButton.h"

boRandomizationButton::boRandomizationButton (const juce::String& buttonText, Mode modeToUse)
    : juce::TextButton (buttonText), mode (modeToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

boRandomizationButton::~boRandomizationButton()
{
    detachTrigger();
}

void boRandomizationButton::detachTrigger()
{
    cancelPendingUpdate();

    if (trigger != nullptr)
        trigger->removeListener (this);

    trigger = nullptr;
    triggerId = {};
}

void boRandomizationButton::attachTrigger (juce::AudioProcessorValueTreeState& parameters, const juce::String& triggerParameterId)
{
    detachTrigger();
    trigger = parameters.getParameter (triggerParameterId);

    if (trigger == nullptr)
        return;

    // Stored after the lookup has succeeded, so an unknown id leaves both the pointer null and the
    // id empty.
    triggerId = triggerParameterId;
    trigger->addListener (this);
}

void boRandomizationButton::runAction()
{
    auto action = [this]
    {
        if (registry == nullptr)
            return;

        if (mode == randomiseMode)
            registry->randomise (tags, 1.0f);
        else
            registry->resetToDefaults (tags);
    };

    if (actionWrapper)
        actionWrapper (action);
    else
        action();
}

void boRandomizationButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // The base class never saw this press, so the matching release must be kept from it too.
        suppressNextMouseUp = true;
        bo::gui::gestures::callParameterMenu (onParameterMenu, triggerId, e);
        return;
    }

    juce::TextButton::mouseDown (e);
}

void boRandomizationButton::mouseUp (const juce::MouseEvent& e)
{
    if (suppressNextMouseUp)
    {
        suppressNextMouseUp = false;
        return;
    }

    juce::TextButton::mouseUp (e);
}

// Any thread (host automation may come from the audio thread): only post the press.
void boRandomizationButton::parameterValueChanged (int, float newValue)
{
    if (newValue > 0.5f)
    {
        pressPending = true;
        triggerAsyncUpdate();
    }
}

void boRandomizationButton::handleAsyncUpdate()
{
    // Reads and clears the flag in one step: several rises before this callback run the action
    // once.
    if (! pressPending.exchange (false))
        return;

    runAction();

    // Release the trigger afterwards, so the next rise presses the button again.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<boRandomizationButton> (this)]
    {
        if (safe != nullptr && safe->trigger != nullptr)
            safe->trigger->setValueNotifyingHost (0.0f);
    });
}
