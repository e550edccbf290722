/*
 * Adds a stage count to the controls that the sweep base class shares between effects, and lays
 * all of them out in two rows. The constructor hands the base its texts and rate limits and
 * inserts the stages row into the shared table rows; attach passes phaser, tree and id prefix on
 * to the base, so one class can serve several phasers.
 */
#include "PhaserComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::phaser;
}

PhaserComponent::PhaserComponent (const PanelContext& context)
    : SweepEffectPanel (context, { "phaser", "phaser", "Enable/disable phaser" }, 0.01f, 66.0f,
                        { "Freq Range", " Hz", "Frequency range - drag thumbs to set min/max sweep frequencies (20 to 20000 Hz)", 0,
                          "Feedback amount - adds resonance and emphasis (-0.95 to 0.95)",
                          "Dry/wet mix - balance between original and phased signal (0 to 1)",
                          "LFO waveform shape for phaser modulation" }),
      controls (*this, sweepRows (id::minFrequency, id::maxFrequency, { ControlTable::choice (stagesBox, id::stages).itemIdsAreValues() }))
{
    // Gives each item an id equal to its number: 2, 4, 6, 8, 10 and 12. The table row is marked
    // itemIdsAreValues, so a new item must keep id and value equal.
    for (int stages = 2; stages <= 12; stages += 2)
        stagesBox.addItem (juce::String (stages), stages);

    // The argument is an id and not a position: 6 picks the third item, six stages, while the
    // sixth item is 12.
    stagesBox.setSelectedId (6, juce::sendNotification);
    stagesBox.setTooltip ("Number of allpass filter stages - more stages create deeper notches");
    addAndMakeVisible (stagesBox);

    finishConstruction();
}

void PhaserComponent::attach (bo::dsp::Phaser& phaser, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix)
{
    attachSweep (phaser, tree, idPrefix);
}

void PhaserComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto f = scaled (5), k = knobSize(), y0 = scaled (40), y1 = y0 + f + k;
    const auto rw = scaled (lookAndFeel.twoValueKnobWidth), rh = scaled (lookAndFeel.twoValueKnobHeight);
    const auto rate = TempoSyncControl::getPreferredBounds (lookAndFeel);
    // The right edge of the rate control sets the x of everything beside it, so a wider rate
    // control pushes the range, feedback, mix, waveform and stages along. The mode box alone stays
    // at the left margin.
    const auto xr = 2 * f + rate.getWidth();

    rateControl.setBounds (2 * f, y0, rate.getWidth(), rate.getHeight());
    range.setBounds (xr, y0, rw, rh);
    feedbackKnob.setBounds (xr + rw, y0, k, k);
    mixKnob.setBounds (xr + rw + k + f, y0, k, k);
    modeBox.setBounds (2 * f, y1, scaled (130), scaled (22));
    waveformBox.setBounds (xr + rw + f, y1, scaled (100), scaled (22));
    // Half the width of the waveform box. At scale 1 that box covers 5 to 105 from xr + rw and
    // this one starts at 110, which leaves a gap of 5.
    stagesBox.setBounds (xr + rw + scaled (100) + 2 * f, y1, scaled (100) / 2, scaled (22));
}

} // namespace bo::gui
