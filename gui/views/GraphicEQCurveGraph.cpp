/*
 * Turns pointer positions into equaliser seeds, draws the resulting curve over its scale and
 * spectra, and packs a stroke into one undoable action. A press copies the old seeds, presses and
 * drags write new ones straight into the equaliser, and the release copies the result and hands
 * the action to the undo manager. Painting reads the seeds back from the equaliser and stores the
 * chosen dB scale in displayRange. The next press locks that scale, so that pointer height and
 * drawn curve keep the same meaning during the stroke.
 */
#include "GraphicEQCurveGraph.h"

#include "gui/FixedColours.h"
#include "gui/SvgIconButton.h"
#include "gui/boCustomLookAndFeel.h"

namespace bo::gui
{

//==================================================================================================
// GraphicEQSeedsAction

GraphicEQSeedsAction::GraphicEQSeedsAction (bo::dsp::GraphicEQ& equaliserToUse, const juce::String& actionName,
                                            std::function<void()> changeCallback)
    : equaliser (equaliserToUse),
      name (actionName),
      bandCount (equaliserToUse.getNumBands()),
      before (copySeeds (equaliserToUse)),
      onChange (std::move (changeCallback))
{
}

// The buffer starts at the largest band count and is then cut to the count the equaliser reports,
// so the size of the vector is the number of seeds that undo or redo writes back.
std::vector<float> GraphicEQSeedsAction::copySeeds (const bo::dsp::GraphicEQ& eq)
{
    std::vector<float> seeds ((size_t) bo::dsp::GraphicEQ::maxBands);
    seeds.resize ((size_t) eq.copySeeds (seeds.data(), (int) seeds.size()));
    return seeds;
}

void GraphicEQSeedsAction::captureAfter()
{
    // Must run before perform: until then "after" is empty, and perform would pass a count of 0 to
    // the equaliser.
    after = copySeeds (equaliser);
}

bool GraphicEQSeedsAction::perform()
{
    // The undo manager calls this once when it takes the action and again on every redo. After a
    // stroke the first call rewrites values the equaliser already has; a redo really changes them.
    equaliser.setSeeds (after.data(), (int) after.size());

    if (onChange)
        onChange();

    // A false result would make the undo manager discard the action instead of storing it.
    return true;
}

bool GraphicEQSeedsAction::undo()
{
    equaliser.setSeeds (before.data(), (int) before.size());

    if (onChange)
        onChange();

    // A false result here would make the undo manager clear its whole history.
    return true;
}

int GraphicEQSeedsAction::getSizeInUnits()
{
    // The undo manager adds up these sizes to decide when to drop old transactions. Ten seeds
    // before and ten after count as 80 with 4-byte floats.
    return (int) (sizeof (float) * (before.size() + after.size()));
}

//==================================================================================================
// GraphicEQCurveGraph

namespace
{
    constexpr const char* strokeName = "Draw EQ Curve";
    constexpr float curveHeightShare = 0.45f;   // the dB scale reaches 0.45 of the height above and below the centre

    // Colours when the graph has no look and feel.
}

GraphicEQCurveGraph::GraphicEQCurveGraph (boCustomLookAndFeel* lnf) : lookAndFeel (lnf)
{
    setMouseCursor (createSvgCursor (Icon::pen, 38, 19, 19, colours::cursor(), colours::cursor()));
}

GraphicEQCurveGraph::~GraphicEQCurveGraph() = default;

void GraphicEQCurveGraph::applyDrawPoint (float x, float y)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // A component without size would lead to a division by zero below.
    if (eq == nullptr || w <= 0.0f || h <= 0.0f)
        return;

    const auto hz = eqgraph::proportionToFrequency (x / w);
    // Outside a stroke lockedRange is 0, and a direct call then uses the scale of the last paint.
    const auto range = lockedRange > 0.0f ? lockedRange : displayRange;
    // Inverts the mapping in paint. With a height of 200, a range of 6 and y = 55, this is 45 / 90
    // * 6 = 3 dB; a Strength of 12 then gives a seed of 0.25.
    const auto targetDb = (h * 0.5f - y) / (curveHeightShare * h) * range;
    const auto strength = eq->getStrength();
    // With a Strength near zero no seed could reach the target and the quotient would grow without
    // bound, so the band is set flat.
    const auto seed = strength <= 0.01f ? 0.0f : juce::jlimit (-1.0f, 1.0f, targetDb / strength);
    eq->setSeedAtFrequency (hz, seed);
}

