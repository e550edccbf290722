/*
 * Paints widgets, overlays, menus and call-outs through the custom look and feel into images and
 * reads single pixels back, since colours and edges can't be checked any other way. Colours start
 * in the shared theme object, are copied into the look and feel by applyTheme, and are then found
 * through the framework's colour ids or the drawing methods. Tests that change the theme therefore
 * call applyTheme before they draw or compare, while the scale and dither settings are written
 * straight to the look and feel. Several tests also write their image out as a snapshot, to be
 * looked at by eye. The alert window has a fixture of its own because it needs a display.
 */
#include "GuiTestFixture.h"

#include "gui/CallOut.h"
#include "gui/EmbeddedResources.h"

#include <vector>

namespace
{
class LookAndFeel : public testutil::GuiTest
{
protected:
    /** Paints the disabled overlay over bounds into a transparent image of the given size. */
    juce::Image overlay (juce::Rectangle<int> bounds, int width, int height)
    {
        // The last argument clears the image, so any alpha found later was put there by the
        // overlay.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        lnf->fillDisabledOverlay (g, bounds);
        return image;
    }

    // Counts the pixels whose alpha is exactly 255, so translucent ones add nothing. Right and
    // bottom are exclusive, and a position outside the image reads as transparent, so an area that
    // overhangs isn't counted there.
    static int countOpaque (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y).getAlpha() == 255 ? 1 : 0;

        return n;
    }
};

/** A dark palette, as a user might save it: the snapshots show the widgets in both looks. */
void applyDarkTheme (bo::Theme& t)
{
    // Only these colours change; other fields, such as the overlay's alpha and the low fill
    // colour, keep what they held. The caller has to run applyTheme afterwards to bring the
    // palette into the look and feel.
    t.backgroundColour = juce::Colour (0xff202226);
    t.fillColour = juce::Colour (0xff00b4d8);
    t.sliderTrackColour = juce::Colour (0xff4a4d55);
    t.buttonTrackColour = juce::Colour (0xff3a3d44);
    t.randomizableColour = juce::Colour (0xffffb703);
    t.textColour = juce::Colour (0xffe8e8e8);
    t.outlineColour = juce::Colour (0xff0c0c0e);
    t.groupTitleBarColour = juce::Colour (0xff30333a);
    t.groupTitleBarTextColour = juce::Colour (0xffe8e8e8);
    t.groupBkgColour = juce::Colour (0xff26282d);
    t.buttonTextColour = juce::Colour (0xffffffff);
    t.modulationColour = juce::Colour (0xffb5e48c);
}
} // namespace

