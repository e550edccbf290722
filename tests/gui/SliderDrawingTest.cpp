/*
 * Checks how the look and feel lays out and paints sliders. Layout is tested by comparing the
 * rectangles from getSliderLayout with tables; drawing is tested by painting a slider over a plain
 * background and sampling single pixels where a colour must or must not appear. State that a
 * slider lacks itself, such as modulation or the randomizable mark, reaches the drawing code
 * through the component's properties, so these have to be set before painting. The sample points
 * are worked out from fixed sizes and change with them.
 */
#include "GuiTestFixture.h"

#include <cmath>
#include <vector>

namespace
{
using S = juce::Slider;

// Holds the knob helpers. The centre (40, 35) in at() is a constant, so it fits only knobs from
// makeKnob at scale 1; another size or scale needs other numbers.
class SliderDrawing : public testutil::GuiTest
{
protected:
    /** An 80 x 80 knob with its 80 x 20 text box below: at scale 1 the knob's centre is (40, 35),
        the arc radius r = 26 and the arc thickness T = 8. */
    std::unique_ptr<S> makeKnob (double value)
    {
        auto knob = std::make_unique<S> (S::RotaryHorizontalVerticalDrag, S::TextBoxBelow);
        knob->setLookAndFeel (lnf.get());
        knob->setTextBoxStyle (S::TextBoxBelow, false, 80, 20);
        // The range comes before the value because a JUCE slider clamps a value to its current
        // range. With 0 to 1 the value is also its own normalised position.
        knob->setRange (0.0, 1.0);
        knob->setValue (value, juce::dontSendNotification);
        knob->setName ("drive");
        knob->setBounds (0, 0, 80, 80);
        // The knob still points at the fixture's look and feel, so it must not outlive the test
        // that asked for it.
        return knob;
    }

    /** The pixel on the knob's arc circle of the given radius at the angle (0 at twelve o'clock,
        clockwise positive). */
    static juce::Colour at (const juce::Image& image, float radius, float angle)
    {
        // Image y grows downwards, hence the minus before the cosine. For radius 26 and angle
        // -halfPi the point is (40 - 26, 35) = (14, 35), nine o'clock.
        return image.getPixelAt ((int) std::floor (40.0f + radius * std::sin (angle)),
                                 (int) std::floor (35.0f - radius * std::cos (angle)));
    }

    // The second property is the modulated position itself on the 0 to 1 track, not an offset from
    // the value: 0.8 on a knob at 0.25 means an arc from 0.25 to 0.8.
    static void modulate (S& knob, double modulatedNorm)
    {
        knob.getProperties().set ("hasModulation", true);
        knob.getProperties().set ("modulationModulatedNorm", modulatedNorm);
    }

    // Painted beneath the slider, so a pixel that still has this colour was left untouched by the
    // drawing code.
    const juce::Colour background { juce::Colours::white };
};

constexpr float halfPi = juce::MathConstants<float>::halfPi;
} // namespace

TEST_F (SliderDrawing, RotaryLayoutAndGeometryAtScaleOne)
{
    // Value 0.5 ends the value arc exactly at twelve o'clock, so the left half must show the fill
    // colour and the right half the bare track.
    auto knob = makeKnob (0.5);
    const auto layout = lnf->getSliderLayout (*knob);
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, 60, 80, 20));
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 80, 60));

    knob->getProperties().set ("randomizable", true);
    const auto image = testutil::paintOver (*knob, background);
    testutil::writeSnapshot (image, "knob-value-half-randomizable");

    EXPECT_TRUE (testutil::closeTo (at (image, 26.0f, -halfPi), lnf->fillColour)) << "value arc left of twelve o'clock";
    EXPECT_TRUE (testutil::closeTo (at (image, 26.0f, halfPi), lnf->sliderTrackColour)) << "track right of the value";
    // The track runs from -2.34 to 2.34 radians, so pi, straight down, falls into the opening.
    EXPECT_TRUE (testutil::closeTo (at (image, 26.0f, juce::MathConstants<float>::pi), background)) << "gap at the bottom";
    EXPECT_TRUE (testutil::closeTo (at (image, 34.0f, 0.0f), lnf->randomizableColour)) << "ring at r + T";
    EXPECT_TRUE (testutil::closeTo (at (image, 34.0f, -2.0f), lnf->randomizableColour));
    // 18 is r - T, the inner counterpart of the ring at r + T = 34.
    EXPECT_TRUE (testutil::closeTo (at (image, 18.0f, 0.0f), background)) << "nothing inside the arc";

    knob->getProperties().set ("randomizable", false);
    const auto locked = testutil::paintOver (*knob, background);
    EXPECT_TRUE (testutil::closeTo (at (locked, 34.0f, 0.0f), background)) << "a locked knob has no ring";
}

