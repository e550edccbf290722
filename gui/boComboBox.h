#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The editor's combo box: the pointing-hand cursor (also over its text) and mouse-wheel stepping
    of at most one item per 100 ms; wheel up selects the previous item, wheel down the next.

    With its own popup switched on (setUsesOwnPopup), choosing the item already selected calls
    onChange at once (the framework would ignore it), and choosing another item selects it with an
    asynchronous change notification: for boxes whose items are commands rather than states. */
class boComboBox : public juce::ComboBox
{
public:
    boComboBox();

    void setUsesOwnPopup (bool shouldUseOwnPopup) noexcept { ownPopup = shouldUseOwnPopup; }
    bool usesOwnPopup() const noexcept { return ownPopup; }

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void childrenChanged() override;
    juce::MouseCursor getMouseCursor() override;
    void showPopup() override;

    /** What the own popup does with the chosen item id (0: dismissed, nothing). */
    void handleOwnPopupResult (int itemId);

    /** The millisecond clock of the wheel's rate limit (a test seam; the system clock by default). */
    std::function<juce::uint32()> millisecondClock = [] { return juce::Time::getMillisecondCounter(); };

private:
    juce::uint32 lastWheelMs = 0;
    bool ownPopup = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boComboBox)
};
