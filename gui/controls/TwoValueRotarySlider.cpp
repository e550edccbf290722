/*
 * Draws and operates a rotary knob whose two thumbs edit a low and a high value on one scale. A
 * plain press either opens a text editor in the value strip or picks the nearer thumb, which
 * mouseDrag then moves; the wheel picks its thumb afresh at each event. Drag and wheel steps are
 * made as angles, which stepThumb turns into values. These, like typed, random and default values,
 * end in storeValues, which keeps the pair ordered and fires onValueChange. dragThumb and
 * lastDragPosition carry a drag from one mouse event to the next.
 */
#include "TwoValueRotarySlider.h"

#include "gui/boCustomLookAndFeel.h"

#include <cmath>

namespace bo::gui
{

namespace
{
    /** The value with a fixed number of decimal places (whole numbers for 0). */
    juce::String fixedText (double value, int decimals)
    {
        // JUCE's String constructor does not take 0 places to mean a whole number, so that case is
        // rounded here, with halves going away from zero: 2.5 gives 3 and -2.5 gives -3.
        if (decimals <= 0)
            return juce::String ((juce::int64) std::llround (value));

        return juce::String (value, decimals);
    }

    double sign (double x) noexcept { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

    /** Stores a thumb's modulation display; answers whether anything changed. */
    bool replaceModulationDisplay (bool& shown, float& shownNorm, bool hasModulation, float modulatedNorm)
    {
        // The floats are compared exactly, so even a tiny difference counts as a change, while a
        // refresh with the same numbers ends here and costs no repaint.
        if (shown == hasModulation && shownNorm == modulatedNorm)
            return false;

        shown = hasModulation;
        shownNorm = modulatedNorm;
        return true;
    }
}

TwoValueRotarySlider::TwoValueRotarySlider()
{
    setMouseCursor (gestures::pinchCursor());

    for (auto* label : { &lowEditor, &highEditor })
    {
        addChildComponent (label);
        // A single or a double click may start editing; the last argument makes a loss of focus
        // keep the typed text instead of discarding it.
        label->setEditable (true, true, false);
        label->setJustificationType (juce::Justification::centred);
        label->addListener (this);
        applyLabelColours (*label);

        label->onEditorShow = [this, label]
        {
            if (auto* editor = label->getCurrentTextEditor())
            {
                // The label hands only its text, background and outline colours to its editor.
                for (auto id : { juce::TextEditor::highlightColourId, juce::TextEditor::outlineColourId })
                    if (label->isColourSpecified (id))
                        editor->setColour (id, label->findColour (id));

                editor->setJustification (juce::Justification::centred);
                editor->setText (fixedText (label == &lowEditor ? lowValue : highValue, decimals), false);
                editor->selectAll();
            }
        };
    }
}

TwoValueRotarySlider::~TwoValueRotarySlider()
{
    lowEditor.removeListener (this);
    highEditor.removeListener (this);
}

//==================================================================================================
double TwoValueRotarySlider::snapToInterval (double value) const noexcept
{
    // Steps are counted from the minimum, not from zero: with minimum 20 and interval 50, 130 is
    // 2.2 steps up and becomes 120. An interval of 0 means a continuous scale.
    if (interval > 0.0)
        value = minimum + std::round ((value - minimum) / interval) * interval;

    // Rounding can step past the end, so the result is clamped again: on 0 to 1 with interval 0.6,
    // the value 1 rounds to two steps, 1.2, and comes back to 1.
    return clampToRange (value);
}

void TwoValueRotarySlider::setRange (double newMinimum, double newMaximum, double newInterval, double newSkew)
{
    minimum = newMinimum;
    maximum = newMaximum;
    interval = newInterval;
    skew = newSkew;

    // clampToRange reads the members, so the new limits must be stored before this point. If the
    // maximum lies below the minimum, both values land on the minimum.
    lowValue = clampToRange (lowValue);
    highValue = clampToRange (highValue);

    // Clamping keeps the order of two values, so this matters only when the public fields were out
    // of order beforehand.
    if (lowValue > highValue)
        std::swap (lowValue, highValue);

    repaint();
}

void TwoValueRotarySlider::setMinValue (double value, juce::NotificationType notification)
{
    storeValues (snapToInterval (clampToRange (value)), highValue, notification);
}

void TwoValueRotarySlider::setMaxValue (double value, juce::NotificationType notification)
{
    storeValues (lowValue, snapToInterval (clampToRange (value)), notification);
}

void TwoValueRotarySlider::setMinAndMaxValues (double low, double high, juce::NotificationType notification)
{
    storeValues (snapToInterval (clampToRange (low)), snapToInterval (clampToRange (high)), notification);
}

void TwoValueRotarySlider::storeValues (double low, double high, juce::NotificationType notification)
{
    // The comparison must come before the members are overwritten, and the callback after, so that
    // it reads the new pair. A low thumb moved to 8 past a high value of 5 arrives as (8, 5) and
    // is stored as low 5, high 8.
    const auto changed = low != lowValue || high != highValue;
    lowValue = std::min (low, high);
    highValue = std::max (low, high);
    repaint();

    if (changed && notification != juce::dontSendNotification && onValueChange)
        onValueChange();
}

void TwoValueRotarySlider::setLowModulationDisplay (bool hasModulation, float modulatedNorm)
{
    if (replaceModulationDisplay (lowHasModulation, lowModulatedNorm, hasModulation, modulatedNorm))
        repaint();
}

void TwoValueRotarySlider::setHighModulationDisplay (bool hasModulation, float modulatedNorm)
{
    if (replaceModulationDisplay (highHasModulation, highModulatedNorm, hasModulation, modulatedNorm))
        repaint();
}

void TwoValueRotarySlider::updateRandomizableProperty()
{
    // The property is a copy of the lock state, written here and by the right-click toggle in
    // mouseDown. After the map is changed elsewhere, this has to be called to refresh the copy.
    if (lockMap == nullptr || groupId.isEmpty())
        return;

    getProperties().set ("randomizable", lockMap->isRandomizable (groupId));
    repaint();
}

//==================================================================================================
double TwoValueRotarySlider::proportionWithSkew (double proportion) const noexcept
{
    proportion = juce::jlimit (0.0, 1.0, proportion);

    // Inverse of the power in valueToAngle: with skew 0.5, half of the travel gives 0.25 of the
    // range, and valueToAngle turns 0.25 back into 0.5. The test for a positive skew also keeps 0
    // out of the division.
    if (skew != 1.0 && skew > 0.0)
        proportion = std::pow (proportion, 1.0 / skew);

    return proportion;
}

double TwoValueRotarySlider::valueToAngle (double value) const
{
    // An empty or reversed range would divide by zero or run backwards below; both thumbs then
    // rest at the start of the sweep.
    if (maximum <= minimum)
        return startAngle;

    auto p = juce::jlimit (0.0, 1.0, (value - minimum) / (maximum - minimum));

    // Without skew, 25 on a scale of 0 to 100 gives 0.25 * 4.68 - 2.34 = -1.17, halfway between
    // the start and twelve o'clock.
    if (skew != 1.0 && skew > 0.0)
        p = std::pow (p, skew);

    return p * travel + startAngle;
}

double TwoValueRotarySlider::angleToValue (double angle) const
{
    // proportionWithSkew limits the proportion to 0..1, so an angle beyond either end of the sweep
    // yields the value at that end.
    const auto p = proportionWithSkew ((angle - startAngle) / travel);
    return snapToInterval (minimum + (maximum - minimum) * p);
}

double TwoValueRotarySlider::proportionToValue (double proportion) const
{
    return minimum + (maximum - minimum) * proportionWithSkew (proportion);
}

// With one decimal place, -0.04 scales to 0.4, is below 0.5 and prints as 0.0, while -0.06 scales
// to 0.6 and prints as -0.1.
juce::String TwoValueRotarySlider::formatValue (double value) const
{
    // Rounded to zero at this precision: write 0, never a negative zero such as "-0.0".
    if (std::abs (value) * std::pow (10.0, juce::jmax (0, decimals)) < 0.5)
        value = 0.0;

    return fixedText (value, decimals);
}

//==================================================================================================
boCustomLookAndFeel* TwoValueRotarySlider::getCustomLookAndFeel() const
{
    return dynamic_cast<boCustomLookAndFeel*> (&getLookAndFeel());
}

TwoValueRotarySlider::Metrics TwoValueRotarySlider::getMetrics() const
{
    // Without the editor's look and feel: scale 1 and the default centre offset.
    if (auto* lnf = getCustomLookAndFeel())
        return { lnf->uiScale, lnf->rotaryCentreOffset };

    return { 1.0f, 5.0f };
}

// Worked out from the current size and scale at each call, so nothing here can go stale. At 100 by
// 120 pixels, scale 1 and offset 5, the centre is (50, 55), the outer radius 40, the thickness 8
// and the arc radius 36.
TwoValueRotarySlider::Geometry TwoValueRotarySlider::getGeometry() const
{
    const auto [s, m] = getMetrics();
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto knobWidth = juce::jmax (0.0f, w - 20.0f * s);
    const auto knobHeight = juce::jmax (0.0f, h - 20.0f * s);

    Geometry g;
    g.centreX = 10.0f * s + knobWidth / 2.0f;
    g.centreY = 10.0f * s + knobHeight / 2.0f - m * s;
    g.outerRadius = juce::jmin (knobWidth, knobHeight) / 2.0f;
    g.thickness = juce::jmin (g.outerRadius / 2.0f, 8.0f * s);
    g.arcRadius = g.outerRadius - g.thickness / 2.0f;
    return g;
}

juce::Point<float> TwoValueRotarySlider::getThumbPosition (double value) const
{
    const auto g = getGeometry();
    // Angles run clockwise from twelve o'clock and y grows downwards, hence sine for x and a
    // subtracted cosine for y: angle 0 lies straight above the centre.
    const auto angle = valueToAngle (value);
    return { g.centreX + g.arcRadius * (float) std::sin (angle), g.centreY - g.arcRadius * (float) std::cos (angle) };
}

juce::Rectangle<int> TwoValueRotarySlider::getValueStripBounds() const
{
    const auto stripHeight = juce::jmin (getHeight(), (int) (20.0f * getMetrics().scale));
    return { 0, getHeight() - stripHeight, getWidth(), stripHeight };
}

// Measures the straight distance to each thumb's point on the arc, not the angle. When both thumbs
// coincide, either one can part the pair in either direction, because storeValues reorders the
// result.
int TwoValueRotarySlider::nearerThumb (juce::Point<float> position) const
{
    const auto dLow = position.getDistanceFrom (getThumbPosition (lowValue));
    const auto dHigh = position.getDistanceFrom (getThumbPosition (highValue));
    return dLow < dHigh ? 1 : 2;
}

juce::String TwoValueRotarySlider::nearerParameterId (juce::Point<float> position, bool* isLow) const
{
    const auto lowIsNearer = nearerThumb (position) == 1;

    // A low thumb without an id falls through to the high id, and isLow then reports false so that
    // it matches the id returned. The result may be empty, which the modulation gestures check
    // before calling back.
    if (lowIsNearer && lowParameterId.isNotEmpty())
    {
        if (isLow != nullptr)
            *isLow = true;

        return lowParameterId;
    }

    if (isLow != nullptr)
        *isLow = false;

    return highParameterId;
}

//==================================================================================================
void TwoValueRotarySlider::applyLabelColours (juce::Label& label)
{
    auto* lnf = getCustomLookAndFeel();

    if (lnf == nullptr)
        return;

    // The label draws nothing while it is not edited; the slider's own text shows instead.
    label.setFont (lnf->getScaledFont());
    label.setColour (juce::Label::textColourId, lnf->textColour.withAlpha (0.0f));
    label.setColour (juce::Label::backgroundColourId, lnf->backgroundColour.withAlpha (0.0f));
    label.setColour (juce::Label::outlineColourId, lnf->outlineColour.withAlpha (0.0f));
    label.setColour (juce::Label::textWhenEditingColourId, lnf->textColour);
    label.setColour (juce::Label::backgroundWhenEditingColourId, lnf->backgroundColour);
    label.setColour (juce::Label::outlineWhenEditingColourId, lnf->outlineColour.withAlpha (0.0f));
    label.setColour (juce::TextEditor::textColourId, lnf->textColour);
    label.setColour (juce::TextEditor::backgroundColourId, lnf->backgroundColour);
    label.setColour (juce::TextEditor::highlightColourId, lnf->fillColour);
    label.setColour (juce::TextEditor::outlineColourId, lnf->outlineColour.withAlpha (0.0f));
}

// The height of the value strip depends on the look and feel's scale, so the editors need a new
// layout as well as new colours.
void TwoValueRotarySlider::lookAndFeelChanged()
{
    applyLabelColours (lowEditor);
    applyLabelColours (highEditor);
    resized();
}

void TwoValueRotarySlider::resized()
{
    const auto strip = getValueStripBounds();
    // mouseDown splits the strip at the same integer half, so a click opens the editor lying under
    // it. An odd pixel goes to the high side: 101 pixels become 50 and 51.
    const auto half = getWidth() / 2;
    lowEditor.setBounds (0, strip.getY(), half, strip.getHeight());
    highEditor.setBounds (half, strip.getY(), getWidth() - half, strip.getHeight());
}

void TwoValueRotarySlider::paint (juce::Graphics& g)
{
    auto* lnf = getCustomLookAndFeel();

    if (lnf == nullptr)
        return;

    const auto geometry = getGeometry();
    const auto T = geometry.thickness;
    const auto arc = [&] (float radius, double from, double to, float width, juce::Colour colour)
    {
        juce::Path path;
        path.addCentredArc (geometry.centreX, geometry.centreY, radius, radius, 0.0f, (float) from, (float) to, true);
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (width, lnf->strokeJointStyle, lnf->strokeEndStyle));
    };

