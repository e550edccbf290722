/*
 * Shows a waveshaper's transfer curve in a square on the left and lets the user redraw it with the
 * pointer, with a preset box and a smoothing button to its right. The curve itself stays in the
 * model: paint reads its table afresh each time, and edits write to the model and then ask for a
 * repaint. Preset and smoothing edits pass through run, so a wrapper can delay them, while pen
 * strokes change the table at once. Until setCurveModel has supplied a model, only the background
 * and grid are drawn and edits are ignored.
 */
#include "WaveshaperCurveEditor.h"

#include "gui/FixedColours.h"
#include "gui/SvgIconButton.h"

namespace bo::gui
{

using bo::dsp::WaveshaperCurveModel;

WaveshaperCurveEditor::WaveshaperCurveEditor (boCustomLookAndFeel& lnf)
    : lookAndFeel (lnf),
      penCursor (createSvgCursor (Icon::pen, 38, 19, 19, colours::cursor(), colours::cursor()))
{
    // Item ids are the shape number plus one, because a ComboBox reserves id 0 for "nothing
    // selected". Each conversion between box and model below adds or subtracts that one.
    for (int s = 0; s <= bo::dsp::WaveshaperShape::custom; ++s)
        presetBox.addItem (WaveshaperCurveModel::getShapeName (s), s + 1);

    presetBox.setSelectedId (bo::dsp::WaveshaperShape::softClip + 1, juce::dontSendNotification);
    presetBox.setTooltip ("Waveshaper curve preset - or draw a custom curve on the graph");
    presetBox.onChange = [this] { presetChosen(); };
    addAndMakeVisible (presetBox);

    smoothButton.lookAndFeel = &lookAndFeel;
    smoothButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    smoothButton.onClick = [this] (float amount) { smoothClicked (amount); };
    addAndMakeVisible (smoothButton);
}

WaveshaperCurveEditor::~WaveshaperCurveEditor() = default;

//==================================================================================================
// Binding

void WaveshaperCurveEditor::setCurveModel (WaveshaperCurveModel* newModel)
{
    model = newModel;

    if (model != nullptr)
    {
        model->setEditMode (1);
        // Set silently: a notification would reach presetChosen and apply the preset over the
        // curve the model already holds.
        presetBox.setSelectedId (model->getShape() + 1, juce::dontSendNotification);

        // The model calls this when its curve is replaced from a stored state, on whichever
        // thread reads that state: only post, and hold nothing but a weak reference, so the
        // callback outlives the editor harmlessly.
        juce::WeakReference<WaveshaperCurveEditor> weakThis (this);
        model->onChange = [weakThis]
        {
            juce::MessageManager::callAsync ([weakThis]
            {
                // The model is tested again because the editor may have been unbound between the
                // post and its delivery.
                if (auto* editor = weakThis.get(); editor != nullptr && editor->model != nullptr)
                    editor->refreshFromModel();
            });
        };
    }

    repaint();
}

void WaveshaperCurveEditor::refreshFromModel()
{
    if (model != nullptr)
        presetBox.setSelectedId (model->getShape() + 1, juce::dontSendNotification);

    repaint();
}

void WaveshaperCurveEditor::setRandomization (RandomizableMap* newLockMap)
{
    lockMap = newLockMap;

    if (lockMap == nullptr)
        return;

    presetBox.lockMap = lockMap;
    presetBox.updateRandomizableProperty();
    presetBox.parameterId = "wsPreset";
    presetBox.updateRandomizableProperty();
    presetBox.tags = { "global", "saturator", "tone" };
    // An item id like the ones in the box, hence the plus one, not a bare shape number.
    presetBox.defaultValue = bo::dsp::WaveshaperShape::softClip + 1;
}

//==================================================================================================
// Presets and smoothing

void WaveshaperCurveEditor::run (std::function<void()> action)
{
    // With a wrapper, the action is handed over and may run after this returns, so actions must
    // capture values and weak references. Without one it runs here, followed by a repaint.
    if (actionWrapper)
    {
        actionWrapper (std::move (action));
    }
    else
    {
        action();
        repaint();
    }
}

// Posts the repaint to the message thread instead of calling it directly; the weak reference
// covers an editor deleted before the message arrives.
void WaveshaperCurveEditor::repaintLater()
{
    juce::WeakReference<WaveshaperCurveEditor> weakThis (this);
    juce::MessageManager::callAsync ([weakThis]
    {
        if (auto* editor = weakThis.get())
            editor->repaint();
    });
}

void WaveshaperCurveEditor::presetChosen()
{
    if (model == nullptr)
        return;

    const auto chosen = presetBox.getSelectedId() - 1;
    juce::WeakReference<WaveshaperCurveEditor> weakThis (this);

    // A wrapper may run the action later (once the saturator has faded out): by then the editor
    // may be gone.
    run ([weakThis, chosen]
    {
        if (auto* editor = weakThis.get())
            editor->applyPreset (chosen);
    });
}

void WaveshaperCurveEditor::applyPreset (int newShape)
{
    // Checked again although presetChosen did so, since a delayed action can run after the model
    // was unbound.
    if (model == nullptr)
        return;

    model->setShape (newShape);
    finishEdit();
    repaintLater();
}

// Maps the button's amount to 1..9999 passes. The fourth power keeps the low end fine: 0.1 still
// gives 1 pass, 0.5 gives 1 + 624 = 625, and 1.0 gives 9999.
int WaveshaperCurveEditor::smoothingPassesFor (float amount) noexcept
{
    const auto a = juce::jlimit (0.0f, 1.0f, amount);
    return 1 + (int) (9998.0f * a * a * a * a);
}

void WaveshaperCurveEditor::smoothClicked (float amount)
{
    if (model == nullptr)
        return;

    // Worked out at the click, so a delayed action uses the amount of that moment.
    const auto passes = smoothingPassesFor (amount);
    juce::WeakReference<WaveshaperCurveEditor> weakThis (this);

    run ([weakThis, passes]
    {
        if (auto* editor = weakThis.get())
            editor->applySmoothing (passes);
    });
}

void WaveshaperCurveEditor::applySmoothing (int passes)
{
    if (model == nullptr)
        return;

    model->smooth (passes);
    finishEdit();
    repaintLater();
}

// Makes the box show the shape the model reports after an edit. It stays silent, as a notification
// would apply that preset over the edit just made.
void WaveshaperCurveEditor::finishEdit()
{
    if (model != nullptr && presetBox.getSelectedId() != model->getShape() + 1)
        presetBox.setSelectedId (model->getShape() + 1, juce::dontSendNotification);
}

//==================================================================================================
// Layout and drawing

juce::Rectangle<int> WaveshaperCurveEditor::getCurveArea() const
{
    // The side follows the height alone, less a 2 pixel margin at top and bottom; at a height of 4
    // or less the square is empty.
    const auto side = juce::jmax (0, getHeight() - 4);
    return { 2, 2, side, side };
}

void WaveshaperCurveEditor::resized()
{
    // For 300 x 100 the box gets x 107, width 191 and height 20, ending 2 pixels from the right
    // edge, and the button starts at y 26. When height runs short, the button shrinks first, then
    // the gap, then the box.
    const auto w = getWidth(), h = getHeight();
    const auto x = h + 7;
    const auto width = juce::jmax (0, juce::jmax (0, w - h - 5) - 4);
    const auto boxHeight = juce::jmax (0, juce::jmin (h - 4, 20));
    presetBox.setBounds (x, 2, width, boxHeight);

    const auto left = juce::jmax (0, h - 4 - boxHeight);
    const auto gap = juce::jmin (4, left);
    smoothButton.setBounds (x, 2 + boxHeight + gap, width, juce::jmin (20, left - gap));
}

void WaveshaperCurveEditor::drawGrid (juce::Graphics& g, juce::Rectangle<float> area) const
{
    // Both axes run from -1 to 1; y is flipped because pixel rows count downwards.
    const auto xAt = [&area] (float x) { return area.getX() + (x + 1.0f) * 0.5f * area.getWidth(); };
    const auto yAt = [&area] (float y) { return area.getY() + (1.0f - y) * 0.5f * area.getHeight(); };

    g.setColour (lookAndFeel.graphGridColour.withAlpha (boCustomLookAndFeel::limitAlpha (lookAndFeel.graphGridAlpha)));

    for (auto v : { -0.5f, 0.5f })
    {
        g.drawVerticalLine ((int) xAt (v), area.getY(), area.getBottom());
        g.drawHorizontalLine ((int) yAt (v), area.getX(), area.getRight());
    }

    // The identity curve y = x.
    g.drawLine (area.getX(), area.getBottom(), area.getRight(), area.getY(), 1.0f);

    // The zero axes come last, in the unfaded grid colour, so they stay on top of the fainter
    // lines.
    g.setColour (lookAndFeel.graphGridColour);
    g.drawVerticalLine ((int) xAt (0.0f), area.getY(), area.getBottom());
    g.drawHorizontalLine ((int) yAt (0.0f), area.getX(), area.getRight());
}

void WaveshaperCurveEditor::paint (juce::Graphics& g)
{
    const auto area = getCurveArea().toFloat();

    if (area.isEmpty())
        return;

    g.setColour (lookAndFeel.graphBackgroundColour);
    g.fillRect (area);
    drawGrid (g, area);

    if (model == nullptr)
        return;

    const auto& table = model->getTable();
    // Dividing by the last index, not the size, puts the final entry exactly on the right edge.
    const auto last = (float) (table.size() - 1);
    juce::Path curve;
    // A path stores three floats per point here: a marker, x and y.
    curve.preallocateSpace ((int) table.size() * 3);

    for (size_t k = 0; k < table.size(); ++k)
    {
        const juce::Point<float> p (area.getX() + (float) k / last * area.getWidth(),
                                    area.getY() + (1.0f - table[k]) * 0.5f * area.getHeight());

        if (k == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }

    g.setColour (lookAndFeel.graphLineColour);
    g.strokePath (curve, juce::PathStrokeType (2.0f));
}

//==================================================================================================
// Drawing with the pointer

juce::Point<float> WaveshaperCurveEditor::toCurve (juce::Point<int> position) const
{
    const auto area = getCurveArea();

    // Also keeps the divisions below from dividing by zero.
    if (area.isEmpty())
        return {};

    // Inverse of the mapping used for drawing. In a 96 pixel square at (2, 2), pixel (50, 26)
    // gives x = 48/96 * 2 - 1 = 0 and y = 1 - 24/96 * 2 = 0.5.
    const auto x = (float) (position.x - area.getX()) / (float) area.getWidth() * 2.0f - 1.0f;
    const auto y = 1.0f - (float) (position.y - area.getY()) / (float) area.getHeight() * 2.0f;
    return { juce::jlimit (-1.0f, 1.0f, x), juce::jlimit (-1.0f, 1.0f, y) };
}

void WaveshaperCurveEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();

    if (model == nullptr || ! getCurveArea().contains (position))
        return;

    // Only a press inside the square starts a stroke; mouseDrag and mouseUp rely on this flag.
    drawing = true;
    lastPoint = toCurve (position);
    // Turns x from -1..1 into a table index from 0 to 1024, so x = 0 writes entry 512.
    model->setTableValue ((int) ((lastPoint.x + 1.0f) * 0.5f * 1024.0f), lastPoint.y);
    repaint();
}

void WaveshaperCurveEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (model == nullptr || ! drawing)
        return;

    // Outside the square the point sticks to its edges.
    const auto p = toCurve (e.getPosition());
    // Drag events arrive at scattered positions, so joining each to the previous point leaves no
    // untouched entries between them.
    model->drawSegment (lastPoint.x, lastPoint.y, p.x, p.y);
    lastPoint = p;
    repaint();
}

void WaveshaperCurveEditor::mouseUp (const juce::MouseEvent&)
{
    // The box is matched once per stroke, at its end, not on every drag step.
    if (model != nullptr && drawing)
        finishEdit();

    drawing = false;
}

void WaveshaperCurveEditor::mouseMove (const juce::MouseEvent& e)
{
    // Moves are not reported while a button is held, so the pen cursor stays when a stroke leaves
    // the square.
    setMouseCursor (getCurveArea().contains (e.getPosition()) ? penCursor : juce::MouseCursor::NormalCursor);
}

} // namespace bo::gui
