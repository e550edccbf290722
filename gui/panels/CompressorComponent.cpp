#include "CompressorComponent.h"

#include "CompressorAdvancedPanel.h"
#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::compressor;
}

CompressorComponent::CompressorComponent (boCustomLookAndFeel& lnf)
    : EffectPanel (lnf, { "compressor", "compressor", "Enable/disable compressor", true, true, true })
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

std::array<CompressorComponent::Knob, 5> CompressorComponent::knobs() noexcept
{
    return { { { &thresholdKnob, id::threshold }, { &ratioKnob, id::ratio }, { &attackKnob, id::attack },
               { &releaseKnob, id::release }, { &makeupKnob, id::makeup } } };
}

void CompressorComponent::attach (bo::dsp::Compressor& compressor, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix)
{
    effect = &compressor;
    bind (EffectTap::of (compressor), tree, idPrefix);
    installRetriggerWrapper();

    thresholdAttachment = attachment (thresholdKnob, idFor (id::threshold));
    ratioAttachment = attachment (ratioKnob, idFor (id::ratio));
    attackAttachment = attachment (attackKnob, idFor (id::attack));
    releaseAttachment = attachment (releaseKnob, idFor (id::release));
    makeupAttachment = attachment (makeupKnob, idFor (id::makeup));
    autoMakeupAttachment = attachment (autoMakeupToggle, idFor (id::autoMakeup));
    enableAttachment = attachment (enableToggle, idFor (id::enabled));

    enableClicked();
}

void CompressorComponent::resetToDefaults()
{
    if (effect == nullptr || parameters == nullptr)
        return;

    enableToggle.setToggleState (enableToggle.defaultValue, juce::sendNotification);

    for (const auto& k : knobs())
        resetToDefault (*k.knob, idFor (k.suffix), parameters);

    resetToDefault (autoMakeupToggle, idFor (id::autoMakeup), parameters);

    for (auto* suffix : { id::knee, id::feedforwardBackward, id::peakRms, id::parallelMix, id::programRelease, id::autoAttack })
        resetParameterToDefault (idFor (suffix), parameters);
}

void CompressorComponent::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);

    if (lockMap == nullptr || registry == nullptr)
        return;

    strip.setRegistry (registry);
    const auto tags = controlTags();

    for (const auto& k : knobs())
        prepareControl (*k.knob, idFor (k.suffix), tags, parameters);

    prepareControl (autoMakeupToggle, idFor (id::autoMakeup), tags, parameters);
    prepareControl (enableToggle, idFor (id::enabled), tags, parameters);
    strip.setTags ({ getWorkingTag() });

    for (const auto& k : knobs())
        registerControl (*k.knob);

    registerControl (autoMakeupToggle);
    registerControl (enableToggle);
}

void CompressorComponent::configureControls()
{
    for (const auto& k : knobs())
    {
        registerSlider (k.knob, idFor (k.suffix));
        setTextBoxBelow (*k.knob, 70, 20);
    }

    registerButton (&autoMakeupToggle, idFor (id::autoMakeup));
    registerButton (&enableToggle, idFor (id::enabled));
}

void CompressorComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto k = knobSize(), x0 = scaled (5) + scaled (5), y0 = scaled (40);
    int i = 0;

    for (const auto& knob : knobs())
        knob.knob->setBounds (x0 + i++ * (scaled (5) + k), y0, k, k);

    autoMakeupToggle.setBounds (x0 + scaled (10), y0 + scaled (5) + k, scaled (100), buttonSize());
    positionAdvancedPanel();
}

std::unique_ptr<EffectAdvancedPanel> CompressorComponent::createAdvancedPanel()
{
    auto panel = std::make_unique<CompressorAdvancedPanel> (lookAndFeel);
    panel->attach (*effect, *parameters, prefix);
    return panel;
}

} // namespace bo::gui
