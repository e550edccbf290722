/*
 * Checks how desktop tooltips are placed, scheduled, hidden and drawn. The first tests call the
 * placement, polling and look-and-feel code directly, passing the hovered component and mouse
 * position into pollAt() and reading the pending text back without waiting for the delay. The
 * later ones put real windows on a virtual display and run the message loop, so the delay timer,
 * window events and modal components take part. In both, a poll over a control makes its tip
 * pending, the delay makes it visible, and a later poll elsewhere, a press or an open modal
 * component takes it away. Polls are made in a deliberate order, because the tooltip remembers the
 * last component and position.
 */
#include "GuiTestFixture.h"

#include "X11TestDisplay.h"
#include "gui/boDesktopTooltip.h"

#include <vector>

namespace
{
class Tooltip : public testutil::GuiTest
{
};

/** A component with a tooltip. */
struct Tipped : public juce::Component, public juce::SettableTooltipClient
{
    explicit Tipped (const juce::String& tip) { setTooltip (tip); setSize (60, 30); }
};
} // namespace

// placeTip() is called as a plain function of tip size, mouse position, screen, optional box and
// gap, so these rules are checked without a window. Without a box the tip hangs from the mouse;
// with one it tries below, above, right and left of the box, in that order, then falls back to the
// mouse.
TEST_F (Tooltip, PlacementRules)
{
    const juce::Rectangle<int> screen (0, 0, 1280, 720);
    const juce::Point<int> tip (100, 40);
    const int gap = 5;

    struct Case
    {
        juce::Point<int> anchor;
        // Empty means the control is not in a call-out box; it is then passed to placeTip() as a
        // null pointer.
        std::optional<juce::Rectangle<int>> box;
        juce::Rectangle<int> expected;
        const char* what;
    };

    // Worked from gap 5 and a 100 x 40 tip. Mouse at y 300: 300 + 4 * 5 = 320. Mouse at y 690: 710
    // + 40 passes 720, so 690 - 5 - 40 = 645. Box from y 500 to 700: 705 + 40 passes 720, so 500 -
    // 5 - 40 = 455. Box from x 900 to 1250: 1255 + 100 passes 1280, so 900 - 5 - 100 = 795, with y
    // centred on the box at 360 - 20 = 340.
    const std::vector<Case> cases {
        { { 200, 300 }, {}, { 200, 320, 100, 40 }, "below the mouse, 4 gaps down" },
        { { 200, 690 }, {}, { 200, 645, 100, 40 }, "near the bottom: above the mouse" },
        { { 1250, 300 }, {}, { 1180, 320, 100, 40 }, "kept inside the right edge" },
        { { -30, 300 }, {}, { 0, 320, 100, 40 }, "kept inside the left edge" },
        { { 200, 300 }, juce::Rectangle<int> (100, 100, 300, 200), { 200, 305, 100, 40 }, "below the call-out box, centred" },
        { { 200, 300 }, juce::Rectangle<int> (100, 500, 300, 200), { 200, 455, 100, 40 }, "above it when no room below" },
        { { 200, 300 }, juce::Rectangle<int> (100, 20, 300, 680), { 405, 340, 100, 40 }, "right of it when no room above or below" },
        { { 1000, 300 }, juce::Rectangle<int> (900, 20, 350, 680), { 795, 340, 100, 40 }, "left of it when no room right" },
        { { 300, 300 }, juce::Rectangle<int> (0, 10, 1280, 700), { 300, 320, 100, 40 }, "no room anywhere: at the mouse" },
    };

    for (const auto& c : cases)
    {
        const auto placed = boDesktopTooltip::placeTip (tip, c.anchor, screen, c.box ? &*c.box : nullptr, gap);
        EXPECT_EQ (placed, c.expected) << c.what;

        // Leaves out the last row, whose 700 high box fills nearly the whole screen: the tip at
        // the mouse cannot help covering it.
        if (c.box && c.box->getHeight() < 700)
            EXPECT_FALSE (placed.intersects (*c.box)) << c.what << ": never over the box";
    }
}