TEST_F (LookAndFeel, ColourIdsFollowTheTheme)
{
    using namespace juce;

    // Pairs a framework colour id with a pointer to the palette member it must match. The name is
    // there for the failure message, as the id alone is just a number.
    struct Case
    {
        int id;
        Colour boCustomLookAndFeel::* field;
        const char* name;
    };

    const std::vector<Case> cases {
        { TextButton::buttonColourId, &boCustomLookAndFeel::buttonTrackColour, "TextButton::buttonColourId" },
        { TextButton::buttonOnColourId, &boCustomLookAndFeel::fillColour, "TextButton::buttonOnColourId" },
        { TextButton::textColourOffId, &boCustomLookAndFeel::buttonTextColour, "TextButton::textColourOffId" },
        { TextButton::textColourOnId, &boCustomLookAndFeel::buttonTextColour, "TextButton::textColourOnId" },
        { ToggleButton::textColourId, &boCustomLookAndFeel::textColour, "ToggleButton::textColourId" },
        { ToggleButton::tickColourId, &boCustomLookAndFeel::fillColour, "ToggleButton::tickColourId" },
        { ToggleButton::tickDisabledColourId, &boCustomLookAndFeel::buttonTrackColour, "ToggleButton::tickDisabledColourId" },
        { Slider::trackColourId, &boCustomLookAndFeel::fillColour, "Slider::trackColourId" },
        { Slider::rotarySliderFillColourId, &boCustomLookAndFeel::fillColour, "Slider::rotarySliderFillColourId" },
        { Slider::backgroundColourId, &boCustomLookAndFeel::sliderTrackColour, "Slider::backgroundColourId" },
        { Slider::rotarySliderOutlineColourId, &boCustomLookAndFeel::sliderTrackColour, "Slider::rotarySliderOutlineColourId" },
        { ComboBox::backgroundColourId, &boCustomLookAndFeel::buttonTrackColour, "ComboBox::backgroundColourId" },
        { ComboBox::textColourId, &boCustomLookAndFeel::buttonTextColour, "ComboBox::textColourId" },
        { ComboBox::arrowColourId, &boCustomLookAndFeel::buttonTextColour, "ComboBox::arrowColourId" },
        { ComboBox::outlineColourId, &boCustomLookAndFeel::outlineColour, "ComboBox::outlineColourId" },
        { ComboBox::buttonColourId, &boCustomLookAndFeel::fillColour, "ComboBox::buttonColourId" },
        { GroupComponent::outlineColourId, &boCustomLookAndFeel::outlineColour, "GroupComponent::outlineColourId" },
        { GroupComponent::textColourId, &boCustomLookAndFeel::textColour, "GroupComponent::textColourId" },
        { TooltipWindow::backgroundColourId, &boCustomLookAndFeel::buttonTrackColour, "TooltipWindow::backgroundColourId" },
        { TooltipWindow::textColourId, &boCustomLookAndFeel::buttonTextColour, "TooltipWindow::textColourId" },
        { TooltipWindow::outlineColourId, &boCustomLookAndFeel::outlineColour, "TooltipWindow::outlineColourId" },
        { PopupMenu::backgroundColourId, &boCustomLookAndFeel::buttonTrackColour, "PopupMenu::backgroundColourId" },
        { PopupMenu::textColourId, &boCustomLookAndFeel::buttonTextColour, "PopupMenu::textColourId" },
        { PopupMenu::highlightedTextColourId, &boCustomLookAndFeel::buttonTextColour, "PopupMenu::highlightedTextColourId" },
        { PopupMenu::headerTextColourId, &boCustomLookAndFeel::fillColour, "PopupMenu::headerTextColourId" },
        { PopupMenu::highlightedBackgroundColourId, &boCustomLookAndFeel::fillColour, "PopupMenu::highlightedBackgroundColourId" },
    };

    // The loop below compares the look and feel with its own fields, which would still agree if
    // the theme had never been copied in. These two checks tie it to a freshly made theme.
    const bo::Theme defaults;

    // With the default theme: the table against the default record's colours.
    EXPECT_EQ (lnf->findColour (TextButton::buttonColourId), defaults.buttonTrackColour);
    EXPECT_EQ (lnf->findColour (ComboBox::textColourId), defaults.buttonTextColour);

    for (const auto& c : cases)
        EXPECT_EQ (lnf->findColour (c.id), (*lnf).*(c.field)) << c.name;

    // After a theme change and applyTheme every id follows its palette field.
    auto& theme = bo::Theme::getInstance();
    applyDarkTheme (theme);
    // These three have no entry in the table, so they are compared with the look and feel's fields
    // directly after applyTheme.
    theme.lowFillColour = Colour (0xff010203);
    theme.disabledOverlayAlpha = 0.25f;
    theme.visualizerOutline = false;
    lnf->applyTheme();

    EXPECT_EQ (lnf->fillColour, theme.fillColour);
    EXPECT_EQ (lnf->lowFillColour, Colour (0xff010203));
    EXPECT_EQ (lnf->disabledOverlayAlpha, 0.25f);
    EXPECT_FALSE (lnf->visualizerOutline);

    // The same table runs again because the ids hold copies of the colours: an id left out of
    // applyTheme would still show the default palette here.
    for (const auto& c : cases)
        EXPECT_EQ (lnf->findColour (c.id), (*lnf).*(c.field)) << c.name << " after a theme change";

    // The slider text boxes are invisible from the start.
    for (auto id : { Slider::textBoxTextColourId, Slider::textBoxBackgroundColourId,
                     Slider::textBoxHighlightColourId, Slider::textBoxOutlineColourId })
        EXPECT_TRUE (lnf->findColour (id).isTransparent());
}

