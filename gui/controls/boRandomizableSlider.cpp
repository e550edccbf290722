/*
 * Turns presses on a slider into actions and keeps its modulation display up to date. mouseDown
 * sorts each press by button and modifiers and hands only the plain one to juce::Slider; the
 * others call back to the owner, draw a random value or switch the lock. Separately,
 * setModulationSource and visibilityChanged start the timer, whose ticks copy the source into
 * component properties and repaint on a change.
 */
#include "boRandomizableSlider.h"

#include "ControlGestures.h"

const juce::Identifier boRandomizableSlider::hasModulationId { "hasModulation" };
const juce::Identifier boRandomizableSlider::modulationValueId { "modulationValue" };
const juce::Identifier boRandomizableSlider::modulationModulatedNormId { "modulationModulatedNorm" };

boRandomizableSlider::boRandomizableSlider() : bo::gui::SharedTimer (this)
{
    setMouseCursor (bo::gui::gestures::pinchCursor());
}

boRandomizableSlider::~boRandomizableSlider()
{
    stopTimer();
}

void boRandomizableSlider::setModulationSource (std::function<float()> valueSource, std::function<bool()> activeSource)
{
    modulationValueSource = std::move (valueSource);
    modulationActiveSource = std::move (activeSource);

    // A hidden slider only stores the sources here; visibilityChanged starts the timer once it is
    // shown. Replacing them by empty functions leaves the timer of a visible slider running, and
    // its next tick clears the display.
    if (isVisible())
        startTimerHz (30);
}

void boRandomizableSlider::updateRandomizableProperty()
{
    bo::gui::gestures::updateRandomizableProperty (*this);
}

bool boRandomizableSlider::isRandomizable() const
{
    return bo::gui::gestures::isUnlocked (lockMap, parameterId);
}

void boRandomizableSlider::setRandomValue()
{
    juce::Random random;
    const auto minimum = getMinimum();
    const auto span = getMaximum() - minimum;
    const auto style = getSliderStyle();

    if (style == TwoValueHorizontal || style == TwoValueVertical)
    {
        const auto a = minimum + random.nextDouble() * span;
        const auto b = minimum + random.nextDouble() * span;
        // The two draws come in either order, so they are sorted first: over 0 to 10, draws of 0.7
        // and 0.2 give 7 and 2, set as minimum 2 and maximum 7.
        setMinAndMaxValues (std::min (a, b), std::max (a, b), juce::sendNotificationAsync);
    }
    else
    {
        setValue (minimum + random.nextDouble() * span, juce::sendNotificationAsync);
    }
}

void boRandomizableSlider::mouseDown (const juce::MouseEvent& e)
{
    using namespace bo::gui::gestures;

    switch (classify (e.mods))
    {
        case Press::parameterMenu:
            callParameterMenu (onParameterMenu, parameterId, e);
            return;

        case Press::ctrlLeft:
            if (onModulationRequest && parameterId.isNotEmpty())
                onModulationRequest (parameterId, getName(), getScreenBounds());
            else if (onCtrlClick)
                onCtrlClick();
            return;

        case Press::plain:
            juce::Slider::mouseDown (e);
            return;

        case Press::ctrlRight:
            if (onModulationToggle && parameterId.isNotEmpty())
                onModulationToggle (parameterId);
            return;

        case Press::shiftRight:
            setRandomValue();
            return;

        case Press::right:
            toggleLock (*this);
            return;
    }
}

void boRandomizableSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Two quick right clicks switch the lock twice and must not also restore the default.
    if (e.mods.isRightButtonDown())
        return;

    setValue (defaultValue, juce::sendNotification);
}

void boRandomizableSlider::repaintSliderArea()
{
    const auto area = getLookAndFeel().getSliderLayout (*this).sliderBounds;

    // Repainting an empty area would draw nothing, so a layout without slider bounds repaints the
    // whole component.
    if (area.isEmpty())
        repaint();
    else
        repaint (area);
}

void boRandomizableSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    repaintSliderArea();
}

void boRandomizableSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    repaintSliderArea();
}

void boRandomizableSlider::visibilityChanged()
{
    juce::Slider::visibilityChanged();

    if (isVisible() && modulationValueSource)
        startTimerHz (30);
    else
        stopTimer();
}

void boRandomizableSlider::timerCallback()
{
    auto& props = getProperties();

    // A missing active source counts as inactive and falls through to the clearing below. With an
    // active source but no value source the value shown is 0.
    if (modulationActiveSource && modulationActiveSource())
    {
        const auto value = modulationValueSource ? (double) modulationValueSource() : 0.0;
        const auto wasShown = (bool) props.getWithDefault (hasModulationId, false);

        // A moving modulation repaints on every tick; a still one costs nothing.
        if (! wasShown || ! props.contains (modulationValueId) || (double) props[modulationValueId] != value)
        {
            props.set (hasModulationId, true);
            props.set (modulationValueId, value);
            repaint();
        }

        return;
    }

    // After a modulation ends this holds for one tick: once the flag is false and the value gone,
    // further idle ticks change and repaint nothing.
    if ((bool) props.getWithDefault (hasModulationId, false) || props.contains (modulationValueId))
    {
        props.set (hasModulationId, false);
        props.remove (modulationValueId);
        repaint();
    }
}