// The message loop does not run between these polls, so the delay cannot end and each check sees
// the schedule exactly as the last poll left it.
TEST_F (Tooltip, PollSchedulesKeepsAndHides)
{
    boDesktopTooltip tooltip (lnf.get());
    Tipped knob ("Drive amount"), other ("Mix");
    juce::Component plain;

    tooltip.pollAt (&knob, { 100, 100 });
    EXPECT_TRUE (tooltip.isWaitingToShow());
    EXPECT_EQ (tooltip.getPendingText(), "Drive amount");

    tooltip.pollAt (&knob, { 103, 102 });
    EXPECT_TRUE (tooltip.isWaitingToShow()) << "small moves keep the schedule";

    tooltip.pollAt (&plain, { 110, 100 });
    EXPECT_FALSE (tooltip.isWaitingToShow()) << "a component without a tip cancels it";

    tooltip.pollAt (&other, { 300, 100 });
    EXPECT_EQ (tooltip.getPendingText(), "Mix");

    tooltip.enabled = false;
    // Drops the pending "Mix" first. Polling is switched off by now and would not clear it, so the
    // last check would otherwise see the old schedule.
    tooltip.hideTip();
    tooltip.poll();
    EXPECT_FALSE (tooltip.isWaitingToShow()) << "switched off: polling does nothing";
}

// A press over a control cancels its tip, and the control shows none while the mouse stays on it
// (a drag included); once the mouse has been elsewhere its tip comes again.
TEST_F (Tooltip, APressKeepsTheControlsTipAwayUntilTheMouseLeavesIt)
{
    boDesktopTooltip tooltip (lnf.get());
    Tipped knob ("Drive amount"), other ("Mix");
    juce::Component plain;

    tooltip.pollAt (&knob, { 100, 100 });
    ASSERT_TRUE (tooltip.isWaitingToShow());
    // The third argument tells the poll that a mouse button is down.
    tooltip.pollAt (&knob, { 100, 100 }, true);
    EXPECT_FALSE (tooltip.isWaitingToShow()) << "the press cancels the tip";
    // Two polls at one place: the first is a move within the pressed control, the second a rest.
    // Neither may schedule the tip again.
    tooltip.pollAt (&knob, { 140, 100 });
    tooltip.pollAt (&knob, { 140, 100 });
    EXPECT_FALSE (tooltip.isWaitingToShow()) << "moving or resting on the pressed control brings no tip";

    tooltip.pollAt (&plain, { 200, 100 });
    tooltip.pollAt (&knob, { 100, 100 });
    EXPECT_TRUE (tooltip.isWaitingToShow()) << "back on it after leaving it: the tip is scheduled again";

    // The control was not hovered before, so the press has no pending tip to cancel and must
    // itself stop one from being scheduled.
    tooltip.pollAt (&other, { 300, 100 }, true);
    EXPECT_FALSE (tooltip.isWaitingToShow()) << "a press as the mouse arrives on a control";
}

// The component under the mouse can go while its tip waits for the delay; the tip must not
// reach for it when it shows.
TEST_F (Tooltip, HoveredComponentDeletedDuringTheDelay)
{
    boDesktopTooltip tooltip (lnf.get());
    auto box = std::make_unique<Tipped> ("Release time");
    tooltip.pollAt (box.get(), { 50, 50 });
    ASSERT_TRUE (tooltip.isWaitingToShow());

    box.reset();
    // Called directly so that the test need not wait. The component is already gone, so the tip
    // may use only what it kept from the poll.
    tooltip.showTip();   // what the timer does after the delay

    // The allocator may hand out the address just freed, and the mouse position is the same too.
    // Comparing bare addresses could therefore take this for the old control and keep its state.
    auto replacement = std::make_unique<Tipped> ("Attack time");
    tooltip.pollAt (replacement.get(), { 50, 50 });
    EXPECT_EQ (tooltip.getPendingText(), "Attack time") << "a new component is never taken for the deleted one";
}