TEST_F (LookAndFeel, FontsAreBuiltOnceAndTheScaledFontOnlyWhenTheScaleChanges)
{
    EXPECT_EQ (lnf->getFontBuildCount(), 0) << "nothing is built before first use";

    // The typeface and the scaled font are both asked for here, so the count taken next already
    // includes them. Its exact value is left open and later counts are given relative to it.
    EXPECT_EQ (lnf->getTypeface()->getName(), "Oxanium");
    EXPECT_FLOAT_EQ (lnf->getScaledFont().getHeight(), 14.0f);
    const auto afterFirstUse = lnf->getFontBuildCount();

    lnf->getScaledFont();
    // The scaled font is already there, so this first request for the base font is the one extra
    // build expected below, even though both have height 14 at this scale.
    lnf->getFontForHeight (14.0f);
    const auto withBase = lnf->getFontBuildCount();
    lnf->getFontForHeight (14.0f);
    lnf->getScaledFont();
    EXPECT_EQ (lnf->getFontBuildCount(), withBase) << "repeated use builds nothing";
    EXPECT_EQ (withBase, afterFirstUse + 1);

    // 14 * 0.75 = 10.5. The change of scale alone has to trigger the rebuild, without
    // invalidateFonts, and it costs one build because the base font doesn't depend on the scale.
    lnf->uiScale = 0.75f;
    EXPECT_FLOAT_EQ (lnf->getScaledFont().getHeight(), 10.5f);
    EXPECT_FLOAT_EQ (lnf->getFontForHeight (14.0f).getHeight(), 14.0f) << "the base font keeps height 14";
    EXPECT_EQ (lnf->getFontBuildCount(), withBase + 1);

    // One build came from the new scale and two more come from here, the scaled and the base font,
    // which makes withBase + 3. A rebuilt typeface would make it 4.
    lnf->invalidateFonts();
    lnf->getScaledFont();
    lnf->getFontForHeight (14.0f);
    EXPECT_EQ (lnf->getFontBuildCount(), withBase + 3) << "both fonts rebuilt after invalidateFonts, not the typeface";

    EXPECT_EQ (bo::gui::createDisplayTypeface()->getName(), "League Spartan");
}

TEST_F (LookAndFeel, AComboBoxMadeAtOneScaleLaysItsTextOutAtTheNext)
{
    // A box made while the editor stood at 200 % (a stored scale) and shown after the window had
    // to take 50 %: the text's inset follows, so a narrow box still shows its value.
    lnf->uiScale = 2.0f;
    juce::ComboBox stages;
    stages.setLookAndFeel (lnf.get());
    stages.addItemList ({ "6" }, 1);
    stages.setSelectedId (1, juce::dontSendNotification);
    // 100 x 44 at scale 2 and 25 x 11 at scale 0.5 are the same box, a quarter of the size in each
    // direction.
    stages.setSize (100, 44);

    lnf->uiScale = 0.5f;
    lnf->invalidateFonts();
    // Resizing makes the combo box ask the look and feel to place its text again, so the scale and
    // the fonts must be changed before this call.
    stages.setSize (25, 11);
    // The combo box keeps its text in a label that is its first child. The assert stops the test
    // before the pointer is used if that doesn't hold.
    auto* text = dynamic_cast<juce::Label*> (stages.getChildComponent (0));
    ASSERT_NE (text, nullptr);
    // BorderSize takes top, left, bottom, right, so this is 2 above and 4 to the left. The font
    // follows the scale too: 14 * 0.5 = 7.
    EXPECT_EQ (text->getBorderSize(), juce::BorderSize<int> (2, 4, 0, 0));
    EXPECT_FLOAT_EQ (text->getFont().getHeight(), 7.0f);
    EXPECT_GT (text->getBorderSize().subtractedFrom (text->getLocalBounds()).getWidth(), 0) << "room for the text";
    stages.setLookAndFeel (nullptr);
}

