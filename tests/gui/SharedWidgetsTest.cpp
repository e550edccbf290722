/*
 * Checks the small shared controls and the SVG cursor renderer without a real window: made-up
 * mouse events go straight into the handlers, and results are read from counters, selected indices
 * and the pixels of off-screen paintings. The look and feel lnf comes from the fixture; a widget
 * that borrows it through setLookAndFeel gives it back before the test ends. Where a change is
 * delivered asynchronously, the message loop has to run between the action and the check. Colours
 * are compared through closeTo, so slight rendering differences do not count.
 */
#include "GuiTestFixture.h"

#include "gui/SvgIconButton.h"
#include "gui/boComboBox.h"
#include "gui/boTextButton.h"

#include <vector>

namespace
{
using juce::ModifierKeys;

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class SharedWidgets : public testutil::GuiTest
{
};

// The same modifiers go into the press and the release. Equality compares all flags, so altLeft is
// not equal to left although both contain the left button.
const auto left = ModifierKeys (ModifierKeys::leftButtonModifier);
const auto right = ModifierKeys (ModifierKeys::rightButtonModifier);
const auto altLeft = ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::altModifier);
const auto altRight = ModifierKeys (ModifierKeys::rightButtonModifier | ModifierKeys::altModifier);
} // namespace

TEST_F (SharedWidgets, TextButtonRightAndAltClicks)
{
    // Bit flags, so that a row can install several callbacks at once: rightPlain | rightAt is 3.
    enum Callbacks { none = 0, rightPlain = 1, rightAt = 2, alt = 4 };

    // One row: the modifiers of a single press and release, the callbacks installed beforehand,
    // and how often each of the four counters must have gone up afterwards.
    struct Case
    {
        ModifierKeys mods;
        int installed;
        int expectClicks, expectRight, expectRightAt, expectAlt;
        const char* what;
    };

    // The rows fix an order of precedence. With both right-click callbacks installed only the
    // positioned one runs, so the plain one is a fallback. Alt with the right button reaches the
    // right-click callback even though an Alt callback is installed, so the button is decided
    // before Alt.
    const std::vector<Case> cases {
        { left, rightPlain | rightAt | alt, 1, 0, 0, 0, "a left click clicks" },
        { right, none, 0, 0, 0, 0, "a right click without callbacks neither presses nor clicks" },
        { right, rightPlain, 0, 1, 0, 0, "right click: the plain callback" },
        { right, rightPlain | rightAt, 0, 0, 1, 0, "right click: the positioned callback first" },
        { altRight, rightPlain | alt, 0, 1, 0, 0, "Alt + right click goes to the right-click callbacks" },
        { altLeft, alt | rightPlain, 0, 0, 0, 1, "Alt + left click: the Alt callback, no click" },
        { altLeft, none, 0, 0, 0, 0, "Alt + left click without the Alt callback does nothing" },
    };

    for (const auto& c : cases)
    {
        // A fresh button for each row keeps callbacks and pressed state from leaking into the next
        // one.
        boTextButton button;
        button.setButtonText ("save");
        button.setBounds (10, 20, 80, 30);
        button.setVisible (true);

        int clicks = 0, rightClicks = 0, rightAtClicks = 0, altClicks = 0;
        juce::Point<int> position;
        button.onClick = [&] { ++clicks; };

        // Callbacks that are not named in the row stay empty, which is what the rows with none
        // rely on: the button has to cope with an unset function.
        if (c.installed & rightPlain) button.onRightClick = [&] { ++rightClicks; };
        if (c.installed & rightAt)    button.onRightClickAt = [&] (juce::Point<int> p) { ++rightAtClicks; position = p; };
        if (c.installed & alt)        button.onAltClick = [&] (juce::Point<int> p) { ++altClicks; position = p; };

        button.mouseDown (testutil::mouseEvent (button, { 5.0f, 6.0f }, c.mods));
        // Only the plain left press may show the button as down. Right and Alt presses must leave
        // it looking untouched, whether or not a callback handles them.
        EXPECT_EQ (button.isDown(), c.mods == left) << c.what;
        button.mouseUp (testutil::mouseEvent (button, { 5.0f, 6.0f }, c.mods));

        EXPECT_EQ (clicks, c.expectClicks) << c.what;
        EXPECT_EQ (rightClicks, c.expectRight) << c.what;
        EXPECT_EQ (rightAtClicks, c.expectRightAt) << c.what;
        EXPECT_EQ (altClicks, c.expectAlt) << c.what;

        // The position is written only by the two positioned callbacks, so it is checked only in
        // rows that expect one of them. The button has no parent, so its own position counts as
        // the screen offset: (10, 20) plus the event's (5, 6) gives (15, 26).
        if (c.expectRightAt + c.expectAlt > 0)
            EXPECT_EQ (position, juce::Point<int> (15, 26)) << c.what << ": the screen position";

        // The release after a right click is swallowed, but only that one.
        button.mouseDown (testutil::mouseEvent (button, { 5.0f, 6.0f }, left));
        button.mouseUp (testutil::mouseEvent (button, { 5.0f, 6.0f }, left));
        // The counters are not reset between the two clicks: the first row ends at 2, the others
        // at 1.
        EXPECT_EQ (clicks, c.expectClicks + 1) << c.what << ": a following left click";
    }

    boTextButton button;
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (SharedWidgets, ComboBoxWheelStepsOneItemPerHundredMilliseconds)
{
    boComboBox box;
    box.setLookAndFeel (lnf.get());
    box.setBounds (0, 0, 120, 28);

    // The box asks millisecondClock for the time. The lambda reads now by reference, so the test
    // sets the gap between two wheel events without waiting.
    juce::uint32 now = 100000;
    box.millisecondClock = [&now] { return now; };

    // Moves the clock first and then sends the event, so advanceMs is the time since the previous
    // wheel call. A negative deltaY steps towards the end of the list, a positive one towards its
    // start.
    const auto wheel = [&] (float deltaY, juce::uint32 advanceMs)
    {
        now += advanceMs;
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        box.mouseWheelMove (testutil::mouseEvent (box, { 10.0f, 10.0f }, {}), details);
    };

    wheel (-1.0f, 1000);
    EXPECT_EQ (box.getSelectedItemIndex(), -1) << "no items: nothing";

    // Item ids start at 1 because JUCE reserves id 0 for "nothing selected". Indices start at 0,
    // so "one" has id 1 and index 0.
    box.addItemList ({ "one", "two", "three" }, 1);

    wheel (1.0f, 1000);
    EXPECT_EQ (box.getSelectedItemIndex(), -1) << "nothing selected, wheel up: no change";

    // The step from no selection lands on index 1, not 0: the box behaves as if the first item had
    // been current.
    wheel (-1.0f, 1000);
    EXPECT_EQ (box.getSelectedItemIndex(), 1) << "nothing selected, wheel down: the second item";

    wheel (-1.0f, 50);
    EXPECT_EQ (box.getSelectedItemIndex(), 1) << "50 ms later: ignored";

    // The clock now stands 100 ms after the ignored event and 150 ms after the last step that
    // counted, and the step is taken.
    wheel (-1.0f, 100);
    EXPECT_EQ (box.getSelectedItemIndex(), 2);

    wheel (-1.0f, 1000);
    EXPECT_EQ (box.getSelectedItemIndex(), 2) << "stops at the last item";

    wheel (0.0f, 1000);
    EXPECT_EQ (box.getSelectedItemIndex(), 2) << "no vertical movement";

    wheel (1.0f, 1000);
    EXPECT_EQ (box.getSelectedItemIndex(), 1) << "wheel up: the previous item";

    // The change reaches onChange asynchronously.
    int changes = 0;
    box.onChange = [&changes] { ++changes; };
    // The index goes from 1 to 0. The counter is still 0 right after the call because no message
    // has been dispatched yet; the loop below delivers it.
    wheel (1.0f, 1000);
    EXPECT_EQ (changes, 0);
    EXPECT_TRUE (testutil::runMessageLoopUntil ([&] { return changes == 1; }));
    EXPECT_EQ (box.getSelectedItemIndex(), 0);

    // JUCE takes the cursor from the component under the pointer, so a child lying over the box
    // would show its own cursor if it were not set there too.
    for (auto* child : box.getChildren())
        EXPECT_EQ (child->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    box.setLookAndFeel (nullptr);
}

// A plain JUCE combo box stays silent when the selected id does not change. Here the items act as
// commands, so picking the shown one again must still run onChange. The test hands result ids
// straight to handleOwnPopupResult and opens no menu.
TEST_F (SharedWidgets, ComboBoxOwnPopupRunsTheChangeHandlerAlsoForTheShownItem)
{
    boComboBox box;
    box.addItem ("save current", 1);
    box.addItem ("save all", 2);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setUsesOwnPopup (true);

    // Collecting the ids rather than counting calls shows both which item was reported and in
    // which order.
    std::vector<int> chosen;
    box.onChange = [&] { chosen.push_back (box.getSelectedId()); };

    box.handleOwnPopupResult (1);
    EXPECT_EQ (chosen, std::vector<int> { 1 }) << "the shown item: at once";

    // 0 is the result of a menu closed without a choice. It comes before the 2 so that the final
    // count of two entries also shows that the dismissal added nothing later.
    box.handleOwnPopupResult (0);
    box.handleOwnPopupResult (2);
    EXPECT_EQ (chosen.size(), 1u) << "another item: asynchronously; dismissing: nothing";
    EXPECT_TRUE (testutil::runMessageLoopUntil ([&] { return chosen.size() == 2; }));
    EXPECT_EQ (chosen.back(), 2);
}

TEST_F (SharedWidgets, SvgIconButtonColoursAndFlip)
{
    bo::gui::SvgIconButton button;
    EXPECT_EQ (button.getWidth(), 20);
    EXPECT_FALSE (button.hasIcon());

    // A filled square over the whole view box: every pixel of the button shows the icon colour.
    button.setSvg (R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">
                        <rect x="0" y="0" width="20" height="10" fill="#000000"/>
                        <rect x="0" y="10" width="20" height="10" fill="#1C274C"/></svg>)");
    ASSERT_TRUE (button.hasIcon());

    button.setSvg ("not < xml");
    EXPECT_TRUE (button.hasIcon()) << "unparsable text changes nothing";

    // Paints the button anew on each call, so it follows colour and toggle changes made in
    // between. Column 10 is the middle; y = 5 falls in the black upper half and y = 15 in the
    // FF1C274C lower half.
    const auto colourAt = [&button] (int y)
    {
        return testutil::paint (button).getPixelAt (10, y);
    };

    EXPECT_TRUE (testutil::closeTo (colourAt (5), button.normalColour));
    EXPECT_TRUE (testutil::closeTo (colourAt (15), button.normalColour)) << "FF1C274C is replaced as well";

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (testutil::closeTo (colourAt (5), button.toggledColour));

    // Under the editor's look and feel the three colours come from the theme.
    button.setLookAndFeel (lnf.get());
    // The fields are read directly after setLookAndFeel, with no painting or message loop in
    // between, so the button must take the theme colours over at once.
    EXPECT_EQ (button.normalColour, lnf->textColour);
    EXPECT_EQ (button.hoverColour, lnf->randomizableColour);
    EXPECT_EQ (button.toggledColour, lnf->fillColour);

    // Flipping: the icon turns by half a turn instead of taking the toggled colour.
    button.flipWhenToggled = true;
    button.repaint();
    const auto flipped = testutil::paint (button);
    EXPECT_TRUE (testutil::closeTo (flipped.getPixelAt (10, 15), lnf->textColour));
    EXPECT_TRUE (testutil::closeTo (flipped.getPixelAt (10, 5), lnf->textColour));

    // A bar along the top and one down the left: turned, they lie along the bottom and the right.
    button.setSvg (R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">
                        <rect x="0" y="0" width="20" height="4" fill="#000000"/>
                        <rect x="0" y="0" width="4" height="20" fill="#000000"/></svg>)");
    // Half a turn sends (x, y) to (20 - x, 20 - y). The top bar at y 0 to 4 moves to 16 to 20 and
    // the left bar likewise to x 16 to 20, while (10, 1) now shows what was near (10, 19), which
    // is empty.
    const auto turned = testutil::paint (button);
    EXPECT_TRUE (testutil::closeTo (turned.getPixelAt (10, 18), lnf->textColour)) << "top bar, turned to the bottom";
    EXPECT_TRUE (testutil::closeTo (turned.getPixelAt (18, 10), lnf->textColour)) << "left bar, turned to the right";
    EXPECT_EQ (turned.getPixelAt (10, 1).getAlpha(), 0);

    button.setToggleState (false, juce::dontSendNotification);
    const auto upright = testutil::paint (button);
    EXPECT_TRUE (testutil::closeTo (upright.getPixelAt (10, 1), lnf->textColour));
    EXPECT_EQ (upright.getPixelAt (10, 18).getAlpha(), 0);

    button.setLookAndFeel (nullptr);
}

TEST_F (SharedWidgets, EveryIconDrawsInBothThemes)
{
    using bo::gui::Icon;
    const Icon icons[] = { Icon::gear, Icon::hysteresis, Icon::link, Icon::maximize2, Icon::pen,
                           Icon::pinch, Icon::switchPlaces, Icon::tempoSync, Icon::chat };

    for (const auto dark : { false, true })
    {
        auto& theme = bo::Theme::getInstance();
        // The theme is one shared instance, so each pass starts from the defaults before the dark
        // pass overrides three colours. applyTheme comes after these edits, so that lnf carries
        // the colours the buttons are compared with.
        theme.resetToDefaults();

        if (dark)
        {
            theme.backgroundColour = juce::Colour (0xff202226);
            theme.textColour = juce::Colour (0xffe8e8e8);
            theme.fillColour = juce::Colour (0xff00b4d8);
        }

        lnf->applyTheme();

        // The pointers keep each button at a fixed address while the vector grows, which the raw
        // pointers in row depend on. The holder does not own its children; declared later, it is
        // destroyed before them.
        std::vector<std::unique_ptr<bo::gui::SvgIconButton>> buttons;

        for (auto icon : icons)
        {
            auto& b = *buttons.emplace_back (std::make_unique<bo::gui::SvgIconButton>());
            b.setLookAndFeel (lnf.get());
            b.setIcon (icon);
            b.setSize (40, 40);
            ASSERT_TRUE (b.hasIcon()) << bo::gui::getIconFileName (icon);

            // Each icon leaves a visible mark in the text colour.
            int inked = 0;
            // The button has 40 x 40 = 1600 pixels, so the limit of 60 asks for just under 4 % of
            // them. The tolerance of 40 lets slightly blended edge pixels count, which thin line
            // icons need.
            const auto image = testutil::paint (b);

            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    inked += testutil::closeTo (image.getPixelAt (x, y), lnf->textColour, 40) ? 1 : 0;

            EXPECT_GT (inked, 60) << bo::gui::getIconFileName (icon);
        }

        // Index 1 is the hysteresis icon, as the buttons follow the order of icons. It is toggled
        // only after the ink count, which looks for the text colour.
        buttons[1]->setToggleState (true, juce::dontSendNotification);   // one shown in its toggled colour

        std::vector<juce::Component*> row;
        for (auto& b : buttons)
            row.push_back (b.get());

        juce::Component holder;
        int x = 10;
        for (auto* b : row)
        {
            holder.addAndMakeVisible (b);
            b->setTopLeftPosition (x, 10);
            x += 50;
        }
        // Nine buttons at a step of 50 leave x at 10 + 9 * 50 = 460. The last one ends at 450, so
        // the right margin is 10 like the left one.
        holder.setSize (x, 60);

        testutil::writeSnapshot (testutil::paintOver (holder, lnf->backgroundColour), dark ? "icons-dark" : "icons-default");

        for (auto& b : buttons)
            b->setLookAndFeel (nullptr);
    }
}

TEST_F (SharedWidgets, SvgCursorPicture)
{
    const juce::String sizedOnly = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20">
                                        <rect x="0" y="0" width="10" height="20" fill="#000000"/></svg>)";
    const juce::String zeroWidth = R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="20">
                                        <rect x="0" y="0" width="10" height="20" fill="#000000"/></svg>)";
    // The view box mixes commas and spaces on purpose: SVG allows both as separators, and the
    // parser has to accept them together.
    const juce::String viewBoxOnly = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0, 0 ,20 20">
                                          <rect x="5" y="5" width="10" height="10" fill="#000000"/></svg>)";

    // Passes a raw pointer and a byte count. The string, even a temporary made from a literal,
    // lives until the call returns.
    const auto render = [] (const juce::String& svg, int size, juce::Colour colour, juce::Colour outline)
    {
        return bo::gui::renderSvgCursorImage (svg.toRawUTF8(), svg.getNumBytesAsUTF8(), size, colour, outline);
    };

    // Width and height without a view box: a 10 x 20 bar centred in a 20 x 20 square.
    const auto bar = render (sizedOnly, 40, juce::Colours::red, juce::Colours::red);
    // The 20-unit square becomes 40 pixels, a factor of 2, so the bar covers x 10 to 30. Column 20
    // lies inside it, columns 3 and 36 lie well outside.
    ASSERT_FALSE (bar.isNull());
    EXPECT_EQ (bar.getWidth(), 40);
    EXPECT_TRUE (testutil::closeTo (bar.getPixelAt (20, 20), juce::Colours::red));
    EXPECT_EQ (bar.getPixelAt (3, 20).getAlpha(), 0) << "centred: free on the left";
    EXPECT_EQ (bar.getPixelAt (36, 20).getAlpha(), 0) << "and on the right";

    // A picture without width and text that does not parse both yield a null image instead of an
    // empty one, which lets the caller notice the failure.
    EXPECT_TRUE (render (zeroWidth, 40, juce::Colours::red, juce::Colours::red).isNull());
    EXPECT_TRUE (render ("<svg", 40, juce::Colours::red, juce::Colours::red).isNull());
    // The cursor built from the same broken text falls back to the crosshair, so the user still
    // gets a usable pointer. The 4 is the byte length of the text.
    EXPECT_EQ (bo::gui::createSvgCursor ("<svg", 4, 40, 20, 20, juce::Colours::black, juce::Colours::black),
               juce::MouseCursor (juce::MouseCursor::CrosshairCursor));

    // With a different outline colour: a one-pixel ring round the opaque square.
    const auto outlined = render (viewBoxOnly, 20, juce::Colours::black, juce::Colours::white);
    testutil::writeSnapshot (outlined.rescaled (80, 80, juce::Graphics::lowResamplingQuality), "cursor-outlined");
    EXPECT_TRUE (testutil::closeTo (outlined.getPixelAt (10, 10), juce::Colours::black));
    EXPECT_TRUE (testutil::closeTo (outlined.getPixelAt (4, 10), juce::Colours::white)) << "left of the square";
    EXPECT_TRUE (testutil::closeTo (outlined.getPixelAt (10, 15), juce::Colours::white)) << "below it";
    EXPECT_EQ (outlined.getPixelAt (4, 4).getAlpha(), 0) << "diagonal neighbours stay clear";
    EXPECT_EQ (outlined.getPixelAt (1, 10).getAlpha(), 0);

    // One of the built-in icons must also get through the cursor renderer, not just the small
    // pictures made up above.
    EXPECT_FALSE (bo::gui::renderSvgCursorImage (bo::gui::getIconSvg (bo::gui::Icon::pinch).toRawUTF8(),
                                                 bo::gui::getIconSvg (bo::gui::Icon::pinch).getNumBytesAsUTF8(), 42,
                                                 juce::Colours::black, juce::Colours::black).isNull());
}
