#include "ControlTestHelpers.h"
#include "core/BoEffectAudioProcessor.h"
#include "gui/controls/TwoValueRotarySlider.h"
#include "gui/controls/TwoValueRotarySliderAttachment.h"

#include <gtest/gtest.h>

using namespace testutil;
using bo::gui::TwoValueRotarySlider;

namespace
{
class TwoValueRotarySliderTest : public testutil::GuiTest {};
class TwoValueRotarySliderAttachmentTest : public testutil::GuiTest {};

/** A slider of the two-value knob's standard size with the given scale. */
void setUpSlider (TwoValueRotarySlider& slider, double minimum, double maximum, double interval, double skew)
{
    slider.setBounds (0, 0, 100, 90);
    slider.setVisible (true);
    slider.setRange (minimum, maximum, interval, skew);
}
} // namespace

// The value <-> angle mapping with skew and interval, and the randomisation's proportion rule.
TEST_F (TwoValueRotarySliderTest, ValueMappingWithSkewAndInterval)
{
    struct Row { double minimum, maximum, interval, skew, value, angle; };
    const Row rows[] = {
        { 0.0, 10.0, 0.0, 1.0,  0.0, -2.34 },
        { 0.0, 10.0, 0.0, 1.0, 10.0,  2.34 },
        { 0.0, 10.0, 0.0, 1.0,  5.0,  0.0 },
        // skew 0.3 (a filter frequency): 20 + 19980 * 0.5^(1/0.3) lies at the middle of the travel
        { 20.0, 20000.0, 0.0, 0.3, 20.0 + 19980.0 * std::pow (0.5, 1.0 / 0.3), 0.0 },
        { 20.0, 20000.0, 0.0, 0.3, 20.0 + 19980.0 * std::pow (0.25, 1.0 / 0.3), -1.17 },
        // an empty range sits at the start
        { 5.0, 5.0, 0.0, 1.0, 5.0, -2.34 },
    };

    for (const auto& r : rows)
    {
        TwoValueRotarySlider slider;
        slider.setRange (r.minimum, r.maximum, r.interval, r.skew);
        EXPECT_NEAR (slider.valueToAngle (r.value), r.angle, 1.0e-9) << r.value;

        if (r.maximum > r.minimum)
            EXPECT_NEAR (slider.angleToValue (r.angle), r.value, 1.0e-6 * r.maximum) << r.angle;
    }

    TwoValueRotarySlider stepped;
    stepped.setRange (0.0, 10.0, 1.0, 1.0);
    EXPECT_EQ (stepped.angleToValue (0.1), 5.0) << "snapped to the interval";
    EXPECT_EQ (stepped.angleToValue (-9.0), 0.0) << "clamped below";
    EXPECT_EQ (stepped.angleToValue (9.0), 10.0) << "clamped above";

    TwoValueRotarySlider skewed;
    skewed.setRange (20.0, 20000.0, 1.0, 0.3);
    EXPECT_NEAR (skewed.proportionToValue (0.5), 20.0 + 19980.0 * std::pow (0.5, 1.0 / 0.3), 1.0e-9) << "no snapping";
    EXPECT_EQ (skewed.proportionToValue (2.0), 20000.0);
    EXPECT_EQ (skewed.proportionToValue (-1.0), 20.0);
}

