/*
 * Drives a waveshaper curve editor with synthetic mouse events and box selections, then checks the
 * curve table of the model bound to it. The fixture owns one model and one editor bound to it;
 * strokes, presets and smoothing go in through the editor and are read back from the model. Curve
 * points are given in units of -1..1, where x maps to table entry (x + 1) * 512. Mouse calls act
 * at once, whereas randomisation and model changes from another thread need the message loop to
 * run before the box and model agree.
 */
#include "ControlTestHelpers.h"
#include "gui/bindings/RandomizationRegistry.h"
#include "gui/views/WaveshaperCurveEditor.h"

#include <thread>

using namespace testutil;
using bo::dsp::WaveshaperCurveModel;
using bo::gui::WaveshaperCurveEditor;

namespace
{

// Item ids are the shape value plus one, because a JUCE combo box reserves id 0 for "nothing
// selected". So soft clip, shape 1, is item 2, and the custom shape is the last of the 21 items.
constexpr int customItem = 21, softClipItem = 2;

using Table = std::array<float, WaveshaperCurveModel::tableSize>;

// Copies the table by value, so a snapshot taken before a stroke stays unchanged while the model
// is edited and the two can be compared entry by entry.
Table tableOf (const WaveshaperCurveModel& m)
{
    Table t {};
    std::copy (m.getTable().begin(), m.getTable().end(), t.begin());
    return t;
}

// Binds a fresh model to a 220 x 100 editor for each test. The helpers call the mouse handlers
// directly, so a stroke has taken effect when they return and needs no message loop.
class WaveshaperCurveEditorTest : public GuiTest
{
protected:
    WaveshaperCurveEditorTest()
    {
        // The saturator panel gives the editor its row height H and the width H + 120.
        editor.setSize (100 + 120, 100);
        // Nothing sets a shape on the model first, so tests start from its own default, soft clip.
        // Several of them rely on that when they expect softClipItem before or after an action.
        editor.setCurveModel (&model);
    }

    /** The editor position of a point in curve units (x and y -1..1, +1 at the top). */
    juce::Point<float> at (float x, float y) const
    {
        // Reads the current square, so positions stay right after a resize. With the default size
        // the square is 96 wide and starts at 2, 2, so at (0, 0.5) gives x = 2 + 0.5 * 96 = 50 and
        // y = 2 + 0.25 * 96 = 26.
        const auto area = editor.getCurveArea().toFloat();
        return { area.getX() + (x + 1.0f) * 0.5f * area.getWidth(), area.getY() + (1.0f - y) * 0.5f * area.getHeight() };
    }

    void press (juce::Point<float> p)   { editor.mouseDown (mouseEvent (editor, p)); }
    void drag (juce::Point<float> p)    { editor.mouseDrag (mouseEvent (editor, p)); }
    void release (juce::Point<float> p) { editor.mouseUp (mouseEvent (editor, p)); }

    Table table() const { return tableOf (model); }

    // The model is declared before the editor because members are destroyed in reverse order: the
    // editor, which was handed a pointer to it, goes first.
    WaveshaperCurveModel model;
    WaveshaperCurveEditor editor { *lnf };
};

} // namespace

//==================================================================================================
// Layout

TEST_F (WaveshaperCurveEditorTest, LayoutPutsTheSquareLeftAndBoxAndSmoothButtonToItsRight)
{
    struct Case { int height; juce::Rectangle<int> area, box, button; };
    // The square's side is the height minus a 2 pixel margin at both ends, and the box starts at
    // height + 7. The button starts at 26 and ends at most 2 above the bottom: at height 40 that
    // leaves 38 - 26 = 12, and at height 22 the box itself is cut to 18.
    const Case cases[] = {
        { 100, { 2, 2, 96, 96 }, { 107, 2, 111, 20 }, { 107, 26, 111, 20 } },
        { 60,  { 2, 2, 56, 56 }, { 67, 2, 111, 20 },  { 67, 26, 111, 20 } },
        { 40,  { 2, 2, 36, 36 }, { 47, 2, 111, 20 },  { 47, 26, 111, 12 } },   // the button takes what is left
        { 22,  { 2, 2, 18, 18 }, { 29, 2, 111, 18 },  { 29, 20, 111, 0 } },    // no room for a button
    };

    for (const auto& c : cases)
    {
        editor.setSize (c.height + 120, c.height);
        EXPECT_EQ (editor.getCurveArea(), c.area) << "height " << c.height;
        EXPECT_EQ (editor.presetBox.getBounds(), c.box) << "height " << c.height;
        EXPECT_EQ (editor.smoothButton.getBounds(), c.button) << "height " << c.height;
    }
}

