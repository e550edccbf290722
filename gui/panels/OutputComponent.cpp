/*
 * Binds three knobs and a toggle straight to the parameter tree, with no effect object behind
 * them. The meters are fed by a tap that setLevelSources fills and attach passes to bind together
 * with the tree. The reset button works through the randomization registry, so it depends on that
 * being set and not on attach.
 */
#include "OutputComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids;
}

OutputComponent::OutputComponent (const PanelContext& context)
    : EffectPanel (context, { "output", "output", {}, false }),
      controls (*this, { ControlTable::knob (gainKnob, id::outputGain).textBox (60),
                         ControlTable::knob (panKnob, id::outputPan).textBox (60),
                         ControlTable::knob (delayKnob, id::delayRightSamples).textBox (60),
                         ControlTable::toggle (invertToggle, id::invertRight) })
{
    resetButton.setButtonText ("i");
    resetButton.setLookAndFeel (&lookAndFeel);
    resetButton.setTooltip ("Reset all output parameters to default values");
    resetButton.onClick = [this]
    {
        // The registry is looked up at the click, so the button does nothing until one has been
        // set. The panel's own tag limits the reset to this group.
        if (registry != nullptr)
            registry->resetToDefaults ({ getFixedTag() });
    };
    addAndMakeVisible (resetButton);

    setUpKnob (gainKnob, "Output", " dB", "Output gain - final level adjustment (-24 to 24 dB). Ctrl+Click for modulation.");
    setUpKnob (panKnob, "Pan", {}, "Stereo pan position (-1 = left, 0 = center, 1 = right). Ctrl+Click for modulation.");
    setUpKnob (delayKnob, "Delay R", " smp", "Right channel delay in samples (0 to 999). Ctrl+Click for modulation.");

    invertToggle.setButtonText ("invert R");
    invertToggle.setTooltip ("Invert the right channel polarity");
    addAndMakeVisible (invertToggle);

    finishConstruction();
}

OutputComponent::~OutputComponent()
{
    // The button holds a pointer to a look and feel it does not own, so the pointer is cleared
    // before the button is destroyed.
    resetButton.setLookAndFeel (nullptr);
}

void OutputComponent::attach (juce::AudioProcessorValueTreeState& tree)
{
    bind (tap, tree);   // the level sources stay
}

// Replaces the whole tap, so both functions have to be given on every call; an empty argument does
// not keep the earlier source.
void OutputComponent::setLevelSources (std::function<float()> inputLevel, std::function<float()> outputLevel)
{
    // No meter flag and no enable state: the meters always show the two levels.
    tap = {};
    tap.inputPeak = std::move (inputLevel);
    tap.outputPeak = std::move (outputLevel);
}

void OutputComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto m = scaled (5), k = knobSize(), b = buttonSize(), y0 = scaled (40);
    resetButton.setBounds (standardToggleX(), scaled (4), b, b);
    gainKnob.setBounds (2 * m, y0, k, k);
    panKnob.setBounds (2 * m + k + m / 2, y0, k, k);
    // Twice the sum gives the third column the same gap as the second. At scale 1 with k = 60, m /
    // 2 is 2 in whole pixels, so the knobs start at 10, 72 and 134, each 2 after the one before
    // ends.
    delayKnob.setBounds (2 * (m + m / 2 + k), y0, k, k);
    invertToggle.setBounds (2 * m + scaled (10), y0 + k + m, scaled (100), b);
}

} // namespace bo::gui
