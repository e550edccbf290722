#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class boCustomLookAndFeel;

/** What the parametric and the graphic equaliser graphs share: the logarithmic frequency axis from
    20 Hz to 20 kHz, the choice of the dB scale, the drawing and the decay of an analyser spectrum,
    a font cache for their labels, and the named undo transactions their edits run in. Message
    thread only. */
namespace bo::gui::eqgraph
{

constexpr float lowestFrequency = 20.0f;
constexpr float highestFrequency = 20000.0f;
constexpr int spectrumBins = 1024;
/** The analysers' spectra are drawn from -80 dB (bottom) to 0 dB (top) whatever the dB scale. */
constexpr float spectrumFloorDb = -80.0f;
/** A frozen spectrum sinks towards this level. */
constexpr float silenceDb = -100.0f;

/** Where a frequency lies on the axis: 0 at 20 Hz, 1 at 20 kHz (frequencies outside are limited). */
float frequencyToProportion (float hz) noexcept;
/** The frequency at a proportion of the axis (limited to 0..1). */
float proportionToFrequency (float t) noexcept;

/** The dB scale (half the graph's height) for a response whose largest deviation from 0 dB is
    peakDb: the first of 6, 12, 24, 48, 96, 192, 384, 512 that is not below it (allowing a
    thousandth of a dB for rounding), else 1024. */
float chooseDisplayRange (float peakDb) noexcept;

/** One step of a spectrum that no longer updates (its equaliser is off): each value above -100 dB
    moves 15 % of the way down to -100 dB, the others stay at -100 dB. */
void decaySpectrum (float* valuesDb, int count) noexcept;

/** Draws one analyser spectrum (1024 bins of dB, bin k at k x sampleRate / 2048 Hz) into area as
    a closed shape along the bottom edge: filled in colour at alpha 0.15, outlined at alpha 0.5,
    1 pixel wide. Only bins 1..1023 between 20 Hz and 20 kHz take part. */
void drawSpectrum (juce::Graphics&, juce::Rectangle<float> area, const float* spectrumDb, double sampleRate, juce::Colour colour);

/** A label font kept between paints, built again only when its height or look and feel changes
    (painting builds no fonts). Without a look and feel the framework's default font is used. */
class LabelFont
{
public:
    juce::Font get (boCustomLookAndFeel* lookAndFeel, float height);

private:
    juce::Font font;
    float builtHeight = -1.0f;
    boCustomLookAndFeel* builtFor = nullptr;
};

/** Opens the named transaction on the tree's undo manager (nothing without one). Parameter
    values the tree has not yet recorded first go to the transaction that was open before, so each
    named transaction holds exactly the edits made after it began. */
void beginTransaction (juce::AudioProcessorValueTreeState& tree, const juce::String& name);

/** Records the parameter values the tree has not yet recorded into the open transaction. The
    framework records parameter changes in the undo manager only when it copies them into its
    value tree, on a timer; the views call this once an edit is complete, so an undo right
    after it finds it whole. */
void recordPendingEdits (juce::AudioProcessorValueTreeState& tree);

} // namespace bo::gui::eqgraph