TEST_F (WaveshaperCurveEditorTest, PresetBoxListsTheShapesAndBindingShowsTheModelsShape)
{
    ASSERT_EQ (editor.presetBox.getNumItems(), 21);
    EXPECT_EQ (editor.presetBox.getItemText (0), "Linear");
    EXPECT_EQ (editor.presetBox.getItemText (19), "OJD");
    EXPECT_EQ (editor.presetBox.getItemText (20), "Custom");
    EXPECT_EQ (editor.presetBox.getSelectedId(), softClipItem);
    EXPECT_EQ (model.getEditMode(), 1) << "binding marks the model as edited by the curve editor";

    WaveshaperCurveModel other;
    other.setShape (bo::dsp::WaveshaperShape::foldback);
    // Rebinding must refresh the box within the call, since no message loop runs before the next
    // check.
    editor.setCurveModel (&other);
    EXPECT_EQ (editor.presetBox.getSelectedId(), bo::dsp::WaveshaperShape::foldback + 1);
}

//==================================================================================================
// Drawing

TEST_F (WaveshaperCurveEditorTest, AClickWritesOneEntryAndTheBoxShowsCustomOnlyOnRelease)
{
    const auto before = table();
    // x = 0 lands on entry (0 + 1) * 512 = 512, the middle of the table.
    const auto p = at (0.0f, 0.5f);
    press (p);

    const auto after = table();
    EXPECT_FLOAT_EQ (after[512], 0.5f);

    for (size_t i = 0; i < after.size(); ++i)
    {
        if (i == 512)
            continue;

        // Compared exactly, without a tolerance: a click must leave the other entries untouched,
        // not merely close to their old values.
        ASSERT_EQ (after[i], before[i]) << "entry " << i << " changed";
    }

    EXPECT_EQ (model.getShape(), bo::dsp::WaveshaperShape::custom);
    EXPECT_EQ (editor.presetBox.getSelectedId(), softClipItem) << "the box changes only on release";

    release (p);
    EXPECT_EQ (editor.presetBox.getSelectedId(), customItem);
    EXPECT_FALSE (editor.isDrawing());
}

TEST_F (WaveshaperCurveEditorTest, AFastDragDrawsAStraightLineWithoutGaps)
{
    // One jump across the whole square: every entry gets the line between the two points.
    press (at (-1.0f, -0.5f));
    drag (at (1.0f, 0.5f));
    release (at (1.0f, 0.5f));

    const auto t = table();

    // The line rises from -0.5 at entry 0 to 0.5 at entry 1024, a gain of 1/1024 per entry. A drag
    // that wrote only its end points would leave soft clip values between them and fail here.
    for (int i = 0; i <= 1024; ++i)
        ASSERT_NEAR (t[(size_t) i], -0.5f + (float) i / 1024.0f, 1.0e-5f) << "entry " << i;

    // Right to left draws the same line as left to right.
    WaveshaperCurveModel reference;
    // The stroke covers entries 384 to 768, since (-0.25 + 1) * 512 = 384 and (0.5 + 1) * 512 =
    // 768. The entries 256 and 800 checked further down lie on either side of that range.
    reference.drawSegment (0.5f, 0.25f, -0.25f, -0.75f);

    press (at (0.5f, 0.25f));
    drag (at (-0.25f, -0.75f));
    release (at (-0.25f, -0.75f));

    for (int i = 384; i <= 768; ++i)
        ASSERT_NEAR (model.getTable()[(size_t) i], reference.getTable()[(size_t) i], 2.0e-3f) << "entry " << i;

    // Outside the second stroke the first one's line is kept.
    EXPECT_NEAR (model.getTable()[256], -0.25f, 1.0e-5f);
    EXPECT_NEAR (model.getTable()[800], -0.5f + 800.0f / 1024.0f, 1.0e-5f);
}

