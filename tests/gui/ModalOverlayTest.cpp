/*
 * Tests a modal overlay that dims an editor and centres one panel on it. The fixture gives the
 * overlay a panel of 300 by 370 and a click-outside callback that counts and hides. The tests show
 * an overlay over a plain component that serves as the editor, then read back bounds, pixels or
 * the count. Close requests arrive through the message loop, so a test has to run that loop before
 * it can see one.
 */
#include "GuiTestFixture.h"

#include "gui/boModalOverlay.h"

namespace
{
class ModalOverlay : public testutil::GuiTest
{
protected:
    ModalOverlay()
    {
        editor.setSize (1400, 930);
        panel.setName ("settings");
        overlay->setContent (&panel, 300, 370);
        // The hide happens here, in the callback, and the visibility and parent checks of the
        // click test depend on it.
        overlay->onClickOutside = [this] { ++closeRequests; overlay->hide(); };
    }

    /** A click on the overlay at a point in its own coordinates. */
    void clickAt (juce::Point<float> position)
    {
        overlay->mouseDown (testutil::mouseEvent (*overlay, position));
    }

    juce::Component editor;
    struct Panel : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::lightgrey); }
    } panel;
    // Declared after the editor and the panel, so it is destroyed first, while both components it
    // works with still exist.
    std::unique_ptr<boModalOverlay> overlay = boModalOverlay::create();
    int closeRequests = 0;
};
} // namespace

TEST_F (ModalOverlay, CentresThePanelAtItsDesignSizeTimesTheScale)
{
    struct Case
    {
        int editorW, editorH;
        float scale;
        juce::Rectangle<int> expected;
    };

    // The size is the design size times the scale, cut to whole pixels, and the rest is halved: at
    // 0.75 the panel is 225 by 277 (from 277.5), so x is (1050 - 225) / 2 = 412 and y is (697 -
    // 277) / 2 = 210.
    for (const auto& c : { Case { 1400, 930, 1.0f, { 550, 280, 300, 370 } },
                           Case { 700, 465, 0.5f, { 275, 140, 150, 185 } },
                           Case { 1050, 697, 0.75f, { 412, 210, 225, 277 } },
                           Case { 400, 300, 2.0f, { -100, -220, 600, 740 } } })   // larger than the editor: clipped
    {
        editor.setSize (c.editorW, c.editorH);
        overlay->scale = c.scale;
        overlay->showOver (editor);

        EXPECT_EQ (overlay->getBounds(), editor.getLocalBounds());
        EXPECT_EQ (overlay->getWrapper().getBounds(), c.expected) << "scale " << c.scale;
        EXPECT_EQ (panel.getBounds(), c.expected.withZeroOrigin()) << "scale " << c.scale;
    }

    editor.setSize (1400, 930);
    overlay->scale = 1.0f;
    overlay->showOver (editor);
    const auto image = testutil::snapshot (editor, "modal-overlay");
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (100, 100), juce::Colours::black.withAlpha (0.85f)));
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (700, 465), juce::Colours::lightgrey));
}

TEST_F (ModalOverlay, ClickOutsideClosesAfterTheClickInsideDoesNot)
{
    overlay->showOver (editor);

    clickAt ({ 700.0f, 465.0f });   // on the panel's area
    testutil::runMessageLoopFor (50);
    EXPECT_EQ (closeRequests, 0);

    clickAt ({ 20.0f, 20.0f });
    EXPECT_EQ (closeRequests, 0) << "asynchronously, after the click";
    EXPECT_TRUE (testutil::runMessageLoopUntil ([this] { return closeRequests == 1; }));
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (overlay->getParentComponent(), nullptr);

    // A request still on its way when the overlay goes is dropped.
    overlay->showOver (editor);
    clickAt ({ 20.0f, 20.0f });
    // The request is already posted when its overlay is deleted, so its delivery must not reach
    // the dead object; the count stays at 1 from the first click.
    overlay.reset();
    testutil::runMessageLoopFor (50);
    EXPECT_EQ (closeRequests, 1);
    EXPECT_EQ (editor.getNumChildComponents(), 0) << "the overlay took itself off the editor";
}

TEST_F (ModalOverlay, FollowsTheEditorSizeOnlyWhileShown)
{
    float editorScale = 1.0f;
    overlay->getScale = [&editorScale] { return editorScale; };
    overlay->showOver (editor);

    editorScale = 0.5f;
    editor.setSize (700, 465);
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 700, 465));
    EXPECT_EQ (overlay->getWrapper().getBounds(), juce::Rectangle<int> (275, 140, 150, 185));

    overlay->hide();
    editorScale = 1.0f;
    editor.setSize (1400, 930);
    // These are still the bounds for scale 0.5, although both the editor and the scale have
    // changed since.
    EXPECT_EQ (overlay->getWrapper().getBounds(), juce::Rectangle<int> (275, 140, 150, 185)) << "hidden: unchanged";

    overlay->scale = 1.0f;   // the owner writes the scale before showing
    overlay->showOver (editor);
    EXPECT_EQ (overlay->getWrapper().getBounds(), juce::Rectangle<int> (550, 280, 300, 370));
}

TEST_F (ModalOverlay, WithoutContentEveryClickIsOutside)
{
    auto empty = boModalOverlay::create();
    int closes = 0;
    empty->onClickOutside = [&closes] { ++closes; };
    empty->showOver (editor);
    empty->mouseDown (testutil::mouseEvent (*empty, { 700.0f, 465.0f }));
    EXPECT_TRUE (testutil::runMessageLoopUntil ([&closes] { return closes == 1; }));
}
