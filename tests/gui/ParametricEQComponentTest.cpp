/*
 * Checks the parametric equaliser's view against a real processor. A fixture binds the view to the
 * parameter tree, the first parametric equaliser, the modulation manager and the randomisation
 * data, inside a plain parent component. A test writes band parameters through the tree, calls
 * settle() so that the view takes them in and paints, then sends mouse events or calls view
 * methods. It reads the outcome back from the tree, the equaliser, the undo history or the pixels.
 * Positions on the graph depend on the dB scale, which is fitted in a paint, so points are
 * computed after the bands have settled.
 */
#include "EqualiserViewTestHelpers.h"
#include "FrequencyResponse.h"
#include "TestHelpers.h"
#include "core/ModulationManager.h"
#include "gui/views/ParametricEQComponent.h"

using namespace testutil;
using bo::gui::ParametricEQComponent;
using Type = bo::dsp::ParametricEQ::BandType;

namespace
{

// The base class owns the processor and the look-and-feel, so both exist before the members here
// and outlive them. Within the fixture the parent is declared before the view, so the view is
// destroyed first, while its parent still exists.
class ParametricEQView : public ProcessorTest
{
protected:
    ParametricEQView()
    {
        // Two prefixes are in play: "peq1" starts the ids of the bands and the common knobs, such
        // as peq1Freq0 and peq1GlobalGain, while "eq1" starts those of the slot around them, such
        // as eq1Enabled and eq1FFTMode.
        view.attach (eq, tree(), "peq1", "eq1");
        view.configureControls();
        view.setRandomization (&processor.getRandomizableMap(), &processor.getRandomizationRegistry());
        view.setModulationManager (&modulation());

        // The editor's top level, drawn in the house look: the band editor opens in it, below
        // the view.
        editor.setSize (720, 280);
        editor.addAndMakeVisible (view);
        // Children without a look-and-feel of their own take their parent's, so the view and the
        // band editor opened beside it are drawn alike. The component does not own the object it
        // is given.
        editor.setLookAndFeel (lnf.get());
        view.setBounds (0, 0, 720, 160);
        // This first round happens with no bands, which leaves the graph on its scale of 48 dB.
        // Tests that add no bands rely on that value.
        settle();
    }

    // JUCE wants a component to let go of a custom look-and-feel before that object is deleted, so
    // the parent drops it here while the base class still holds it.
    ~ParametricEQView() override { editor.setLookAndFeel (nullptr); }

    /** One refresh tick (the view notices band changes made through the tree), then one paint,
        as the framework would make it: the graph settles its dB scale. */
    juce::Image settle()
    {
        view.refreshGraph();
        return paintOver (editor, lnf->backgroundColour);
    }

    // Band numbers are zero-based here, so id ("Freq", 2) gives "peq1Freq2". Titles and selector
    // ids in the view count from one, so the same band appears there as "band 3" with id 3.
    juce::String id (const char* suffix, int band) { return juce::String ("peq1") + suffix + juce::String (band); }

    // The gain is a multiplier from -1 to 1, not a level in dB: 0.5 with GlobalGain at 24 means
    // +12 dB. Writing a band does not bring it into use; that takes a count above its index, so a
    // test can also prepare values in bands beyond the count.
    void setBand (int band, float hz, float gain, float q = 0.5f, int type = Type::peak)
    {
        set (id ("Freq", band), hz);
        set (id ("Gain", band), gain);
        set (id ("Q", band), q);
        set (id ("Type", band), (float) type);
    }

    void setBandCount (int n) { set ("peq1NumBands", (float) n); }

    // The frequency and gain come from the equaliser, the pixels from the view's present scale. A
    // point taken before a paint that changes the scale no longer lies on the node, so ask again
    // after settle().
    juce::Point<float> nodeOf (int band)
    {
        return { view.frequencyToX (eq.getBandFrequency (band)), view.gainToY (eq.getBandGainDb (band)) };
    }

    // Takes fractions of the graph's size from its top left corner. At a scale of 48 the height
    // spans 96 dB, so ty = 0.25 is +24 dB and ty = 0.5 is 0 dB. Values outside 0 to 1 are allowed
    // and give points outside the graph.
    juce::Point<float> graphPoint (float tx, float ty)
    {
        const auto g = view.getGraphArea().toFloat();
        return { g.getX() + tx * g.getWidth(), g.getY() + ty * g.getHeight() };
    }

    juce::MouseEvent at (juce::Point<float> p, int clicks = 1) { return mouseEvent (view, p, mods::left, clicks); }

    /** The events of a real double-click: press, release, press, double-click, release. */
    void doubleClick (juce::Point<float> p)
    {
        view.mouseDown (at (p));
        view.mouseUp (at (p));
        view.mouseDown (at (p, 2));
        view.mouseDoubleClick (at (p, 2));
        view.mouseUp (at (p, 2));
    }

    void dragBand (juce::Point<float> from, std::initializer_list<juce::Point<float>> path)
    {
        view.mouseDown (at (from));

        for (auto p : path)
            view.mouseDrag (at (p));

        // The release comes at the last point of the path. With an empty path it comes at the
        // start, because stepping back from the end of an empty list would be undefined.
        view.mouseUp (at (path.size() > 0 ? *(path.end() - 1) : from));
    }

    // Reads the parameter, not the equaliser. Tests that care whether the change got through to
    // the processing also compare eq.getNumBands().
    int bandCount() { return (int) value ("peq1NumBands"); }

    juce::Component editor;
    // Only a reference: the equaliser belongs to the processor's effect chain. Index 0 matches the
    // "peq1" and "eq1" prefixes the view is attached with.
    bo::dsp::ParametricEQ& eq = processor.getEffectChain().getParametricEQ (0);
    ParametricEQComponent view { *lnf };
};

} // namespace

//==================================================================================================
// Layout and mapping

