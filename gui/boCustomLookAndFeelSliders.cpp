// The slider part of boCustomLookAndFeel: the layout of knob or track and text box, the rotary
// knob with its value arc, randomisable ring and modulation arc, the linear tracks, and the
// invisible text box that only shows while the value is edited.

#include "gui/boCustomLookAndFeel.h"
#include "gui/FixedColours.h"

namespace
{
/** A knob's arc spans -2.34 .. +2.34 radians (0 at twelve o'clock, clockwise positive). */
constexpr float arcStart = -2.34f;
constexpr float arcEnd = 2.34f;
// Maps a 0..1 position to an angle as position * arcSpan + arcStart: 0.5 gives 0.5 * 4.68 - 2.34 =
// 0, straight up, and 0.75 gives 1.17.
constexpr float arcSpan = arcEnd - arcStart;

// Drops the fraction instead of rounding, so scaled sizes become whole pixels: 4 units at scale
// 1.3 are 5.2, hence 5.
int trunc (float v) noexcept { return (int) v; }

bool isTwoValue (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
}

bool isThreeValue (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::ThreeValueHorizontal || style == juce::Slider::ThreeValueVertical;
}

/** The slider shows its value while the mouse is over it (or one of its children) or a button is
    down on it; its name otherwise. */
bool showsValue (const juce::Slider& slider)
{
    return slider.isMouseOver (true) || slider.isMouseButtonDown (true);
}
} // namespace

// Depends only on the slider's current size, style and text box settings plus uiScale. Both
// drawing methods call it again to find where the name or value goes, so the painted text and the
// editable text box stay in the same place.
juce::Slider::SliderLayout boCustomLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    using S = juce::Slider;

    const auto local = slider.getLocalBounds();
    const auto x = local.getX(), y = local.getY(), w = local.getWidth(), h = local.getHeight();
    const auto tbW = slider.getTextBoxWidth(), tbH = slider.getTextBoxHeight();
    const auto position = slider.getTextBoxPosition();
    // Height of a rotary slider's text row. Rotary layouts use it in place of the slider's own
    // text box height; linear layouts use tbH or the full height.
    const auto f = trunc (20.0f * uiScale);
    // Gap between text and track, used only beside a horizontal track and above or below a
    // vertical one.
    const auto i = trunc (4.0f * uiScale);
    const auto nonNegative = [] (int v) { return juce::jmax (0, v); };

    S::SliderLayout layout;
    layout.sliderBounds = local;

    // Without a text box the slider takes the whole area and textBoxBounds stays empty.
    if (position == S::NoTextBox)
        return layout;

    // Clamps sizes but not positions: when the component is smaller than its text box, the
    // subtractions below go negative, and a zero size is stored instead.
    auto set = [&] (juce::Rectangle<int> box, juce::Rectangle<int> knob)
    {
        layout.textBoxBounds = box.withSize (nonNegative (box.getWidth()), nonNegative (box.getHeight()));
        layout.sliderBounds = knob.withSize (nonNegative (knob.getWidth()), nonNegative (knob.getHeight()));
    };

    if (slider.isRotary())
    {
        switch (position)
        {
            case S::TextBoxLeft:
            // A left text box is laid out like one below: a full-width row at the bottom. At scale
            // 1, a 60 x 80 slider gets a knob area of 60 x 60 and a text row of 60 x 20 starting
            // at y = 60.
            case S::TextBoxBelow: set ({ 0, h - f, w, f }, { x, y, w, h - f }); break;
            case S::TextBoxAbove: set ({ 0, 0, w, f }, { x, y + f, w, h - f }); break;
            case S::TextBoxRight: set ({ w - tbW, (h - f) / 2, tbW, f }, { x, y, w - tbW, h }); break;
            case S::NoTextBox:    break;
        }
    }
    else if (slider.isHorizontal())
    {
        switch (position)
        {
            // With w = 200, tbW = 60 and scale 1 the track starts at x = 64 and is 136 wide.
            case S::TextBoxLeft:  set ({ 0, 0, tbW, h }, { x + tbW + i, y, w - tbW - i, h }); break;
            case S::TextBoxRight: set ({ w - tbW, 0, tbW, h }, { x, y, w - i - tbW, h }); break;
            case S::TextBoxAbove: set ({ (w - tbW) / 2, 0, tbW, tbH }, { x, y + tbH, w, h - tbH }); break;
            case S::TextBoxBelow: set ({ (w - tbW) / 2, h - tbH, tbW, tbH }, { x, y, w, h - tbH }); break;
            case S::NoTextBox:    break;
        }
    }
    else
    {
        switch (position)
        {
            case S::TextBoxLeft:  set ({ 0, (h - tbH) / 2, tbW, tbH }, { x + tbW, y, w - tbW, h }); break;
            case S::TextBoxRight: set ({ w - tbW, (h - tbH) / 2, tbW, tbH }, { x, y, w - tbW, h }); break;
            case S::TextBoxAbove: set ({ (w - tbW) / 2, 0, tbW, tbH }, { x, y + tbH + i, w, h - tbH - i }); break;
            case S::TextBoxBelow: set ({ (w - tbW) / 2, h - tbH, tbW, tbH }, { x, y, w, h - i - tbH }); break;
            case S::NoTextBox:    break;
        }
    }

    return layout;
}