// Setters clamp, snap and keep low <= high by exchanging; they notify only on a change.
TEST_F (TwoValueRotarySliderTest, SettersExchangeAndNotify)
{
    TwoValueRotarySlider slider;
    slider.setRange (0.0, 10.0, 0.5, 1.0);
    slider.setMinAndMaxValues (2.0, 6.0, juce::dontSendNotification);
    int notified = 0;
    slider.onValueChange = [&] { ++notified; };

    slider.setMinValue (8.2, juce::sendNotification);
    EXPECT_EQ (slider.lowValue, 6.0) << "the old high value becomes the low one";
    EXPECT_EQ (slider.highValue, 8.0) << "the new value, snapped, becomes the high one";
    EXPECT_EQ (notified, 1);

    slider.setMaxValue (1.1, juce::sendNotificationAsync);
    EXPECT_EQ (slider.lowValue, 1.0);
    EXPECT_EQ (slider.highValue, 6.0);
    EXPECT_EQ (notified, 2) << "any notification calls at once";

    slider.setMaxValue (6.0, juce::sendNotification);
    slider.setMinValue (1.0, juce::sendNotification);
    slider.setMinAndMaxValues (-5.0, 99.0, juce::dontSendNotification);
    EXPECT_EQ (notified, 2) << "no change (or no notification asked) calls nothing";
    EXPECT_EQ (slider.lowValue, 0.0);
    EXPECT_EQ (slider.highValue, 10.0);

    slider.setMinAndMaxValues (7.0, 3.0, juce::sendNotification);
    EXPECT_EQ (slider.lowValue, 3.0);
    EXPECT_EQ (slider.highValue, 7.0);

    slider.setRange (4.0, 5.0, 0.0, 1.0);
    EXPECT_EQ (slider.lowValue, 4.0);
    EXPECT_EQ (slider.highValue, 5.0);
}

// Drag and wheel stepping: with interval 1 over 0..10, one horizontal pixel (delta 0.5) does not
// move the thumb, two vertical pixels move it by exactly one step; Shift and Ctrl make it finer.
TEST_F (TwoValueRotarySliderTest, DragAndWheelStepping)
{
    TwoValueRotarySlider slider;
    setUpSlider (slider, 0.0, 10.0, 1.0, 1.0);
    slider.setMinAndMaxValues (2.0, 8.0, juce::dontSendNotification);

    const auto lowThumb = slider.getThumbPosition (2.0);
    slider.mouseDown (mouseEvent (slider, lowThumb, mods::left));
    ASSERT_EQ (slider.dragThumb, 1);

    slider.mouseDrag (mouseEvent (slider, lowThumb + juce::Point<float> (1.0f, 0.0f), mods::left));
    EXPECT_EQ (slider.lowValue, 2.0) << "one horizontal pixel is half a step of angle";

    slider.mouseDrag (mouseEvent (slider, lowThumb + juce::Point<float> (1.0f, -2.0f), mods::left));
    EXPECT_EQ (slider.lowValue, 3.0) << "two pixels up move by one interval";

    slider.mouseDrag (mouseEvent (slider, lowThumb + juce::Point<float> (1.0f, 38.0f), mods::left));
    EXPECT_NEAR (slider.lowValue, 3.0 - 40.0 * 0.0234 / 4.68 * 10.0, 0.5) << "forty pixels down";
    slider.mouseUp (mouseEvent (slider, { 10.0f, 10.0f }, mods::left));
    EXPECT_EQ (slider.dragThumb, 0);

    // Continuous scale: Shift drags ten times finer, Ctrl another twenty times.
    struct Row { juce::ModifierKeys mods; double perPixel; };
    const Row rows[] = { { mods::left, 0.0234 }, { mods::shiftLeft, 0.00234 }, { mods::ctrlLeft, 0.0234 * 0.05 } };

    for (const auto& row : rows)
    {
        TwoValueRotarySlider fine;
        setUpSlider (fine, 0.0, 100.0, 0.0, 1.0);
        fine.setMinAndMaxValues (50.0, 90.0, juce::dontSendNotification);
        fine.dragThumb = 1;
        fine.lastDragPosition = { 10.0f, 10.0f };
        fine.mouseDrag (mouseEvent (fine, { 10.0f, 0.0f }, row.mods));
        EXPECT_NEAR (fine.lowValue, 50.0 + 10.0 * row.perPixel / 4.68 * 100.0, 1.0e-9);
    }

    // Wheel: 0.05 of the travel per unit; a tiny step still moves by one interval.
    slider.setMinAndMaxValues (2.0, 8.0, juce::dontSendNotification);
    slider.mouseWheelMove (mouseEvent (slider, slider.getThumbPosition (8.0), mods::none), wheel (0.01f));
    EXPECT_EQ (slider.highValue, 9.0);
    slider.mouseWheelMove (mouseEvent (slider, slider.getThumbPosition (2.0), mods::none), wheel (0.0f, 0.01f));
    EXPECT_EQ (slider.lowValue, 1.0) << "a horizontal wheel counts negated";
    slider.mouseWheelMove (mouseEvent (slider, slider.getThumbPosition (1.0), mods::none), wheel (0.0f));
    EXPECT_EQ (slider.lowValue, 1.0) << "no delta, no move";

    TwoValueRotarySlider smooth;
    setUpSlider (smooth, 0.0, 100.0, 0.0, 1.0);
    smooth.setMinAndMaxValues (10.0, 90.0, juce::dontSendNotification);
    smooth.mouseWheelMove (mouseEvent (smooth, smooth.getThumbPosition (10.0), mods::shiftLeft.withoutMouseButtons()), wheel (1.0f));
    EXPECT_NEAR (smooth.lowValue, 10.0 + 0.5, 1.0e-9) << "Shift: a tenth of 5 % of the travel";
}

