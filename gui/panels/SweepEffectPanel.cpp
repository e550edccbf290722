#include "SweepEffectPanel.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::flanger;   // the suffixes the flanger and the phaser share
}

SweepEffectPanel::SweepEffectPanel (const PanelContext& context, const Variant& variant, float minRateHz, float maxRateHz,
                                    const Texts& texts)
    : EffectPanel (context, variant),
      rateControl (lookAndFeel, TempoSyncControl::Rate)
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

std::vector<ControlTable::Row> SweepEffectPanel::sweepRows (const char* lowSuffix, const char* highSuffix, std::vector<ControlTable::Row> ownRows)
{
    std::vector<ControlTable::Row> rows { ControlTable::range (range, lowSuffix, highSuffix),
                                          ControlTable::knob (feedbackKnob, id::feedback),
                                          ControlTable::knob (mixKnob, id::mix) };

    rows.insert (rows.end(), ownRows.begin(), ownRows.end());

    for (auto row : { ControlTable::choice (waveformBox, id::waveform),
                      ControlTable::choice (modeBox, id::mode),
                      ControlTable::toggle (enableToggle, id::enabled),
                      ControlTable::tempoSync (rateControl, "Left", "Right", id::tempoSync, id::rateLinked,
                                               [this] { return effectTempo != nullptr ? effectTempo() : 120.0; }) })
        rows.push_back (row);

    return rows;
}

void SweepEffectPanel::followMode()
{
    installRetriggerWrapper();
    modeBox.onChange = [this] { updateWaveformVisibility (modeBox.getSelectedId() - 1); };

    // The mode box shows the parameter's mode from binding on (its attachment selected it).
    modeBox.onChange();
}

void SweepEffectPanel::updateWaveformVisibility (int modeIndex)
{
    waveformBox.setVisible (modeIndex != 1 && modeIndex != 2);
}

} // namespace bo::gui
