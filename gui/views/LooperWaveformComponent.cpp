/*
 * Draws a loop's columns, region brackets, playhead and load bar, and turns a drag on a bracket
 * into a callback. Painting and hit testing both work from the last DisplayState copied in, so
 * what the user sees and what the mouse finds agree. A drag changes only the view's own drag
 * fields; the bracket itself moves when a later state brings a new region. Painting can also ask
 * the owner for fresh columns when the width or the data has changed.
 */
#include "LooperWaveformComponent.h"

#include "gui/boCustomLookAndFeel.h"
#include "gui/FixedColours.h"

namespace bo::gui
{

LooperWaveformComponent::LooperWaveformComponent (boCustomLookAndFeel& editorLookAndFeel) : lnf (editorLookAndFeel)
{
    setOpaque (false);
}

LooperWaveformComponent::~LooperWaveformComponent() = default;

bool LooperWaveformComponent::DisplayState::operator== (const DisplayState& o) const noexcept
{
    // The column arrays are compared by address, not by content. Columns recomputed in place
    // therefore count as a change only through numPoints, needsUpdate or another field.
    return minValues == o.minValues && maxValues == o.maxValues && numPoints == o.numPoints && needsUpdate == o.needsUpdate
        && regionStart == o.regionStart && regionEnd == o.regionEnd && playProgress == o.playProgress
        && recordProgress == o.recordProgress && isPlaying == o.isPlaying && isRecording == o.isRecording
        && isReversed == o.isReversed && hasContent == o.hasContent && lengthSeconds == o.lengthSeconds
        && loadProgress == o.loadProgress;
}

void LooperWaveformComponent::removeCallbacks()
{
    // Every use of these three tests for an empty function first, so painting and dragging go on
    // without an owner.
    onWaveformRequest = nullptr;
    onLoopStartChanged = nullptr;
    onLoopEndChanged = nullptr;
}

bool LooperWaveformComponent::setDisplayState (const DisplayState& newState)
{
    // The comparison has to come before the copy; afterwards both sides would be equal and the
    // owner would never be told to repaint.
    const auto changed = newState != state;
    state = newState;
    return changed;
}

juce::String LooperWaveformComponent::formatTime (double seconds)
{
    // For 75.5 seconds, whole is 75 and hundredths 50, which reads 1:15.50. Minutes are not
    // wrapped into hours.
    const auto value = juce::jmax (0.0, seconds);
    const auto whole = (juce::int64) value;
    const auto hundredths = (int) ((value - (double) whole) * 100.0);

    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2) + "."
         + juce::String (hundredths).paddedLeft ('0', 2);
}

float LooperWaveformComponent::fractionAt (float x) const noexcept
{
    const auto w = getWidth();
    // A drag can leave the view, so the fraction is held to 0..1; a view without width answers 0
    // instead of dividing by zero.
    return w > 0 ? juce::jlimit (0.0f, 1.0f, x / (float) w) : 0.0f;
}

int LooperWaveformComponent::markerAt (float x) const noexcept
{
    const auto w = getWidth();
    // Truncated to whole pixels just as paint does, so the hit zone follows the drawn bracket. At
    // width 200 a start of 0.25 gives marker 50, which is hit from x 41 to 59.
    const auto startX = (int) ((float) w * state.regionStart);
    const auto endX = (int) ((float) w * state.regionEnd);

    if (std::abs (x - (float) startX) <= (float) hitZone)
        return 1;

    if (std::abs (x - (float) endX) <= (float) hitZone)
        return 2;

    return 0;
}

juce::Font LooperWaveformComponent::dragTimeFont() const
{
    return lnf.getFontForHeight (11.0f * lnf.getUIScale());
}

juce::String LooperWaveformComponent::getDragTimeText() const
{
    // The empty text is also the signal for "no label": getDragTimeBounds turns it into an empty
    // box and paint then draws nothing. An 8 second loop at fraction 0.25 reads 0:02.00.
    if (! showDragTime || state.lengthSeconds <= 0.0)
        return {};

    return formatTime (juce::jmax (0.0, state.lengthSeconds * (double) dragFraction));
}

juce::Rectangle<int> LooperWaveformComponent::getDragTimeBounds() const
{
    const auto text = getDragTimeText();

    if (text.isEmpty())
        return {};

    const auto s = lnf.getUIScale();
    const auto w = getWidth();
    const auto boxWidth = (int) dragTimeFont().getStringWidthFloat (text) + 8;
    auto x = (int) ((float) w * dragFraction);

    // Pushes the box back inside the right edge: at width 200, a 50 pixel box wanted at 180 goes
    // to 150. The limit to 0 follows last, so a box wider than the view keeps its left edge
    // visible.
    if (x + boxWidth > w)
        x = w - boxWidth;

    x = juce::jmax (0, x);
    return { x, (int) (4.0f * s), boxWidth, (int) (16.0f * s) };
}

void LooperWaveformComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    const auto background = lnf.graphBackgroundColour;
    g.fillAll (state.isRecording ? background.interpolatedWith (colours::recording(), 0.5f) : background);

    if (! state.hasContent)
        return;

    // Asked from within paint. If only the data was stale, the arrays read below already hold the
    // new columns; if the width changed, state still carries the old count and the columns are
    // left out this time.
    if (state.needsUpdate || state.numPoints != w)
        if (onWaveformRequest)
            onWaveformRequest (w);

    const auto k0 = (int) ((float) w * state.regionStart);
    const auto k1 = (int) ((float) w * state.regionEnd);

    // Columns only for arrays computed for this width; after a resize they return with the next
    // display state that carries the new count.
    const auto* mins = state.minValues;
    const auto* maxs = state.maxValues;

    if (mins != nullptr && maxs != nullptr && state.numPoints == w && ! mins->empty()
        && (int) mins->size() >= w && (int) maxs->size() >= w)
    {
        const auto centre = h / 2;
        const auto half = (float) h * 0.5f;
        const auto inside = lnf.graphLineColour.withAlpha (0.7f);
        const auto outside = lnf.graphLineColour.withAlpha (0.15f);

        for (int i = 0; i < w; ++i)
        {
            // Full scale spans the height: at h = 100 a maximum of 0.5 gives top 25 and a minimum
            // of -0.5 gives bottom 75.
            const auto top = (int) ((float) centre - half * (*maxs)[(size_t) i]);
            auto bottom = (int) ((float) centre - half * (*mins)[(size_t) i]);

            // Keeps each column at least one pixel high, so silence shows as a centre line.
            if (bottom - top < 1)
                bottom = top + 1;

            g.setColour (k0 <= i && i < k1 ? inside : outside);
            g.fillRect (i, top, 1, bottom - top);
        }
    }

    // Playhead.
    if (state.isPlaying || state.isReversed)
    {
        // Reverse playback mirrors the progress within the region. With k0 = 50, k1 = 150 and
        // progress 0.25 the playhead is at 75 forwards and at 125 reversed.
        const auto p = state.isReversed ? 1.0f - state.playProgress : state.playProgress;
        g.setColour (lnf.fillColour);
        g.fillRect (k0 + (int) ((float) (k1 - k0) * p), 0, 2, h);
    }
    else if (state.isRecording)
    {
        g.setColour (colours::recording());
        g.fillRect ((int) ((float) w * state.recordProgress), 0, 2, h);
    }

    // Region brackets: a bar and two handles pointing into the region.
    g.setColour (lnf.fillColour);
    const auto xs = k0;
    g.fillRect (xs, 0, 2, h);
    g.fillRect (xs, 0, 8, 3);
    g.fillRect (xs, h - 3, 8, 3);

    // The end bar fills the two pixels before k1 and its handles reach left, so a region ending at
    // 1.0 is still drawn inside the view.
    const auto xe = k1 - 2;
    g.fillRect (xe, 0, 2, h);
    g.fillRect (xe - 6, 0, 8, 3);
    g.fillRect (xe - 6, h - 3, 8, 3);

    // Load bar.
    if (state.loadProgress < 1.0f)
    {
        const auto n = (int) ((float) w * state.loadProgress);
        g.setColour (lnf.fillColour.withAlpha (0.3f));
        g.fillRect (n, h - 2, w - n, 2);
        g.setColour (lnf.fillColour.withAlpha (0.6f));
        g.fillRect (0, h - 2, n, 2);
    }

    // Time under the pointer while a bracket is dragged.
    if (const auto box = getDragTimeBounds(); ! box.isEmpty())
    {
        g.setFont (dragTimeFont());
        g.setColour (lnf.textColour);
        g.drawText (getDragTimeText(), box, juce::Justification::centred, false);
    }
}

void LooperWaveformComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto onMarker = state.hasContent && markerAt (e.position.x) != 0;
    setMouseCursor (onMarker ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void LooperWaveformComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! state.hasContent)
        return;

    // The bracket is chosen once here and kept until mouseUp, so the pointer may leave the hit
    // zone, or cross the other bracket, without switching.
    dragTarget = markerAt (e.position.x);

    if (dragTarget == 0)
        return;

    showDragTime = true;
    dragFraction = fractionAt (e.position.x);
    repaint();
}

void LooperWaveformComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragTarget == 0 || ! state.hasContent)
        return;

    const auto f = fractionAt (e.position.x);
    dragFraction = f;
    showDragTime = true;

    if (dragTarget == 1)
    {
        // Keeps the start 0.01 below the end: with the end at 0.5, a pointer at 0.7 sends 0.49.
        // The time label still follows the pointer itself.
        if (onLoopStartChanged)
            onLoopStartChanged (juce::jmin (state.regionEnd - 0.01f, f));
    }
    else if (onLoopEndChanged)
    {
        onLoopEndChanged (juce::jmax (state.regionStart + 0.01f, f));
    }

    repaint();
}

void LooperWaveformComponent::mouseUp (const juce::MouseEvent&)
{
    dragTarget = 0;
    showDragTime = false;
    repaint();
}

} // namespace bo::gui