// Both thumbs at one angle: a click grabs the high thumb, the wheel moves the low one, and the host
// menu and modulation gestures pick the high id when it has one (else nothing / the low id as
// the rule says).
TEST_F (TwoValueRotarySliderTest, ThumbTies)
{
    TwoValueRotarySlider slider;
    setUpSlider (slider, 0.0, 10.0, 0.0, 1.0);
    slider.setMinAndMaxValues (5.0, 5.0, juce::dontSendNotification);
    slider.lowParameterId = "flt1HPFFreq";
    slider.highParameterId = "flt1LPFFreq";
    slider.setName ("HP/LP");
    const auto at = slider.getThumbPosition (5.0);

    slider.mouseDown (mouseEvent (slider, at, mods::left));
    EXPECT_EQ (slider.dragThumb, 2);
    slider.mouseUp (mouseEvent (slider, at, mods::left));

    slider.mouseWheelMove (mouseEvent (slider, at, mods::none), wheel (0.1f));
    EXPECT_GT (slider.highValue, 5.0) << "the low thumb moved up past the high one and they exchanged";
    EXPECT_EQ (slider.lowValue, 5.0);
    slider.setMinAndMaxValues (5.0, 5.0, juce::dontSendNotification);

    juce::String menuId, requestId, requestName, toggleId;
    slider.onParameterMenu = [&] (const juce::String& id, juce::Point<int>) { menuId = id; };
    slider.onModulationRequest = [&] (const juce::String& id, const juce::String& n, juce::Rectangle<int>) { requestId = id; requestName = n; };
    slider.onModulationToggle = [&] (const juce::String& id) { toggleId = id; };

    slider.mouseDown (mouseEvent (slider, at, mods::altLeft));
    slider.mouseDown (mouseEvent (slider, at, mods::ctrlLeft));
    slider.mouseDown (mouseEvent (slider, at, mods::ctrlShiftRight));
    EXPECT_EQ (menuId, "flt1LPFFreq");
    EXPECT_EQ (requestId, "flt1LPFFreq");
    EXPECT_EQ (requestName, "HP/LP High");
    EXPECT_EQ (toggleId, "flt1LPFFreq") << "Ctrl wins over Shift on a right click";

    // Near the low thumb with both ids: the low id and the " Low" name.
    slider.setMinAndMaxValues (1.0, 9.0, juce::dontSendNotification);
    slider.mouseDown (mouseEvent (slider, slider.getThumbPosition (1.0), mods::ctrlLeft));
    EXPECT_EQ (requestId, "flt1HPFFreq");
    EXPECT_EQ (requestName, "HP/LP Low");

    // The high thumb is nearer but has no id: nothing.
    slider.highParameterId = {};
    menuId = {};
    slider.mouseDown (mouseEvent (slider, slider.getThumbPosition (9.0), mods::altLeft));
    EXPECT_TRUE (menuId.isEmpty());
    EXPECT_EQ (slider.dragThumb, 0) << "consumed presses start no drag";
}