TEST_F (Tooltip, LookAndFeelBoundsAndThreeLineTip)
{
    // Covers x 100 to 900 and y 50 to 650, deliberately not starting at 0, so that bounds worked
    // out without the area's origin fail the edge checks below.
    lnf->tooltipArea = { 100, 50, 800, 600 };
    const auto font = lnf->getScaledFont();
    const auto lineHeight = (int) font.getHeight();

    const auto three = lnf->getTooltipBounds ("first line\nsecond\nthird line", { 200, 200 }, {});
    // One line height for each line of text, plus 16 units of padding in total.
    EXPECT_EQ (three.getHeight(), 3 * lineHeight + 16);
    // The widest line sets the width, plus 20 units of padding. The short middle line cannot be
    // the widest, so it is left out of the comparison.
    EXPECT_EQ (three.getWidth(), juce::jmax (font.getStringWidth ("first line"), font.getStringWidth ("third line")) + 20);
    EXPECT_EQ (three.getPosition(), juce::Point<int> (200, 220));

    // Kept inside the editor, less 100 units on the right.
    const auto nearEdge = lnf->getTooltipBounds ("tip", { 880, 640 }, {});
    EXPECT_EQ (nearEdge.getRight(), 100 + 800 - 100);
    // The tip is pushed back to the bottom edge here, not moved above the mouse as placeTip()
    // does: 640 + 20 is already past 650.
    EXPECT_EQ (nearEdge.getBottom(), 50 + 600);

    // Cleared to transparent, so the colours read back below can only come from drawTooltip().
    juce::Image image (juce::Image::ARGB, three.getWidth(), three.getHeight(), true);
    juce::Graphics g (image);
    lnf->drawTooltip (g, "first line\nsecond\nthird line", three.getWidth(), three.getHeight());
    testutil::writeSnapshot (image, "tooltip-three-lines");
    // x = 0 lies on the outline; (3, 3) is just inside it, in the padding, where no text covers
    // the background.
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (0, 10), lnf->outlineColour));
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (3, 3), lnf->buttonTrackColour));
}

//==================================================================================================
// On a virtual display

namespace
{
class TooltipDesktop : public testutil::DesktopTest
{
};

/** A top-level window holding one control with a tooltip. */
struct Window : public juce::Component
{
    // The control's centre on the screen is (200 + 20 + 30, 150 + 20 + 15) = (250, 185), which the
    // tests use as the mouse position.
    Window()
    {
        addAndMakeVisible (control);
        control.setBounds (20, 20, 60, 30);
        setBounds (200, 150, 300, 200);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    ~Window() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }

    Tipped control { "Threshold of the gate" };
};
} // namespace

TEST_F (TooltipDesktop, ShowsAfterItsDelayBelowTheMouse)
{
    Window window;
    boDesktopTooltip tooltip (lnf.get());

    const auto anchor = window.control.getScreenBounds().getCentre();
    // Taken before the poll that starts the delay, so the time measured can be longer than the
    // delay but not shorter.
    const auto start = juce::Time::getMillisecondCounter();
    tooltip.pollAt (&window.control, anchor);
    EXPECT_FALSE (tooltip.isVisible());

    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return tooltip.isVisible(); }));
    // A lower bound only, since a busy machine may show the tip later. The unsigned subtraction
    // stays right even if the counter wraps in between.
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 700u) << "not before the delay";
    EXPECT_TRUE (tooltip.isOnDesktop());
    EXPECT_EQ (tooltip.getShownText(), "Threshold of the gate");
    EXPECT_EQ (tooltip.getPosition(), anchor + juce::Point<int> (0, 20));

    // Still inside the window but off the control. The window has no tip of its own, and the
    // checks follow without running the message loop, so hiding must happen within the poll
    // itself.
    tooltip.pollAt (&window, anchor + juce::Point<int> (100, 0));
    EXPECT_FALSE (tooltip.isVisible()) << "another component: the tip goes at once";
    EXPECT_FALSE (tooltip.isOnDesktop());
}