    const auto lowAngle = valueToAngle (lowValue), highAngle = valueToAngle (highValue);
    // Later arcs cover earlier ones. The track is slightly narrower than the value arcs, so they
    // hide it completely along their length; a disabled knob shows the track without them.
    arc (geometry.arcRadius, startAngle, endAngle, 0.9f * T, lnf->sliderTrackColour);

    if (isEnabled())
    {
        if (showBandColours)
        {
            arc (geometry.arcRadius, startAngle, lowAngle, T, lnf->lowFillColour);
            arc (geometry.arcRadius, highAngle, endAngle, T, lnf->highFillColour);
        }

        arc (geometry.arcRadius, lowAngle, highAngle, T, lnf->fillColour);
    }

    // An unlocked range shows the outer ring; a locked one (or one never set up) does not.
    if (boCustomLookAndFeel::isRandomizable (*this))
        arc (geometry.arcRadius + T, startAngle, endAngle, lnf->getIndicatorThickness(), lnf->randomizableColour);

    const auto modulationArc = [&] (bool has, float modulatedNorm, double thumbAngle)
    {
        if (! has)
            return;

        // The normalised value is used directly as a share of the travel, with no skew applied:
        // 0.5 points to twelve o'clock. The two lines below cut the arc off at the ends of the
        // sweep, so 1.1 would stop at endAngle.
        const auto modulatedAngle = (double) modulatedNorm * travel + startAngle;
        const auto from = juce::jmax (startAngle, juce::jmin (thumbAngle, modulatedAngle));
        const auto to = juce::jmin (endAngle, juce::jmax (thumbAngle, modulatedAngle));

        if (to - from > 0.01)
            arc (geometry.arcRadius, from, to, 0.35f * T, lnf->modulationColour);
    };