TEST_F (SliderDrawing, ModulationArcCoversTheSpanBetweenValueAndModulatedValue)
{
    struct Case
    {
        double value, modulated;
        float sampleAngle;
        bool expectArc;
        const char* what;
    };

    // Turns an angle into a track position: -2.34 gives 0, 0 gives 0.5 and 0.3 gives 2.64 / 4.68,
    // about 0.564. This lets the rows state a span in radians.
    const auto norm = [] (float angle) { return (double) ((angle + 2.34f) / 4.68f); };
    // The short spans are sampled at their middle, for example 0.15 for an arc from 0 to 0.3. The
    // last row spans 0 to 2.34, so the sample at -halfPi has to miss it.
    const std::vector<Case> cases {
        { 0.0, 1.0, halfPi, true, "value 0, modulation reaching 1: over the whole track" },
        { 0.0, 1.0, -halfPi, true, "... also on the left" },
        { 0.5, norm (0.3f), 0.15f, true, "0.3 rad above the value" },
        { 0.5, norm (-0.3f), -0.15f, true, "0.3 rad below the value: drawn over the value arc" },
        { 0.5, norm (0.009f), 0.0045f, false, "0.01 rad or less: no arc" },
        { 0.5, 1.0, -halfPi, false, "nothing outside the span" },
    };

    for (const auto& c : cases)
    {
        // A new knob per row, since the modulation properties would otherwise stay on it.
        auto knob = makeKnob (c.value);
        modulate (*knob, c.modulated);
        const auto image = testutil::paintOver (*knob, background);
        const auto pixel = at (image, 26.0f, c.sampleAngle);

        if (c.expectArc)
            EXPECT_TRUE (testutil::closeTo (pixel, lnf->modulationColour)) << c.what;
        else
            EXPECT_FALSE (testutil::closeTo (pixel, lnf->modulationColour)) << c.what;
    }

    // This knob only supplies a snapshot to look at; no pixel of it is checked.
    auto knob = makeKnob (0.25);
    modulate (*knob, 0.8);
    testutil::snapshot (*knob, "knob-modulated");
}

TEST_F (SliderDrawing, DisabledKnobKeepsTrackRingAndModulationButNoValueArc)
{
    // Value 0.8 lies at -2.34 + 0.8 * 4.68 = 1.404 radians and the modulated 0.2 at -1.404. The
    // sample at -2.2 would show the value arc on an enabled knob, 1.5 is bare track either way,
    // and 0.5 lies within the modulation span.
    auto knob = makeKnob (0.8);
    knob->getProperties().set ("randomizable", true);
    modulate (*knob, 0.2);
    knob->setEnabled (false);

    const auto image = testutil::paintOver (*knob, background);
    testutil::writeSnapshot (image, "knob-disabled");

    EXPECT_TRUE (testutil::closeTo (at (image, 26.0f, -2.2f), lnf->sliderTrackColour)) << "no value arc";
    EXPECT_TRUE (testutil::closeTo (at (image, 26.0f, 1.5f), lnf->sliderTrackColour));
    EXPECT_TRUE (testutil::closeTo (at (image, 34.0f, 0.0f), lnf->randomizableColour));
    EXPECT_TRUE (testutil::closeTo (at (image, 26.0f, 0.5f), lnf->modulationColour));
}