TEST_F (TooltipDesktop, ControlDeletedWhileItsTipWaits)
{
    auto window = std::make_unique<Window>();
    boDesktopTooltip tooltip (lnf.get());
    const auto anchor = window->control.getScreenBounds().getCentre();
    tooltip.pollAt (&window->control, anchor);

    // Destroys the control along with its window while the delay is running, so the timer later
    // fires with no component left.
    window.reset();
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return tooltip.isVisible(); })) << "the pending tip still shows";

    // A null component stands for a mouse that is over none of the program's components.
    tooltip.pollAt (nullptr, anchor);
    EXPECT_FALSE (tooltip.isVisible()) << "and goes with the next poll";
}

TEST_F (TooltipDesktop, TipForAControlInACallOutBoxIsPlacedBesideTheBox)
{
    juce::Component host;
    host.setBounds (300, 100, 600, 400);
    host.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    host.setVisible (true);

    struct Content : public juce::Component
    {
        Content()
        {
            addAndMakeVisible (control);
            control.setBounds (20, 60, 80, 30);
            setSize (240, 160);
        }

        Tipped control { "LFO rate" };
    };

    auto content = std::make_unique<Content>();
    // Taken before the content is moved into the box, which leaves the local pointer empty. The
    // object itself stays where it is, so this address holds as long as the box keeps its content.
    auto* control = &content->control;
    // With no parent given, the box becomes a desktop window of its own and its target area is in
    // screen coordinates.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), host.getScreenBounds().withSizeKeepingCentre (10, 10), nullptr);
    // Lets the box appear and settle, since the control's screen position is read from it next.
    testutil::runMessageLoopFor (100);

    boDesktopTooltip tooltip (lnf.get());
    tooltip.pollAt (control, control->getScreenBounds().getCentre());
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return tooltip.isVisible(); }));

    testutil::snapshot (tooltip, "tooltip-for-a-call-out-control");
    EXPECT_FALSE (tooltip.getScreenBounds().intersects (box.getScreenBounds()));
    EXPECT_EQ (tooltip.getX(), box.getScreenBounds().getCentreX() - tooltip.getWidth() / 2) << "centred under the box";

    tooltip.hideTip();
    // Dismissing is asynchronous and the box deletes itself, so the loop must run before the host
    // goes, and the reference must not be used afterwards.
    box.dismiss();
    testutil::runMessageLoopFor (100);
    host.removeFromDesktop();
}

// A press of the mouse button through the window system, over the control whose tip shows, hides
// the tip at the next poll, and it does not come back while the mouse rests there.
TEST_F (TooltipDesktop, AMousePressHidesTheTip)
{
    Window window;
    boDesktopTooltip tooltip (lnf.get());
    const auto anchor = window.control.getScreenBounds().getCentre();

    tooltip.pollAt (&window.control, anchor);
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return tooltip.isVisible(); }));
    testutil::snapshot (tooltip, "tooltip-before-a-press");

    ASSERT_TRUE (testutil::clickX11MouseAt (anchor.x, anchor.y));
    // Unlike pollAt(), poll() takes the mouse state from the system. The press arrives as a window
    // event, so polling is repeated while the message loop runs.
    EXPECT_TRUE (testutil::runMessageLoopUntil ([&] { tooltip.poll(); return ! tooltip.isVisible(); }))
        << "the tip stays after a press on its control";

    // 35 rounds of 30 ms make 1050 ms, beyond the 700 ms delay, with a poll in each round that
    // could wrongly schedule the tip again.
    for (int i = 0; i < 35; ++i)   // about a second: past the delay
    {
        tooltip.poll();
        testutil::runMessageLoopFor (30);
    }

    // Both states are checked, so a tip that is merely scheduled counts as a failure too.
    EXPECT_FALSE (tooltip.isVisible() || tooltip.isWaitingToShow()) << "the tip came back over the pressed control";
}