// Compares every pixel of the image with the expected body rectangle: half covered inside,
// untouched outside. The body leaves out the title bar and a border on the other three sides.
TEST_F (LookAndFeel, DisabledOverlayCoversTheBodyBelowTheTitleBarAtScalesOneAndHalf)
{
    struct Case
    {
        float scale;
        juce::Rectangle<int> body;
    };

    // Panel 100 x 80 at (10, 5): border ceil(max(1, s)) = 1, title bar ceil(30 s).
    for (const auto& c : { Case { 1.0f, { 11, 35, 98, 49 } }, Case { 0.5f, { 11, 20, 98, 64 } } })
    {
        // At scale 1 the body starts at y = 5 + 30 = 35 and is 80 - 30 - 1 = 49 high. At 0.5 the
        // title bar takes 15, so it starts at 20 and is 64 high. The width is 100 - 2 = 98 both
        // times, as the border never gets thinner than 1.
        lnf->uiScale = c.scale;
        const auto image = overlay ({ 10, 5, 100, 80 }, 120, 90);
        testutil::writeSnapshot (image, "disabled-overlay-scale-" + juce::String (c.scale));

        EXPECT_EQ (countOpaque (image, image.getBounds()), 0) << "plain overlay is translucent";

        int covered = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                if (c.body.contains (x, y))
                {
                    ++covered;
                    // Half of 255 is 127.5, so 128 with a tolerance of 1 accepts rounding either
                    // way.
                    EXPECT_NEAR (pixel.getAlpha(), 128, 1) << x << ", " << y << " at scale " << c.scale;
                }
                else
                {
                    EXPECT_EQ (pixel.getAlpha(), 0) << x << ", " << y << " at scale " << c.scale;
                }
            }

        // Makes sure the whole body lay inside the image, so no part of it went unchecked.
        EXPECT_EQ (covered, c.body.getWidth() * c.body.getHeight());
        // The alpha was checked above, so it is set to full here and just the colour is compared.
        EXPECT_TRUE (testutil::closeTo (image.getPixelAt (50, 50).withAlpha ((juce::uint8) 255), lnf->disabledOverlayColour));
    }
}

TEST_F (LookAndFeel, DitheredOverlaySetsTheBayerThresholdsBelowTheAlpha)
{
    // Holds 0 to 15 once each, indexed by row and then column. A pixel is drawn when the alpha is
    // strictly greater than its entry / 16.
    const int bayer[4][4] = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };
    // The second number is how many of the 16 pixels are set. At 0.5 the entries 0 to 7 pass and 8
    // doesn't, since 8 / 16 is not below 0.5. At 0.01 only entry 0 passes, at 0 none does, and 2
    // gives no more than 1 does.
    const std::vector<std::pair<float, int>> cases { { 1.0f, 16 }, { 0.5f, 8 }, { 0.01f, 1 }, { 0.0f, 0 }, { 2.0f, 16 } };

    lnf->disabledOverlayDither = true;

    for (const auto& [alpha, expected] : cases)
    {
        lnf->disabledOverlayAlpha = alpha;
        // The body begins at x = 3 + 1 = 4 and y = 2 + 30 = 32 and is 38 x 19 in size. That holds
        // 9 whole tiles across and 4 down, the 36 x 16 area counted below.
        const auto image = overlay ({ 3, 2, 40, 50 }, 50, 60);
        const juce::Rectangle<int> tile (4, 32, 4, 4);   // anchored at the body's top-left corner

        EXPECT_EQ (countOpaque (image, tile), expected) << "alpha " << alpha;

        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ (image.getPixelAt (4 + c, 32 + r).getAlpha() == 255, alpha > (float) bayer[r][c] / 16.0f)
                    << "alpha " << alpha << " column " << c << " row " << r;

        // The pattern repeats across the body and nothing is drawn outside it.
        EXPECT_EQ (countOpaque (image, { 4, 32, 36, 16 }), expected * 9 * 4) << "alpha " << alpha;
        // These are the rows above the body, with the title bar among them.
        EXPECT_EQ (countOpaque (image, { 0, 0, 50, 32 }), 0);
    }
}

TEST_F (LookAndFeel, AlphaAboveOneFromAFileIsDrawnAsOne)
{
    // The value goes through the theme here, not straight into the look and feel, to show that
    // applyTheme copies it unchanged and the limit comes in only when drawing.
    auto& theme = bo::Theme::getInstance();
    theme.disabledOverlayAlpha = 2.0f;
    lnf->applyTheme();
    EXPECT_EQ (lnf->disabledOverlayAlpha, 2.0f) << "kept as read";

    const auto image = overlay ({ 0, 0, 40, 40 }, 40, 40);
    // The body of this 40 x 40 panel starts at y = 30, so row 35 lies inside it.
    EXPECT_EQ (image.getPixelAt (20, 35).getAlpha(), 255);

    EXPECT_EQ (boCustomLookAndFeel::limitAlpha (-1.0f), 0.0f);
    // NaN compares false with both bounds, so a plain clamp would hand it on; it has to come out
    // as 0.
    EXPECT_EQ (boCustomLookAndFeel::limitAlpha (std::nanf ("")), 0.0f);
    EXPECT_EQ (boCustomLookAndFeel::limitAlpha (0.4f), 0.4f);
}

