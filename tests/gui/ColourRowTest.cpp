/*
 * Checks the colour row, the slider row and the colour selector panel by firing their buttons and
 * filling their fields in code, then reading the shown state and the reported values. Both colour
 * fixtures collect what onColourChanged passes in a reports list, so the tests see how often a
 * change is reported as well as its value. Screen picks go through a replaceable global function,
 * which a fake takes over for its own lifetime and answers on demand. The selector reports through
 * the message loop, which its tests have to run; button actions and typed hex values take effect
 * within the call.
 */
#include "GuiTestFixture.h"

#include "gui/art/ColourRow.h"
#include "gui/art/ColourSelectorPanel.h"
#include "gui/art/ScreenColourPicker.h"

#include <vector>

using bo::gui::ColourRow;
using bo::gui::ColourSelectorPanel;
using bo::gui::SliderRow;

namespace
{

/** Replaces the screen picker for a test: picks are held until the test answers them. */
class FakeScreenPicker
{
public:
    // The launcher is saved before it is replaced, and the destructor puts it back. The
    // replacement captures this object, so it must not stay installed once the fake is gone.
    FakeScreenPicker() : previous (bo::gui::launchScreenColourPicker)
    {
        bo::gui::launchScreenColourPicker = [this] (bo::gui::ColorPickerOverlay::Callback cb) { pending.push_back (std::move (cb)); };
    }

    ~FakeScreenPicker() { bo::gui::launchScreenColourPicker = previous; }

    /** Answers the oldest pick with a colour. */
    void answer (juce::Colour c)
    {
        ASSERT_FALSE (pending.empty());
        // The callback is taken out of the list before it runs, so one that starts another pick
        // can add to the list without disturbing the call.
        auto cb = std::move (pending.front());
        pending.erase (pending.begin());
        cb (c);
    }

    std::vector<bo::gui::ColorPickerOverlay::Callback> pending;

private:
    std::function<void (bo::gui::ColorPickerOverlay::Callback)> previous;
};

class ColourRows : public testutil::GuiTest
{
protected:
    std::unique_ptr<ColourRow> makeRow (juce::Colour c, const juce::String& name = "Fill (Accent)")
    {
        auto row = std::make_unique<ColourRow> (name, c, lnf->textColour, *lnf);
        row->setBounds (0, 0, 410, 26);
        // Set after construction, so that the row's starting colour cannot count as a report.
        row->onColourChanged = [this] (juce::Colour reported) { reports.push_back (reported); };
        return row;
    }

    // Calls the handler directly with a press and no release, which is enough to toggle the mark.
    static void rightPress (juce::Component& target)
    {
        target.mouseDown (testutil::mouseEvent (target, { 3.0f, 3.0f }, juce::ModifierKeys::rightButtonModifier));
    }

    std::vector<juce::Colour> reports;
};

} // namespace

TEST_F (ColourRows, QuickButtonsSetAndReport)
{
    FakeScreenPicker picker;
    auto row = makeRow (juce::Colour (0x80336699));

    // Each channel becomes 255 minus itself: 33, 66, 99 turn into cc, 99, 66.
    row->getButton ("inv").onClick();
    EXPECT_EQ (row->getColour(), juce::Colour (0x80cc9966)) << "inv keeps the alpha";

    row->getButton ("r").onClick();
    EXPECT_EQ (row->getColour().getAlpha(), 255) << "r gives an opaque colour";

    // i goes back to the colour the row was made with, alpha included, and not to the one before
    // the last press.
    row->getButton ("i").onClick();
    EXPECT_EQ (row->getColour(), juce::Colour (0x80336699));

    row->getButton ("+").onClick();
    picker.answer (juce::Colour (0xff123456));
    EXPECT_EQ (row->getColour(), juce::Colour (0xff123456));
    EXPECT_EQ (row->getSwatch().getButtonText(), "123456");

    // inv, r, i and the answered pick give one report apiece.
    ASSERT_EQ (reports.size(), 4u);
    EXPECT_EQ (reports.back(), juce::Colour (0xff123456));

    // A pick that answers after the row has gone does nothing.
    row->getButton ("+").onClick();
    // The fake still holds the callback of this pick, so the callback must be able to tell that
    // its row no longer exists.
    row.reset();
    picker.answer (juce::Colour (0xffabcdef));
    EXPECT_EQ (reports.size(), 4u);
}