    modulationArc (lowHasModulation, lowModulatedNorm, lowAngle);
    modulationArc (highHasModulation, highModulatedNorm, highAngle);

    // An open editor covers just its own half of the strip, so the text is left out entirely
    // rather than showing a remnant beside it.
    if (lowEditor.isVisible() || highEditor.isVisible())
        return;

    // The drag test keeps the values on display when the pointer leaves the knob during a drag.
    const auto showValues = isMouseOver (true) || dragThumb != 0;
    g.setColour (lnf->textColour);
    g.setFont (lnf->getScaledFont());
    g.drawText (showValues ? formatValue (lowValue) + " - " + formatValue (highValue) + suffix : title,
                getValueStripBounds(), juce::Justification::centred, true);
}

void TwoValueRotarySlider::setName (const juce::String& newName)
{
    // The title also forms the display name passed to onModulationRequest, where " Low" or " High"
    // is appended.
    title = newName;
    repaint();
}

//==================================================================================================
void TwoValueRotarySlider::openValueEditor (bool low)
{
    auto& label = low ? lowEditor : highEditor;
    // Colours are taken anew at each opening, because the constructor applied them before the
    // slider had a parent from which to inherit a look and feel.
    applyLabelColours (label);
    label.setText (fixedText (low ? lowValue : highValue, decimals), juce::dontSendNotification);
    // The label has to be visible before showEditor, since a hidden component cannot take the
    // keyboard focus.
    label.setVisible (true);
    label.showEditor();
    repaint();
}

// Commits the typed number through the same setters as a drag, so it is clamped, snapped and, if
// it passes the other value, exchanged. Text without a leading number reads as 0 and is then
// clamped into the range.
void TwoValueRotarySlider::editorHidden (juce::Label* label, juce::TextEditor& editor)
{
    // Read from the editor: the label takes the typed text over only after this call.
    const auto value = editor.getText().getDoubleValue();

    if (label == &lowEditor)
        setMinValue (value, juce::sendNotification);
    else
        setMaxValue (value, juce::sendNotification);

    label->setVisible (false);
    repaint();
}

void TwoValueRotarySlider::setThumb (int thumb, double value)
{
    if (thumb == 1)
        setMinValue (value, juce::sendNotification);
    else
        setMaxValue (value, juce::sendNotification);
}

double TwoValueRotarySlider::stepThumb (double current, double angleStep, double direction) const
{
    // Stepping by angle makes a gesture turn the knob evenly even on a skewed scale. On 0 to 10
    // with interval 1, a step of 0.0234 from 5 gives 5.05 and snaps back to 5; direction 1 then
    // makes it 6, and direction 0 leaves it at 5.
    auto value = angleToValue (valueToAngle (current) + angleStep);

    // A slow gesture that snaps back onto the current step still moves by one interval.
    if (interval > 0.0 && std::abs (value - current) < interval / 2.0 && direction != 0.0)
        value = clampToRange (current + direction * interval);

    return value;
}

void TwoValueRotarySlider::mouseDown (const juce::MouseEvent& e)
{
    using gestures::Press;

    // Each case except plain returns, which leaves dragThumb unset so that mouseDrag ignores the
    // rest of the gesture. A new gesture must return as well, or it would also start a drag or
    // open an editor.
    switch (gestures::classify (e.mods))
    {
        case Press::parameterMenu:
            gestures::callParameterMenu (onParameterMenu, nearerParameterId (e.position), e);
            return;

        case Press::ctrlLeft:
        {
            bool low = false;
            const auto id = nearerParameterId (e.position, &low);

            if (onModulationRequest && id.isNotEmpty())
                onModulationRequest (id, title + (low ? " Low" : " High"), getScreenBounds());

            return;
        }

        case Press::ctrlRight:
        {
            const auto id = nearerParameterId (e.position);

            if (onModulationToggle && id.isNotEmpty())
                onModulationToggle (id);

            return;
        }

        case Press::shiftRight:
        {
            // The draws are spread evenly over the knob's travel, so a skewed scale is covered as
            // the thumbs would sweep it. Snapping follows in setMinAndMaxValues.
            juce::Random random;
            const auto a = proportionToValue (random.nextDouble());
            const auto b = proportionToValue (random.nextDouble());
            setMinAndMaxValues (std::min (a, b), std::max (a, b), juce::sendNotification);
            return;
        }

        case Press::right:
            if (lockMap != nullptr && groupId.isNotEmpty())
            {
                lockMap->toggle (groupId);
                getProperties().set ("randomizable", lockMap->isRandomizable (groupId));
                repaint();
            }
            return;

        case Press::plain:
            break;
    }

    // Tested before a thumb is picked, so a click in the strip never begins a drag.
    if (getValueStripBounds().contains (e.getPosition()))
    {
        openValueEditor (e.position.x < (float) (getWidth() / 2));
        return;
    }

    dragThumb = nearerThumb (e.position);
    lastDragPosition = e.position;
    repaint();
}

void TwoValueRotarySlider::mouseDrag (const juce::MouseEvent& e)
{
    if (dragThumb == 0)
        return;

    const auto movement = e.position - lastDragPosition;
    // The axis with the larger movement decides, and sideways movement counts half. Up is negative
    // in y, hence the minus sign: (10, 3) gives 5 and (2, -10) gives 10.
    const auto delta = std::abs (movement.x) > std::abs (movement.y) ? (double) movement.x * 0.5 : -(double) movement.y;

    // A full sweep takes 4.68 / 0.0234 = 200 pixels of vertical drag, or 2000 with Shift. Ctrl
    // makes it twenty times longer, and the two keys combine.
    auto stepPerPixel = e.mods.isShiftDown() ? 0.00234 : 0.0234;

    if (e.mods.isCtrlDown())
        stepPerPixel *= 0.05;

    const auto current = dragThumb == 1 ? lowValue : highValue;
    // Only a delta above 1 passes a direction, so a jitter of one pixel does not force a whole
    // interval. Two pixels vertically or three sideways are enough.
    setThumb (dragThumb, stepThumb (current, stepPerPixel * delta, std::abs (delta) > 1.0 ? sign (delta) : 0.0));
    // Movement is measured from the previous event, not from the press, because each step starts
    // from the value now stored.
    lastDragPosition = e.position;
}

void TwoValueRotarySlider::mouseUp (const juce::MouseEvent&)
{
    // Besides ending the drag, this lets paint return to the title once the pointer is outside.
    dragThumb = 0;
    repaint();
}

void TwoValueRotarySlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Right presses have their own meanings in mouseDown, so two quick ones must not also reset
    // the values.
    if (e.mods.isRightButtonDown())
        return;