juce::Path boCustomLookAndFeel::makeArc (float cx, float cy, float radius, float from, float to) const
{
    juce::Path arc;
    // The final true starts a new sub-path, so no line joins the arc to an earlier point. Angles
    // are radians, clockwise from twelve o'clock.
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    return arc;
}

// The stroke is centred on radius and reaches thickness / 2 to either side. The caller sets the
// colour first.
void boCustomLookAndFeel::strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to,
                                     float thickness) const
{
    g.strokePath (makeArc (cx, cy, radius, from, to), juce::PathStrokeType (thickness, strokeJointStyle, strokeEndStyle));
}

void boCustomLookAndFeel::strokeLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float thickness) const
{
    // Goes through a path so that the shared joint and end cap styles apply to straight tracks as
    // well as to arcs.
    juce::Path line;
    line.startNewSubPath (from);
    line.lineTo (to);
    g.strokePath (line, juce::PathStrokeType (thickness, strokeJointStyle, strokeEndStyle));
}

// The two unnamed angles are the framework's rotary start and end; they are ignored, so a slider's
// own rotary range does not change the drawing. sliderPos is the 0..1 proportion.
void boCustomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float, float, juce::Slider& slider)
{
    const auto layout = getSliderLayout (slider);
    const auto s = uiScale;
    const auto W = juce::jmax (0.0f, (float) width - 20.0f * s);
    // Adds the text row back to the height, as the framework passes only the knob area. A 60 x 80
    // slider with its text below, at scale 1, gives W = 40, H = 60 and R = 20, centred at (30,
    // 35).
    const auto H = juce::jmax (0.0f, (float) (height + layout.textBoxBounds.getHeight()) - 20.0f * s);
    const auto R = juce::jmin (W, H) / 2.0f;
    // The cap at R / 2 keeps the stroke from swallowing a small knob. For R = 20 at scale 1, T is
    // 8.
    const auto T = juce::jmin (R / 2.0f, 8.0f * s);
    // Pulls the centre line in by half the stroke so that the value arc's outer edge lies exactly
    // on R: 20 - 4 = 16.
    const auto r = R - T / 2.0f;
    const auto cx = (float) x + 10.0f * s + W / 2.0f;
    const auto cy = (float) y + 10.0f * s + H / 2.0f - rotaryCentreOffset * s;
    const auto valueAngle = sliderPos * arcSpan + arcStart;

    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    // Slightly thinner than the value arc, which therefore covers it completely where the two
    // overlap.
    strokeArc (g, cx, cy, r, arcStart, arcEnd, 0.9f * T);

    // A disabled knob keeps its background arc but loses the value arc.
    if (slider.isEnabled())
    {
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        strokeArc (g, cx, cy, r, arcStart, valueAngle, T);
    }

    if (isRandomizable (slider))
    {
        g.setColour (randomizableColour);
        // One stroke width further out than the value arc: radius 24 in the example above, within
        // the margin of 10 units kept around R.
        strokeArc (g, cx, cy, r + T, arcStart, arcEnd, getIndicatorThickness());
    }

    const auto& props = slider.getProperties();

    if ((bool) props.getWithDefault ("hasModulation", false))
    {
        const auto modulated = (float) (double) props.getWithDefault ("modulationModulatedNorm", 0.0);
        const auto modulatedAngle = modulated * arcSpan + arcStart;
        // Ordering the two angles lets modulation run either way from the value, and the clamps
        // keep it on the arc. A modulated position of 1.2 gives 3.276 and is cut to 2.34.
        const auto lo = juce::jmax (arcStart, juce::jmin (valueAngle, modulatedAngle));
        const auto hi = juce::jmin (arcEnd, juce::jmax (valueAngle, modulatedAngle));

        // Skips arcs of 0.01 radians or less, about 0.2 % of the span, so an unmodulated value
        // shows no sliver.
        if (hi > lo + 0.01f)
        {
            g.setColour (modulationColour);
            // Thin enough to leave the value arc visible on both sides.
            strokeArc (g, cx, cy, r, lo, hi, 0.35f * T);
        }
    }

    g.setColour (textColour);
    g.setFont (getScaledFont());
    g.drawText (showsValue (slider) ? slider.getTextFromValue (slider.getValue()) : slider.getName(),
                layout.textBoxBounds, juce::Justification::centred, true);
}

void boCustomLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                            juce::Slider& slider)
{
    const auto horizontal = slider.isHorizontal();
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    // A quarter of the size across the track, at most 12 units: at scale 1 a 20 pixel high slider
    // gets 5, a 60 pixel high one 12 instead of 15.
    const auto tw = juce::jmin (0.25f * (horizontal ? fh : fw), 12.0f * uiScale);
    // A vertical track starts at the bottom, so its fill grows upwards.
    const juce::Point<float> start = horizontal ? juce::Point<float> (fx, fy + fh / 2.0f) : juce::Point<float> (fx + fw / 2.0f, fy + fh);
    const juce::Point<float> end = horizontal ? juce::Point<float> (fx + fw, start.y) : juce::Point<float> (start.x, fy);
    const auto twoValue = isTwoValue (style), threeValue = isThreeValue (style);

    // The min, max and thumb positions lie along the track's centre line.
    const auto along = [&] (float position)
    {
        return horizontal ? juce::Point<float> (position, fy + fh / 2.0f) : juce::Point<float> (fx + fw / 2.0f, position);
    };
    const auto minPoint = along (minSliderPos), maxPoint = along (maxSliderPos), thumb = along (sliderPos);

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    strokeLine (g, start, end, tw);

    g.setColour (slider.findColour (juce::Slider::trackColourId));

    // Two-value sliders fill between their ends, three-value ones from the minimum to the thumb,
    // and the rest from the track's start to the thumb.
    if (twoValue)
        strokeLine (g, minPoint, maxPoint, tw);
    else if (threeValue)
        strokeLine (g, minPoint, thumb, tw);
    else
        strokeLine (g, start, thumb, tw);

    if (isRandomizable (slider))
    {
        const auto t = getIndicatorThickness();
        const auto four = 4.0f * uiScale;
        g.setColour (randomizableColour);

        if (horizontal)
        {
            // On a three-value slider the mark stops at the thumb rather than at the track's end.
            const auto length = (threeValue ? thumb.x : end.x) - start.x;
            // The corner sits 4 units out from the track's start and upper edge. For a 100 x 20
            // area at the origin and scale 1 it is (-4, 3.5); the bars then run to x = 100 and y =
            // 12.5, the track's end and lower edge.
            const auto left = start.x - four, top = start.y - tw / 2.0f - four;
            g.fillRect (juce::Rectangle<float> (left, top, four + length, t));
            g.fillRect (juce::Rectangle<float> (left, top, t, four + tw));
        }
        else
        {
            const auto upper = threeValue ? thumb.y : end.y;
            const auto length = start.y - upper;
            // The extra half pixel to the left is added back to the top bar's width, so that bar
            // still ends at the track's right edge.
            const auto left = start.x - tw / 2.0f - four - 0.5f, top = upper - four;
            g.fillRect (juce::Rectangle<float> (left, top, four + tw + 0.5f, t));
            g.fillRect (juce::Rectangle<float> (left, top, t, four + length));
        }
    }

    const auto textBox = getSliderLayout (slider).textBoxBounds;
    const auto justification = horizontal ? juce::Justification::centredRight : juce::Justification::centred;
    g.setFont (getScaledFont());
    g.setColour (textColour);

    // A single value replaces the name. Two- and three-value sliders keep the name and add their
    // values on the track further down.
    if (showsValue (slider) && ! twoValue && ! threeValue)
    {
        g.drawText (slider.getTextFromValue (slider.getValue()), textBox, justification, true);
        return;
    }

    g.drawText (slider.getName(), textBox, justification, true);

    if (! showsValue (slider))
        return;

    // Two- and three-value sliders show both ends' values in small boxes on the track.
    const auto drawValueBox = [&] (juce::Point<float> centre, double value)
    {
        // Centred on the end's position, so the box moves along the track with the value.
        const auto box = juce::Rectangle<float> (80.0f * uiScale, 20.0f * uiScale).withCentre (centre).toNearestInt();
        g.setColour (sliderTrackColour.withAlpha (0.8f));
        g.fillRect (box);
        g.setColour (textColour);
        g.drawText (slider.getTextFromValue (value), box, juce::Justification::centred, true);
    };

    drawValueBox (minPoint, slider.getMinValue());
    drawValueBox (maxPoint, slider.getMaxValue());
}

