#include "ControlTestHelpers.h"
#include "gui/controls/boAdvancedPanel.h"
#include "gui/controls/boExpandablePanelHost.h"
#include "gui/controls/boRandomizableSlider.h"

using namespace testutil;
using bo::boAdvancedPanel;
using bo::boExpandablePanelHost;

namespace
{

/** An advanced panel of 400 x 180 design units with two knobs and a toggle; it reports its
    deletion. */
class DemoAdvancedPanel : public boAdvancedPanel
{
public:
    DemoAdvancedPanel (boCustomLookAndFeel& lnf, bool* deletedFlag = nullptr, int designWidth = 400)
        : boAdvancedPanel (&lnf, "denoise/advanced"), deleted (deletedFlag), width (designWidth)
    {
        for (auto* knob : { &attackKnob, &releaseKnob })
        {
            knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 16);
            knob->setRange (0.0, 1.0);
            knob->setValue (0.3);
            addAndMakeVisible (knob);
        }

        attackKnob.setName ("Attack");
        releaseKnob.setName ("Release");
        toggle.setButtonText ("Learn");
        addAndMakeVisible (toggle);
    }

    ~DemoAdvancedPanel() override
    {
        if (deleted != nullptr)
            *deleted = true;
    }

    void updateSize() override
    {
        setSize (scaled ((float) width), scaled (180.0f));
        attackKnob.setBounds (scaled (20.0f), scaled (50.0f), scaled (60.0f), scaled (60.0f));
        releaseKnob.setBounds (scaled (90.0f), scaled (50.0f), scaled (60.0f), scaled (60.0f));
        toggle.setBounds (scaled (170.0f), scaled (60.0f), scaled (80.0f), scaled (22.0f));
    }

    boRandomizableSlider attackKnob, releaseKnob;
    juce::ToggleButton toggle;

private:
    bool* deleted;
    int width;
};

/** An effect panel of 300 x 150 with a framed group, a knob and its "advanced" button; it holds
    its host by value, as the effect panels do. */
class DemoOwner : public juce::Component
{
public:
    DemoOwner (boCustomLookAndFeel& lnf, int side, const juce::String& title = "denoise")
        : host (*this, &lnf, side)
    {
        group.setText (title);
        addAndMakeVisible (group);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 16);
        knob.setName ("Threshold");
        knob.setRange (0.0, 1.0);
        knob.setValue (0.6);
        addAndMakeVisible (knob);
        advancedButton.setButtonText ("adv");
        addAndMakeVisible (advancedButton);
        setSize (300, 150);
    }

    void resized() override
    {
        group.setBounds (getLocalBounds());
        knob.setBounds (20, 50, 60, 60);
        advancedButton.setBounds (getWidth() - 60, 4, 50, 22);
    }

    juce::GroupComponent group;
    boRandomizableSlider knob;
    juce::TextButton advancedButton;
    boExpandablePanelHost host;
};

/** The editor as far as the host sees it: a header, the scrolling tab area with the owner and a
    neighbour panel in it, and a bottom section. The viewport is scrolled by 20, so the maths has
    to go through screen positions. */
class DemoEditor : public juce::Component
{
public:
    DemoEditor (boCustomLookAndFeel& lnf, int side)
    {
        setLookAndFeel (&lnf);
        headerButton.setButtonText ("header");
        header.addAndMakeVisible (headerButton);
        addAndMakeVisible (header);

        owner = std::make_unique<DemoOwner> (lnf, side);
        content.addAndMakeVisible (*owner);
        neighbour.setText ("compressor");
        content.addAndMakeVisible (neighbour);
        neighbourKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        neighbourKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 16);
        neighbourKnob.setName ("Ratio");
        neighbourKnob.setRange (0.0, 1.0);
        neighbourKnob.setValue (0.4);
        content.addAndMakeVisible (neighbourKnob);
        content.setSize (700, 800);
        owner->setTopLeftPosition (10, 30);
        neighbour.setBounds (330, 30, 340, 150);
        neighbourKnob.setBounds (360, 80, 60, 60);

        viewport.setViewedComponent (&content, false);
        addAndMakeVisible (viewport);
        bottomButton.setButtonText ("bottom");
        addAndMakeVisible (bottomButton);

        setTopLeftPosition (100, 50);
        setSize (700, 500);
        setVisible (true);
        viewport.setViewPosition (0, 20);
    }

    ~DemoEditor() override
    {
        owner.reset();
        boExpandablePanelHost::clearLookAndFeelRecursively (*this);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xffdedede)); }

    void resized() override
    {
        header.setBounds (0, 0, getWidth(), 40);
        headerButton.setBounds (10, 9, 80, 22);
        viewport.setBounds (0, 40, getWidth(), 400);
        bottomButton.setBounds (10, 450, 80, 22);
    }

    juce::Component header, content;
    juce::TextButton headerButton, bottomButton;
    juce::Viewport viewport;
    std::unique_ptr<DemoOwner> owner;
    juce::GroupComponent neighbour;
    boRandomizableSlider neighbourKnob;
};