TEST_F (ParametricEQView, LayoutAtDesignScale)
{
    EXPECT_EQ (view.strip.getBounds(), juce::Rectangle<int> (34, 4, view.strip.getPreferredWidth(), 22));
    EXPECT_EQ (view.strengthKnob.getBounds(), juce::Rectangle<int> (10, 40, 60, 60));
    EXPECT_EQ (view.qKnob.getBounds(), juce::Rectangle<int> (75, 40, 60, 60));
    EXPECT_EQ (view.bandSelector.getBounds(), juce::Rectangle<int> (10, 100, 80, 22));
    EXPECT_EQ (view.deleteButton.getBounds(), juce::Rectangle<int> (95, 100, 24, 22));
    EXPECT_EQ (view.outputKnob.getBounds(), juce::Rectangle<int> (645, 40, 60, 60));
    EXPECT_EQ (view.spectrumBox.getBounds(), juce::Rectangle<int> (635, 100, 70, 22));
    // The left edge is the Q knob's right edge plus 28 (75 + 60 + 28 = 163). On the right, 85 is
    // kept free: the output knob's 60 with 15 beside it and 10 before it.
    EXPECT_EQ (view.getGraphArea(), juce::Rectangle<int> (163, 40, 720 - 85 - 163, 86));
    // The repaint area is larger than the graph: 28 more on the left and 10 on the right, which
    // makes the 38, with 10 above and 14 below (10 + 86 + 14 = 110).
    EXPECT_EQ (view.getGraphRepaintArea(), juce::Rectangle<int> (135, 30, 720 - 85 - 163 + 38, 110));

    // At 1.5 times the design size every length is scaled and truncated on its own.
    lnf->uiScale = 1.5f;
    view.setBounds (0, 0, 1080, 240);
    // Truncated one by one: 75 x 1.5 = 112.5 gives 112, while 40 and 60 scale exactly to 60 and
    // 90.
    EXPECT_EQ (view.qKnob.getBounds(), juce::Rectangle<int> (112, 60, 90, 90));
    // The terms follow the design layout: 28 x 1.5 = 42 after the Q knob gives a left edge of 244.
    // On the right go 90, 22 (from 22.5) and 15, and the height is 150 less 14 x 1.5 = 21.
    EXPECT_EQ (view.getGraphArea(), juce::Rectangle<int> (112 + 90 + 42, 60, 1080 - 90 - 22 - 15 - 244, 150 - 21));
}

TEST_F (ParametricEQView, FrequencyAndGainMapOntoTheGraph)
{
    const auto g = view.getGraphArea().toFloat();
    ASSERT_FLOAT_EQ (view.getDisplayRange(), 48.0f);

    struct Case { float hz, x; };
    // The frequency axis is logarithmic, so its middle is the geometric mean of the ends: the
    // square root of 20 x 20000 is 632.456. Frequencies outside the ends are held at the nearest
    // edge instead of leaving the graph.
    for (auto c : { Case { 20.0f, g.getX() }, Case { 20000.0f, g.getRight() }, Case { 632.456f, g.getCentreX() },
                    Case { 5.0f, g.getX() }, Case { 40000.0f, g.getRight() } })
        EXPECT_NEAR (view.frequencyToX (c.hz), c.x, 0.01f) << c.hz << " Hz";

    EXPECT_NEAR (view.xToFrequency (g.getCentreX()), 632.456f, 0.01f);
    // The way back is limited too: 50 pixels left of the graph still gives 20 Hz, so a drag past
    // the edge cannot produce a frequency outside the axis.
    EXPECT_NEAR (view.xToFrequency (g.getX() - 50.0f), 20.0f, 1.0e-3f);
    EXPECT_NEAR (view.gainToY (48.0f), g.getY(), 1.0e-4f);
    EXPECT_NEAR (view.gainToY (-48.0f), g.getBottom(), 1.0e-4f);
    EXPECT_NEAR (view.yToGain (g.getCentreY()), 0.0f, 1.0e-4f);

    // Band gain multipliers: dB / GlobalGain, limited to -1..1; nothing while GlobalGain is 0.01 dB or less.
    EXPECT_NEAR (view.yToBandGain (view.gainToY (12.0f), 48.0f), 0.5f, 1.0e-5f);
    // The top edge alone is 48 dB, and 48 / 24 = 2 is already past the limit, so any point above
    // it gives 1.
    EXPECT_FLOAT_EQ (view.yToBandGain (g.getY() - 30.0f, 48.0f), 1.0f);
    set ("peq1GlobalGain", 0.0f);
    // With GlobalGain at 0 the quotient would have no meaning, so the result is 0 wherever the
    // pointer is.
    EXPECT_FLOAT_EQ (view.yToBandGain (g.getY(), 48.0f), 0.0f);
}

//==================================================================================================
// Adding, dragging, the wheel

TEST_F (ParametricEQView, DoubleClickInTheGraphAddsABandAtThePointer)
{
    ASSERT_EQ (bandCount(), 0);
    const auto p = graphPoint (0.25f, 0.25f);   // 24 dB up at range 48, GlobalGain 24: gain 1.0
    doubleClick (p);

    EXPECT_EQ (bandCount(), 1);
    EXPECT_EQ (lastTransaction(), "Add EQ Band");
    EXPECT_NEAR (value (id ("Freq", 0)), view.xToFrequency (p.x), 0.5f);
    EXPECT_NEAR (value (id ("Gain", 0)), 1.0f, 1.0e-5f);
    EXPECT_FLOAT_EQ (value (id ("Q", 0)), 0.5f);
    EXPECT_EQ ((int) value (id ("Type", 0)), Type::peak);

    // The new band is selected: its editor opens and the selector shows it.
    EXPECT_EQ (view.getSelectedBand(), 0);
    ASSERT_NE (view.getBandEditor(), nullptr);
    EXPECT_EQ (view.getBandEditor()->getTitle(), "band 1");
    // The selector holds one entry more than there are bands: the "--" entry with id 1000, then
    // each band under its index plus one.
    EXPECT_EQ (view.bandSelector.getNumItems(), 2);
    EXPECT_EQ (view.bandSelector.getSelectedId(), 1);

    // A single undo has to take back the count and the new band's values together, so the whole
    // addition must lie in one transaction. The equaliser follows at once; the view only catches
    // up at its next refresh.
    undo().undo();
    EXPECT_EQ (bandCount(), 0);
    EXPECT_EQ (eq.getNumBands(), 0);

    // The next refresh sees the band gone: the selector lists none and the editor closes.
    view.refreshGraph();
    EXPECT_EQ (view.bandSelector.getNumItems(), 1);
    EXPECT_EQ (view.getSelectedBand(), -1);
    EXPECT_EQ (view.getBandEditor(), nullptr);

    undo().redo();
    EXPECT_EQ (bandCount(), 1);
    EXPECT_NEAR (eq.getBandGain (0), 1.0f, 1.0e-5f);
}

TEST_F (ParametricEQView, NoBandBeyondThirtyTwo)
{
    setBandCount (32);
    undo().beginNewTransaction ("before");
    // JUCE opens a new transaction only when an action is performed in it, so "before" needs a
    // real change to become the last one in the history. Otherwise the name check at the end would
    // find an older transaction.
    set ("peq1Output", 3.0f);
    tree().copyState();
    // copyState() first writes the current parameter values into the tree, so the text holds all
    // of them. Comparing whole texts catches a change to any parameter, not only to the band
    // count.
    const auto before = tree().copyState().createXml()->toString();

    // The point has to stay clear of the nodes: a double-click on a node removes its band, and the
    // test would then see 31 bands instead of a refused addition.
    doubleClick (graphPoint (0.9f, 0.9f));
    EXPECT_EQ (bandCount(), 32);
    EXPECT_EQ (tree().copyState().createXml()->toString(), before);
    EXPECT_EQ (lastTransaction(), "before") << "the add leaves its transaction empty";
}

