#include "PitchShifterComponent.h"

#include "PitchShifterAdvancedPanel.h"
#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::pitchShifter;
}

PitchShifterComponent::PitchShifterComponent (boCustomLookAndFeel& lnf)
    : EffectPanel (lnf, { "pitch shifter", "pitchshifter", "Enable/disable pitch shifter", true, true, true })
{
    setUpKnob (pitchKnob, "Pitch", " st", "Pitch shift amount in semitones (-12 to +12 st)");

    delayDryToggle.setButtonText ("Delay Dry");
    delayDryToggle.setTooltip ("Delay the dry signal to match the pitch-shifted latency");
    addAndMakeVisible (delayDryToggle);

    setUpKnob (octMinus2Knob, "-2 Oct", {}, "Mix level for -2 octaves (2 octaves down)");
    setUpKnob (octMinus1Knob, "-1 Oct", {}, "Mix level for -1 octave (1 octave down)");
    setUpKnob (octBaseKnob, "Base", {}, "Mix level for base/dry signal (0 octaves)");
    setUpKnob (octPlus1Knob, "+1 Oct", {}, "Mix level for +1 octave (1 octave up)");
    setUpKnob (octPlus2Knob, "+2 Oct", {}, "Mix level for +2 octaves (2 octaves up)");
    setUpKnob (dryKnob, "Dry", {}, "Mix level for the dry (unprocessed) signal");
    setUpChoiceBox (algorithmBox, { "Octaver", "Signalsmith" },
                    "Pitch shifting algorithm\nOctaver (1-3ms octave only, +20ms with semitone shift)\nSignalsmith (50-150ms spectral)");
    finishConstruction();
}

std::array<PitchShifterComponent::Knob, 7> PitchShifterComponent::knobs() noexcept
{
    return { { { &pitchKnob, id::semitones }, { &octMinus2Knob, id::octMinus2 }, { &octMinus1Knob, id::octMinus1 },
               { &octBaseKnob, id::octBase }, { &octPlus1Knob, id::octPlus1 }, { &octPlus2Knob, id::octPlus2 },
               { &dryKnob, id::signalsmithDry } } };
}

void PitchShifterComponent::attach (bo::dsp::PitchShifter& shifter, juce::AudioProcessorValueTreeState& tree)
{
    effect = &shifter;
    bind (EffectTap::of (shifter), tree);
    installRetriggerWrapper();

    const juce::String ps (bo::ids::prefix::ps);
    algorithmAttachment = attachment (algorithmBox, ps + id::algorithm);
    pitchAttachment = attachment (pitchKnob, ps + id::semitones);
    enableAttachment = attachment (enableToggle, ps + id::enabled);
    delayDryAttachment = attachment (delayDryToggle, ps + id::signalsmithDelayDry);

    const auto all = knobs();

    for (size_t i = 0; i < mixAttachments.size(); ++i)
        mixAttachments[i] = attachment (*all[i + 1].knob, ps + all[i + 1].suffix);

    // An open advanced panel is rebuilt with the content of the new algorithm.
    algorithmBox.onChange = [this]
    {
        if (advancedHost->getPanel() != nullptr)
        {
            advancedHost->hidePanel();
            toggleAdvancedPanel();
        }
    };
}

std::unique_ptr<EffectAdvancedPanel> PitchShifterComponent::createAdvancedPanel()
{
    auto panel = std::make_unique<PitchShifterAdvancedPanel> (lookAndFeel);
    panel->configure (*effect, *parameters, algorithmBox.getSelectedId() - 1);
    return panel;
}

void PitchShifterComponent::resetToDefaults()
{
    if (parameters == nullptr)
        return;

    const juce::String ps (bo::ids::prefix::ps);
    resetToDefault (pitchKnob, ps + id::semitones, parameters);
    resetToDefault (delayDryToggle, ps + id::signalsmithDelayDry, parameters);
    resetToDefault (enableToggle, ps + id::enabled, parameters);
    resetToDefault (algorithmBox, ps + id::algorithm, parameters);

    for (const auto& k : knobs())
        if (k.knob != &pitchKnob)
            resetToDefault (*k.knob, ps + k.suffix, parameters);

    for (auto* suffix : { id::resampleCrossfadeMs, id::signalsmithBlockSamples, id::signalsmithIntervalSamples,
                          id::signalsmithTonalityLimit, id::signalsmithFormantFactor, id::signalsmithFormantBase,
                          id::signalsmithSplitComputation, id::signalsmithFormantCompensate })
        resetParameterToDefault (ps + suffix, parameters);
}

void PitchShifterComponent::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);

    if (lockMap == nullptr || registry == nullptr)
        return;

    // The strip keeps the tags it was built with ({"pitchshifter"}, the working tag here).
    strip.setRegistry (registry);

    const juce::String ps (bo::ids::prefix::ps);
    const auto tags = controlTags();
    prepareControl (pitchKnob, ps + id::semitones, tags, parameters);
    prepareControl (enableToggle, ps + id::enabled, tags, parameters);
    prepareControl (delayDryToggle, ps + id::signalsmithDelayDry, tags, parameters);
    prepareControl (algorithmBox, ps + id::algorithm, tags, parameters);

    for (const auto& k : knobs())
        if (k.knob != &pitchKnob)
            prepareControl (*k.knob, ps + k.suffix, tags, parameters);

    registerControl (pitchKnob);
    registerControl (enableToggle);
    registerControl (delayDryToggle);
    registerControl (algorithmBox);

    for (const auto& k : knobs())
        if (k.knob != &pitchKnob)
            registerControl (*k.knob);
}

void PitchShifterComponent::configureControls()
{
    const juce::String ps (bo::ids::prefix::ps);

    for (const auto& k : knobs())
    {
        registerSlider (k.knob, ps + k.suffix);
        setTextBoxBelow (*k.knob, 70, 20);
    }

    registerButton (&enableToggle, ps + id::enabled);
    registerButton (&delayDryToggle, ps + id::signalsmithDelayDry);
}

void PitchShifterComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto f = scaled (5), k = knobSize(), y0 = scaled (40), y1 = k + y0 + f;
    int i = 0;

    for (const auto& knob : knobs())
    {
        knob.knob->setBounds (2 * f + i * (f + k), y0, k, k);
        ++i;
    }

    const auto wc = (int) (1.5 * scaled (100));
    algorithmBox.setBounds (2 * f + scaled (10), y1, wc, scaled (22));
    delayDryToggle.setBounds (3 * f + wc + scaled (15), y1, scaled (100), scaled (22));
    positionAdvancedPanel();
}

} // namespace bo::gui