TEST_F (LookAndFeel, ButtonsDrawTheOffsetBackgroundAndTheMark)
{
    juce::TextButton button ("learn");
    button.setLookAndFeel (lnf.get());
    button.setBounds (0, 0, 80, 30);

    const auto background = juce::Colours::white;
    auto image = testutil::paintOver (button, background);
    // The background is inset, so x = 2 still shows the white behind the button while (6, 6) is
    // already inside it.
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (2, 15), background)) << "4 units left free";
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (6, 6), lnf->buttonTrackColour));

    // The mark is looked for in the free margin, at the middle of the left and top edges. Reading
    // (6, 6) again shows that the toggle state changes the fill independently of the mark.
    button.getProperties().set ("randomizable", true);
    button.setToggleState (true, juce::dontSendNotification);
    image = testutil::paintOver (button, background);
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (0, 15), lnf->randomizableColour));
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (40, 1), lnf->randomizableColour));
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (6, 6), lnf->fillColour)) << "on: fill colour";

    juce::ToggleButton toggle ("sync");
    toggle.setLookAndFeel (lnf.get());
    toggle.setBounds (0, 0, 80, 22);
    toggle.setToggleState (true, juce::dontSendNotification);
    image = testutil::paintOver (toggle, background);
    // One pixel near the corner of the tick box and one further inside it, so box and tick are
    // told apart by their colours.
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (5, 5), lnf->buttonTrackColour)) << "tick box";
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (13, 13), lnf->fillColour)) << "tick inside";
}

// The randomizable property has three cases: missing, false and true. Its presence picks the label
// style and its value decides whether the mark is drawn.
TEST_F (LookAndFeel, LabelStyleDependsOnTheRandomizableEntry)
{
    juce::Label label ("name", "gain");
    label.setLookAndFeel (lnf.get());
    label.setColour (juce::Label::backgroundColourId, juce::Colours::red);
    label.setBounds (0, 0, 100, 24);

    const auto background = juce::Colours::white;
    EXPECT_TRUE (testutil::closeTo (testutil::paintOver (label, background).getPixelAt (1, 1), juce::Colours::red))
        << "without the entry: the framework's label, filled edge to edge";

    // False is set on purpose: the entry is there, so the style changes, but no mark is asked for.
    label.getProperties().set ("randomizable", false);
    auto image = testutil::paintOver (label, background);
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (1, 1), background)) << "with it: the offset background";
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (5, 5), juce::Colours::red));

    label.getProperties().set ("randomizable", true);
    image = testutil::paintOver (label, background);
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (0, 12), lnf->randomizableColour));
}

TEST_F (LookAndFeel, GroupOutlineStyleByName)
{
    // The name is searched for "minimal" in lower case anywhere in it, so "minimalist" counts and
    // "Minimal" doesn't.
    const std::vector<std::pair<const char*, bool>> cases {
        { "filter minimal", true }, { "minimalist", true }, { "Minimal", false }, { "panel", false },
    };

    for (const auto& [name, minimal] : cases)
    {
        // The first argument is the component's name, which picks the style. The second is the
        // visible title, the same in each case so that it can't be what decides.
        juce::GroupComponent group (name, "filter");
        group.setLookAndFeel (lnf.get());
        group.setBounds (0, 0, 200, 120);

        const auto image = testutil::paintOver (group, juce::Colours::white);
        testutil::writeSnapshot (image, juce::String ("group-") + juce::String (name).replaceCharacter (' ', '-'));

        // A point in the body, well below the title: the minimal style paints nothing there, so
        // the white shows through.
        EXPECT_TRUE (testutil::closeTo (image.getPixelAt (100, 80), minimal ? juce::Colours::white : lnf->groupBkgColour)) << name;

        if (minimal)
        {
            EXPECT_TRUE (testutil::closeTo (image.getPixelAt (20, 15), juce::Colours::white)) << name;
            // Pixel row 7 spans 7 to 8, so a line centred on 7.5 falls on it.
            EXPECT_TRUE (testutil::closeTo (image.getPixelAt (20, 7), lnf->outlineColour)) << name << ": top line at 7.5";
        }
        else
        {
            EXPECT_TRUE (testutil::closeTo (image.getPixelAt (20, 15), lnf->groupTitleBarColour)) << name;
            EXPECT_TRUE (testutil::closeTo (image.getPixelAt (100, 119), lnf->outlineColour)) << name;
        }
    }
}