TEST_F (SliderDrawing, SliderLayoutTables)
{
    struct Case
    {
        S::SliderStyle style;
        S::TextEntryBoxPosition position;
        int width, height;
        float scale;
        juce::Rectangle<int> textBox, slider;
    };

    // Text-box size 50 x 16 (only linear styles use it); f = 20s, i = 4s.
    const std::vector<Case> cases {
        { S::Rotary, S::TextBoxBelow, 80, 80, 1.0f, { 0, 60, 80, 20 }, { 0, 0, 80, 60 } },
        { S::Rotary, S::TextBoxLeft,  80, 80, 1.0f, { 0, 60, 80, 20 }, { 0, 0, 80, 60 } },
        { S::Rotary, S::TextBoxAbove, 80, 80, 1.0f, { 0, 0, 80, 20 },  { 0, 20, 80, 60 } },
        { S::Rotary, S::TextBoxRight, 80, 80, 1.0f, { 30, 30, 50, 20 }, { 0, 0, 30, 80 } },
        { S::Rotary, S::NoTextBox,    80, 80, 1.0f, {},                { 0, 0, 80, 80 } },
        { S::Rotary, S::TextBoxBelow, 40, 40, 0.5f, { 0, 30, 40, 10 }, { 0, 0, 40, 30 } },
        { S::Rotary, S::TextBoxBelow, 30, 10, 1.0f, { 0, -10, 30, 20 }, { 0, 0, 30, 0 } },

        { S::LinearHorizontal, S::TextBoxLeft,  200, 40, 1.0f, { 0, 0, 50, 40 },   { 54, 0, 146, 40 } },
        { S::LinearHorizontal, S::TextBoxRight, 200, 40, 1.0f, { 150, 0, 50, 40 }, { 0, 0, 146, 40 } },
        { S::LinearHorizontal, S::TextBoxAbove, 200, 40, 1.0f, { 75, 0, 50, 16 },  { 0, 16, 200, 24 } },
        { S::LinearHorizontal, S::TextBoxBelow, 200, 40, 1.0f, { 75, 24, 50, 16 }, { 0, 0, 200, 24 } },
        { S::LinearHorizontal, S::TextBoxLeft,  200, 40, 0.5f, { 0, 0, 50, 40 },   { 52, 0, 148, 40 } },
        { S::LinearHorizontal, S::NoTextBox,    200, 40, 1.0f, {},                 { 0, 0, 200, 40 } },

        { S::LinearVertical, S::TextBoxLeft,  40, 200, 1.0f, { 0, 92, 50, 16 },   { 50, 0, 0, 200 } },
        { S::LinearVertical, S::TextBoxRight, 80, 200, 1.0f, { 30, 92, 50, 16 },  { 0, 0, 30, 200 } },
        { S::LinearVertical, S::TextBoxAbove, 80, 200, 1.0f, { 15, 0, 50, 16 },   { 0, 20, 80, 180 } },
        { S::LinearVertical, S::TextBoxBelow, 80, 200, 1.0f, { 15, 184, 50, 16 }, { 0, 0, 80, 180 } },
        { S::LinearVertical, S::TextBoxAbove, 80, 200, 0.5f, { 15, 0, 50, 16 },   { 0, 18, 80, 182 } },
    };

    for (const auto& c : cases)
    {
        S slider (c.style, c.position);
        slider.setTextBoxStyle (c.position, false, 50, 16);
        slider.setSize (c.width, c.height);
        // The scale must be set before the layout is requested. The slider does not have lnf
        // installed; it is only passed in as the thing to measure.
        lnf->uiScale = c.scale;

        const auto layout = lnf->getSliderLayout (slider);
        const auto what = "style " + std::to_string ((int) c.style) + ", text box " + std::to_string ((int) c.position)
                        + ", " + std::to_string (c.width) + " x " + std::to_string (c.height) + " at scale "
                        + std::to_string (c.scale);

        // Rectangles compare by position as well as size, so for a missing text box only emptiness
        // is asked for, not a particular origin.
        if (c.textBox.isEmpty())
            EXPECT_TRUE (layout.textBoxBounds.isEmpty()) << what;
        else
            EXPECT_EQ (layout.textBoxBounds, c.textBox) << what;

        EXPECT_EQ (layout.sliderBounds, c.slider) << what;
    }
}

TEST_F (SliderDrawing, LinearTracksAndMark)
{
    S fader (S::LinearHorizontal, S::TextBoxLeft);
    fader.setLookAndFeel (lnf.get());
    fader.setTextBoxStyle (S::TextBoxLeft, false, 50, 20);
    fader.setRange (0.0, 1.0);
    fader.setValue (0.5, juce::dontSendNotification);
    fader.setName ("mix");
    fader.setBounds (0, 0, 250, 40);
    fader.getProperties().set ("randomizable", true);

    const auto image = testutil::paintOver (fader, background);
    testutil::writeSnapshot (image, "fader-horizontal");

    // Track width min (0.25 * 40, 12) = 10 around y = 20; the value reaches the middle.
    const auto valueX = (int) fader.getPositionOfValue (0.5);
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (valueX - 20, 20), lnf->fillColour));
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (valueX + 20, 20), lnf->sliderTrackColour));
    // The track covers y 15 to 25 and the mark lies at 11, so y = 8 is above both.
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (valueX, 8), background));

    // The mark: lines 4 units above the track (y = 20 - 5 - 4 = 11) and left of its start
    // (the track starts at 50 + 4, the mark at 50).
    EXPECT_EQ ((int) fader.getPositionOfValue (0.0), 54);
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (valueX + 40, 11), lnf->randomizableColour));
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (50, 18), lnf->randomizableColour));
}

// The range between the two thumbs lies on the track itself, also when the slider's area does not
// start at the top of the component (here below a text box).
TEST_F (SliderDrawing, TwoValueRangeIsDrawnOnTheTrack)
{
    S range (S::TwoValueHorizontal, S::TextBoxAbove);
    range.setLookAndFeel (lnf.get());
    range.setTextBoxStyle (S::TextBoxAbove, false, 60, 20);
    range.setRange (0.0, 1.0);
    // As with a single value, the pair is set after the range because it is limited to it.
    range.setMinAndMaxValues (0.25, 0.75, juce::dontSendNotification);
    range.setBounds (0, 0, 200, 60);

    const auto image = testutil::paintOver (range, background);
    testutil::writeSnapshot (image, "range-horizontal");

    // The text box takes the top 20 of the 60 pixels, and the track runs through the middle of the
    // remaining 40, at y = 40. A range drawn without that offset would end up at y = 20.
    const auto trackY = 20 + 40 / 2;
    const auto middle = (int) range.getPositionOfValue (0.5);
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (middle, trackY), lnf->fillColour));
    // 0.1 lies outside the thumbs at 0.25 and 0.75, so only the bare track may show there.
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt ((int) range.getPositionOfValue (0.1), trackY), lnf->sliderTrackColour));
}