class ExpandablePanelHostTest : public GuiTest
{
protected:
    /** Opens a new demo panel on the editor's owner and returns it. */
    DemoAdvancedPanel& open (DemoEditor& editor, bool* deleted = nullptr, int designWidth = 400)
    {
        editor.owner->host.togglePanel (std::make_unique<DemoAdvancedPanel> (*lnf, deleted, designWidth));
        auto* panel = dynamic_cast<DemoAdvancedPanel*> (editor.owner->host.getPanel());
        EXPECT_NE (panel, nullptr);
        return *panel;
    }

    /** Lets posted messages (close requests) arrive. */
    static void deliverMessages() { runMessageLoopFor (30); }
};

} // namespace

// The panel hangs below the owner (top edge one unit inside the owner's bottom, left edges
// aligned) or to its right (left edge one unit inside the owner's right edge, bottoms aligned),
// tells the panel where the two meet, and the dimming covers the tab area less its margins:
// 11 units at the left and right, 1 at the top and 6 at the bottom at scale 1.
TEST_F (ExpandablePanelHostTest, PlacementOnBothSidesAndTheDimmedArea)
{
    // The owner sits at (10, 50, 300, 150) in the editor: (10, 30) in the content, viewport at
    // y 40, scrolled by 20.
    struct Row { int side; float scale; juce::Rectangle<int> panel; int lineX, lineY; juce::Rectangle<int> overlay; };
    const Row rows[] = {
        { boExpandablePanelHost::below, 1.0f, { 10, 199, 400, 180 }, 300, 0, { 11, 41, 678, 393 } },
        { boExpandablePanelHost::right, 1.0f, { 309, 20, 400, 180 }, 0, 180 + 30 - 150, { 11, 41, 678, 393 } },
        { boExpandablePanelHost::below, 0.5f, { 10, 199, 200, 90 }, 300, 0, { 6, 41, 688, 396 } },
        { boExpandablePanelHost::right, 0.5f, { 309, 110, 200, 90 }, 0, 90 + 15 - 150, { 6, 41, 688, 396 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("side " + juce::String (row.side) + ", scale " + juce::String (row.scale));
        lnf->uiScale = row.scale;
        DemoEditor editor (*lnf, row.side);
        auto& panel = open (editor);

        EXPECT_EQ (panel.getParentComponent(), &editor);
        EXPECT_EQ (panel.getBounds(), row.panel);
        EXPECT_EQ (panel.getConnectionLineX(), row.lineX);
        EXPECT_EQ (panel.getConnectionLineY(), row.lineY);
        ASSERT_NE (editor.owner->host.getOverlay(), nullptr);
        EXPECT_EQ (editor.owner->host.getOverlay()->getBounds(), row.overlay);
    }

    lnf->uiScale = 1.0f;
}

// Shown: panel above the dimming, both on the top-level component, the owner's look and feel on the
// panel, the detector listening. Toggling again closes everything and discards the new panel;
// closing twice is harmless.
TEST_F (ExpandablePanelHostTest, ToggleShowsAndClosesEverything)
{
    DemoEditor editor (*lnf, boExpandablePanelHost::below);
    auto& host = editor.owner->host;
    bool firstDeleted = false, secondDeleted = false;

    auto& panel = open (editor, &firstDeleted);
    auto* overlay = host.getOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_NE (host.getDetector(), nullptr);
    EXPECT_EQ (overlay->getParentComponent(), &editor);
    EXPECT_TRUE (panel.isVisible() && overlay->isVisible());
    EXPECT_GT (editor.getIndexOfChildComponent (&panel), editor.getIndexOfChildComponent (overlay));
    EXPECT_EQ (&panel.getLookAndFeel(), lnf.get());

    host.togglePanel (std::make_unique<DemoAdvancedPanel> (*lnf, &secondDeleted));
    EXPECT_TRUE (firstDeleted);
    EXPECT_TRUE (secondDeleted) << "the panel passed while one was shown must be discarded";
    EXPECT_EQ (host.getPanel(), nullptr);
    EXPECT_EQ (host.getOverlay(), nullptr);
    EXPECT_EQ (host.getDetector(), nullptr);
    EXPECT_EQ (editor.getNumChildComponents(), 3) << "only header, viewport and bottom button stay";

    host.hidePanel();
    host.hidePanel();

    // Each opening builds a new panel.
    bool thirdDeleted = false;
    open (editor, &thirdDeleted);
    EXPECT_FALSE (thirdDeleted);
    EXPECT_NE (host.getPanel(), nullptr);
}

// A click on the owner (its advanced button included) or inside the panel keeps the panel open; a
// click on the header, the bottom section or the dimmed area closes it once the posted message
// arrives, after the close callback.
TEST_F (ExpandablePanelHostTest, ClickOutsideClosesThroughAPostedMessage)
{
    struct Row { const char* name; std::function<juce::Component& (DemoEditor&, DemoAdvancedPanel&)> target; bool closes; };
    const Row rows[] = {
        { "owner's advanced button", [] (DemoEditor& e, DemoAdvancedPanel&) -> juce::Component& { return e.owner->advancedButton; }, false },
        { "owner's knob", [] (DemoEditor& e, DemoAdvancedPanel&) -> juce::Component& { return e.owner->knob; }, false },
        { "owner itself", [] (DemoEditor& e, DemoAdvancedPanel&) -> juce::Component& { return *e.owner; }, false },
        { "panel's knob", [] (DemoEditor&, DemoAdvancedPanel& p) -> juce::Component& { return p.attackKnob; }, false },
        { "panel's body", [] (DemoEditor&, DemoAdvancedPanel& p) -> juce::Component& { return p; }, false },
        { "header button", [] (DemoEditor& e, DemoAdvancedPanel&) -> juce::Component& { return e.headerButton; }, true },
        { "bottom section", [] (DemoEditor& e, DemoAdvancedPanel&) -> juce::Component& { return e.bottomButton; }, true },
        { "dimmed neighbour", [] (DemoEditor& e, DemoAdvancedPanel&) -> juce::Component& { return *e.owner->host.getOverlay(); }, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        DemoEditor editor (*lnf, boExpandablePanelHost::below);
        auto& host = editor.owner->host;
        int closeCalls = 0;
        host.onClose = [&] { ++closeCalls; };
        auto& panel = open (editor);
        auto& target = row.target (editor, panel);

        // The detector hears every click on the editor; the dimming also takes its own.
        host.getDetector()->mouseDown (mouseEvent (target, { 2.0f, 2.0f }));

        if (&target == host.getOverlay())
            host.getOverlay()->mouseDown (mouseEvent (target, { 2.0f, 2.0f }));

        EXPECT_NE (host.getPanel(), nullptr) << "closing waits for the posted message";
        deliverMessages();

        EXPECT_EQ (host.getPanel() == nullptr, row.closes);
        EXPECT_EQ (host.getOverlay() == nullptr, row.closes);
        EXPECT_EQ (closeCalls, row.closes ? 1 : 0) << "a second message after closing finds nothing to close";
    }
}

// The dimming lets clicks through where the owner and the panel are and takes them elsewhere in the
// tab area; outside the tab area (header, bottom) it is not in the way at all.
TEST_F (ExpandablePanelHostTest, ClicksReachOwnerAndPanelButNotTheDimmedControls)
{
    DemoEditor editor (*lnf, boExpandablePanelHost::below);
    auto& panel = open (editor);
    auto* overlay = editor.owner->host.getOverlay();

    // Editor coordinates: owner at (10, 50), panel at (10, 199), neighbour knob at (360, 100).
    struct Row { const char* name; juce::Point<int> at; juce::Component* expected; };
    const Row rows[] = {
        { "owner's knob", { 40, 110 }, &editor.owner->knob },
        { "panel's knob", { 40, 260 }, &panel.attackKnob },
        { "neighbour's knob under the dimming", { 390, 130 }, overlay },
        { "empty tab area", { 600, 400 }, overlay },
        { "header button", { 20, 15 }, &editor.headerButton },
        { "bottom button", { 20, 455 }, &editor.bottomButton },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto* found = editor.getComponentAt (row.at);
        EXPECT_TRUE (found == row.expected || row.expected->isParentOf (found))
            << "found " << (found != nullptr ? found->getName() : juce::String ("nothing"));
    }

    const auto local = [overlay] (juce::Point<int> p) { return p - overlay->getPosition(); };
    EXPECT_FALSE (overlay->hitTest (local ({ 12, 52 }).x, local ({ 12, 52 }).y));
    EXPECT_TRUE (overlay->hitTest (local ({ 320, 60 }).x, local ({ 320, 60 }).y));
}

// The owner (and with it its host) deleted while a close message is on its way: the message finds
// no owner and does nothing. Run under AddressSanitizer by the sanitizer stage.
TEST_F (ExpandablePanelHostTest, OwnerDeletedBeforeThePostedCloseArrives)
{
    DemoEditor editor (*lnf, boExpandablePanelHost::below);
    bool panelDeleted = false;
    int closeCalls = 0;
    editor.owner->host.onClose = [&] { ++closeCalls; };
    open (editor, &panelDeleted);

    editor.owner->host.getDetector()->mouseDown (mouseEvent (editor.headerButton, { 2.0f, 2.0f }));
    editor.owner->host.requestClose();
    editor.owner.reset();

    EXPECT_TRUE (panelDeleted) << "the host closes its panel when its owner goes";
    EXPECT_EQ (editor.getNumChildComponents(), 3) << "no panel or dimming is left on the editor";

    deliverMessages();
    EXPECT_EQ (closeCalls, 0);
}

// An owner without a parent is its own top-level component: panel and dimming become its children
// and the dimming covers all of it.
TEST_F (ExpandablePanelHostTest, OwnerWithoutParent)
{
    DemoOwner owner (*lnf, boExpandablePanelHost::below);
    owner.host.togglePanel (std::make_unique<DemoAdvancedPanel> (*lnf));

    ASSERT_NE (owner.host.getPanel(), nullptr);
    EXPECT_EQ (owner.host.getPanel()->getParentComponent(), &owner);
    EXPECT_EQ (owner.host.getOverlay()->getParentComponent(), &owner);
    EXPECT_EQ (owner.host.getOverlay()->getBounds(), owner.getLocalBounds());
    EXPECT_EQ (owner.host.getPanel()->getPosition(), juce::Point<int> (0, 149));
}

// While open, the panel follows its owner when the tab area scrolls.
TEST_F (ExpandablePanelHostTest, PanelFollowsWhenTheTabAreaScrolls)
{
    DemoEditor editor (*lnf, boExpandablePanelHost::below);
    auto& panel = open (editor);
    ASSERT_EQ (panel.getY(), 199);

    editor.viewport.setViewPosition (0, 0);
    EXPECT_EQ (panel.getY(), 219);
    EXPECT_EQ (panel.getX(), 10);
}

// The border: both sides and the bottom always; the top edge only right of the owner's width, so
// a panel no wider than its owner has none.
TEST_F (ExpandablePanelHostTest, TopEdgeOnlyRightOfTheOwner)
{
    struct Row { int designWidth; int x; bool line; };
    const Row rows[] = {
        { 500, 100, false },   // under the owner: open
        { 500, 400, true },    // right of the owner's 300 units: closed
        { 280, 200, false },   // no wider than the owner: no top edge at all
        { 280, 270, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("width " + juce::String (row.designWidth) + ", x " + juce::String (row.x));
        DemoEditor editor (*lnf, boExpandablePanelHost::below);
        auto& panel = open (editor, nullptr, row.designWidth);
        ASSERT_EQ (panel.getConnectionLineX(), 300);

        const auto image = paint (panel);
        EXPECT_TRUE (closeTo (image.getPixelAt (row.x, 0), row.line ? lnf->outlineColour : lnf->backgroundColour));
        EXPECT_TRUE (closeTo (image.getPixelAt (0, 100), lnf->outlineColour));
        EXPECT_TRUE (closeTo (image.getPixelAt (panel.getWidth() - 1, 100), lnf->outlineColour));
        EXPECT_TRUE (closeTo (image.getPixelAt (row.x, panel.getHeight() - 1), lnf->outlineColour));
    }
}

// Switching the owner's effect off greys the whole open panel, and a panel opened while the
// effect is off starts greyed. Snapshots: the open panel below its owner with the tab area dimmed,
// the same greyed, and a panel to the right.
TEST_F (ExpandablePanelHostTest, OwnerDisabledGreysThePanelAndSnapshots)
{
    DemoEditor editor (*lnf, boExpandablePanelHost::below);
    auto& panel = open (editor);
    EXPECT_FALSE (panel.isOwnerDisabled());

    snapshot (editor, "advanced-panel-open-below");

    const auto grey = lnf->outlineColour.interpolatedWith (lnf->disabledOverlayColour, lnf->disabledOverlayAlpha);
    editor.owner->host.setOwnerDisabled (true);
    EXPECT_TRUE (panel.isOwnerDisabled());
    EXPECT_TRUE (closeTo (paint (panel).getPixelAt (0, 100), grey));
    snapshot (editor, "advanced-panel-owner-disabled");

    editor.owner->host.hidePanel();
    auto& reopened = open (editor);
    EXPECT_TRUE (reopened.isOwnerDisabled());

    editor.owner->host.setOwnerDisabled (false);
    EXPECT_TRUE (closeTo (paint (reopened).getPixelAt (0, 100), lnf->outlineColour));

    DemoEditor sideways (*lnf, boExpandablePanelHost::right);
    open (sideways);
    snapshot (sideways, "advanced-panel-open-right");
}