// Lock, random and double-click gestures on the range as one unit.
TEST_F (TwoValueRotarySliderTest, LockRandomAndDefaultGestures)
{
    BoEffectAudioProcessor processor;
    auto& locks = processor.getRandomizableMap();

    TwoValueRotarySlider slider;
    setUpSlider (slider, 0.0, 66.0, 0.0, 1.0);
    slider.groupId = "flangerMinDelay";
    slider.defaultLow = 1.0;
    slider.defaultHigh = 5.0;
    slider.updateRandomizableProperty();
    EXPECT_FALSE (slider.getProperties().contains ("randomizable")) << "no lock map: no property";

    slider.lockMap = &locks;
    slider.updateRandomizableProperty();
    EXPECT_TRUE ((bool) slider.getProperties()["randomizable"]);

    slider.mouseDown (mouseEvent (slider, { 10.0f, 10.0f }, mods::altRight));
    EXPECT_FALSE ((bool) slider.getProperties()["randomizable"]) << "a right click with Alt toggles the lock";
    EXPECT_FALSE (locks.isRandomizable ("flangerMinDelay"));

    int notified = 0;
    slider.onValueChange = [&] { ++notified; };
    slider.mouseDown (mouseEvent (slider, { 10.0f, 10.0f }, mods::shiftRight));
    EXPECT_EQ (notified, 1) << "random in one step, also while locked";
    EXPECT_LE (slider.lowValue, slider.highValue);

    slider.mouseDoubleClick (mouseEvent (slider, { 10.0f, 10.0f }, mods::right, 2));
    EXPECT_NE (slider.lowValue, 1.0) << "a double click with the right button is ignored";
    slider.mouseDoubleClick (mouseEvent (slider, { 10.0f, 10.0f }, mods::left, 2));
    EXPECT_EQ (slider.lowValue, 1.0);
    EXPECT_EQ (slider.highValue, 5.0);
}

// A click in the value strip opens an editor (left half low, right half high) filled with the value;
// typing sets the value on close; text that is not a number reads as 0, clamped into the range.
TEST_F (TwoValueRotarySliderTest, TextEntry)
{
    TwoValueRotarySlider slider;
    setUpSlider (slider, 20.0, 20000.0, 1.0, 0.3);
    slider.decimals = 0;
    slider.setMinAndMaxValues (100.0, 5000.0, juce::dontSendNotification);
    int notified = 0;
    slider.onValueChange = [&] { ++notified; };

    const auto strip = slider.getValueStripBounds();
    EXPECT_EQ (strip, juce::Rectangle<int> (0, 70, 100, 20));

    struct Row { float x; const char* typed; double low, high; };
    const Row rows[] = {
        { 20.0f, "250",   250.0, 5000.0 },
        { 80.0f, "12000", 250.0, 12000.0 },
        { 20.0f, "abc",   20.0,  12000.0 },  // not a number: 0, clamped to the minimum
        { 80.0f, "-0.4",  20.0,  20.0 },     // the high value falls to the minimum as well
    };

    for (const auto& row : rows)
    {
        slider.mouseDown (mouseEvent (slider, { row.x, (float) strip.getCentreY() }, mods::left));
        auto& label = row.x < 50.0f ? slider.lowEditor : slider.highEditor;
        ASSERT_TRUE (label.isVisible());
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), slider.formatValue (row.x < 50.0f ? slider.lowValue : slider.highValue));
        EXPECT_EQ (slider.dragThumb, 0) << "a click in the strip starts no drag";

        editor->setText (row.typed, false);
        label.hideEditor (false);

        EXPECT_FALSE (label.isVisible());
        EXPECT_EQ (slider.lowValue, row.low) << row.typed;
        EXPECT_EQ (slider.highValue, row.high) << row.typed;
    }

    EXPECT_EQ (notified, 4);
}

TEST_F (TwoValueRotarySliderTest, FormatValueNeverWritesANegativeZero)
{
    struct Row { int decimals; double value; const char* text; };
    const Row rows[] = {
        { 1, -0.04, "0.0" }, { 1, 0.04, "0.0" }, { 1, -0.06, "-0.1" }, { 2, 3.14159, "3.14" },
        { 0, 1234.5, "1235" }, { 0, -0.4, "0" }, { 0, 20000.0, "20000" },
    };

    for (const auto& row : rows)
    {
        TwoValueRotarySlider slider;
        slider.decimals = row.decimals;
        EXPECT_EQ (slider.formatValue (row.value), juce::String (row.text)) << row.value;
    }
}