TEST_F (ColourRows, InvertTable)
{
    struct Case { juce::uint32 from, to; };
    // A fully transparent colour has its channels inverted too: 00ffffff becomes 00000000. In the
    // last case ff - 1a = e5, ff - 2b = d4 and ff - 3c = c3.
    const Case cases[] { { 0xff000000, 0xffffffff }, { 0x00ffffff, 0x00000000 }, { 0x801a2b3c, 0x80e5d4c3 } };

    for (const auto& c : cases)
    {
        auto row = makeRow (juce::Colour (c.from));
        row->getButton ("inv").onClick();
        EXPECT_EQ (row->getColour(), juce::Colour (c.to)) << juce::Colour (c.from).toDisplayString (true);
    }
}

TEST_F (ColourRows, SwatchTextAndItsContrast)
{
    struct Case { juce::uint32 colour; const char* text; juce::Colour textColour; };
    // Grey 128 gets black text and grey 127 white, so the switch lies between them. Pure green
    // gets black although the plain average of its channels is only 85, so the brightness used is
    // not that average. The text has six digits and leaves out the alpha.
    const Case cases[] { { 0xff808080, "808080", juce::Colours::black }, { 0xff7f7f7f, "7F7F7F", juce::Colours::white },
                         { 0x801a2b3c, "1A2B3C", juce::Colours::white }, { 0xff00ff00, "00FF00", juce::Colours::black } };

    for (const auto& c : cases)
    {
        auto row = makeRow (juce::Colour (c.colour));
        auto& swatch = row->getSwatch();
        EXPECT_EQ (swatch.getButtonText(), c.text);
        EXPECT_EQ (swatch.findColour (juce::TextButton::textColourOffId), c.textColour) << c.text;
        EXPECT_EQ (swatch.findColour (juce::TextButton::buttonColourId), juce::Colour (c.colour));
    }
}

TEST_F (ColourRows, RightPressTogglesTheMarkAndItsLayout)
{
    auto row = makeRow (juce::Colour (0xff2060c0));
    ASSERT_TRUE (row->isMarked());

    // t = 2 px at scale 1: the label area starts 3 px right of and below x0 = 92.
    const auto markedLabel = row->getLabel().getBounds();
    const auto markedSwatch = row->getSwatch().getBounds();
    // The 3 px come out of the label's height, 26 - 3 = 23, while its width stays 120. The buttons
    // lie left of the mark: inv ends at 53 + 36 = 89, before x0.
    EXPECT_EQ (markedLabel, juce::Rectangle<int> (95, 3, 120, 23));
    EXPECT_EQ (row->getButton ("r").getBounds(), juce::Rectangle<int> (1, 1, 22, 24));
    EXPECT_EQ (row->getButton ("inv").getBounds(), juce::Rectangle<int> (53, 1, 36, 24));

    const auto marked = testutil::snapshot (*row, "colour-row-marked");
    EXPECT_TRUE (testutil::closeTo (marked.getPixelAt (200, 0), lnf->randomizableColour, 0)) << "mark along the top";
    EXPECT_TRUE (testutil::closeTo (marked.getPixelAt (92, 13), lnf->randomizableColour, 0)) << "mark down the left";

    rightPress (*row);
    EXPECT_FALSE (row->isMarked());
    EXPECT_EQ (row->getLabel().getBounds(), juce::Rectangle<int> (92, 0, 120, 26));
    // The swatch moves up by 3 px and grows by 3 px, so its bottom edge stays in place.
    EXPECT_EQ (row->getSwatch().getY(), markedSwatch.getY() - 3);
    EXPECT_EQ (row->getSwatch().getHeight(), markedSwatch.getHeight() + 3);

    const auto unmarked = testutil::snapshot (*row, "colour-row-unmarked");
    EXPECT_FALSE (testutil::closeTo (unmarked.getPixelAt (200, 0), lnf->randomizableColour, 0));

    // A right press on the swatch reaches the row: it marks the row and does not open the selector.
    juce::Component& swatch = row->getSwatch();
    const auto rightClick = testutil::mouseEvent (swatch, { 3.0f, 3.0f }, juce::ModifierKeys::rightButtonModifier);
    // The handlers are called by hand, so the row is passed the press explicitly, converted to its
    // own coordinates. The release would complete a click on the swatch, and still no selector may
    // open.
    swatch.mouseDown (rightClick);
    row->mouseDown (rightClick.getEventRelativeTo (row.get()));
    swatch.mouseUp (rightClick);
    EXPECT_TRUE (row->isMarked());
    EXPECT_EQ (row->getLabel().getBounds(), markedLabel);
    EXPECT_EQ (row->getOpenSelectorBox(), nullptr);
    EXPECT_TRUE (reports.empty());
}