// While a drop-down list, the framework's file dialog, a message box or a call-out box is open, a
// tip showing goes at the next poll, one waiting for its delay never shows, and none is scheduled;
// once it has closed, tips come again. (A control inside the call-out box still shows its tip,
// beside the box: TipForAControlInACallOutBoxIsPlacedBesideTheBox.)
TEST_F (TooltipDesktop, NoTipWhileAListADialogOrACallOutBoxIsOpen)
{
    Window window;
    juce::ComboBox list;
    list.addItemList ({ "Off", "2x", "4x", "8x" }, 1);
    window.addAndMakeVisible (list);
    list.setBounds (120, 20, 100, 24);

    boDesktopTooltip tooltip (lnf.get());
    const auto anchor = window.control.getScreenBounds().getCentre();
    const auto folder = makeUniqueTempFolder ("vellicor2-tooltip-dialog");
    // Declared outside the lambdas because the chooser must outlive the one that opens it:
    // destroying it is what closes the dialog.
    std::unique_ptr<juce::FileChooser> chooser;
    juce::CallOutBox* box = nullptr;

    struct Case
    {
        const char* what;
        std::function<void()> open, close;
    };

    // The lambdas capture the locals above by reference, so open() can leave the chooser or box
    // for the matching close() to use.
    const Case cases[] = {
        { "a combo box's list", [&] { list.showPopup(); }, [&] { juce::PopupMenu::dismissAllActiveMenus(); } },
        { "the framework's file dialog",
          [&] {
              // The final false asks for JUCE's own dialog instead of the system's, so it is a
              // component in this process and shows up as the current modal one.
              chooser = std::make_unique<juce::FileChooser> ("Save Preset", folder, "*.vellicor2preset", false);
              chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                    [] (const juce::FileChooser&) {});
          },
          [&] { chooser.reset(); } },
        { "a message box",
          [&] { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Save Failed", "Could not save preset to file."); },
          [&] {
              // Ends the message box without pressing its button; the null check covers a box that
              // never opened.
              if (auto* modal = juce::Component::getCurrentlyModalComponent())
                  modal->exitModalState (0);
          } },
        { "a call-out box",
          [&] {
              auto content = std::make_unique<juce::Component>();
              content->setSize (200, 120);
              box = &juce::CallOutBox::launchAsynchronously (std::move (content), { 700, 300, 10, 10 }, nullptr);
          },
          [&] { box->dismiss(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Polls the window first, so that the next poll counts as arriving on the control,
        // whatever the previous case left behind.
        tooltip.pollAt (&window, anchor + juce::Point<int> (100, 100));
        tooltip.pollAt (&window.control, anchor);
        ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return tooltip.isVisible(); }));

        c.open();
        // Opening can be asynchronous, so the loop runs before the modal component is looked for.
        testutil::runMessageLoopFor (150);
        ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);
        // Turns the case name into a file name: "a combo box's list" gives
        // "tooltip-hidden-by-a-combo-boxs-list".
        testutil::snapshot (tooltip, "tooltip-hidden-by-" + juce::String (c.what).replaceCharacter (' ', '-').removeCharacters ("'"));
        tooltip.pollAt (&window.control, anchor);
        EXPECT_FALSE (tooltip.isVisible()) << "a tip stayed over it";
        // A move on the control, which could schedule a tip if nothing were open, so resting in
        // place is not the reason none is pending.
        tooltip.pollAt (&window.control, anchor + juce::Point<int> (10, 0));
        EXPECT_FALSE (tooltip.isWaitingToShow()) << "a tip was scheduled while it is open";

        c.close();
        testutil::runMessageLoopFor (150);
        ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        tooltip.pollAt (&window, anchor + juce::Point<int> (100, 100));
        tooltip.pollAt (&window.control, anchor);
        EXPECT_TRUE (tooltip.isWaitingToShow()) << "closed: tips come again";

        // Opened while a tip waits for its delay: the tip never shows.
        c.open();
        // 900 ms outlasts the 700 ms delay begun by the last poll. The test makes no poll
        // meanwhile, so the check for an open modal component is also needed when the delay ends.
        testutil::runMessageLoopFor (900);
        EXPECT_FALSE (tooltip.isVisible()) << "a waiting tip showed over it";
        c.close();
        testutil::runMessageLoopFor (150);
    }

    folder.deleteRecursively();
}