// The attachment binds the range to two real parameters: the minimum parameter's scale, writes
// of both parameters on every change, one slider update per message-loop turn, and an exchanged
// display when the minimum is set above the maximum from outside.
TEST_F (TwoValueRotarySliderAttachmentTest, BindsBothParametersOfTheRealTree)
{
    BoEffectAudioProcessor processor;
    auto& tree = processor.getParameters();
    auto* hp = tree.getParameter ("flt1HPFFreq");
    auto* lp = tree.getParameter ("flt1LPFFreq");

    TwoValueRotarySlider slider;
    setUpSlider (slider, 0.0, 1.0, 0.0, 1.0);
    bo::gui::TwoValueRotarySliderAttachment attachment (tree, "flt1HPFFreq", "flt1LPFFreq", slider);

    EXPECT_EQ (slider.minimum, 20.0);
    EXPECT_EQ (slider.maximum, 20000.0);
    EXPECT_EQ (slider.interval, 1.0);
    EXPECT_FLOAT_EQ ((float) slider.skew, 0.3f);
    EXPECT_EQ (slider.lowParameterId, "flt1HPFFreq");
    EXPECT_EQ (slider.highParameterId, "flt1LPFFreq");
    EXPECT_EQ (slider.lowValue, 20.0);
    EXPECT_EQ (slider.highValue, 20000.0);

    // Dragging the low thumb writes both parameters; the maximum hears its unchanged value again.
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        int changes = 0;
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override {}
    } lpListener;
    lp->addListener (&lpListener);

    slider.setMinValue (440.0, juce::sendNotification);
    EXPECT_NEAR (hp->convertFrom0to1 (hp->getValue()), 440.0f, 0.5f);
    EXPECT_EQ (lpListener.changes, 1);
    EXPECT_NEAR (lp->convertFrom0to1 (lp->getValue()), 20000.0f, 0.5f);

    // Host automation: a burst on the minimum parameter gives one slider update in the next turn.
    int updates = 0;
    const auto writeBack = slider.onValueChange;
    slider.onValueChange = [&] { ++updates; writeBack(); };

    for (auto hz : { 100.0f, 200.0f, 300.0f, 1000.0f })
        hp->setValueNotifyingHost (hp->convertTo0to1 (hz));

    EXPECT_NEAR (slider.lowValue, 440.0, 0.5) << "the slider moves only on the message loop";
    runMessageLoopFor (20);
    EXPECT_NEAR (slider.lowValue, 1000.0, 0.5);
    EXPECT_EQ (updates, 1);

    // Minimum above maximum from outside: shown exchanged, the parameters left as they are.
    lp->setValueNotifyingHost (lp->convertTo0to1 (500.0f));
    hp->setValueNotifyingHost (hp->convertTo0to1 (3000.0f));
    runMessageLoopFor (20);
    EXPECT_NEAR (slider.lowValue, 500.0, 0.5);
    EXPECT_NEAR (slider.highValue, 3000.0, 0.5);
    EXPECT_NEAR (hp->convertFrom0to1 (hp->getValue()), 3000.0f, 0.5f);
    EXPECT_NEAR (lp->convertFrom0to1 (lp->getValue()), 500.0f, 0.5f);

    lp->removeListener (&lpListener);
}

TEST_F (TwoValueRotarySliderAttachmentTest, AMissingIdBindsNothing)
{
    BoEffectAudioProcessor processor;
    auto& tree = processor.getParameters();
    auto* hp = tree.getParameter ("flt1HPFFreq");
    const auto before = hp->getValue();

    TwoValueRotarySlider slider;
    setUpSlider (slider, 0.0, 10.0, 0.0, 1.0);
    slider.setMinAndMaxValues (2.0, 3.0, juce::dontSendNotification);

    {
        bo::gui::TwoValueRotarySliderAttachment attachment (tree, "flt1HPFFreq", "noSuchParameter", slider);
        EXPECT_FALSE (attachment.isBound());
        EXPECT_EQ (slider.maximum, 10.0) << "the slider keeps its own range";
        EXPECT_EQ (slider.lowValue, 2.0);
        EXPECT_TRUE (slider.lowParameterId.isEmpty());

        slider.setMinValue (5.0, juce::sendNotification);
        EXPECT_EQ (hp->getValue(), before) << "no change reaches a parameter";
    }
}