TEST_F (WaveshaperCurveEditorTest, PointsOutsideTheSquareStickToItsEdges)
{
    struct Case { const char* what; juce::Point<float> end; int index; float value; };
    const auto area = editor.getCurveArea().toFloat();
    // The expected values differ from what the straight line holds at those entries, so a lost
    // drag would be noticed. For example, entry 1024 is 1 on the line y = x, but a drag past the
    // right edge at mid height must pull it to 0.
    const Case cases[] = {
        { "above the top",         { area.getCentreX(), area.getY() - 40.0f },     512,  1.0f },
        { "below the bottom",      { area.getCentreX(), area.getBottom() + 40.0f }, 512, -1.0f },
        { "beyond the right edge", { area.getRight() + 60.0f, area.getCentreY() },  1024, 0.0f },
        { "beyond the left edge",  { area.getX() - 30.0f, area.getCentreY() },      0,    0.0f },
    };

    for (const auto& c : cases)
    {
        // Resets the curve so that one case's stroke cannot satisfy the next case's check.
        model.setShape (bo::dsp::WaveshaperShape::linear);
        press (at (0.0f, 0.0f));
        drag (c.end);
        release (c.end);
        EXPECT_FLOAT_EQ (model.getTable()[(size_t) c.index], c.value) << c.what;

        for (auto v : model.getTable())
            ASSERT_TRUE (v >= -1.0f && v <= 1.0f) << c.what;
    }
}

TEST_F (WaveshaperCurveEditorTest, StrokesStartOnlyInsideTheSquareAndOnlyWithAModel)
{
    const auto before = table();

    // A press on the box's side of the editor starts nothing; the drag after it draws nothing.
    press ({ 150.0f, 50.0f });
    // This drag is inside the square, so it would draw if the press at x = 150, right of the
    // square's edge at 98, had started a stroke.
    drag (at (0.0f, 0.9f));
    release (at (0.0f, 0.9f));
    EXPECT_EQ (table(), before);
    EXPECT_EQ (editor.presetBox.getSelectedId(), softClipItem);

    // A drag without a press draws nothing either.
    drag (at (0.5f, 0.9f));
    EXPECT_EQ (table(), before);

    // Without a model, the stroke, the smooth button and a preset choice must all be harmless. The
    // synchronous notification makes the preset handler run inside the call.
    WaveshaperCurveEditor unbound (*lnf);
    unbound.setSize (220, 100);
    unbound.mouseDown (mouseEvent (unbound, { 50.0f, 50.0f }));
    unbound.mouseDrag (mouseEvent (unbound, { 60.0f, 20.0f }));
    unbound.mouseUp (mouseEvent (unbound, { 60.0f, 20.0f }));
    unbound.smoothButton.mouseDown (mouseEvent (unbound.smoothButton, { 10.0f, 5.0f }));
    unbound.presetBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_FALSE (unbound.isDrawing());
}

//==================================================================================================
// Smoothing

TEST_F (WaveshaperCurveEditorTest, SmoothingPassesFollowTheFourthPowerOfTheClickPosition)
{
    struct Case { float amount; int passes; };

    // The values agree with 1 + 9998 * amount^4 with the fraction dropped: 0.5 gives 1 + 624.875,
    // so 625, and 0.25 gives 1 + 39.05, so 40. An amount of 0 still runs one pass.
    for (const auto& c : { Case { 0.0f, 1 }, Case { 0.5f, 625 }, Case { 1.0f, 9999 }, Case { 0.25f, 40 } })
        EXPECT_EQ (WaveshaperCurveEditor::smoothingPassesFor (c.amount), c.passes) << "amount " << c.amount;
}

TEST_F (WaveshaperCurveEditorTest, SmoothButtonEdgesGiveOneAndManyPasses)
{
    editor.presetBox.setSelectedId (bo::dsp::WaveshaperShape::foldbackX2 + 1, juce::sendNotificationSync);
    ASSERT_EQ (model.getShape(), bo::dsp::WaveshaperShape::foldbackX2);

    WaveshaperCurveModel once;
    once.setShape (bo::dsp::WaveshaperShape::foldbackX2);
    once.smooth (1);

    auto& button = editor.smoothButton;
    // The horizontal position sets the amount: x = 0 is amount 0, one pass. Smoothing happens on
    // the press, so no release is sent.
    button.mouseDown (mouseEvent (button, { 0.0f, 10.0f }));
    EXPECT_EQ (table(), tableOf (once));
    EXPECT_EQ (editor.presetBox.getSelectedId(), customItem);

    // The right edge runs 9999 passes: the folds are ironed out, the end values stay.
    WaveshaperCurveModel many;
    many.setShape (bo::dsp::WaveshaperShape::foldbackX2);
    // Repeats both clicks in order, because the second click smooths the already smoothed table
    // and the comparison below is exact.
    many.smooth (1);
    many.smooth (9999);
    const auto ends = std::make_pair (table()[0], table()[1024]);

    button.mouseDown (mouseEvent (button, { (float) button.getWidth(), 10.0f }));
    EXPECT_EQ (table(), tableOf (many));
    EXPECT_EQ (std::make_pair (table()[0], table()[1024]), ends);

    // The folds flatten: their peaks sink well below the once-smoothed ones.
    auto peak = [] (const Table& t)
    {
        auto highest = 0.0f;

        // Skips the first and last entries: smoothing keeps them, so a high end value would hide
        // how far the folds between them have sunk.
        for (size_t i = 1; i + 1 < t.size(); ++i)
            highest = juce::jmax (highest, std::abs (t[i]));

        return highest;
    };

    EXPECT_LT (peak (table()), 0.75f * peak (tableOf (once)));
}

