#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

/** Keeping windows inside the screen's usable area, with the window manager's real frame.

    The framework knows the frame only of windows with a native title bar, and a plug-in's editor
    sits inside a host's window whose frame it cannot see through the framework at all: the window
    system is asked instead, once the window is on the screen. */
namespace bo::gui::screenfit
{

/** Where a window stands, in the framework's logical pixels. */
struct Placement
{
    juce::Rectangle<int> usable;   ///< the usable area of the display the window is on
    juce::BorderSize<int> frame;   ///< the window manager's frame around the top-level window
    juce::Rectangle<int> window;   ///< the measured component's own window on the screen
};

/** Measures the window of the component's peer; nothing while it has none, or without an X
    display. For a window inside another (a plug-in's editor), frame is the frame around the
    outermost top-level window that holds it. */
std::optional<Placement> measure (const juce::Component& component);

/** The usable area of the display that holds most of the rectangle: the display's area less the
    panels and docks the window manager keeps free. */
juce::Rectangle<int> usableAreaAround (juce::Rectangle<int> onScreen);

/** How far a rectangle must move to lie inside the area: as little as possible; one larger than
    the area keeps its top and left edges inside. */
juce::Point<int> offsetInto (juce::Rectangle<int> rectangle, juce::Rectangle<int> area);

/** The width and height a component at inner on the screen may take so that its window stays
    inside the usable area. chrome is what the component's own window puts around it (a title bar,
    a border); the frame comes on top. A window that may move needs only to fit the area; one that
    stays put (a host's window) keeps the component's top-left corner where it is. */
juce::Point<int> roomFor (const Placement& placement, juce::Rectangle<int> inner, bool windowMayMove,
                          juce::BorderSize<int> chrome = {});

//==================================================================================================
/** Runs a fit check once the watched component is first shown on the screen and a few times in
    the two seconds after (a window manager frames and places a new window in its own time), and
    again on request. Costs nothing once the checks are done. Message thread only. */
class FitWatch : private juce::Timer
{
public:
    /** ready: the owner's own first sizing is done (checks wait for it). check: the fit itself,
        told whether the window is still settling after it first showed. */
    FitWatch (const juce::Component& watched, std::function<bool()> ready, std::function<void (bool settling)> check);
    ~FitWatch() override;

    /** Waits for the component to show, then checks while it settles. Nothing without a display. */
    void start();

    /** Checks soon and twice more within a second (after a size change the window manager answers
        in its own time). */
    void checkSoon();

    bool isSettling() const noexcept { return settling; }

private:
    void timerCallback() override;
    void schedule (std::initializer_list<int> delaysMs);

    const juce::Component& component;
    std::function<bool()> isReady;
    std::function<void (bool)> onCheck;
    bool waitingToShow = false, settling = false;
    std::vector<juce::uint32> due;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FitWatch)
};

} // namespace bo::gui::screenfit
