/*
 * Ties the pitch shifter's own controls, and the parameters edited in its advanced panel, to the
 * tree through one table. attach stores the shifter, binds the table and then watches the
 * algorithm box. The box's selection decides what createAdvancedPanel builds, both when the panel
 * is opened and when a change of algorithm forces an open one to be rebuilt.
 */
#include "PitchShifterComponent.h"

#include "PitchShifterAdvancedPanel.h"
#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::pitchShifter;

    /** A pitch shifter id: the module's fixed "ps" prefix and the suffix. */
    juce::String ps (const char* suffix) { return juce::String (bo::ids::prefix::ps) + suffix; }
}

// The rows refer to knobs, toggles and a box that are declared before controls in the class, so
// they are already constructed when the table is built. Moving controls above them in the header
// would break that order.
PitchShifterComponent::PitchShifterComponent (const PanelContext& context)
    : EffectPanel (context, { "pitch shifter", "pitchshifter", "Enable/disable pitch shifter", true, true, true }),
      controls (*this, { ControlTable::knob (pitchKnob, ps (id::semitones)),
                         ControlTable::toggle (enableToggle, ps (id::enabled)),
                         ControlTable::toggle (delayDryToggle, ps (id::signalsmithDelayDry)),
                         ControlTable::choice (algorithmBox, ps (id::algorithm)),
                         ControlTable::knob (octMinus2Knob, ps (id::octMinus2)),
                         ControlTable::knob (octMinus1Knob, ps (id::octMinus1)),
                         ControlTable::knob (octBaseKnob, ps (id::octBase)),
                         ControlTable::knob (octPlus1Knob, ps (id::octPlus1)),
                         ControlTable::knob (octPlus2Knob, ps (id::octPlus2)),
                         ControlTable::knob (dryKnob, ps (id::signalsmithDry)),
                         ControlTable::parameter (ps (id::resampleCrossfadeMs)),
                         ControlTable::parameter (ps (id::signalsmithBlockSamples)),
                         ControlTable::parameter (ps (id::signalsmithIntervalSamples)),
                         ControlTable::parameter (ps (id::signalsmithTonalityLimit)),
                         ControlTable::parameter (ps (id::signalsmithFormantFactor)),
                         ControlTable::parameter (ps (id::signalsmithFormantBase)),
                         ControlTable::parameter (ps (id::signalsmithSplitComputation)),
                         ControlTable::parameter (ps (id::signalsmithFormantCompensate)) })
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

void PitchShifterComponent::attach (bo::dsp::PitchShifter& shifter, juce::AudioProcessorValueTreeState& tree)
{
    // createAdvancedPanel dereferences this pointer, so attach has to come before the advanced
    // panel is first opened. The panel does not own the shifter.
    effect = &shifter;
    bind (EffectTap::of (shifter), tree);
    installRetriggerWrapper();

    // An open advanced panel is rebuilt with the content of the new algorithm.
    algorithmBox.onChange = [this]
    {
        // With no panel open there is nothing to rebuild: the next opening reads the box afresh
        // and gets the right content.
        if (advancedHost->getPanel() != nullptr)
        {
            // The old panel has to go first. Toggling while it was still open would only close it,
            // whereas toggling after the hide builds a new one.
            advancedHost->hidePanel();
            toggleAdvancedPanel();
        }
    };
}

std::unique_ptr<EffectAdvancedPanel> PitchShifterComponent::createAdvancedPanel()
{
    auto panel = std::make_unique<PitchShifterAdvancedPanel> (lookAndFeel);
    // Item ids start at 1 and the algorithm index at 0, so "Octaver" gives 0 and "Signalsmith"
    // gives 1. With nothing selected the id is 0 and the index -1, for which the advanced panel
    // shows neither content. The box already holds its new selection when onChange runs, so a
    // rebuild picks up the new algorithm.
    panel->configure (*effect, *parameters, algorithmBox.getSelectedId() - 1);
    return panel;
}

void PitchShifterComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto f = scaled (5), k = knobSize(), y0 = scaled (40), y1 = k + y0 + f;
    int i = 0;

    // The order of this list is the order on screen. At scale 1 with k = 60 the step is 65, so the
    // knobs start at 10, 75, 140 and so on up to 10 + 6 * 65 = 400, and the row ends at 460. A
    // knob left out of the list would get no bounds here.
    for (auto* knob : { &pitchKnob, &octMinus2Knob, &octMinus1Knob, &octBaseKnob, &octPlus1Knob, &octPlus2Knob, &dryKnob })
        knob->setBounds (2 * f + i++ * (f + k), y0, k, k);

    // One and a half times 100, cut to whole pixels. At scale 1 the box is 150 wide and covers 20
    // to 170; the toggle starts at 15 + 150 + 15 = 180, which leaves a gap of 10.
    const auto wc = (int) (1.5 * scaled (100));
    algorithmBox.setBounds (2 * f + scaled (10), y1, wc, scaled (22));
    delayDryToggle.setBounds (3 * f + wc + scaled (15), y1, scaled (100), scaled (22));
    positionAdvancedPanel();
}

} // namespace bo::gui