TEST_F (ParametricEQView, DraggingANodeMovesItToThePointer)
{
    setBand (0, 1000.0f, 0.0f);
    setBandCount (1);
    settle();

    const juce::Point<float> target { graphPoint (0.75f, 0.0f).x, view.gainToY (12.0f) };   // +12 dB: Gain 0.5 at GlobalGain 24
    // The path has a stop on the way, so two drag events write the band. Only the last one decides
    // where it ends up.
    dragBand (nodeOf (0), { graphPoint (0.5f, 0.5f), target });

    EXPECT_EQ (lastTransaction(), "Drag EQ Band");
    EXPECT_NEAR (value (id ("Freq", 0)), view.xToFrequency (target.x), 0.5f);
    EXPECT_NEAR (value (id ("Gain", 0)), 0.5f, 1.0e-4f);
    EXPECT_EQ (view.getSelectedBand(), 0);

    // Both drag events share the transaction begun for the gesture, so one undo goes back to the
    // values before the press and skips the stop in between.
    undo().undo();
    EXPECT_FLOAT_EQ (value (id ("Freq", 0)), 1000.0f);
    EXPECT_FLOAT_EQ (value (id ("Gain", 0)), 0.0f);
    undo().redo();
    EXPECT_NEAR (value (id ("Gain", 0)), 0.5f, 1.0e-4f);
}

TEST_F (ParametricEQView, ADragAboveTheTopWritesFullGainAndKeepsItsScale)
{
    setBand (0, 1000.0f, 0.5f);   // +12 dB: range 12... with GlobalGain 24 the scale fits the band
    setBandCount (1);
    settle();
    const auto rangeAtStart = view.getDisplayRange();
    ASSERT_FLOAT_EQ (rangeAtStart, 12.0f);

    // The gesture is sent step by step, not through dragBand(), because the test has to paint
    // while the button is still down.
    view.mouseDown (at (nodeOf (0)));
    view.mouseDrag (at (graphPoint (0.5f, -0.5f)));   // far above the graph
    EXPECT_FLOAT_EQ (value (id ("Gain", 0)), 1.0f) << "the multiplier is limited";

    // During the drag the scale stays, although the band now reaches +24 dB.
    settle();
    // If the scale were fitted during the drag, the same pointer height would stand for another
    // gain after each paint and the node would slide away from the pointer.
    EXPECT_FLOAT_EQ (view.getDisplayRange(), rangeAtStart);
    EXPECT_NEAR (view.gainToY (12.0f), view.getGraphArea().toFloat().getY(), 1.0e-4f);

    view.mouseUp (at (graphPoint (0.5f, -0.5f)));
    settle();
    EXPECT_FLOAT_EQ (view.getDisplayRange(), 24.0f) << "the next paint after the release fits the scale again";
}

TEST_F (ParametricEQView, WheelOverANodeChangesItsQWithinLimits)
{
    setBand (0, 1000.0f, 0.25f, 0.9f);
    setBandCount (1);
    settle();

    // Each wheel unit is worth 0.05, and each case starts from the Q the one before left: 0.9 +
    // 0.05 = 0.95, then 0.95 + 0.2 is held at 1, then 1 - 1.5 is held at 0.1, then 0.1 + 0.1 =
    // 0.2. Changing the order changes the expected values.
    struct Case { float deltaY, expected; };

    for (auto c : { Case { 1.0f, 0.95f }, Case { 4.0f, 1.0f }, Case { -30.0f, 0.1f }, Case { 2.0f, 0.2f } })
    {
        view.mouseWheelMove (at (nodeOf (0)), wheel (c.deltaY));
        EXPECT_NEAR (value (id ("Q", 0)), c.expected, 1.0e-5f) << "wheel " << c.deltaY;
        EXPECT_EQ (lastTransaction(), "Adjust EQ Band Q");
    }

    // Away from the nodes the wheel does nothing.
    view.mouseWheelMove (at (graphPoint (0.05f, 0.9f)), wheel (1.0f));
    EXPECT_NEAR (value (id ("Q", 0)), 0.2f, 1.0e-5f);
}

TEST_F (ParametricEQView, OverlappingNodesGiveTheLowerBand)
{
    // On a graph 472 pixels wide, 1000 and 1010 Hz are less than one pixel apart, so every point
    // on one node also hits the other.
    setBand (0, 1000.0f, 0.25f, 0.5f);
    setBand (1, 1010.0f, 0.26f, 0.5f);
    setBandCount (2);
    settle();
    const auto p = nodeOf (1);
    ASSERT_EQ (view.findBandAt (p.toInt()), 0);

    view.mouseDown (at (p));
    view.mouseUp (at (p));
    EXPECT_EQ (view.getSelectedBand(), 0);

    // Two units down take 0.1 off, from 0.5 to 0.4. Band 1 must keep its 0.5, which shows that the
    // wheel picks its band by the same rule as the press.
    view.mouseWheelMove (at (p), wheel (-2.0f));
    EXPECT_NEAR (value (id ("Q", 0)), 0.4f, 1.0e-5f);
    EXPECT_NEAR (value (id ("Q", 1)), 0.5f, 1.0e-5f);

    doubleClick (p);
    EXPECT_EQ (bandCount(), 1);
    EXPECT_NEAR (value (id ("Freq", 0)), 1010.0f, 0.5f) << "band 0 went, band 1 moved down";
}

TEST_F (ParametricEQView, HitRadiusIsTwiceTheDrawnRadius)
{
    setBand (0, 1000.0f, 0.0f);
    setBandCount (1);
    settle();
    const auto c = nodeOf (0);

    // toInt() cuts off the fraction, which moves this probe a little towards the node and the next
    // one, above the node, a little away from it. Rounding therefore cannot turn either answer
    // round.
    EXPECT_EQ (view.findBandAt ((c + juce::Point<float> (15.0f, 0.0f)).toInt()), 0);
    EXPECT_EQ (view.findBandAt ((c + juce::Point<float> (0.0f, -17.5f)).toInt()), -1);

    // A press away from every node neither selects nor deselects.
    view.selectBand (0);
    view.mouseDown (at (graphPoint (0.05f, 0.9f)));
    view.mouseUp (at (graphPoint (0.05f, 0.9f)));
    EXPECT_EQ (view.getSelectedBand(), 0);
}

//==================================================================================================
// Removing bands