void GraphicEQCurveGraph::computeResponse (std::array<float, responsePoints>& responseDb) const
{
    responseDb.fill (0.0f);

    if (eq == nullptr)
        return;

    std::array<float, bo::dsp::GraphicEQ::maxBands> seeds {};
    const auto bands = eq->copySeeds (seeds.data(), (int) seeds.size());
    // The centres must be asked for with the same count that copySeeds returned, since centres[j]
    // and seeds[j] are read as a pair.
    const auto* centres = bo::dsp::GraphicEQ::centresFor (bands);
    const auto strength = eq->getModulatedStrength();
    const auto q2 = eq->getQ() * eq->getQ();

    // The 256 frequencies, log-spaced from 20 Hz to 20 kHz, are the same for every paint.
    static const auto hz = []
    {
        std::array<float, responsePoints> f {};

        for (int i = 0; i < responsePoints; ++i)
            f[(size_t) i] = eqgraph::proportionToFrequency ((float) i / (float) (responsePoints - 1));

        return f;
    }();

    for (int j = 0; j < bands; ++j)
    {
        const auto g = strength * seeds[(size_t) j];

        if (std::abs (g) < 0.001f)
            continue;

        const auto c = centres[j];

        for (int i = 0; i < responsePoints; ++i)
        {
            const auto f = hz[(size_t) i];
            // Zero at the band's centre, where the band adds its full g, and equal in size an
            // octave above and below. At f = 2c it is 2 - 0.5 = 1.5, so with Q = 1 a 12 dB band
            // adds 12 / 3.25, about 3.7 dB.
            const auto detune = f / c - c / f;
            responseDb[(size_t) i] += g / (1.0f + q2 * detune * detune);
        }
    }
}

void GraphicEQCurveGraph::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    const auto w = area.getWidth(), h = area.getHeight();

    g.setColour (lookAndFeel != nullptr ? lookAndFeel->graphBackgroundColour : colours::withoutLookAndFeel::graphBackground());
    // The strip for the frequency labels at the bottom stays outside the background; the limit
    // keeps the height from going negative in a very low component.
    g.fillRect (area.withHeight (juce::jmax (0.0f, h - (float) labelHeight)));

    if (eq == nullptr)
        return;

    std::array<float, responsePoints> response;
    computeResponse (response);

    float highest = 0.0f, lowest = 0.0f;

    for (auto v : response)
    {
        highest = juce::jmax (highest, v);
        lowest = juce::jmin (lowest, v);
    }

    // The larger deviation of either sign decides: a curve between -9 and +4 dB asks for a range
    // that suits 9.
    auto range = eqgraph::chooseDisplayRange (juce::jmax (std::abs (highest), std::abs (lowest)));

    // If the scale followed the curve during a stroke, the same pointer height would suddenly mean
    // another dB value. displayRange is left alone too, and is chosen afresh once the stroke has
    // ended.
    if (dragging && lockedRange > 0.0f)
        range = lockedRange;
    else
        displayRange = range;

    const auto gridColour = lookAndFeel != nullptr ? lookAndFeel->graphGridColour : colours::withoutLookAndFeel::graphGrid();
    g.setColour (gridColour);
    // The zero line is at half the full height, label strip included, as applyDrawPoint assumes.
    g.drawHorizontalLine ((int) (area.getY() + h / 2.0f), area.getX(), area.getRight());

    drawScale (g, area, range);

    if (analyserMode > 0)
    {
        const auto rate = eq->getSampleRate();

        // Mode 3 passes both tests, and the post spectrum is then drawn over the pre spectrum.
        if (analyserMode == 1 || analyserMode == 3)
            eqgraph::drawSpectrum (g, area, preSpectrum.data(), rate, lookAndFeel != nullptr ? lookAndFeel->visualizerLeftColour : colours::withoutLookAndFeel::graphPreSpectrum());

        if (analyserMode == 2 || analyserMode == 3)
            eqgraph::drawSpectrum (g, area, postSpectrum.data(), rate, lookAndFeel != nullptr ? lookAndFeel->visualizerRightColour : colours::withoutLookAndFeel::graphPostSpectrum());
    }

    juce::Path curve;
    // A path stores three values per point here: a marker, x and y.
    curve.preallocateSpace (3 * responsePoints);

    for (int i = 0; i < responsePoints; ++i)
    {
        // With a height of 200 and a range of 6, a response of 3 dB lands at 100 - 0.5 * 90 = 55,
        // the pointer height that asks for 3 dB. Values beyond the range are held at its edge.
        const juce::Point<float> p (area.getX() + (float) i / (float) (responsePoints - 1) * w,
                                    area.getY() + h / 2.0f - juce::jlimit (-1.0f, 1.0f, response[(size_t) i] / range) * curveHeightShare * h);

        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }

    g.setColour (lookAndFeel != nullptr ? lookAndFeel->graphLineColour : colours::withoutLookAndFeel::graphCurve());
    g.strokePath (curve, juce::PathStrokeType (2.0f));
}