// Returns a new label that the slider takes over and deletes. The palette colours and the font are
// copied here, so a later applyTheme does not change the colours set on an existing label.
juce::Label* boCustomLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    using juce::Label, juce::TextEditor;
    auto* label = new bo::gui::SliderTextBoxLabel (slider);

    label->setJustificationType (juce::Justification::centred);
    label->setFont (getScaledFont());
    // Zero alpha hides the idle label; otherwise its text would be painted over the name or value
    // the slider draws in the same rectangle. The editing colours below keep the palette's own
    // alpha.
    label->setColour (Label::textColourId, textColour.withAlpha (0.0f));
    label->setColour (Label::backgroundColourId, backgroundColour.withAlpha (0.0f));
    label->setColour (Label::outlineColourId, outlineColour.withAlpha (0.0f));
    label->setColour (Label::textWhenEditingColourId, textColour);
    label->setColour (Label::backgroundWhenEditingColourId, backgroundColour);
    label->setColour (Label::outlineWhenEditingColourId, bo::gui::colours::none());
    label->setColour (TextEditor::textColourId, textColour);
    label->setColour (TextEditor::backgroundColourId, backgroundColour);
    label->setColour (TextEditor::highlightColourId, fillColour);
    label->setColour (TextEditor::outlineColourId, bo::gui::colours::none());

    // The text editor exists only during an edit, so it is set up each time it appears. The label
    // holds this callback itself, so the captured pointer cannot outlive it.
    label->onEditorShow = [label]
    {
        if (auto* editor = label->getCurrentTextEditor())
        {
            editor->setJustification (juce::Justification::centred);
            // With everything selected, the first key typed replaces the old value.
            editor->selectAll();
        }
    };

    return label;
}

namespace bo::gui
{

void SliderTextBoxLabel::mouseEnter (const juce::MouseEvent& e)
{
    juce::Label::mouseEnter (e);
    // The label lies over the slider and the text is drawn by the slider, so the slider has to
    // repaint for showsValue to be asked again.
    slider.repaint();
}

void SliderTextBoxLabel::mouseExit (const juce::MouseEvent& e)
{
    juce::Label::mouseExit (e);
    // Brings the name back once the mouse has left; if it only moved onto the slider itself,
    // showsValue stays true and the value remains.
    slider.repaint();
}

} // namespace bo::gui