TEST_F (LookAndFeel, CallOutBackgroundUsesTheContentsProperty)
{
    juce::Image image (juce::Image::ARGB, 300, 250, true);
    juce::Component parent, content;
    parent.setSize (300, 250);
    content.setSize (180, 130);

    // Inside a parent component the box never needs a desktop window; it is only drawn here.
    juce::CallOutBox box (content, { 140, 0, 20, 10 }, &parent);
    box.setLookAndFeel (lnf.get());
    // The content's position inside the box; the pixel positions below are measured from it
    // because the background is drawn in the box's coordinates.
    const auto b = content.getBounds();

    for (const auto useBackground : { false, true })
    {
        content.getProperties().set ("useBackgroundColour", useBackground);
        // The image is used for both rounds, so it is emptied first; otherwise pixels of the first
        // round could pass for output of the second.
        image.clear (image.getBounds());
        juce::Graphics g (image);
        juce::Path unused;
        juce::Image unusedImage;
        lnf->drawCallOutBoxBackground (box, g, unused, unusedImage);

        // Going down from the content's top, 25 is in the title bar, 30 is the line under it and
        // 100 is in the body. Only the body's colour depends on the property.
        EXPECT_TRUE (testutil::closeTo (image.getPixelAt (b.getCentreX(), b.getY() + 25), lnf->groupTitleBarColour));
        EXPECT_TRUE (testutil::closeTo (image.getPixelAt (b.getCentreX(), b.getY() + 100),
                      useBackground ? lnf->backgroundColour : lnf->groupBkgColour));
        EXPECT_TRUE (testutil::closeTo (image.getPixelAt (b.getCentreX(), b.getY() + 30), lnf->outlineColour)) << "line under the title";
        EXPECT_EQ (image.getPixelAt (b.getRight() + 2, b.getBottom() + 2).getAlpha(), 0) << "nothing outside the content";
    }

    EXPECT_EQ (lnf->getCallOutBoxBorderSize (box), 0);
    EXPECT_EQ (lnf->getCallOutBoxCornerSize (box), 0.0f);
}

TEST_F (LookAndFeel, CallOutArrowPointsFromTheContentAtTheTarget)
{
    // A box inside a parent: the arrow leaves the content's edge facing the target, in the colour of that edge (the title bar on top, the body elsewhere), and
    // the rest of the margin stays see-through.
    struct Case { juce::Rectangle<int> target; const char* side; };

    for (const auto& c : { Case { { 200, 20, 40, 20 }, "above" }, Case { { 200, 540, 40, 20 }, "below" },
                           Case { { 20, 280, 20, 40 }, "left" }, Case { { 560, 280, 20, 40 }, "right" } })
    {
        SCOPED_TRACE (c.side);
        juce::Component parent;
        parent.setSize (600, 600);
        auto owned = std::make_unique<juce::Component>();
        // The reference is taken before ownership moves into the call-out, so the content can
        // still be measured while the box is open.
        auto& content = *owned;
        content.setSize (180, 130);
        content.getProperties().set ("useBackgroundColour", true);
        auto& box = bo::gui::callout::launch (std::move (owned), c.target, &parent);
        box.setLookAndFeel (lnf.get());

        // The parent paints no background, so a pixel with alpha 0 means that neither the box nor
        // its arrow was drawn there.
        const auto shot = parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f);
        testutil::writeSnapshot (shot, juce::String ("callout-arrow-") + c.side);
        // The content's bounds are relative to the box, so the box's position is added to compare
        // them with the target in the parent's coordinates.
        const auto b = content.getBounds() + box.getPosition();
        const auto t = c.target.getCentre();

        // Half way between the content's edge and the target, in line with the target's centre.
        const auto [arrow, colour] = [&]
        {
            if (c.target.getBottom() <= b.getY())  return std::pair (juce::Point<int> (t.x, (c.target.getBottom() + b.getY()) / 2), lnf->groupTitleBarColour);
            if (c.target.getY() >= b.getBottom())  return std::pair (juce::Point<int> (t.x, (c.target.getY() + b.getBottom()) / 2), lnf->backgroundColour);
            if (c.target.getRight() <= b.getX())   return std::pair (juce::Point<int> ((c.target.getRight() + b.getX()) / 2, t.y), lnf->backgroundColour);
            return std::pair (juce::Point<int> ((c.target.getX() + b.getRight()) / 2, t.y), lnf->backgroundColour);
        }();

        EXPECT_TRUE (testutil::closeTo (shot.getPixelAt (arrow.x, arrow.y), colour)) << "at " << arrow.toString();
        // Steps 40 pixels at right angles to the arrow: sideways when it runs up or down,
        // otherwise downwards.
        const auto aside = arrow + (arrow.x == t.x ? juce::Point<int> (40, 0) : juce::Point<int> (0, 40));
        EXPECT_EQ (shot.getPixelAt (aside.x, aside.y).getAlpha(), 0) << "margin beside the arrow at " << aside.toString();

        // Dragged away from its target, the box has no arrow.
        box.setTopLeftPosition (box.getPosition() + (arrow - t) * 6);
        // arrow - t points from the target towards the box, so adding it six times pushed the box
        // straight away from its target.
        const auto moved = parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f);
        const auto b2 = content.getBounds() + box.getPosition();
        // Moves the old arrow point by as much as the content moved, so the same spot beside the
        // content's edge is read again.
        const auto gap = arrow + (b2.getPosition() - b.getPosition());
        EXPECT_EQ (moved.getPixelAt (gap.x, gap.y).getAlpha(), 0) << "no arrow at " << gap.toString();
        // The parent lives only for this round, so the box is closed before it goes.
        bo::gui::callout::closeNow (box);
    }
}

