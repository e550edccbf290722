#include "GuiTestFixture.h"
#include "X11TestDisplay.h"

#include "gui/CallOut.h"

// Call-out boxes that stay open until the user closes them: inside a window (where the desktop
// cannot draw see-through windows) and as windows of their own.

using namespace testutil;

namespace
{
/** Content that says when it is deleted. */
struct Content : public juce::Component
{
    explicit Content (bool& deletedFlag) : deleted (deletedFlag)
    {
        setSize (200, 150);
        setWantsKeyboardFocus (true);
    }

    ~Content() override { deleted = true; }

    bool& deleted;
};

/** A window-sized component holding an editor-sized one, neither on the desktop. */
struct Window : public juce::Component
{
    Window()
    {
        setSize (900, 700);
        addAndMakeVisible (editor);
        editor.setBounds (60, 40, 700, 560);
    }

    juce::Component editor;
};

class CallOut : public GuiTest
{
};
} // namespace

TEST_F (CallOut, InsideAComponentTheBoxPointsAtTheAreaAndKeepsWithinIt)
{
    Window window;
    bool deleted = false;

    // A target near the editor's left edge: the box would leave the editor if centred under it.
    const auto target = juce::Rectangle<int> (70, 100, 40, 40);
    auto& box = bo::gui::callout::launch (std::make_unique<Content> (deleted), target, &window.editor);
    juce::Component::SafePointer<juce::CallOutBox> safeBox (&box);

    EXPECT_EQ (box.getParentComponent(), &window) << "the box is drawn in the editor's window";
    EXPECT_TRUE (window.editor.getBounds().contains (box.getBounds())) << box.getBounds().toString();
    const auto content = box.getChildComponent (0)->getBoundsInParent() + box.getPosition();
    EXPECT_FALSE (content.intersects (target)) << "beside the target, not over it: " << content.toString();
    EXPECT_LE (content.getX() - target.getRight(), 20) << "next to the target";
    EXPECT_TRUE (box.isCurrentlyModal());
    EXPECT_FALSE (box.isOnDesktop());

    // The user's way out (Escape, a click outside, the content's close button) ends in a
    // dismissal; the box and its content go once the event is over.
    box.dismiss();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return safeBox == nullptr; }, 1000));
    EXPECT_TRUE (deleted);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (CallOut, CloseNowDeletesOnlyItsOwnBoxesAtOnce)
{
    Window window;
    bool deleted = false;
    auto& box = bo::gui::callout::launch (std::make_unique<Content> (deleted), { 300, 100, 40, 40 }, &window.editor);
    juce::Component::SafePointer<juce::CallOutBox> safeBox (&box);

    bo::gui::callout::closeNow (box);
    EXPECT_EQ (safeBox, nullptr);
    EXPECT_TRUE (deleted) << "an owner going away may leave nothing behind that uses it";
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    runMessageLoopFor (50);   // the modal manager finishes with the box it no longer has

    // A box made some other way is not ours to delete.
    juce::Component content;
    content.setSize (50, 50);
    juce::CallOutBox other (content, { 300, 100, 40, 40 }, &window);
    bo::gui::callout::closeNow (other);
    EXPECT_EQ (other.getParentComponent(), &window);
}

//==================================================================================================
// On a real display: the framework's own asynchronous call-out closes when the program loses the
// keyboard focus; ours stays until the user closes it.

namespace
{
class CallOutDesktop : public DesktopTest
{
protected:
    void TearDown() override
    {
        // Leave no box (and no modal state) to the tests that follow.
        if (auto* box = safeBox.getComponent())
            bo::gui::callout::closeNow (*box);

        if (auto* box = safeBox.getComponent())
            box->dismiss();

        runMessageLoopUntil ([this] { return safeBox == nullptr; }, 1000);
    }

    /** Waits until the box shows and holds the keyboard focus, then takes the focus from the
        program with the pointer in a corner away from every window of it. */
    void loseFocusWhileOpen()
    {
        ASSERT_TRUE (runMessageLoopUntil ([this] { return safeBox != nullptr && safeBox->isShowing() && juce::Process::isForegroundProcess(); }, 2000));
        runMessageLoopFor (300);   // past the box's own step that brings it to the front with the focus

        // The framework reads the window system's focus events only when new events arrive: the
        // pointer passing over the box makes it take in the focus events queued so far.
        const auto centre = safeBox->getScreenBounds().getCentre();
        ASSERT_TRUE (moveX11Pointer (centre.x, centre.y));
        runMessageLoopFor (200);
        ASSERT_TRUE (juce::Process::isForegroundProcess());
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        ASSERT_TRUE (moveX11FocusAway (screen.getRight() - 2, screen.getBottom() - 2));
        runMessageLoopFor (700);   // over three of the framework's 200 ms foreground checks
    }

    const juce::Rectangle<int> target { 300, 100, 40, 40 };
    juce::Component::SafePointer<juce::CallOutBox> safeBox;
    bool deleted = false;
};
} // namespace

TEST_F (CallOutDesktop, StaysOpenWhenTheProgramLosesTheKeyboardFocusUntilTheUserPressesEscape)
{
    // The framework's own asynchronous box (what the modulation editor used) closes when the focus
    // leaves the program: this shows the focus change below is one its foreground check sees.
    safeBox = &juce::CallOutBox::launchAsynchronously (std::make_unique<Content> (deleted), target, nullptr);
    loseFocusWhileOpen();
    EXPECT_FALSE (juce::Process::isForegroundProcess());
    ASSERT_TRUE (runMessageLoopUntil ([this] { return safeBox == nullptr; }, 1000));

    // Ours stays.
    deleted = false;
    safeBox = &bo::gui::callout::launch (std::make_unique<Content> (deleted), target);
    EXPECT_TRUE (safeBox->isOnDesktop());
    loseFocusWhileOpen();
    ASSERT_NE (safeBox, nullptr) << "the box closed without the user";
    EXPECT_TRUE (safeBox->isShowing());
    EXPECT_TRUE (safeBox->isCurrentlyModal());

    // The user comes back to it and presses Escape.
    safeBox->toFront (true);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return juce::Process::isForegroundProcess(); }, 1000));
    ASSERT_TRUE (pressX11EscapeKey());
    EXPECT_TRUE (runMessageLoopUntil ([this] { return safeBox == nullptr; }, 2000));
    EXPECT_TRUE (deleted);
}