TEST_F (ColourRows, SwatchOpensTheSelectorAndTheRowClosesItWhenItGoes)
{
    // Declared before the row, so that it still exists when the row is destroyed and takes the box
    // out of it.
    juce::Component window;
    window.setSize (450, 600);
    auto row = makeRow (juce::Colour (0xff2060c0));
    window.addAndMakeVisible (*row);
    row->setTopLeftPosition (20, 40);

    row->openColourSelector();
    // The box and its panel are deleted later, from the message loop; safe pointers turn null then
    // instead of dangling.
    juce::Component::SafePointer<juce::CallOutBox> box (row->getOpenSelectorBox());
    ASSERT_NE (box.getComponent(), nullptr);
    EXPECT_EQ (box->getParentComponent(), &window) << "the box opens in the row's window";

    juce::Component::SafePointer<ColourSelectorPanel> panel (dynamic_cast<ColourSelectorPanel*> (box->getChildComponent (0)));
    ASSERT_NE (panel.getComponent(), nullptr);

    // An edit in the panel becomes the row's colour and is reported.
    panel->getHexField().setText ("FF445566", false);
    panel->applyHexText();
    EXPECT_EQ (row->getColour(), juce::Colour (0xff445566));
    ASSERT_FALSE (reports.empty());
    EXPECT_EQ (reports.back(), juce::Colour (0xff445566));

    // The row goes with the box open: the box leaves the window and nothing reaches the row.
    const auto reported = reports.size();
    row.reset();
    // Destroying the row only takes the box off the window and hides it. The box lives until the
    // message loop runs, so its panel can still be edited, and such an edit must not reach the
    // row.
    ASSERT_NE (box.getComponent(), nullptr);
    EXPECT_EQ (box->getParentComponent(), nullptr);
    EXPECT_FALSE (box->isVisible());
    panel->getHexField().setText ("FF000001", false);
    panel->applyHexText();
    EXPECT_EQ (reports.size(), reported);

    EXPECT_TRUE (testutil::runMessageLoopUntil ([&] { return box.getComponent() == nullptr; })) << "the box is deleted";
    EXPECT_EQ (panel.getComponent(), nullptr);
}

TEST_F (ColourRows, SliderRowReportsAndSetsSilently)
{
    SliderRow row ("Disabled Alpha", 0.5f, 0.0f, 1.0f, lnf->textColour);
    row.setBounds (0, 0, 370, 26);
    std::vector<float> values;
    row.onValueChanged = [&values] (float v) { values.push_back (v); };

    EXPECT_EQ (row.getLabel().getBounds(), juce::Rectangle<int> (0, 0, 140, 26));
    // The slider starts 2 px after the label's 140 and ends 2 px before the row's edge: 142 + 226
    // = 368 of 370.
    EXPECT_EQ (row.getSlider().getBounds(), juce::Rectangle<int> (142, 2, 226, 22));
    EXPECT_EQ (row.getSlider().getInterval(), 0.01);

    // Sent synchronously, so the report is there when the call returns. The 0.01 interval snaps
    // 0.123 to 0.12.
    row.getSlider().setValue (0.123, juce::sendNotificationSync);
    ASSERT_EQ (values.size(), 1u);
    EXPECT_FLOAT_EQ (values[0], 0.12f);

    row.setValue (0.9f);
    EXPECT_EQ (values.size(), 1u) << "setting from outside reports nothing";
    // 0.9f is slightly below 0.9 when widened to a double; snapping to the 0.01 steps brings it
    // back.
    EXPECT_DOUBLE_EQ (row.getSlider().getValue(), 0.9);
}

//==================================================================================================
namespace
{
class ColourSelector : public testutil::GuiTest
{
protected:
    std::unique_ptr<ColourSelectorPanel> makePanel (juce::Colour c)
    {
        auto panel = std::make_unique<ColourSelectorPanel> ("Fill (Accent)", c, *lnf);
        panel->setLookAndFeel (lnf.get());
        panel->onColourChanged = [this] (juce::Colour reported) { reports.push_back (reported); };
        return panel;
    }

    // The panel does not own the look and feel, so it is detached before the panel is deleted.
    // Taking the pointer by reference leaves the caller's empty.
    static void release (std::unique_ptr<ColourSelectorPanel>& panel)
    {
        panel->setLookAndFeel (nullptr);
        panel.reset();
    }

    std::vector<juce::Colour> reports;
};
} // namespace

