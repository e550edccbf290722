/*
 * Lists four knobs against the denoise ids at construction, and attachListed later ties that list
 * to the parameter tree. The size depends only on the scale and the button height, so the
 * constructor can set it before a gate is attached.
 */
#include "NoiseGateAdvancedPanel.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::denoise;
}

NoiseGateAdvancedPanel::NoiseGateAdvancedPanel (boCustomLookAndFeel& lnf)
    : EffectAdvancedPanel (lnf, "denoise/advanced", "denoise-advanced")
{
    listKnob (thresholdKnob, id::filterBandThreshold, "threshold", " dB",
              "Threshold above learned noise floor\nHigher = More aggressive noise reduction\n6-12 dB typical");
    listKnob (ratioKnob, id::ratio, "ratio", ":1",
              "Expansion ratio:\nHow much to reduce signals below threshold\n3:1 = Moderate reduction\n10:1 = Strong reduction");
    listKnob (attackKnob, id::attack, "attack", " ms", "Attack time:\nHow quickly gate opens\nFaster = More responsive\nSlower = Smoother");
    listKnob (releaseKnob, id::release, "release", " ms",
              "Release time:\nHow quickly gate closes\nFaster = More aggressive\nSlower = More natural");
    updateSize();
}

void NoiseGateAdvancedPanel::attach (bo::dsp::NoiseGate& gate, juce::AudioProcessorValueTreeState& tree)
{
    effect = &gate;
    attachListed (tree, {});
}

void NoiseGateAdvancedPanel::updateSize()
{
    setSize (5 * scaled (5) + 4 * scaled (60), buttonHeight() + 2 * scaled (5) + scaled (10) + scaled (60));
    // setSize calls resized only when the size really changes, so this direct call lays the knobs
    // out even when the computed size equals the current one.
    resized();
}

} // namespace bo::gui
