/*
 * Builds and places the controls of a flanger panel; the shared behaviour of a sweep effect sits
 * in SweepEffectPanel. The constructor hands the base its texts and ranges and builds the control
 * table from the base's sweep rows plus the two delay ids. attach then ties the panel to an effect
 * and a parameter tree.
 */
#include "FlangerComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

FlangerComponent::FlangerComponent (const PanelContext& context)
    : SweepEffectPanel (context, { "flanger", "flanger", "Enable/disable flanger" }, 0.1f, 10.0f,
                        { "Delay Range", " ms", "Delay range - drag thumbs to set min/max delay times (0 to 50 ms)", 1,
                          "Feedback amount - adds resonance and metallic character (-0.95 to 0.95)",
                          "Dry/wet mix - balance between original and flanged signal (0 to 1)",
                          "LFO waveform shape for flanger modulation" }),
      controls (*this, sweepRows (bo::ids::flanger::minDelay, bo::ids::flanger::maxDelay))
{
    // Called in the body, not by the base, because the table member exists only once the
    // initialiser list is done.
    finishConstruction();
}

void FlangerComponent::attach (bo::dsp::Flanger& flanger, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix)
{
    attachSweep (flanger, tree, idPrefix);
}

void FlangerComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto f = scaled (5), k = knobSize(), y0 = scaled (40);
    const auto rw = scaled (lookAndFeel.twoValueKnobWidth), rh = scaled (lookAndFeel.twoValueKnobHeight);
    const auto rate = TempoSyncControl::getPreferredBounds (lookAndFeel);
    const auto x1 = 2 * f + rate.getWidth();
    // The second row starts one gap below the knobs: with y0 = 40, f = 5 and k = 60 it is 105.
    const auto yb = y0 + f + k;

    rateControl.setBounds (2 * f, y0, rate.getWidth(), rate.getHeight());
    range.setBounds (x1, y0, rw, rh);
    feedbackKnob.setBounds (x1 + rw, y0, k, k);
    mixKnob.setBounds (x1 + rw + k, y0, k, k);
    modeBox.setBounds (2 * f, yb, scaled (130), scaled (22));
    waveformBox.setBounds (x1 + scaled (10) + rw, yb, scaled (100), scaled (22));
}

} // namespace bo::gui