TEST_F (ParametricEQView, RemovingABandShiftsTheOthersAndTheirModulation)
{
    setBand (0, 100.0f, 0.1f, 0.2f, Type::lowShelf);
    setBand (1, 1000.0f, 0.2f, 0.3f, Type::peak);
    setBand (2, 5000.0f, -0.3f, 0.4f, Type::highShelf);
    // The flag differs from its default, so the test can tell whether it moves down with the rest
    // of the band.
    set (id ("Active", 2), 0.0f);
    setBandCount (3);
    settle();

    // Each parameter gets a depth of its own, so a modulation found after the removal can be
    // traced back to where it came from.
    auto lfo = [] (float depth) { bo::modulation::ModulationSettings s; s.lfoEnabled = true; s.lfoDepth = depth; return s; };
    modulation().setModulation (id ("Freq", 1), lfo (0.11f));
    modulation().setModulation (id ("Gain", 2), lfo (0.22f));
    modulation().setModulation (id ("Q", 2), lfo (0.33f));

    doubleClick (nodeOf (1));

    EXPECT_EQ (lastTransaction(), "Remove EQ Band");
    EXPECT_EQ (bandCount(), 2);
    EXPECT_EQ (eq.getNumBands(), 2);

    // The former band 2 now sits at index 1, in the tree and in the equaliser.
    EXPECT_FLOAT_EQ (value (id ("Freq", 1)), 5000.0f);
    EXPECT_FLOAT_EQ (value (id ("Gain", 1)), -0.3f);
    EXPECT_FLOAT_EQ (value (id ("Q", 1)), 0.4f);
    EXPECT_EQ ((int) value (id ("Type", 1)), Type::highShelf);
    EXPECT_FLOAT_EQ (value (id ("Active", 1)), 0.0f);
    EXPECT_FLOAT_EQ (eq.getBandFrequency (1), 5000.0f);
    EXPECT_EQ (eq.getBandType (1), Type::highShelf);
    EXPECT_FALSE (eq.isBandActive (1));
    EXPECT_FLOAT_EQ (value (id ("Freq", 0)), 100.0f);

    // The freed slot holds a fresh band.
    EXPECT_EQ ((int) value (id ("Type", 2)), Type::peak);
    EXPECT_FLOAT_EQ (value (id ("Freq", 2)), 1000.0f);
    EXPECT_FLOAT_EQ (value (id ("Gain", 2)), 0.0f);
    EXPECT_FLOAT_EQ (value (id ("Q", 2)), 0.5f);
    EXPECT_FLOAT_EQ (value (id ("Active", 2)), 1.0f);

    // Band 2's modulation moved to band 1; band 1's own is gone.
    EXPECT_FALSE (modulation().hasModulation (id ("Freq", 1)));
    // The depths 0.22 and 0.33 were set on band 2. Band 1's frequency had 0.11, and as band 2 had
    // no frequency modulation to put in its place, none may be left there.
    EXPECT_FLOAT_EQ (modulation().getModulation (id ("Gain", 1)).lfoDepth, 0.22f);
    EXPECT_FLOAT_EQ (modulation().getModulation (id ("Q", 1)).lfoDepth, 0.33f);
    EXPECT_FALSE (modulation().hasModulation (id ("Gain", 2)));

    // The removal closes the band editor and leaves the selector empty.
    EXPECT_EQ (view.getSelectedBand(), -1);
    EXPECT_EQ (view.getBandEditor(), nullptr);
    EXPECT_EQ (view.bandSelector.getNumItems(), 3);
    EXPECT_EQ (view.bandSelector.getSelectedId(), 1000);

    // Undo brings the three bands back (the modulation moves stay).
    undo().undo();
    EXPECT_EQ (bandCount(), 3);
    EXPECT_FLOAT_EQ (value (id ("Freq", 1)), 1000.0f);
    EXPECT_FLOAT_EQ (value (id ("Freq", 2)), 5000.0f);
    EXPECT_FLOAT_EQ (value (id ("Active", 2)), 0.0f);
    EXPECT_FLOAT_EQ (value (id ("Active", 1)), 1.0f);
    EXPECT_EQ (eq.getNumBands(), 3);
    EXPECT_FLOAT_EQ (eq.getBandFrequency (1), 1000.0f);
    // Only parameter values are in the undo history. The moved modulation therefore stays at band
    // 1 although the bands are back in their old places.
    EXPECT_TRUE (modulation().hasModulation (id ("Gain", 1)));

    undo().redo();
    EXPECT_EQ (bandCount(), 2);
    EXPECT_FLOAT_EQ (value (id ("Freq", 1)), 5000.0f);
}

TEST_F (ParametricEQView, DeleteButtonRemovesTheSelectedBand)
{
    setBand (0, 200.0f, 0.1f);
    setBand (1, 2000.0f, 0.2f);
    setBandCount (2);

    view.deleteButton.triggerClick();
    // triggerClick() only posts a message, so the click arrives once the message loop runs.
    // Without this line the count would be checked before the button had done anything.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (bandCount(), 2) << "nothing without a selection";

    // The bands came from the tree, not from the view: a refresh lists them.
    view.refreshGraph();
    ASSERT_EQ (view.bandSelector.getNumItems(), 3);

    // The synchronous notification makes the view handle the choice before the call returns, so
    // the selection can be checked on the next line without running the message loop.
    view.bandSelector.setSelectedId (1, juce::sendNotificationSync);
    ASSERT_EQ (view.getSelectedBand(), 0);
    view.deleteSelectedBand();
    EXPECT_EQ (lastTransaction(), "Delete EQ Band");
    EXPECT_EQ (bandCount(), 1);
    EXPECT_FLOAT_EQ (value (id ("Freq", 0)), 2000.0f);
}

//==================================================================================================
// Selection and the band editor

TEST_F (ParametricEQView, TheBandEditorFollowsTheSelection)
{
    // Band b sits at 100 x (b + 1) Hz, so a frequency read from a knob tells which band it is
    // bound to: 500 means band 4 and 300 means band 2.
    for (int b = 0; b < 6; ++b)
        setBand (b, 100.0f * (float) (b + 1), 0.1f);

    setBandCount (6);
    view.selectBand (4);

    auto* panel = view.getBandEditor();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getTitle(), "band 5");
    // The view is 160 high and the panel starts at 159, so the two overlap by one pixel row. The
    // panel ends at 229, inside the parent's height of 280.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 159, 339, 70)) << "below the view, left edges aligned";
    EXPECT_EQ (panel->freqKnob.parameterId, "peq1Freq4");
    EXPECT_DOUBLE_EQ (panel->freqKnob.getValue(), 500.0);

    // Choosing "HP 6dB" writes type 2 to band 4, and the graph fits its scale again.
    settle();
    // Item ids are the type plus one, because JUCE reserves id 0 for "nothing selected": id 3 is
    // type 2.
    panel->typeBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ ((int) value (id ("Type", 4)), Type::highPass6dB);

    // Another band: the same panel, rebound and retitled.
    view.selectBand (2);
    EXPECT_EQ (view.getBandEditor(), panel);
    EXPECT_EQ (panel->getTitle(), "band 3");
    EXPECT_EQ (panel->qKnob.parameterId, "peq1Q2");
    EXPECT_DOUBLE_EQ (panel->freqKnob.getValue(), 300.0);
    panel->freqKnob.setValue (333.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (value (id ("Freq", 2)), 333.0f);
    EXPECT_FLOAT_EQ (value (id ("Freq", 4)), 500.0f) << "the old band is no longer bound";

    // The selector's "--" deselects and closes the panel; an out-of-range index selects nothing.
    view.bandSelector.setSelectedId (1000, juce::sendNotificationSync);
    EXPECT_EQ (view.getSelectedBand(), -1);
    EXPECT_EQ (view.getBandEditor(), nullptr);
    // Six bands have the indices 0 to 5, so 6 is the first one out of range.
    view.selectBand (6);
    EXPECT_EQ (view.getSelectedBand(), -1);
    EXPECT_EQ (view.getBandEditor(), nullptr);
}

