/*
 * Works out the screen space a window may use and decides when that should be checked. measure()
 * combines X11 rectangles with JUCE's display list into a Placement, and offsetInto() and
 * roomFor() are plain arithmetic on such rectangles. FitWatch supplies only the timing: it calls
 * back on a series of due times and neither measures nor moves anything itself.
 */
#include "gui/editor/ScreenFit.h"

#include "gui/editor/X11WindowPlacement.h"

namespace bo::gui::screenfit
{

namespace
{
    // On a display with a scale of 2, a size of 800 x 600 physical pixels becomes 400 x 300
    // logical ones.
    juce::Rectangle<int> toLogical (const x11::ScreenRect& r)
    {
        return juce::Desktop::getInstance().getDisplays().physicalToLogical (juce::Rectangle<int> (r.x, r.y, r.width, r.height));
    }
}

// Empty without a native window, while the component is not showing, when the X11 query fails or
// when no usable area is found.
std::optional<Placement> measure (const juce::Component& component)
{
    auto* peer = component.getPeer();

    if (peer == nullptr || ! component.isShowing())
        return std::nullopt;

    x11::WindowPlacement measured;

    if (! x11::measureWindow ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle(), measured))
        return std::nullopt;

    const auto outer = toLogical (measured.outer), topLevel = toLogical (measured.topLevel);
    Placement placement;
    placement.window = toLogical (measured.window);
    // The order is top, left, bottom, right. An outer top of 100 and a top-level top of 130 give a
    // top border of 30; negative differences count as 0.
    placement.frame = { juce::jmax (0, topLevel.getY() - outer.getY()), juce::jmax (0, topLevel.getX() - outer.getX()),
                        juce::jmax (0, outer.getBottom() - topLevel.getBottom()), juce::jmax (0, outer.getRight() - topLevel.getRight()) };
    placement.usable = usableAreaAround (outer);

    if (placement.usable.isEmpty())
        return std::nullopt;

    return placement;
}

juce::Rectangle<int> usableAreaAround (juce::Rectangle<int> onScreen)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (onScreen);

    if (display == nullptr)
        return {};

    // The framework takes a display's whole area as usable on Linux: panels and docks are left
    // out here from the window manager's work area.
    auto area = display->userArea;
    x11::ScreenRect work;

    if (x11::readWorkArea (work))
    {
        const auto both = area.getIntersection (toLogical (work));

        // A work area that misses this display would leave nothing, so the display's own area is
        // kept then.
        if (! both.isEmpty())
            area = both;
    }

    return area;
}

juce::Point<int> offsetInto (juce::Rectangle<int> rectangle, juce::Rectangle<int> area)
{
    const auto along = [] (int start, int length, int areaStart, int areaLength)
    {
        // The far edge is handled first, so the near edge wins when both cannot fit. In an area
        // from 0 to 1920, start 1500 with length 600 moves to 1320, an offset of -180; length 2200
        // starts at 0 and overhangs.
        if (start + length > areaStart + areaLength)
            start = areaStart + areaLength - length;

        return juce::jmax (start, areaStart);
    };

    return { along (rectangle.getX(), rectangle.getWidth(), area.getX(), area.getWidth()) - rectangle.getX(),
             along (rectangle.getY(), rectangle.getHeight(), area.getY(), area.getHeight()) - rectangle.getY() };
}

juce::Point<int> roomFor (const Placement& placement, juce::Rectangle<int> inner, bool windowMayMove, juce::BorderSize<int> chrome)
{
    const auto& f = placement.frame;
    const juce::BorderSize<int> around (chrome.getTop() + f.getTop(), chrome.getLeft() + f.getLeft(),
                                        chrome.getBottom() + f.getBottom(), chrome.getRight() + f.getRight());
    const auto& area = placement.usable;

    if (windowMayMove)
        return { area.getWidth() - around.getLeftAndRight(), area.getHeight() - around.getTopAndBottom() };

    // A window that stays put can only grow right and down from inner's top left corner. The
    // result is not limited and turns negative when that corner lies too far out.
    return { area.getRight() - around.getRight() - inner.getX(), area.getBottom() - around.getBottom() - inner.getY() };
}

//==================================================================================================
FitWatch::FitWatch (const juce::Component& watched, std::function<bool()> ready, std::function<void (bool)> check)
    : component (watched), isReady (std::move (ready)), onCheck (std::move (check))
{
}

FitWatch::~FitWatch()
{
    stopTimer();
}

namespace
{
    // Without a display (tests that only paint) there is no screen to fit.
    bool hasDisplay() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }
}

void FitWatch::start()
{
    if (! hasDisplay())
        return;

    waitingToShow = true;
    startTimer (100);
}

void FitWatch::checkSoon()
{
    if (hasDisplay())
        schedule ({ 0, 300, 1000 });
}

// Adds to the times already waiting, so overlapping requests are all kept.
void FitWatch::schedule (std::initializer_list<int> delaysMs)
{
    const auto now = juce::Time::getMillisecondCounter();

    for (auto delay : delaysMs)
        due.push_back (now + (juce::uint32) delay);

    startTimer (50);
}

void FitWatch::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();

    if (waitingToShow)
    {
        if (! component.isShowing() || (isReady != nullptr && ! isReady()))
            return;

        waitingToShow = false;
        settling = true;
        // Drops checks requested while still waiting; the longer series replaces them.
        due.clear();
        schedule ({ 0, 150, 400, 1000, 2000 });
    }

    bool checkNow = false;

    for (auto it = due.begin(); it != due.end();)
    {
        // The signed difference survives the wrap of the 32-bit millisecond counter: now 5 and due
        // 4294967291 give 10, which is due.
        if ((juce::int32) (now - *it) >= 0)
        {
            // Several times that have passed by one tick lead to a single check.
            checkNow = true;
            it = due.erase (it);
        }
        else
        {
            ++it;
        }
    }

    // Must come before the callback: if that calls checkSoon(), the restarted timer has to keep
    // running.
    if (due.empty())
        stopTimer();

    if (checkNow && onCheck != nullptr)
        onCheck (settling);

    // Tested again after the callback, so the last check of the first series still gets true, and
    // times added meanwhile extend the settling phase.
    if (due.empty())
        settling = false;
}

} // namespace bo::gui::screenfit
