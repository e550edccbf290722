#include "WaveshaperCurveEditor.h"

namespace bo::gui
{

WaveshaperCurveEditor::WaveshaperCurveEditor (boCustomLookAndFeel& lnf) : lookAndFeel (lnf)
{
    for (int shape = 0; shape <= bo::dsp::WaveshaperShape::custom; ++shape)
        presetBox.addItem (bo::dsp::WaveshaperCurveModel::getShapeName (shape), shape + 1);

    presetBox.setSelectedId (bo::dsp::WaveshaperShape::softClip + 1, juce::dontSendNotification);
    presetBox.setTooltip ("Waveshaper curve preset - or draw a custom curve on the graph");
    presetBox.onChange = [this] { presetChosen(); };
    addAndMakeVisible (presetBox);
}

WaveshaperCurveEditor::~WaveshaperCurveEditor() = default;

void WaveshaperCurveEditor::setCurveModel (bo::dsp::WaveshaperCurveModel* newModel)
{
    model = newModel;

    if (model != nullptr)
    {
        model->setEditMode (1);
        presetBox.setSelectedId (model->getShape() + 1, juce::dontSendNotification);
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
    presetBox.defaultValue = bo::dsp::WaveshaperShape::softClip + 1;
}

void WaveshaperCurveEditor::presetChosen()
{
    if (model == nullptr)
        return;

    const auto shape = presetBox.getSelectedId() - 1;
    juce::WeakReference<WaveshaperCurveEditor> weakThis (this);

    auto applyPreset = [weakThis, shape]
    {
        if (weakThis == nullptr || weakThis->model == nullptr)
            return;

        weakThis->model->setShape (shape);
        weakThis->finishEdit();

        juce::MessageManager::callAsync ([weakThis]
        {
            if (weakThis != nullptr)
                weakThis->repaint();
        });
    };

    if (actionWrapper)
    {
        actionWrapper (std::move (applyPreset));
    }
    else
    {
        applyPreset();
        repaint();
    }
}

void WaveshaperCurveEditor::finishEdit()
{
    if (model != nullptr && presetBox.getSelectedId() != model->getShape() + 1)
        presetBox.setSelectedId (model->getShape() + 1, juce::dontSendNotification);
}

juce::Rectangle<int> WaveshaperCurveEditor::getCurveArea() const
{
    const auto side = juce::jmax (0, getHeight() - 4);
    return { 2, 2, side, side };
}

void WaveshaperCurveEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    presetBox.setBounds (h + 7, 2, juce::jmax (0, juce::jmax (0, w - h - 5) - 4), juce::jmin (h - 4, 20));
}

void WaveshaperCurveEditor::paint (juce::Graphics& g)
{
    const auto area = getCurveArea().toFloat();

    if (area.isEmpty())
        return;

    g.setColour (lookAndFeel.graphBackgroundColour);
    g.fillRect (area);

    // Grid: quarter lines faint, the identity diagonal, the centre lines in full.
    const auto xAt = [&area] (float x) { return area.getX() + (x + 1.0f) * 0.5f * area.getWidth(); };
    const auto yAt = [&area] (float y) { return area.getY() + (1.0f - y) * 0.5f * area.getHeight(); };
    g.setColour (lookAndFeel.graphGridColour.withAlpha (boCustomLookAndFeel::limitAlpha (lookAndFeel.graphGridAlpha)));

    for (auto v : { -0.5f, 0.5f })
    {
        g.drawVerticalLine ((int) xAt (v), area.getY(), area.getBottom());
        g.drawHorizontalLine ((int) yAt (v), area.getX(), area.getRight());
    }

    g.drawLine (area.getX(), area.getBottom(), area.getRight(), area.getY(), 1.0f);
    g.setColour (lookAndFeel.graphGridColour);
    g.drawVerticalLine ((int) xAt (0.0f), area.getY(), area.getBottom());
    g.drawHorizontalLine ((int) yAt (0.0f), area.getX(), area.getRight());

    if (model == nullptr)
        return;

    const auto& table = model->getTable();
    const auto last = (float) (table.size() - 1);
    juce::Path curve;

    for (size_t k = 0; k < table.size(); ++k)
    {
        const juce::Point<float> p (area.getX() + (float) k / last * area.getWidth(), yAt (table[k]));

        if (k == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }

    g.setColour (lookAndFeel.graphLineColour);
    g.strokePath (curve, juce::PathStrokeType (2.0f));
}

} // namespace bo::gui
