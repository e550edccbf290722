#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class boCustomLookAndFeel;

/** The editor's tooltip: a window on the desktop, above everything (call-out boxes included),
    drawn by the look and feel's drawTooltip.

    The editor owns one and calls poll() from its update timer. A tip appears delayMs after the
    mouse came to rest over a component with a tooltip (moves of more than 4 pixels between polls
    restart the delay), stays while the mouse moves within that component, and goes as soon as the
    mouse enters another component or one without a tip. Below the mouse, or above it near the
    bottom of the screen; for a control inside a call-out box below, above or beside the box, never
    over it (placeTip). The window is on the desktop only while a tip shows.

    A tip never covers what the user is working on: a press of a mouse button hides it, and the
    control pressed shows its tip again only after the mouse has left it; while a popup menu, a
    file dialog, a message box or a call-out box is open no tip shows, except for a control inside
    that call-out box (mayShowTipFor).

    Message thread only. */
class boDesktopTooltip : public juce::Component,
                         private juce::Timer
{
public:
    /** The look and feel may be null (then the component's own draws, with default sizes). */
    explicit boDesktopTooltip (boCustomLookAndFeel* lookAndFeelToUse);
    ~boDesktopTooltip() override;

    /** Looks at the component under the mouse and schedules, keeps or hides the tip. */
    void poll();

    /** poll() for a given component under the mouse and screen position (a test seam); pressed
        says that a mouse button went down since the last poll. */
    void pollAt (juce::Component* hovered, juce::Point<int> screenPosition, bool pressed = false);

    /** Whether a tip for the component may show now: always, unless a modal window of the
        framework is open (a popup menu, the framework's file dialog, a message box, a call-out
        box); then only for a control inside the call-out box that is the topmost such window. */
    static bool mayShowTipFor (const juce::Component* hovered);

    /** Places and shows the pending text (what the delay timer calls). */
    void showTip();

    /** Stops a pending tip and hides the shown one. */
    void hideTip();

    /** Where a tip of the given size goes: see the class comment. callOutBox is the screen bounds
        of the call-out box the hovered control sits in, or null; gap is 5 design units. */
    static juce::Rectangle<int> placeTip (juce::Point<int> tipSize, juce::Point<int> anchor, juce::Rectangle<int> area,
                                          const juce::Rectangle<int>* callOutBox, int gap);

    const juce::String& getShownText() const noexcept { return shownText; }
    const juce::String& getPendingText() const noexcept { return pendingText; }
    bool isWaitingToShow() const noexcept { return isTimerRunning(); }

    void paint (juce::Graphics& g) override;

    /** The look and feel to draw with; the editor clears it before the look and feel goes. */
    boCustomLookAndFeel* tooltipLookAndFeel = nullptr;
    int delayMs = 700;
    bool enabled = true;

private:
    void timerCallback() override;

    juce::String shownText, pendingText;
    juce::Point<int> lastPolled, anchor;
    juce::uint32 delayStartMs = 0;

    // The framework's count of mouse-button presses at the last poll: a press between two polls
    // is seen even when the button is up again by the next one.
    int lastPressCount = 0;

    // The component under the mouse at the last poll. It can be deleted while a tip waits (a
    // panel closing, say): a safe pointer turns null then instead of dangling.
    juce::Component::SafePointer<juce::Component> lastHovered;

    // The component a mouse button went down on, while the mouse stays over it: it shows no tip.
    juce::Component::SafePointer<juce::Component> pressedOn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boDesktopTooltip)
};