void GraphicEQCurveGraph::drawScale (juce::Graphics& g, juce::Rectangle<float> area, float range)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto gridColour = lookAndFeel != nullptr
        ? lookAndFeel->graphGridColour.withAlpha (boCustomLookAndFeel::limitAlpha (lookAndFeel->graphGridAlpha))
        : colours::withoutLookAndFeel::graphGrid().withAlpha (0.3f);
    const auto textColour = lookAndFeel != nullptr ? lookAndFeel->textColour : colours::withoutLookAndFeel::graphText();

    struct Line { float hz; const char* label; };
    static constexpr Line lines[] = { { 50.0f, "50" }, { 100.0f, "100" }, { 200.0f, "200" }, { 500.0f, "500" },
                                      { 1000.0f, "1k" }, { 2000.0f, "2k" }, { 5000.0f, "5k" }, { 10000.0f, "10k" } };

    g.setFont (gridFont.get (lookAndFeel, 9.0f));

    for (const auto& line : lines)
    {
        // Uses the same kind of frequency mapping as the pointer, so a grid line marks where that
        // frequency is drawn.
        const auto lineX = x + eqgraph::frequencyToProportion (line.hz) * w;
        g.setColour (gridColour);
        g.drawVerticalLine ((int) lineX, y, y + h - (float) labelHeight);
        g.setColour (textColour);
        g.drawText (line.label, juce::Rectangle<float> (lineX - 15.0f, y + h - (float) labelHeight, 30.0f, (float) labelHeight),
                    juce::Justification::centred, false);
    }

    g.setFont (scaleFont.get (lookAndFeel, 10.0f));
    g.setColour (textColour);
    const auto boxWidth = juce::jmin (w, 28.0f), boxHeight = juce::jmin (h, 14.0f);
    const auto rangeText = juce::String ((int) range);
    g.drawText ("+" + rangeText, juce::Rectangle<float> (x, y, boxWidth, boxHeight), juce::Justification::centredLeft, false);
    // The limits on the offset and the box size keep this label from starting above the graph when
    // it is lower than 24 pixels.
    g.drawText ("-" + rangeText, juce::Rectangle<float> (x, y + h - juce::jmin (h, 24.0f), boxWidth, boxHeight),
                juce::Justification::centredLeft, false);
}

//==================================================================================================
// Strokes

void GraphicEQCurveGraph::mouseDown (const juce::MouseEvent& e)
{
    if (eq == nullptr)
        return;

    if (undoManager != nullptr)
    {
        // The action can stay in the undo history after the graph is gone, so its callback must
        // not hold a plain pointer to the graph.
        juce::Component::SafePointer<GraphicEQCurveGraph> safeThis (this);
        // Has to be made before the first applyDrawPoint, because its constructor copies the seeds
        // to which undo returns.
        pendingAction = std::make_unique<GraphicEQSeedsAction> (*eq, strokeName, [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->repaint();
        });
    }

    dragging = true;
    // Takes the scale of the last paint, the one the user sees when pressing.
    lockedRange = displayRange;
    applyDrawPoint (e.position.x, e.position.y);
    repaint();
}

void GraphicEQCurveGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (eq == nullptr || ! dragging)
        return;

    applyDrawPoint (e.position.x, e.position.y);
    repaint();
}

void GraphicEQCurveGraph::mouseUp (const juce::MouseEvent&)
{
    if (pendingAction != nullptr && undoManager != nullptr)
    {
        // The stroke is complete only now; the equaliser already holds its seeds, and they are
        // copied before perform uses them.
        pendingAction->captureAfter();
        // Without a new transaction the stroke could join the previous one and be undone together
        // with it.
        undoManager->beginNewTransaction (strokeName);
        // The undo manager takes ownership, so the pointer is released rather than kept here.
        undoManager->perform (pendingAction.release(), strokeName);
    }

    // Drops an action that was not handed over, as when the undo manager was removed during the
    // stroke; the drawn seeds stay.
    pendingAction.reset();
    dragging = false;
    lockedRange = 0.0f;
    repaint();
}

} // namespace bo::gui
