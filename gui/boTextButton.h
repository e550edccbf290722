#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A text button with right-click and Alt-click callbacks and the pointing-hand cursor.

    - Alt + left press: calls onAltClick with the screen position when it is set; the button is
      never pressed or clicked (without the callback nothing happens).
    - Right press (also with Alt): calls onRightClickAt with the screen position when set, else
      onRightClick when set; the button is never pressed, and the following release is swallowed.
    - Any other press: the framework's button behaviour (onClick on release). */
class boTextButton : public juce::TextButton
{
public:
    boTextButton();
    ~boTextButton() override;

    std::function<void()> onRightClick;
    std::function<void (juce::Point<int>)> onRightClickAt;
    std::function<void (juce::Point<int>)> onAltClick;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    bool rightClickInProgress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boTextButton)
};