    setMinAndMaxValues (defaultLow, defaultHigh, juce::sendNotification);
}

void TwoValueRotarySlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A tie goes to the low thumb here (clicks take the high one).
    const auto dLow = e.position.getDistanceFrom (getThumbPosition (lowValue));
    const auto dHigh = e.position.getDistanceFrom (getThumbPosition (highValue));
    const auto thumb = dLow <= dHigh ? 1 : 2;

    // Horizontal scrolling is used only when there is no vertical part. If both are zero, the
    // direction is 0 as well and no interval step is forced.
    const auto delta = (double) (wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX);
    // A delta of 1 turns the thumb by a twentieth of the travel, 0.234 radians, before Shift and
    // Ctrl reduce it.
    auto angleStep = delta * travel * 0.05;

    if (e.mods.isShiftDown())
        angleStep *= 0.1;

    if (e.mods.isCtrlDown())
        angleStep *= 0.05;

    const auto current = thumb == 1 ? lowValue : highValue;
    // The direction comes from the raw delta, so on a stepped scale even a finely reduced wheel
    // event moves one interval, unless the thumb is at the end of the range.
    setThumb (thumb, stepThumb (current, angleStep, sign (delta)));
}

// Repainting on these events lets paint check the hover state again and switch between title and
// values.
void TwoValueRotarySlider::mouseEnter (const juce::MouseEvent&) { repaint(); }
void TwoValueRotarySlider::mouseExit (const juce::MouseEvent&)  { repaint(); }
void TwoValueRotarySlider::mouseMove (const juce::MouseEvent&)  { repaint(); }

} // namespace bo::gui
