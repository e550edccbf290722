#include "SweepEffectPanel.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::flanger;   // the suffixes the flanger and the phaser share
}

SweepEffectPanel::SweepEffectPanel (boCustomLookAndFeel& lnf, const Variant& variant, float minRateHz, float maxRateHz,
                                    const char* low, const char* high, const Texts& texts)
    : EffectPanel (lnf, variant),
      rateControl (lnf, TempoSyncControl::Rate),
      lowSuffix (low),
      highSuffix (high)
{
    addAndMakeVisible (rateControl);
    rateControl.setRateRange (minRateHz, maxRateHz);

    setUpRange (range, texts.rangeTitle, texts.rangeSuffix, texts.rangeDecimals, texts.rangeTooltip);
    setUpKnob (feedbackKnob, "Feedback", {}, texts.feedbackTooltip);
    setUpKnob (mixKnob, "Mix", {}, texts.mixTooltip);
    setUpChoiceBox (waveformBox, { "Sine", "Triangle", "Square", "Sawtooth" }, texts.waveformTooltip);
    setUpChoiceBox (modeBox, { "Normal", "Barberpole Up", "Barberpole Down" },
                    "Mode - Normal, Barberpole Up (rising), or Barberpole Down (falling)");
}

void SweepEffectPanel::attachControls (std::function<double()> effectTempo)
{
    installRetriggerWrapper();

    feedbackAttachment = attachment (feedbackKnob, idFor (id::feedback));
    mixAttachment = attachment (mixKnob, idFor (id::mix));
    attachExtraControls();
    waveformAttachment = attachment (waveformBox, idFor (id::waveform));
    modeAttachment = attachment (modeBox, idFor (id::mode));
    enableAttachment = attachment (enableToggle, idFor (id::enabled));
    rangeAttachment = attachment (range, idFor (lowSuffix), idFor (highSuffix));

    rateControl.attach (*parameters, idFor ("Left"), idFor ("Right"), idFor (id::tempoSync), std::move (effectTempo),
                        idFor (id::rateLinked));

    modeBox.onChange = [this] { updateWaveformVisibility (modeBox.getSelectedId() - 1); };

    if (auto* raw = parameters->getRawParameterValue (idFor (id::mode)))
        updateWaveformVisibility ((int) raw->load());
}

void SweepEffectPanel::updateWaveformVisibility (int modeIndex)
{
    waveformBox.setVisible (modeIndex != 1 && modeIndex != 2);
}

void SweepEffectPanel::resetToDefaults()
{
    if (parameters == nullptr)
        return;

    resetToDefault (range, idFor (lowSuffix), idFor (highSuffix), parameters);
    resetToDefault (feedbackKnob, idFor (id::feedback), parameters);
    resetToDefault (mixKnob, idFor (id::mix), parameters);
    resetExtraControls();
    resetToDefault (waveformBox, idFor (id::waveform), parameters);
    resetToDefault (modeBox, idFor (id::mode), parameters);
    resetToDefault (enableToggle, idFor (id::enabled), parameters);
    rateControl.resetToDefaults();
}

void SweepEffectPanel::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);

    if (lockMap == nullptr || registry == nullptr)
        return;

    strip.setRegistry (registry);
    const auto tags = controlTags();
    prepareControl (range, idFor (lowSuffix), idFor (lowSuffix), idFor (highSuffix), tags, parameters);
    prepareControl (feedbackKnob, idFor (id::feedback), tags, parameters);
    prepareControl (mixKnob, idFor (id::mix), tags, parameters);
    prepareExtraControls();
    prepareControl (waveformBox, idFor (id::waveform), tags, parameters);
    prepareControl (modeBox, idFor (id::mode), tags, parameters);
    prepareControl (enableToggle, idFor (id::enabled), tags, parameters);
    prepareControl (rateControl.leftRateSlider, idFor (id::leftRate), tags, parameters);
    prepareControl (rateControl.rightRateSlider, idFor (id::rightRate), tags, parameters);
    prepareControl (rateControl.leftNoteSlider, idFor (id::leftNoteValue), tags, parameters);
    prepareControl (rateControl.rightNoteSlider, idFor (id::rightNoteValue), tags, parameters);
    strip.setTags ({ getWorkingTag() });

    registerControl (range);
    registerControl (feedbackKnob);
    registerControl (mixKnob);
    registerExtraControls();
    registerControl (waveformBox);
    registerControl (modeBox);
    registerControl (enableToggle);

    for (auto* knob : { &rateControl.leftRateSlider, &rateControl.rightRateSlider, &rateControl.leftNoteSlider, &rateControl.rightNoteSlider })
        registerControl (*knob);
}

void SweepEffectPanel::configureControls()
{
    registerSlider (&feedbackKnob, idFor (id::feedback));
    registerSlider (&mixKnob, idFor (id::mix));
    registerButton (&enableToggle, idFor (id::enabled));
    registerSlider (&rateControl.leftRateSlider, idFor (id::leftRate));
    registerSlider (&rateControl.rightRateSlider, idFor (id::rightRate));
    registerSlider (&rateControl.leftNoteSlider, idFor (id::leftNoteValue));
    registerSlider (&rateControl.rightNoteSlider, idFor (id::rightNoteValue));

    waveformBox.parameterId = idFor (id::waveform);
    waveformBox.updateRandomizableProperty();
    modeBox.parameterId = idFor (id::mode);
    modeBox.updateRandomizableProperty();

    for (auto* knob : { &feedbackKnob, &mixKnob, &rateControl.leftRateSlider, &rateControl.rightRateSlider,
                        &rateControl.leftNoteSlider, &rateControl.rightNoteSlider })
        setTextBoxBelow (*knob, 70, 20);
}

} // namespace bo::gui
