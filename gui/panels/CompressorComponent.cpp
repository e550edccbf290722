/*
 * Presents a compressor's main controls and opens its advanced panel. The constructor describes
 * all parameters by suffix, attach() binds them under the given prefix, and createAdvancedPanel()
 * passes on the same compressor, tree and prefix, so both panels act on the same parameters. The
 * gear button needs an attached compressor first.
 */
#include "CompressorComponent.h"

#include "CompressorAdvancedPanel.h"
#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::compressor;
}

// The table holds seven rows with a control and six with an id alone. A parameter added to the
// advanced panel needs a row here as well, or this panel's table does not cover it. `controls` is
// declared after the knobs and the auto makeup toggle, so the rows refer to controls that already
// exist.
CompressorComponent::CompressorComponent (const PanelContext& context)
    : EffectPanel (context, { "compressor", "compressor", "Enable/disable compressor", true, true, true }),
      controls (*this, { ControlTable::knob (thresholdKnob, id::threshold),
                         ControlTable::knob (ratioKnob, id::ratio),
                         ControlTable::knob (attackKnob, id::attack),
                         ControlTable::knob (releaseKnob, id::release),
                         ControlTable::knob (makeupKnob, id::makeup),
                         ControlTable::toggle (autoMakeupToggle, id::autoMakeup),
                         ControlTable::toggle (enableToggle, id::enabled).reset (ControlTable::Reset::toStoredDefault),
                         ControlTable::parameter (id::knee),
                         ControlTable::parameter (id::feedforwardBackward),
                         ControlTable::parameter (id::peakRms),
                         ControlTable::parameter (id::parallelMix),
                         ControlTable::parameter (id::programRelease),
                         ControlTable::parameter (id::autoAttack) })
{
    autoMakeupToggle.setButtonText ("auto makeup");
    autoMakeupToggle.setTooltip ("Automatically adjust makeup gain based on compression amount");
    addAndMakeVisible (autoMakeupToggle);

    setUpKnob (thresholdKnob, "Threshold", " dB", "Threshold level above which compression is applied (-60 to 0 dB)");
    setUpKnob (ratioKnob, "Ratio", ":1", "Compression ratio - how much the signal is reduced above threshold (1:1 to 20:1)");
    setUpKnob (attackKnob, "Attack", " ms", "Attack time - how quickly compression is applied (0.1 to 100 ms)");
    setUpKnob (releaseKnob, "Release", " ms", "Release time - how quickly compression is released (10 to 1000 ms)");
    setUpKnob (makeupKnob, "Makeup", " dB", "Makeup gain to compensate for compression (-12 to 24 dB)");
    finishConstruction();
}

void CompressorComponent::attach (bo::dsp::Compressor& compressor, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix)
{
    effect = &compressor;
    bind (EffectTap::of (compressor), tree, idPrefix);
    // Installed after bind() and before the first enableClicked(), which is called here by hand
    // because no click has happened yet.
    installRetriggerWrapper();
    enableClicked();
}

void CompressorComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto k = knobSize(), x0 = scaled (5) + scaled (5), y0 = scaled (40);
    int i = 0;

    // The order of this list is the order on screen. With knobs of 60 at scale 1 they start at x
    // 10, 75, 140, 205 and 270; `i` advances once for each knob.
    for (auto* knob : { &thresholdKnob, &ratioKnob, &attackKnob, &releaseKnob, &makeupKnob })
        knob->setBounds (x0 + i++ * (scaled (5) + k), y0, k, k);

    // Placed one margin below the knob row, at y 40 + 5 + 60 = 105 for scale 1, and indented by
    // 10.
    autoMakeupToggle.setBounds (x0 + scaled (10), y0 + scaled (5) + k, scaled (100), buttonSize());
    positionAdvancedPanel();
}

std::unique_ptr<EffectAdvancedPanel> CompressorComponent::createAdvancedPanel()
{
    // Dereferences `effect` and `parameters`, so attach() has to have run. The caller owns the
    // returned panel.
    auto panel = std::make_unique<CompressorAdvancedPanel> (lookAndFeel);
    panel->attach (*effect, *parameters, prefix);
    return panel;
}

} // namespace bo::gui