TEST_F (ParametricEQView, GainMultiplierOfTheEditorIsScaledByGlobalGainOnTheGraph)
{
    setBand (0, 1000.0f, 0.0f);
    setBandCount (1);
    view.selectBand (0);
    auto* panel = view.getBandEditor();
    ASSERT_NE (panel, nullptr);

    panel->gainKnob.setValue (0.5, juce::sendNotificationSync);
    settle();
    // The knob's 0.5 is a multiplier: 0.5 x 24 = 12 dB. A peak of exactly 12 still fits a scale of
    // 12, so the node sits on the graph's top edge.
    EXPECT_FLOAT_EQ (eq.getBandGainDb (0), 12.0f);
    EXPECT_NEAR (nodeOf (0).y, view.gainToY (12.0f), 1.0e-4f);
    EXPECT_FLOAT_EQ (view.getDisplayRange(), 12.0f);
}

TEST_F (ParametricEQView, SwitchingTheSlotOffGreysTheOpenBandEditor)
{
    setBandCount (1);
    view.selectBand (0);
    auto* panel = view.getBandEditor();
    ASSERT_NE (panel, nullptr);

    view.setOwnerDisabled (true);
    EXPECT_TRUE (panel->isOwnerDisabled());
    view.setOwnerDisabled (false);
    EXPECT_FALSE (panel->isOwnerDisabled());

    // A panel opened while the slot is off starts greyed.
    view.setOwnerDisabled (true);
    // Deselecting closes the panel, so the next selection has to open one anew. That new panel
    // must take the disabled state from the view, as no call of setOwnerDisabled() follows.
    view.selectBand (-1);
    view.selectBand (0);
    ASSERT_NE (view.getBandEditor(), nullptr);
    EXPECT_TRUE (view.getBandEditor()->isOwnerDisabled());
}

//==================================================================================================
// Display range and drawing

TEST_F (ParametricEQView, DisplayRangeFitsTheResponse)
{
    struct Case { const char* what; int bands; float gain, globalGain; float range; };
    // All bands share one centre frequency, so their levels in dB add up: 3 x 48 = 144 needs 192,
    // 10 x 48 = 480 fits 512, and 11 x 48 = 528 goes on to 1024. A cut counts by its size, so -12
    // dB gives 12. Without bands the scale is 48, not the smallest one.
    const Case cases[] = {
        { "no bands",                0, 0.0f,  24.0f, 48.0f },
        { "one band +3 dB",          1, 0.125f, 24.0f, 6.0f },
        { "one band -12 dB",         1, -0.5f, 24.0f, 12.0f },
        { "one band +24 dB",         1, 1.0f,  24.0f, 24.0f },
        { "three bands of +48 dB",   3, 1.0f,  48.0f, 192.0f },
        { "ten bands of +48 dB",     10, 1.0f, 48.0f, 512.0f },
        { "eleven bands of +48 dB",  11, 1.0f, 48.0f, 1024.0f },
    };

    for (const auto& c : cases)
    {
        set ("peq1GlobalGain", c.globalGain);

        for (int b = 0; b < c.bands; ++b)
            setBand (b, 1000.0f, c.gain, 1.0f);

        setBandCount (c.bands);
        // The range is worked out from the equaliser's present state on each call, while
        // getDisplayRange() returns the one in use on the graph, which changes only with a paint.
        EXPECT_FLOAT_EQ (view.computeDisplayRange(), c.range) << c.what;
        view.refreshGraph();
        settle();
        EXPECT_FLOAT_EQ (view.getDisplayRange(), c.range) << c.what;
    }
}

TEST_F (ParametricEQView, GridLinesFollowTheRange)
{
    // Ten +48 dB bands at 1 kHz: the scale is 512, with lines from -512 in steps of 192 and none at 0.
    set ("peq1GlobalGain", 48.0f);

    for (int b = 0; b < 10; ++b)
        setBand (b, 1000.0f, 1.0f, 1.0f);

    setBandCount (10);
    const auto image = settle();
    ASSERT_FLOAT_EQ (view.getDisplayRange(), 512.0f);
    writeSnapshot (image, "ParametricEQGraphRange512");

    // Sample at 30 Hz, left of every vertical grid line, where the curve is still near 0 dB, and
    // at 0 dB at 2 kHz, where the curve stands far above.
    const auto x = (int) view.frequencyToX (30.0f);
    // At this scale one pixel is about 12 dB (1024 dB over 86 pixels), so a level is only found to
    // the nearest row or so, and the curve must stay well away from the sampled levels.
    const auto lineAt = [&] (float db) { return image.getPixelAt (x, (int) view.gainToY (db)); };
    float hz[] = { 30.0f, 2000.0f }, magnitude[2];
    eq.getMagnitudeResponse (hz, magnitude, 2);
    // These two are preconditions: the curve must not run through the sampled pixels. Below 48 dB
    // at 30 Hz it cannot be taken for the line at +64, and above 96 dB at 2 kHz it does not cover
    // the empty place at 0 dB.
    ASSERT_LT (juce::Decibels::gainToDecibels (magnitude[0]), 48.0f);
    ASSERT_GT (juce::Decibels::gainToDecibels (magnitude[1]), 96.0f);
    const auto background = lnf->graphBackgroundColour;

    // Counting up from the bottom: -512 + 2 x 192 = -128, and one step more is +64. The steps pass
    // over 0, which the last check relies on.
    EXPECT_FALSE (closeTo (lineAt (-128.0f), background, 2)) << "a line at -128 dB";
    EXPECT_FALSE (closeTo (lineAt (64.0f), background, 2)) << "a line at +64 dB";
    EXPECT_TRUE (closeTo (image.getPixelAt ((int) view.frequencyToX (2000.0f), (int) view.gainToY (0.0f)), background, 2))
        << "no line at 0 dB";
}