//==================================================================================================
// Presets

TEST_F (WaveshaperCurveEditorTest, ChoosingAPresetReplacesADrawnCurve)
{
    press (at (-1.0f, 0.8f));
    drag (at (1.0f, 0.8f));
    release (at (1.0f, 0.8f));
    ASSERT_EQ (editor.presetBox.getSelectedId(), customItem);

    editor.presetBox.setSelectedId (softClipItem, juce::sendNotificationSync);
    EXPECT_EQ (model.getShape(), bo::dsp::WaveshaperShape::softClip);
    // At 0.5 the expected tanh (0.75) corresponds to tanh (1.5 * x).
    EXPECT_NEAR (model.lookup (0.5f), std::tanh (0.75f), 1.0e-5f);
    EXPECT_EQ (editor.presetBox.getSelectedId(), softClipItem);

    // "Custom" starts a fresh straight line.
    editor.presetBox.setSelectedId (customItem, juce::sendNotificationSync);
    EXPECT_EQ (model.getShape(), bo::dsp::WaveshaperShape::custom);

    for (int i = 0; i <= 1024; i += 128)
        EXPECT_NEAR (model.getTable()[(size_t) i], (float) i / 512.0f - 1.0f, 1.0e-6f);
}

TEST_F (WaveshaperCurveEditorTest, PresetAndSmoothingRunThroughTheActionWrapper)
{
    std::vector<std::function<void()>> held;
    // Stores the actions instead of running them, which separates the moment of the request from
    // the moment of the change.
    editor.actionWrapper = [&held] (std::function<void()> action) { held.push_back (std::move (action)); };

    editor.presetBox.setSelectedId (bo::dsp::WaveshaperShape::rectify + 1, juce::sendNotificationSync);
    editor.smoothButton.mouseDown (mouseEvent (editor.smoothButton, { 0.0f, 5.0f }));
    ASSERT_EQ (held.size(), 2u);
    EXPECT_EQ (model.getShape(), bo::dsp::WaveshaperShape::softClip) << "nothing runs before the wrapper runs it";

    // Run in the order they were queued: the preset first, then one smoothing pass, which turns
    // the rectify shape into a custom one.
    held[0]();
    EXPECT_EQ (model.getShape(), bo::dsp::WaveshaperShape::rectify);
    EXPECT_FLOAT_EQ (model.lookup (-0.5f), 0.5f);

    held[1]();
    EXPECT_EQ (model.getShape(), bo::dsp::WaveshaperShape::custom);
    EXPECT_EQ (editor.presetBox.getSelectedId(), customItem);

    // A wrapper that runs its action after the editor is gone: nothing happens.
    auto late = std::make_unique<WaveshaperCurveEditor> (*lnf);
    late->setCurveModel (&model);
    late->actionWrapper = [&held] (std::function<void()> action) { held.push_back (std::move (action)); };
    late->presetBox.setSelectedId (bo::dsp::WaveshaperShape::fuzz + 1, juce::sendNotificationSync);
    late.reset();
    // This is the action queued by the destroyed editor. The model is still alive, so a wrongly
    // applied preset would show up as fuzz instead of custom.
    held.back()();
    EXPECT_EQ (model.getShape(), bo::dsp::WaveshaperShape::custom);
    runMessageLoopFor (20);
}

