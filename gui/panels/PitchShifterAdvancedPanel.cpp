/*
 * Holds the content of both algorithms at once and shows the one that configure selects. configure
 * binds both to the tree, then switches visibility and title before updateSize, because size and
 * layout depend on the algorithm. An index other than 0 or 1 shows neither content and falls back
 * to the general title and the minimum size.
 */
#include "PitchShifterAdvancedPanel.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

PitchShifterAdvancedPanel::PitchShifterAdvancedPanel (boCustomLookAndFeel& lnf)
    : EffectAdvancedPanel (lnf, "pitch shifter/advanced", "pitchshifter-advanced", false),
      signalsmith (lnf)
{
    listKnob (crossfadeKnob, bo::ids::pitchShifter::resampleCrossfadeMs, "XFade", " ms",
              "Crossfade duration in ms for tape-style pitch shifting.\nControls the smoothness of octave voice blending.\n"
              "Lower = more granular, higher = smoother transitions.");
    // Both contents start hidden, so nothing but the strip can show until configure has chosen
    // one.
    crossfadeKnob.setVisible (false);
    addChildComponent (signalsmith);
}

void PitchShifterAdvancedPanel::configure (bo::dsp::PitchShifter& shifter, juce::AudioProcessorValueTreeState& tree, int algorithmIndex)
{
    effect = &shifter;
    algorithm = algorithmIndex;

    const juce::String ps (bo::ids::prefix::ps);
    attachListed (tree, ps);
    signalsmith.attach (tree, ps);

    crossfadeKnob.setVisible (algorithm == 0);
    signalsmith.setVisible (algorithm == 1);
    title = algorithm == 0 ? "octaver/advanced" : algorithm == 1 ? "signalsmith/advanced" : "pitch shifter/advanced";
    repaint();
    updateSize();
}

void PitchShifterAdvancedPanel::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    EffectAdvancedPanel::setRandomization (newLockMap, newRegistry);

    // Reads the members after the base call, not the arguments. If the lock map, the registry or
    // the tree is null, the spectral settings are left out.
    if (lockMap != nullptr && registry != nullptr && parameters != nullptr)
        signalsmith.setRandomization (parameterStore, lockMap, registry, parameters, bo::ids::prefix::ps);
}

void PitchShifterAdvancedPanel::updateSize()
{
    const auto b = buttonHeight(), k = scaled (60), f = scaled (5);
    int width = 0, height = b + f + scaled (10);

    if (algorithm == 0)
    {
        width = 2 * f + k;
        height = k + b + 2 * f + scaled (10);
    }
    else if (algorithm == 1)
    {
        width = 7 * f + 5 * k;
        height = k + b + 3 * f + scaled (10) + scaled (22);
    }

    // At scale 1 with a button height of 22, the Octaver content needs 70 x 102 and the
    // Signalsmith content 335 x 129, so both end up at the minimum of 350 x 150.
    setSize (juce::jmax (width, scaled (350)), juce::jmax (height, scaled (150)));
    // Needed when the algorithm changes but the size does not: setSize would then skip the layout
    // and the newly shown content would keep its old bounds.
    resized();
}

void PitchShifterAdvancedPanel::resized()
{
    const auto b = buttonHeight(), k = scaled (60), f = scaled (5);
    strip.setBounds (f, 0, strip.getPreferredWidth(), b);

    if (algorithm == 0)
        crossfadeKnob.setBounds (f, f + b + scaled (10), k, k);
    else if (algorithm == 1)
        signalsmith.setBounds (f, f + b + scaled (10), 5 * f + 5 * k, f + k + scaled (22));
}

} // namespace bo::gui
