#include "TremoloComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::tremolo;
}

TremoloComponent::TremoloComponent (const PanelContext& context)
    : EffectPanel (context, { "tremolo", "tremolo", "Enable/disable tremolo" }),
      rateControl (lookAndFeel, bo::TempoSyncControl::Rate),
      controls (*this, { ControlTable::tempoSync (rateControl, "tremoloLeft", "tremoloRight", id::tempoSync, id::rateLinked,
                                                  [] { return noteTempo; }),
                         ControlTable::knob (depthKnob, id::depth).textBox (60),
                         ControlTable::choice (waveformBox, id::waveform),
                         ControlTable::toggle (enableToggle, id::enabled).tags ({ "global" }) })
{
    addAndMakeVisible (rateControl);
    setUpKnob (depthKnob, "Depth", {}, "Modulation depth - intensity of volume fluctuation (0 to 1)");
    setUpChoiceBox (waveformBox, { "Sine", "Triangle", "Square" }, "LFO waveform shape for tremolo modulation");
    finishConstruction();
}

void TremoloComponent::attach (bo::dsp::Tremolo& tremolo, juce::AudioProcessorValueTreeState& tree)
{
    effect = &tremolo;
    bind (EffectTap::of (tremolo), tree);
    installRetriggerWrapper();
}

void TremoloComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto f = scaled (5), k = knobSize(), y0 = scaled (40);
    const auto rate = bo::TempoSyncControl::getPreferredBounds (lookAndFeel);

    rateControl.setBounds (2 * f, y0, rate.getWidth(), rate.getHeight());
    depthKnob.setBounds (2 * f + rate.getWidth(), y0, k, k);
    waveformBox.setBounds (f, y0 + k + f, scaled (80), scaled (22));
}

} // namespace bo::gui