TEST_F (ColourSelector, LayoutAtItsSize)
{
    auto panel = makePanel (juce::Colour (0xff2060c0));
    ASSERT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 300, 440));
    // The parts are stacked with gaps of 4 px: the button ends at 33 + 26 = 59, the selector runs
    // from 63 to 405 and the field from 409 to 435, which leaves 5 px of the 440.
    EXPECT_EQ (panel->getPickButton().getBounds(), juce::Rectangle<int> (5, 33, 290, 26));
    EXPECT_EQ (panel->getSelector().getBounds(), juce::Rectangle<int> (5, 63, 290, 342));
    EXPECT_EQ (panel->getHexField().getBounds(), juce::Rectangle<int> (50, 409, 245, 26));
    EXPECT_EQ (panel->getHexField().getText(), "FF2060C0");

    // The selector's sliders span its width.
    int sliders = 0;

    for (auto* child : panel->getSelector().getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->isVisible())
        {
            // A margin of 4 px on both sides: 290 - 2 * 4 = 282.
            EXPECT_EQ (slider->getX(), 4);
            EXPECT_EQ (slider->getWidth(), 282);
            ++sliders;
        }
    }

    EXPECT_EQ (sliders, 3) << "red, green and blue, no alpha";

    testutil::runMessageLoopFor (50);
    testutil::snapshot (*panel, "colour-selector-panel");
    release (panel);
}

TEST_F (ColourSelector, HexFieldTable)
{
    auto panel = makePanel (juce::Colour (0xff000000));
    testutil::runMessageLoopFor (20); // the selector's own first report
    reports.clear();

    struct Case { const char* typed; juce::uint32 expected; bool reported; };
    // The cases build on one another because the panel keeps its colour: a refused text expects
    // the colour of the case before. Six digits give an opaque colour, eight begin with the alpha,
    // a leading # and surrounding spaces are dropped, and five digits or none are refused.
    // FF00FF00 is valid but equals the current colour, so it is not reported.
    const Case cases[] {
        { "#1a2b3c", 0xff1a2b3c, true },
        { "801A2B3C", 0x801a2b3c, true },
        { "1A2B3", 0x801a2b3c, false },
        { "  ff00ff00 ", 0xff00ff00, true },
        { "FF00FF00", 0xff00ff00, false },
        { "#12345", 0xff00ff00, false },
        { "", 0xff00ff00, false },
    };

    for (const auto& c : cases)
    {
        const auto before = reports.size();
        // The false keeps setText from notifying, so it is applyHexText that takes the text over.
        // No messages are dispatched in this loop, so the reports counted come from within that
        // call.
        panel->getHexField().setText (c.typed, false);
        panel->applyHexText();

        EXPECT_EQ (panel->getColour(), juce::Colour (c.expected)) << c.typed;
        EXPECT_EQ (reports.size(), before + (c.reported ? 1u : 0u)) << c.typed;
        EXPECT_EQ (panel->getHexField().getText(), juce::Colour (c.expected).toDisplayString (true)) << "the field shows the colour again";
    }

    release (panel);
}

TEST_F (ColourSelector, SelectorChangesAndPicksAreReported)
{
    FakeScreenPicker picker;

    // Opened on a translucent colour, the selector reports it opaque; on opaque white, nothing.
    auto translucent = makePanel (juce::Colour (0x80204060));
    // juce::ColourSelector announces changes asynchronously, so the report arrives only while the
    // message loop runs. The panel then takes over the opaque colour, as its hex field shows.
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return ! reports.empty(); }));
    EXPECT_EQ (reports[0], juce::Colour (0xff204060));
    EXPECT_EQ (translucent->getHexField().getText(), "FF204060");
    release (translucent);
    reports.clear();

    // The selector itself starts at opaque white, so giving it white is no change.
    auto white = makePanel (juce::Colours::white);
    testutil::runMessageLoopFor (50);
    EXPECT_TRUE (reports.empty());

    white->getSelector().setCurrentColour (juce::Colour (0xff336699), juce::sendNotification);
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return ! reports.empty(); }));
    // Goes on waiting after the first report, so that a second one for the same change would be
    // counted too.
    testutil::runMessageLoopFor (20);
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (white->getColour(), juce::Colour (0xff336699));
    EXPECT_EQ (white->getHexField().getText(), "FF336699");

    white->getPickButton().onClick();
    picker.answer (juce::Colour (0xff123456));
    // Checked without running the message loop: the pick is reported within the callback, and the
    // selector and the hex field are already updated.
    ASSERT_EQ (reports.size(), 2u);
    EXPECT_EQ (white->getColour(), juce::Colour (0xff123456));
    EXPECT_EQ (white->getSelector().getCurrentColour(), juce::Colour (0xff123456));
    EXPECT_EQ (white->getHexField().getText(), "FF123456");

    white->getPickButton().onClick();
    // Released with the pick unanswered, so the callback kept by the fake outlives its panel.
    release (white);
    picker.answer (juce::Colour (0xff654321));
    EXPECT_EQ (reports.size(), 2u) << "a pick after the panel has gone does nothing";
}