TEST_F (WaveshaperCurveEditorTest, RegistryRandomiseAndResetReachThePreset)
{
    // The same lock map goes to the registry and to the editor, so the toggle further down
    // concerns both.
    bo::RandomizableMap locks;
    bo::RandomizationRegistry registry (locks);
    editor.setRandomization (&locks);
    registry.registerComboBox (&editor.presetBox);

    EXPECT_EQ (editor.presetBox.parameterId, "wsPreset");
    EXPECT_EQ (editor.presetBox.tags, juce::StringArray ({ "global", "saturator", "tone" }));
    EXPECT_EQ (editor.presetBox.defaultValue, softClipItem);
    EXPECT_TRUE ((bool) editor.presetBox.getProperties()["randomizable"]);

    // Randomise until the box lands on another shape: the model follows the box.
    for (int round = 0; round < 50 && editor.presetBox.getSelectedId() == softClipItem; ++round)
    {
        // One random pick may land on soft clip again, hence up to 50 rounds. The loop run after
        // it gives the change time to arrive before the box is read again.
        registry.randomise ({ "saturator" }, 1.0f);
        runMessageLoopFor (5);
    }

    ASSERT_NE (editor.presetBox.getSelectedId(), softClipItem);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return model.getShape() == editor.presetBox.getSelectedId() - 1; }));

    registry.resetToDefaults ({ "saturator" });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return model.getShape() == bo::dsp::WaveshaperShape::softClip; }));
    EXPECT_EQ (editor.presetBox.getSelectedId(), softClipItem);

    // A locked box keeps its preset through randomisation.
    locks.toggle ("wsPreset");
    // Called after the toggle so that the box's randomizable property is brought up to date with
    // the map before the next randomise.
    editor.presetBox.updateRandomizableProperty();

    for (int round = 0; round < 20; ++round)
        registry.randomise ({ "global" }, 1.0f);

    // Lets pending changes arrive first; checked straight away, the shape could look unchanged
    // only because a change was still on its way.
    runMessageLoopFor (20);
    EXPECT_EQ (model.getShape(), bo::dsp::WaveshaperShape::softClip);
}

//==================================================================================================
// A model replaced from a stored state

TEST_F (WaveshaperCurveEditorTest, AModelReplacedOnAnotherThreadUpdatesTheBoxSilently)
{
    WaveshaperCurveModel stored;
    stored.setShape (bo::dsp::WaveshaperShape::westCoast);
    const auto text = stored.toBase64();

    int boxChanges = 0;
    const auto handler = editor.presetBox.onChange;
    // Counts the notifications but still calls the original handler, so the editor behaves as
    // before while a repeated preset application becomes visible.
    editor.presetBox.onChange = [&] { ++boxChanges; handler(); };

    std::thread loader ([&] { model.fromBase64 (text); });
    // Joining first means the model is already replaced; only the box still has to catch up, which
    // happens while the message loop runs.
    loader.join();

    EXPECT_TRUE (runMessageLoopUntil ([&] { return editor.presetBox.getSelectedId() == bo::dsp::WaveshaperShape::westCoast + 1; }));
    // Keeps the loop running after the box has changed, so that a late change notification would
    // still be counted.
    runMessageLoopFor (20);
    EXPECT_EQ (boxChanges, 0) << "the box follows the model without applying the preset again";
    EXPECT_EQ (model.getTable(), stored.getTable());

    // A change that arrives after the editor is gone does nothing.
    auto gone = std::make_unique<WaveshaperCurveEditor> (*lnf);
    gone->setCurveModel (&model);
    std::thread late ([&] { model.fromBase64 (text); });
    late.join();
    // The editor is destroyed after the model change but before the loop runs again, so a pending
    // update finds its editor gone.
    gone.reset();
    runMessageLoopFor (20);
    EXPECT_EQ (model.getShape(), bo::dsp::WaveshaperShape::westCoast);
}

//==================================================================================================
// Picture

TEST_F (WaveshaperCurveEditorTest, SnapshotOfADrawnCurve)
{
    // A guitarist's curve: soft on the way up, a fold at the top, hard at the bottom.
    model.setShape (bo::dsp::WaveshaperShape::tubeWarm);
    // The stroke starts at x = 0.2, so the tube curve remains to the left of it and the picture
    // shows both parts.
    press (at (0.2f, 0.3f));
    drag (at (0.5f, 0.9f));
    drag (at (0.7f, 0.6f));
    drag (at (1.0f, 0.95f));
    release (at (1.0f, 0.95f));
    // Resizing after the stroke shows that the curve lives in the model's table, not in pixels: it
    // is redrawn for a square of 86 instead of 96.
    editor.setSize (90 + 120, 90);

    const auto image = snapshotRow ({ &editor }, lnf->backgroundColour, "WaveshaperCurveEditor");
    const auto area = editor.getCurveArea();

    // The graph background shows in a corner away from grid and curve.
    EXPECT_TRUE (closeTo (image.getPixelAt (10 + area.getX() + 3, 10 + area.getY() + 3), lnf->graphBackgroundColour));
}