TEST_F (ParametricEQView, WithoutBandsOnlyGridAndLabelsAreDrawn)
{
    const auto image = settle();
    writeSnapshot (image, "ParametricEQGraphEmpty");
    const auto g = view.getGraphArea();

    // The 0 dB line in full grid colour; the curve's colour appears nowhere along it.
    EXPECT_TRUE (closeTo (image.getPixelAt (g.getX() + 5, (int) view.gainToY (0.0f)), lnf->graphGridColour, 4));

    for (int x = g.getX(); x < g.getRight(); x += 7)
        for (int y = g.getY(); y < g.getBottom(); y += 3)
            ASSERT_FALSE (closeTo (image.getPixelAt (x, y), lnf->graphLineColour, 30)) << x << ", " << y;
}

TEST_F (ParametricEQView, TheCurveShowsWhatTheFiltersDo)
{
    // A known band set, heard through the slot's own equaliser, against the curve the graph draws.
    set ("eq1Enabled", 1.0f);
    set ("peq1GlobalGain", 24.0f);
    set ("peq1GlobalQ", 1.0f);
    // The high-pass, notch and low-pass bands have gain 0 and the shelves and the peak do not, so
    // the curve has to take in shapes that come from the filter type alone.
    setBand (0, 80.0f, 0.0f, 0.7f, Type::highPass);
    setBand (1, 250.0f, 0.5f, 0.6f, Type::lowShelf);
    setBand (2, 1200.0f, -0.75f, 0.9f, Type::peak);
    setBand (3, 3000.0f, 0.0f, 0.8f, Type::notch);
    setBand (4, 8000.0f, 0.25f, 0.5f, Type::highShelf);
    setBand (5, 14000.0f, 0.0f, 0.7f, Type::lowPass6dB);
    setBandCount (6);

    std::vector<float> l (256), r (256);

    for (int i = 0; i < 40; ++i)   // the switch fades in, the ramps settle
    {
        // The equaliser works in place, so the buffers hold its output after each round and must
        // be cleared for the next one. The 40 rounds make 10240 samples, about 0.2 s at 48 kHz.
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        eq.processStereo (l.data(), r.data(), 256);
    }

    // 32768 samples are about 0.7 s at 48 kHz, which gives the lowest band, at 80 Hz, time to ring
    // out. A response cut short would give wrong levels at low frequencies.
    const auto h = impulseResponse ([this] (float* a, float* b, int n) { eq.processStereo (a, b, n); }, 1 << 15);

    std::array<float, ParametricEQComponent::responsePoints> frequencies, drawnDb;
    view.computeResponse (frequencies, drawnDb);

    for (int k = 0; k < ParametricEQComponent::responsePoints; k += 9)
    {
        const auto hz = frequencies[(size_t) k];
        const auto heard = magnitudeDb (h, hz, 48000.0);

        // Deep in the notch and the high-pass the level is too low to compare closely.
        if (heard < -40.0)
            continue;

        EXPECT_NEAR (drawnDb[(size_t) k], heard, 0.05) << hz << " Hz";
    }

    // The drawn curve passes through those levels on the graph's own scale.
    settle();
    // The tolerance here is half a pixel, not a level: both values go through the same mapping, so
    // the check says that the difference cannot be seen on the graph.
    EXPECT_NEAR (view.gainToY (drawnDb[100]), view.gainToY ((float) magnitudeDb (h, frequencies[100], 48000.0)), 0.5f);
}

//==================================================================================================
// Spectra

TEST_F (ParametricEQView, SpectrumBoxFollowsTheSlotsAnalyserChoice)
{
    set ("eq1FFTMode", 3.0f);
    // As in the band editor's type box, the item id is the parameter value plus one: mode 3 shows
    // as id 4, and choosing id 2 below writes mode 1.
    EXPECT_EQ (view.spectrumBox.getSelectedId(), 4);

    view.spectrumBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ ((int) value ("eq1FFTMode"), 1);
}

TEST_F (ParametricEQView, SpectraSinkWhileTheSlotIsOffAndClearWhenTheAnalyserStops)
{
    set ("eq1FFTMode", 3.0f);
    set ("eq1Enabled", 1.0f);
    set ("eq1Mode", 1.0f);

    // A loud sine through the slot: the analyser publishes spectra that the timer copies.
    processSine();

    view.refreshGraph();
    // The bin that holds the 1 kHz sine in a transform of 2048 points at 48 kHz: 1000 x 2048 /
    // 48000 = 42.67, rounded to 43.
    const auto bin = (size_t) std::lround (1000.0 * 2048.0 / 48000.0);
    const auto live = view.getPreSpectrum()[bin];
    // The level must start far above the floor of -100 dB, or the sinking checked below would be
    // too small to tell from standing still.
    ASSERT_GT (live, -40.0f);

    set ("eq1Enabled", 0.0f);

    for (int tick = 1; tick <= 10; ++tick)
    {
        view.refreshGraph();
        // Each refresh keeps 85 % of the distance to -100 dB. From -20 dB the first tick gives
        // -100 + 80 x 0.85 = -32, and after ten ticks about a fifth of the distance is left.
        EXPECT_NEAR (view.getPreSpectrum()[bin], -100.0f + (live + 100.0f) * std::pow (0.85f, (float) tick), 0.01f) << "tick " << tick;
    }

    set ("eq1FFTMode", 0.0f);
    view.refreshGraph();
    // With the analyser stopped the stored values are set to 0 in one step. They do not go on
    // sinking towards -100.
    EXPECT_FLOAT_EQ (view.getPreSpectrum()[bin], 0.0f);
    EXPECT_FLOAT_EQ (view.getPostSpectrum()[bin], 0.0f);
}

TEST_F (ParametricEQView, BandHashSeesEveryDrawnBandValue)
{
    setBand (0, 500.0f, 0.3f, 0.4f, Type::peak);
    setBandCount (1);
    const auto h0 = view.computeBandHash();
    EXPECT_EQ (view.computeBandHash(), h0) << "no change, same hash";

    struct Case { const char* id; float v; };

    for (auto c : { Case { "peq1Freq0", 501.0f }, Case { "peq1Gain0", 0.31f }, Case { "peq1Q0", 0.41f },
                    Case { "peq1Type0", 9.0f }, Case { "peq1GlobalGain", 23.0f }, Case { "peq1GlobalQ", 1.1f },
                    Case { "peq1NumBands", 2.0f } })
    {
        // The changes pile up from case to case, so each hash is compared with the one just before
        // its own change, not with h0.
        const auto before = view.computeBandHash();
        set (c.id, c.v);
        EXPECT_NE (view.computeBandHash(), before) << c.id;
    }

    // The first combine step over the common gain alone: (bits + golden ratio) modulo 2^32.
    setBandCount (0);
    set ("peq1GlobalGain", 24.0f);
    juce::uint32 bits;
    const float gain = eq.getGlobalGain();
    std::memcpy (&bits, &gain, 4);
    // The sum is cut to 32 bits before it goes into the 64-bit hash, so an overflow wraps round
    // and does not reach the upper half. It equals one combine step from a hash of 0, where the
    // other terms vanish.
    juce::uint64 expected = (juce::uint32) (bits + 2654435769u);
    const auto step = [&expected] (float v)
    {
        juce::uint32 b;
        std::memcpy (&b, &v, 4);
        // Later steps depend on the hash so far, so the order of the values counts: the common
        // gain, the common Q, then a value that is 0 here. Working on a copy of the float's bits
        // makes even the smallest change of a value visible.
        expected ^= expected * 64u + (juce::uint32) (b + 2654435769u) + (expected >> 2);
    };
    step (eq.getGlobalQ());
    step (0.0f);
    EXPECT_EQ (view.computeBandHash(), expected);
}

