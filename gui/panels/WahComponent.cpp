#include "WahComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::wah;
}

WahComponent::WahComponent (const PanelContext& context)
    : EffectPanel (context, { "wah", "wah", "Enable/disable wah" }),
      controls (*this, { ControlTable::knob (positionKnob, id::position),
                         ControlTable::knob (qKnob, id::q),
                         ControlTable::knob (mixKnob, id::mix),
                         ControlTable::range (frequencyRange, id::minFreq, id::maxFreq),
                         ControlTable::toggle (enableToggle, id::enabled) })
{
    setUpKnob (positionKnob, "Position", {}, "Wah pedal position - controls filter center frequency (0 to 1)");
    setUpRange (frequencyRange, "Freq Range", " Hz", 0,
                "Frequency range - drag thumbs to set min/max sweep frequencies (20 to 20000 Hz)");
    setUpKnob (qKnob, "Q", {}, "Filter resonance - controls the sharpness of the wah peak (1 to 20)");
    setUpKnob (mixKnob, "Mix", {}, "Dry/wet mix - balance between original and wah signal (0 to 1)");
    finishConstruction();
}

void WahComponent::attach (bo::dsp::Wah& wah, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix)
{
    effect = &wah;
    bind (EffectTap::of (wah), tree, idPrefix);
    installRetriggerWrapper();
}

void WahComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto f = scaled (5), k = knobSize(), y0 = scaled (40);
    const auto rw = scaled (lookAndFeel.twoValueKnobWidth), rh = scaled (lookAndFeel.twoValueKnobHeight);

    positionKnob.setBounds (2 * f, y0, k, k);
    frequencyRange.setBounds (3 * f + k, y0, rw, rh);
    qKnob.setBounds (4 * f + k + rw, y0, k, k);
    mixKnob.setBounds (5 * f + 2 * k + rw, y0, k, k);
}

} // namespace bo::gui