namespace
{
/** A point of the knob at an angle (radians clockwise from twelve o'clock) and radius. */
juce::Point<int> pointAt (const TwoValueRotarySlider& slider, double angle, float radius)
{
    const auto g = slider.getGeometry();
    return { juce::roundToInt (g.centreX + radius * (float) std::sin (angle)),
             juce::roundToInt (g.centreY - radius * (float) std::cos (angle)) };
}
} // namespace

// Drawing through the editor's look and feel: the range arc between the thumbs, band colours
// outside it, the outer ring only while unlocked, modulation arcs, and no value arc while disabled.
TEST_F (TwoValueRotarySliderTest, DrawsRangeRingBandsAndModulation)
{
    const auto background = lnf->groupBkgColour;

    struct Row
    {
        const char* name;
        bool unlocked, bands, enabled, lowModulated;
    };
    const Row rows[] = {
        { "unlocked",          true,  false, true,  false },
        { "locked",            false, false, true,  false },
        { "bands",             true,  true,  true,  false },
        { "modulated",         true,  false, true,  true },
        { "disabled",          true,  false, false, false },
    };

    std::vector<std::unique_ptr<TwoValueRotarySlider>> sliders;

    for (const auto& row : rows)
    {
        auto slider = std::make_unique<TwoValueRotarySlider>();
        slider->setLookAndFeel (lnf.get());
        setUpSlider (*slider, 20.0, 20000.0, 1.0, 0.3);
        slider->setName ("HP/LP");
        slider->suffix = " Hz";
        slider->decimals = 0;
        slider->setMinAndMaxValues (200.0, 5000.0, juce::dontSendNotification);
        slider->showBandColours = row.bands;
        slider->setEnabled (row.enabled);
        slider->getProperties().set ("randomizable", row.unlocked);

        if (row.lowModulated)
            slider->setLowModulationDisplay (true, 0.1f); // from the low thumb down towards the start

        const auto image = paintOver (*slider, background);
        const auto g = slider->getGeometry();
        const auto lowAngle = slider->valueToAngle (200.0), highAngle = slider->valueToAngle (5000.0);
        const auto colourAt = [&] (double angle, float radius) { auto p = pointAt (*slider, angle, radius); return image.getPixelAt (p.x, p.y); };

        const auto middle = (lowAngle + highAngle) / 2.0;
        EXPECT_TRUE (closeTo (colourAt (middle, g.arcRadius), row.enabled ? lnf->fillColour : lnf->sliderTrackColour, 40)) << row.name;
        EXPECT_TRUE (closeTo (colourAt (-2.0, g.arcRadius), row.bands ? lnf->lowFillColour : lnf->sliderTrackColour, 40)) << row.name;
        EXPECT_TRUE (closeTo (colourAt (2.2, g.arcRadius), row.bands ? lnf->highFillColour : lnf->sliderTrackColour, 40)) << row.name;
        EXPECT_TRUE (closeTo (colourAt (0.0, g.arcRadius + g.thickness), row.unlocked ? lnf->randomizableColour : background, 60)) << row.name;

        if (row.lowModulated)
        {
            const auto between = (lowAngle + (0.1 * 4.68 - 2.34)) / 2.0;
            EXPECT_TRUE (closeTo (colourAt (between, g.arcRadius), lnf->modulationColour, 60)) << "the low thumb's modulation arc";
        }

        sliders.push_back (std::move (slider));
    }

    std::vector<juce::Component*> row;
    for (auto& s : sliders)
        row.push_back (s.get());

    snapshotRow ({ row[0], row[1], row[2], row[3], row[4] }, lnf->groupBkgColour, "TwoValueRotarySlider-states");

    for (auto& s : sliders)
        s->setLookAndFeel (nullptr);
}

// Without the editor's look and feel nothing is drawn.
TEST_F (TwoValueRotarySliderTest, DrawsNothingWithoutTheEditorsLookAndFeel)
{
    TwoValueRotarySlider slider;
    setUpSlider (slider, 0.0, 1.0, 0.0, 1.0);
    slider.getProperties().set ("randomizable", true);
    const auto image = paintOver (slider, juce::Colours::black);

    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            ASSERT_EQ (image.getPixelAt (x, y), juce::Colours::black) << x << ", " << y;
}
