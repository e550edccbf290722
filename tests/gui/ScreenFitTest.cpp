/*
 * Table-driven checks of size and position arithmetic; no window is opened. roomFor gives the
 * space left for an editor, offsetInto the shift for a window, and scaleToFitRoom the scale to
 * draw at. The expected numbers are worked out from the borders and base size, so a change to
 * either means working the rows out again.
 */
#include "EditorTestHelpers.h"

#include "gui/editor/ScreenFit.h"

// Keeping windows inside the screen's usable area: the room a window leaves its editor, where a
// window must move to lie inside, and the scale an editor takes in the room it has.

namespace fit = bo::gui::screenfit;

TEST (ScreenFit, RoomForTheEditorCountsEverythingAroundItAndWhetherTheWindowMayMove)
{
    // A 1280 x 720 screen; the window manager's frame: 20 on top, 1 at the sides, 5 below. The
    // standalone window around its editor: a 60-pixel title bar and notice, 4 on the other sides.
    fit::Placement placement;
    placement.usable = { 0, 0, 1280, 720 };
    placement.frame = { 20, 1, 5, 1 };
    const juce::BorderSize<int> standalone (60, 4, 4, 4);

    struct Case
    {
        const char* what;
        juce::Rectangle<int> usable, inner;
        bool mayMove;
        juce::BorderSize<int> chrome;
        juce::Point<int> room;
    };

    // A movable window's position does not count: 1280 - 1 - 1 - 4 - 4 = 1270 and 720 - 20 - 5 -
    // 60 - 4 = 631. A fixed one loses what lies before its corner and the frame beyond it: 1280 -
    // 101 - 1 = 1178 and 720 - 60 - 5 = 655.
    const Case cases[] = {
        { "a window that may move fits anywhere in the area", { 0, 0, 1280, 720 }, { 300, 500, 980, 651 }, true, standalone, { 1270, 631 } },
        { "a work area less a panel", { 0, 30, 1280, 690 }, { 0, 0, 10, 10 }, true, standalone, { 1270, 601 } },
        { "a host's window stays: from the editor's corner to the area's", { 0, 0, 1280, 720 }, { 101, 60, 1050, 697 }, false, {}, { 1178, 655 } },
        { "partly off the bottom already", { 0, 0, 1280, 720 }, { 0, 700, 1050, 697 }, false, {}, { 1279, 15 } },
        { "a second display to the right", { 1280, 0, 1920, 1080 }, { 1400, 100, 1050, 697 }, false, {}, { 1799, 975 } },
    };

    for (const auto& c : cases)
    {
        placement.usable = c.usable;
        EXPECT_EQ (fit::roomFor (placement, c.inner, c.mayMove, c.chrome), c.room) << c.what;
    }
}

TEST (ScreenFit, AWindowMovesAsLittleAsItMustToLieInsideTheArea)
{
    const juce::Rectangle<int> area (0, 30, 1280, 690);

    struct Case { const char* what; juce::Rectangle<int> window; juce::Point<int> offset; };
    // A bottom at 40 + 685 = 725 passes 720 by 5, hence -5. A window too large for the area cannot
    // meet both edges, and the top-left corner wins: (10, 10) moves to (0, 30).
    const Case cases[] = {
        { "inside stays", { 100, 100, 988, 600 }, { 0, 0 } },
        { "the bottom past the edge", { 149, 40, 988, 685 }, { 0, -5 } },
        { "past the right and above the top", { 400, 0, 1000, 500 }, { -120, 30 } },
        { "left of the area", { -50, 200, 900, 500 }, { 50, 0 } },
        { "larger than the area keeps its top-left corner inside", { 10, 10, 1400, 900 }, { -10, 20 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (fit::offsetInto (c.window, area), c.offset) << c.what;
}

TEST (ScreenFit, AnEditorTakesTheLargestScaleThatFitsItsRoomNeverBelowHalf)
{
    using E = BoEffectAudioProcessorEditor;

    struct Case { const char* what; float current; juce::Point<int> room; bool inSteps; float expected; };
    // An editor is 1400 x 930 at scale 1. A room 656 high allows 656 / 930 = 0.705, which becomes
    // 0.7 in steps.
    const Case cases[] = {
        { "fits as it is", 0.75f, { 1050, 697 }, false, 0.75f },
        { "fits, steps or not", 0.75f, { 1272, 697 }, true, 0.75f },
        { "the largest that fits the height", 0.75f, { 1272, 656 }, false, 656.0f / 930.0f },
        { "the largest that fits the width", 2.0f, { 1000, 1000 }, false, 1000.0f / 1400.0f },
        { "the first scale's steps", 0.75f, { 1272, 656 }, true, 0.7f },
        { "the largest step below", 0.75f, { 1178, 655 }, true, 0.7f },
        { "never below half", 1.0f, { 600, 300 }, false, 0.5f },
        { "no step fits: half", 0.75f, { 600, 300 }, true, 0.5f },
    };

    for (const auto& c : cases)
    {
        const auto scale = E::scaleToFitRoom (c.current, c.room, c.inSteps);
        EXPECT_FLOAT_EQ (scale, c.expected) << c.what;

        // At the floor of 0.5 the editor takes 700 x 465 and may exceed its room, as in 600 x 300,
        // so the fit is checked only above it.
        if (scale > 0.5f)
        {
            EXPECT_LE ((int) (1400.0f * scale), c.room.x) << c.what;
            EXPECT_LE ((int) (930.0f * scale), c.room.y) << c.what;
        }
    }
}