//==================================================================================================
// Randomisation and reset

TEST_F (ParametricEQView, RandomisingWithoutBandsChangesOnlyTheKnobs)
{
    // Puts all five parameters of all 32 bands into one text, so a single comparison shows whether
    // any of them changed, in use or not.
    const auto bandState = [this]
    {
        juce::String s;

        for (int b = 0; b < 32; ++b)
            for (auto* suffix : { "Freq", "Gain", "Q", "Type", "Active" })
                s << value (id (suffix, b)) << " ";

        return s;
    };

    const auto before = bandState();
    bool knobsMoved = false;

    // The registry moves the knobs; their attachments write the parameters asynchronously.
    for (int round = 0; round < 5 && ! knobsMoved; ++round)
    {
        view.randomise();
        runMessageLoopFor (20);
        // Both knobs must have left their defaults before the loop ends. A draw can land on a
        // default, so up to five rounds are allowed.
        knobsMoved = value ("peq1GlobalGain") != 24.0f && value ("peq1GlobalQ") != 1.0f;
    }

    EXPECT_TRUE (knobsMoved);
    EXPECT_EQ (bandState(), before);
    EXPECT_EQ (bandCount(), 0);
}

TEST_F (ParametricEQView, PanelRandomiseAndResetTouchTheBandsInUseOnly)
{
    for (int b = 0; b < 4; ++b)
        setBand (b, 700.0f, 0.3f, 0.3f, Type::notch);

    // Four bands are written but three are in use, which makes band 3 the witness: neither the
    // randomising nor the reset may touch it.
    setBandCount (3);
    view.selectBand (1);

    view.randomise();
    EXPECT_EQ (view.getSelectedBand(), -1) << "randomising clears the selection";
    EXPECT_EQ (bandCount(), 3);

    for (int b = 0; b < 3; ++b)
    {
        EXPECT_NE (value (id ("Freq", b)), 700.0f) << "band " << b;
        EXPECT_NE (value (id ("Q", b)), 0.3f) << "band " << b;
        EXPECT_NE (value (id ("Gain", b)), 0.3f) << "band " << b;
    }

    EXPECT_FLOAT_EQ (value (id ("Freq", 3)), 700.0f) << "a band beyond the count stays";

    // The panel reset keeps the band count and returns the bands in use to Peak / 1000 Hz / 0 / 0.5.
    set ("peq1GlobalGain", 40.0f);
    view.resetToDefaults();
    EXPECT_EQ (lastTransaction(), "Init Parametric EQ");
    EXPECT_EQ (bandCount(), 3);
    // The knob passes the reset on through an asynchronous notification, in its own time on a
    // busy machine.
    runMessageLoopUntil ([&] { return juce::approximatelyEqual (value ("peq1GlobalGain"), 24.0f); });
    EXPECT_FLOAT_EQ (value ("peq1GlobalGain"), 24.0f);

    for (int b = 0; b < 3; ++b)
    {
        EXPECT_EQ ((int) value (id ("Type", b)), Type::peak);
        EXPECT_FLOAT_EQ (value (id ("Freq", b)), 1000.0f);
        EXPECT_FLOAT_EQ (value (id ("Gain", b)), 0.0f);
        EXPECT_FLOAT_EQ (value (id ("Q", b)), 0.5f);
    }

    EXPECT_EQ ((int) value (id ("Type", 3)), Type::notch);
}

TEST_F (ParametricEQView, StripRandomiseGivesFullRandomBandsAndBlendsTheirModulation)
{
    for (int b = 0; b < 8; ++b)
        setBand (b, 1000.0f, 0.0f, 0.5f);

    setBandCount (8);
    // No notification is sent, so the view can only learn of the switch by reading its state when
    // it randomises.
    view.strip.affectsModulationToggle.setToggleState (true, juce::dontSendNotification);

    const bo::modulation::ModulationSettings defaults;
    view.randomiseBands (0.1f);
    EXPECT_EQ (lastTransaction(), "Randomize EQ Bands");

    // Each extreme starts at the opposite end of the frequency range, so the first band replaces
    // both.
    float lowest = 20000.0f, highest = 20.0f;

    for (int b = 0; b < 8; ++b)
    {
        lowest = juce::jmin (lowest, value (id ("Freq", b)));
        highest = juce::jmax (highest, value (id ("Freq", b)));

        // The modulation only moves a tenth of the way towards its draws.
        for (auto* suffix : { "Freq", "Q", "Gain" })
        {
            const auto s = modulation().getModulation (id (suffix, b));
            // Blending by 0.1 moves a setting a tenth of the way from its default to the drawn
            // value. For a setting whose range is 1 wide that is 0.1 at most, and the small extra
            // allows for rounding.
            EXPECT_NEAR (s.lfoDepth, defaults.lfoDepth, 0.1f + 1.0e-5f) << suffix << b;
            EXPECT_NEAR (s.rate, defaults.rate, 0.1f + 1.0e-5f) << suffix << b;
        }

        EXPECT_FALSE (modulation().hasModulation (id ("Type", b)));
    }

    // A weak amount still draws the values over their whole ranges (eight draws that all landed
    // within one octave of 1 kHz would have a chance of about 1 in 10^7).
    EXPECT_GT (highest / lowest, 2.0f);
}

TEST_F (ParametricEQView, LockedBandParametersSurviveEveryRandomiseAndReset)
{
    for (int b = 0; b < 2; ++b)
        setBand (b, 440.0f, 0.2f, 0.2f, Type::notch);

    setBandCount (2);
    // A lock means that the parameter is marked as not randomisable. Only band 1's frequency gets
    // one, so the rest of that band and the whole of band 0 stay free to change.
    processor.getRandomizableMap().setRandomizable (id ("Freq", 1), false);

    const std::function<void()> operations[] = {
        [this] { view.randomise(); },
        [this] { view.randomiseBands (1.0f); },
        [this] { view.resetToDefaults(); },
        [this] { setBandCount (2); view.initBands(); },
    };

    for (const auto& operation : operations)
    {
        // Band 0 and band 1's gain are written again before each operation, but band 1's frequency
        // is not: its 440 Hz has to last through all four operations in a row.
        setBand (0, 440.0f, 0.2f, 0.2f, Type::notch);
        set (id ("Gain", 1), 0.2f);
        operation();
        EXPECT_FLOAT_EQ (value (id ("Freq", 1)), 440.0f);
        EXPECT_FALSE (value (id ("Freq", 0)) == 440.0f && value (id ("Gain", 0)) == 0.2f) << "the unlocked band changed";
    }
}

