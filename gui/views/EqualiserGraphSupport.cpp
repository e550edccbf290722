/*
 * Maps frequencies onto a logarithmic axis and back, picks a dB scale, draws and fades analyser
 * spectra, and keeps undo transactions apart. The two axis functions share the precomputed
 * logarithms of the axis ends, so within the limits one reverses the other, and drawSpectrum
 * places its bins through the same mapping. The free functions keep no state between calls;
 * LabelFont holds the last font it built.
 */
#include "EqualiserGraphSupport.h"

#include "gui/boCustomLookAndFeel.h"

namespace bo::gui::eqgraph
{

namespace
{
    const float logLowest = std::log10 (lowestFrequency);
    const float logHighest = std::log10 (highestFrequency);
}

float frequencyToProportion (float hz) noexcept
{
    // Limiting comes before the logarithm, so 0 Hz or a negative value gives 0 and not an infinite
    // or undefined result. 200 Hz gives (2.301 - 1.301) / 3, about 0.333.
    return (std::log10 (juce::jlimit (lowestFrequency, highestFrequency, hz)) - logLowest) / (logHighest - logLowest);
}

float proportionToFrequency (float t) noexcept
{
    return std::pow (10.0f, logLowest + juce::jlimit (0.0f, 1.0f, t) * (logHighest - logLowest));
}

float chooseDisplayRange (float peakDb) noexcept
{
    // A response computed in floats lands a hair above the band gain it was designed for (a
    // +24 dB band reads +24.00002 dB): such rounding must not double the scale.
    constexpr float rounding = 0.001f;

    // The ranges must stay in ascending order, as the first hit is taken: 24.00002 stays on 24,
    // while 24.5 goes to 48.
    for (auto range : { 6.0f, 12.0f, 24.0f, 48.0f, 96.0f, 192.0f, 384.0f, 512.0f })
        if (range >= peakDb - rounding)
            return range;

    return 1024.0f;
}

void decaySpectrum (float* valuesDb, int count) noexcept
{
    // -20 dB becomes -32 dB at the first step and -42.2 dB at the second.
    for (int i = 0; i < count; ++i)
        valuesDb[i] = valuesDb[i] > silenceDb ? silenceDb + 0.85f * (valuesDb[i] - silenceDb) : silenceDb;
}

void drawSpectrum (juce::Graphics& g, juce::Rectangle<float> area, const float* spectrumDb, double sampleRate, juce::Colour colour)
{
    juce::Path shape;
    shape.preallocateSpace (3 * (spectrumBins + 3));
    shape.startNewSubPath (area.getBottomLeft());
    const auto binWidth = sampleRate / 2048.0;

    for (int k = 1; k < spectrumBins; ++k)
    {
        const auto hz = (float) (k * binWidth);

        // Bins off the axis are skipped, because frequencyToProportion would pile them up on its
        // edges.
        if (hz < lowestFrequency || hz > highestFrequency)
            continue;

        // Level 0 is the bottom edge and 1 the top: -20 dB gives (-20 + 80) / 80 = 0.75 of the
        // height.
        const auto level = (juce::jlimit (spectrumFloorDb, 0.0f, spectrumDb[k]) - spectrumFloorDb) / -spectrumFloorDb;
        shape.lineTo (area.getX() + frequencyToProportion (hz) * area.getWidth(), area.getBottom() - level * area.getHeight());
    }

    shape.lineTo (area.getBottomRight());
    shape.closeSubPath();

    g.setColour (colour.withAlpha (0.15f));
    g.fillPath (shape);
    g.setColour (colour.withAlpha (0.5f));
    g.strokePath (shape, juce::PathStrokeType (1.0f));
}

juce::Font LabelFont::get (boCustomLookAndFeel* lookAndFeel, float height)
{
    if (height != builtHeight || lookAndFeel != builtFor)
    {
        font = lookAndFeel != nullptr ? lookAndFeel->getFontForHeight (height) : juce::Font (height);
        builtHeight = height;
        builtFor = lookAndFeel;
    }

    return font;
}

void recordPendingEdits (juce::AudioProcessorValueTreeState& tree)
{
    // The only public way to make the tree copy its pending parameter values now.
    if (tree.undoManager != nullptr)
        juce::ignoreUnused (tree.copyState());
}

void beginTransaction (juce::AudioProcessorValueTreeState& tree, const juce::String& name)
{
    if (tree.undoManager == nullptr)
        return;

    recordPendingEdits (tree);
    tree.undoManager->beginNewTransaction (name);
}

} // namespace bo::gui::eqgraph