// Draws one row of widgets per theme for looking at. The marks, toggle states and modulation are
// spread over the widgets so that one image shows many states at once.
TEST_F (LookAndFeel, WidgetSnapshotsInBothThemes)
{
    for (const auto dark : { false, true })
    {
        auto& theme = bo::Theme::getInstance();
        // Goes first in each round because applyDarkTheme sets only some of the fields; the rest
        // would otherwise keep whatever was there before.
        theme.resetToDefaults();

        if (dark)
            applyDarkTheme (theme);

        // Has to run before the widgets are set up, since the label below is given colours read
        // from the look and feel.
        lnf->applyTheme();

        juce::TextButton learn ("learn"), tuner ("tuner");
        juce::ToggleButton sync ("sync");
        juce::Slider drive (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        juce::Slider rate (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        juce::Slider mix (juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
        juce::ComboBox mode;
        juce::GroupComponent panel ("panel", "compressor");
        juce::Label value ("value", "-12.0 dB");

        for (auto* c : std::initializer_list<juce::Component*> { &learn, &tuner, &sync, &drive, &rate, &mix, &mode, &panel, &value })
            c->setLookAndFeel (lnf.get());

        learn.setSize (70, 30);
        tuner.setSize (70, 30);
        tuner.setToggleState (true, juce::dontSendNotification);
        learn.getProperties().set ("randomizable", true);
        sync.setSize (80, 22);
        sync.setToggleState (true, juce::dontSendNotification);
        sync.getProperties().set ("randomizable", true);

        for (auto* knob : { &drive, &rate })
        {
            knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
            knob->setRange (0.0, 1.0);
            knob->setSize (80, 80);
        }

        drive.setName ("drive");
        drive.setValue (0.7, juce::dontSendNotification);
        drive.getProperties().set ("randomizable", true);
        rate.setName ("rate");
        rate.setValue (0.3, juce::dontSendNotification);
        // The range is 0 to 1, so the knob's own position is 0.3 and the modulated one, 0.6, is
        // clearly apart from it.
        rate.getProperties().set ("hasModulation", true);
        rate.getProperties().set ("modulationModulatedNorm", 0.6);

        mix.setName ("mix");
        mix.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 40, 20);
        mix.setRange (0.0, 1.0);
        mix.setValue (0.4, juce::dontSendNotification);
        mix.setSize (160, 30);

        mode.addItemList ({ "octaver", "five voices" }, 1);
        // Item ids count from 1, so 2 selects "five voices".
        mode.setSelectedId (2, juce::dontSendNotification);
        mode.setSize (120, 28);
        mode.getProperties().set ("randomizable", true);

        panel.setSize (160, 90);
        // The entry is present but false, which gives the label its inset style without the mark.
        value.getProperties().set ("randomizable", false);
        value.setColour (juce::Label::backgroundColourId, lnf->sliderTrackColour);
        value.setColour (juce::Label::textColourId, lnf->buttonTextColour);
        value.setSize (90, 26);

        const auto image = testutil::snapshotRow ({ &learn, &tuner, &sync, &drive, &rate, &mix, &mode, &panel, &value },
                                                  lnf->backgroundColour, dark ? "widgets-dark" : "widgets-default");
        // Just a check that a picture was made; the look itself isn't compared.
        EXPECT_GT (image.getWidth(), 0);
    }
}

TEST_F (LookAndFeel, PopupMenuItemsAndSeparator)
{
    juce::Image image (juce::Image::ARGB, 200, 110, true);
    {
        // The graphics context ends with this block, so drawing is finished before the image is
        // saved and its pixels are read.
        juce::Graphics g (image);
        lnf->drawPopupMenuBackground (g, 200, 110);
        // The flags after the area are separator, active, highlighted, ticked and submenu. The
        // areas follow each other without gaps, so each pixel row below belongs to one item.
        lnf->drawPopupMenuItem (g, { 0, 2, 200, 24 }, false, true, false, false, false, "octaver", {}, nullptr, nullptr);
        lnf->drawPopupMenuItem (g, { 0, 26, 200, 24 }, false, true, true, false, false, "five voices", {}, nullptr, nullptr);
        lnf->drawPopupMenuItem (g, { 0, 50, 200, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        // Highlighted but not active: the highlight must be left out, which the pixel at y = 72
        // checks.
        lnf->drawPopupMenuItem (g, { 0, 60, 200, 24 }, false, false, true, false, false, "not now", {}, nullptr, nullptr);
        lnf->drawPopupMenuItem (g, { 0, 84, 200, 24 }, false, true, false, false, true, "more", {}, nullptr, nullptr);
    }
    testutil::writeSnapshot (image, "popup-menu");

    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (0, 70), lnf->outlineColour)) << "one-pixel outline";
    // x = 150 lies to the right of the short texts, so the item's background is read and not a
    // letter.
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (150, 12), lnf->buttonTrackColour));
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (150, 38), lnf->fillColour)) << "highlighted item";
    // The separator spans y = 50 to 60 and its line is in the middle, at 55. The outline colour is
    // laid over the menu's background at 30 %, and the tolerance of 3 takes up the rounding of
    // that blend.
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (100, 55), lnf->buttonTrackColour.overlaidWith (lnf->outlineColour.withAlpha (0.3f)), 3))
        << "separator line";
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (150, 72), lnf->buttonTrackColour)) << "an inactive item is never highlighted";
    // The item starts at 84 and is 24 high, so 96 is its middle, close to the right edge at 200.
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (192, 96), lnf->buttonTextColour)) << "submenu arrow";

    int width = 0, height = 0;
    lnf->getIdealPopupMenuItemSize ("five voices", false, 0, width, height);
    // The ideal width is that of the text alone, with nothing added for padding. The height is 1.3
    // * 14 = 18.2, rounded to 18.
    EXPECT_EQ (width, lnf->getScaledFont().getStringWidth ("five voices"));
    EXPECT_EQ (height, juce::roundToInt (1.3f * 14.0f));
    // A separator takes half of the standard height it is given, 24 / 2 = 12.
    lnf->getIdealPopupMenuItemSize ({}, true, 24, width, height);
    EXPECT_EQ (height, 12);
}

//==================================================================================================
// On a virtual display

namespace
{
// Kept apart from the fixture above because an AlertWindow is a top-level window that puts itself
// on the desktop when it is made.
class LookAndFeelDesktop : public testutil::DesktopTest
{
};
} // namespace

TEST_F (LookAndFeelDesktop, AlertWindowInTheThemeColours)
{
    juce::AlertWindow alert ("Load Failed", "Could not load preset from file.", juce::MessageBoxIconType::NoIcon);
    alert.setLookAndFeel (lnf.get());
    alert.addButton ("OK", 1);
    // Adding a button makes the window lay itself out again, so the size is set last. Row 70 is
    // then half way down, at x = 0 for the outline and x = 5 for the body.
    alert.setSize (320, 140);

    const auto image = testutil::snapshot (alert, "alert-window");
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (0, 70), lnf->outlineColour)) << "outline";
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (5, 70), lnf->buttonTrackColour)) << "body";
    EXPECT_EQ (lnf->getAlertWindowButtonHeight(), 26);
    // The window lets go of the look and feel before either of them is destroyed.
    alert.setLookAndFeel (nullptr);
}