TEST_F (ParametricEQView, StripResetLeavesNoBandsAndNoBandModulation)
{
    for (int b = 0; b < 3; ++b)
        setBand (b, 300.0f, 0.4f, 0.6f, Type::bandPass);

    setBandCount (3);
    // Band 20 lies far beyond the count of 3. It shows that this reset goes through all the bands,
    // unlike the panel's reset, which stops at the count.
    setBand (20, 300.0f, 0.4f, 0.6f, Type::bandPass);
    processor.getRandomizableMap().setRandomizable (id ("Gain", 2), false);

    bo::modulation::ModulationSettings lfo;
    lfo.lfoEnabled = true;
    modulation().setModulation (id ("Gain", 2), lfo);
    // Band 31 is the last one, and not in use, so this catches a clearing that ends too early or
    // only covers the bands in use.
    modulation().setModulation (id ("Q", 31), lfo);

    view.strip.resetAction();

    EXPECT_EQ (lastTransaction(), "Init EQ Bands");
    EXPECT_EQ (bandCount(), 0);
    EXPECT_EQ (view.bandSelector.getNumItems(), 1);
    EXPECT_FALSE (modulation().hasModulation (id ("Gain", 2))) << "also for a locked parameter";
    EXPECT_FALSE (modulation().hasModulation (id ("Q", 31)));
    EXPECT_FLOAT_EQ (value (id ("Gain", 2)), 0.4f) << "a locked value stays for when bands are added again";
    EXPECT_FLOAT_EQ (value (id ("Freq", 20)), 1000.0f) << "all 32 bands are reset";

    undo().undo();
    EXPECT_EQ (bandCount(), 3);
}

TEST_F (ParametricEQView, BandEditorStripActsOnTheSelectedBandOnly)
{
    for (int b = 0; b < 3; ++b)
        setBand (b, 600.0f, 0.1f, 0.5f, Type::peak);

    setBandCount (3);
    view.selectBand (1);
    auto* panel = view.getBandEditor();
    ASSERT_NE (panel, nullptr);

    // A right-click lock on the editor's Freq knob keeps the band's frequency.
    click (panel->freqKnob, mods::right);
    EXPECT_FALSE (processor.getRandomizableMap().isRandomizable (id ("Freq", 1)));

    panel->strip.randomiseAction (0.5f);
    EXPECT_EQ (lastTransaction(), "Randomize EQ Band");
    EXPECT_FLOAT_EQ (value (id ("Freq", 1)), 600.0f);
    // Q is free and must move, while the locked frequency above stays. The checks on bands 0 and 2
    // show that the neighbours on both sides are left alone.
    EXPECT_NE (value (id ("Q", 1)), 0.5f);
    EXPECT_FLOAT_EQ (value (id ("Freq", 0)), 600.0f);
    EXPECT_FLOAT_EQ (value (id ("Q", 2)), 0.5f);
    EXPECT_EQ (view.getSelectedBand(), 1) << "the selection and the editor stay";
    EXPECT_EQ (view.getBandEditor(), panel);

    panel->strip.resetAction();
    EXPECT_EQ (lastTransaction(), "Init EQ Band");
    // These are the values of a fresh band. Band 0 keeps its gain of 0.1, so the reset reaches no
    // further than the selected band.
    EXPECT_FLOAT_EQ (value (id ("Q", 1)), 0.5f);
    EXPECT_FLOAT_EQ (value (id ("Gain", 1)), 0.0f);
    EXPECT_FLOAT_EQ (value (id ("Gain", 0)), 0.1f);
}

TEST_F (ParametricEQView, KnobsCarryTheViewsRandomisationData)
{
    EXPECT_EQ (view.getRandomizationTags(), juce::StringArray ({ "global", "peq1", "tone" }));
    EXPECT_EQ (view.strengthKnob.parameterId, "peq1GlobalGain");
    EXPECT_EQ (view.qKnob.parameterId, "peq1GlobalQ");
    EXPECT_EQ (view.outputKnob.parameterId, "peq1Output");
    EXPECT_DOUBLE_EQ (view.strengthKnob.defaultValue, 24.0);
    EXPECT_DOUBLE_EQ (view.qKnob.defaultValue, 1.0);
    EXPECT_EQ (view.strengthKnob.tags, view.getRandomizationTags());
    EXPECT_TRUE (view.spectrumBox.parameterId.isEmpty()) << "the analyser box is never randomised";

    ParametricEQComponent unbound (*lnf);
    // Until a view is attached it has no parameter prefix to use as a tag, and "curveeq" stands in
    // its place.
    EXPECT_EQ (unbound.getRandomizationTags(), juce::StringArray ({ "global", "curveeq", "tone" }));

    // Without an equaliser every gesture does nothing.
    unbound.setBounds (0, 0, 720, 160);
    // The point lies inside the graph, where an attached view would add a band, so this exercises
    // the path that has to cope without an equaliser.
    unbound.mouseDoubleClick (mouseEvent (unbound, { 300.0f, 80.0f }, mods::left, 2));
    unbound.randomise();
    unbound.selectBand (0);
    EXPECT_EQ (unbound.getSelectedBand(), -1);
}

//==================================================================================================
// Picture

TEST_F (ParametricEQView, SnapshotWithBandsSpectrumAndBandEditor)
{
    set ("eq1Enabled", 1.0f);
    set ("eq1Mode", 1.0f);
    set ("eq1FFTMode", 3.0f);
    setBand (0, 90.0f, 0.0f, 0.7f, Type::highPass);
    setBand (1, 220.0f, 0.35f, 0.5f, Type::lowShelf);
    setBand (2, 900.0f, -0.4f, 0.8f, Type::peak);
    setBand (3, 2800.0f, 0.45f, 0.6f, Type::peak);
    setBand (4, 9000.0f, -0.2f, 0.5f, Type::highShelf);
    setBandCount (5);

    // Some guitar through the slot, so the spectra show.
    processRecording ("clean-riff.wav");
    // A fatal failure inside the helper only ends the helper, so the test must ask for it and stop
    // here itself. Otherwise it would go on to write a picture without the spectra.
    ASSERT_FALSE (HasFatalFailure());

    view.refreshGraph();
    view.selectBand (3);
    // The pointer goes over another band than the selected one, so the picture shows a hovered and
    // a selected node side by side and the two states can be told apart.
    view.mouseMove (at (nodeOf (2)));
    const auto image = settle();
    writeSnapshot (image, "ParametricEQComponent");

    ASSERT_NE (view.getBandEditor(), nullptr);
    EXPECT_EQ (view.getHoveredBand(), 2);
}
