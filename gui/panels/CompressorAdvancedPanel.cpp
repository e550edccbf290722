/*
 * Sets up four knobs and two automatic-time toggles for one compressor and lays them out in a
 * single row. The constructor lists the controls under id suffixes only; attach() supplies the
 * prefix that turns these into the parameters of a particular compressor, so one class serves
 * both. updateSize() fixes the size from the UI scale and then runs the layout.
 */
#include "CompressorAdvancedPanel.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::compressor;
}

CompressorAdvancedPanel::CompressorAdvancedPanel (boCustomLookAndFeel& lnf)
    : EffectAdvancedPanel (lnf, "compressor/advanced", "compressor-advanced")
{
    listKnob (kneeKnob, id::knee, "Knee", " dB",
              "Knee width:\n0 dB = Hard knee (sharp transition at threshold)\nHigher values = Soft knee (gradual compression onset)\n"
              "Soft knee sounds more transparent and musical");
    listKnob (feedforwardBackwardKnob, id::feedforwardBackward, "FF/FB", {},
              "Feedforward/Feedback blend:\n0.0 = Pure feedforward (modern, fast, predictable)\n1.0 = Pure feedback (vintage, slower, more aggressive)\n"
              "Feedback mode can add harmonics and character");
    listKnob (peakRmsKnob, id::peakRms, "Peak/RMS", {},
              "Peak/RMS detection blend:\n0.0 = Pure peak detection (catches transients)\n1.0 = Pure RMS detection (average level, smoother)\n"
              "Peak for drums/transients, RMS for vocals/bass");
    listKnob (parallelKnob, id::parallelMix, "Parallel", {},
              "Parallel compression mix:\n0% = Pure dry signal\n100% = Pure compressed signal\n"
              "Blend compressed and dry for 'New York style' compression\nAdds punch while maintaining dynamics");
    listToggle (programReleaseToggle, id::programRelease, "Auto Release",
                "Automatic release time:\nON: Release time adapts to input signal\nFaster release for sustained material\n"
                "Slower release after transients\nMore natural and transparent compression");
    listToggle (autoAttackToggle, id::autoAttack, "Auto Attack",
                "Automatic attack time:\nON: Attack adapts to input signal characteristics\nFaster attack for transient material\n"
                "Slower attack for sustained sounds\nHelps preserve punch while controlling peaks");
    updateSize();
}

void CompressorAdvancedPanel::attach (bo::dsp::Compressor& compressor, juce::AudioProcessorValueTreeState& tree, const juce::String& prefix)
{
    // The prefix has to be the one that belongs to this compressor: the controls find their
    // parameters by prefix and tree alone.
    effect = &compressor;
    attachListed (tree, prefix);
}

void CompressorAdvancedPanel::updateSize()
{
    setSize (7 * scaled (5) + 6 * scaled (60), buttonHeight() + 2 * scaled (5) + scaled (10) + scaled (60));
    // setSize() calls resized() only when the size changes, so the direct call makes sure the
    // layout is done either way.
    resized();
}

void CompressorAdvancedPanel::resized()
{
    layoutStripAndKnobRow();

    const auto y0 = scaled (5) + scaled (10) + buttonHeight();
    // The toggles are stacked to the right of the four knobs. At scale 1, with a strip 22 high, y0
    // is 37 and yt is 55, so they sit at y 40 and 70, each 22 high with 8 between them; x is 240 +
    // 25 = 265.
    const auto yt = y0 + scaled (60) - scaled (20) - scaled (22);
    const auto x = 4 * scaled (60) + 5 * scaled (5);
    programReleaseToggle.setBounds (x, yt - scaled (15), scaled (60) + scaled (40), scaled (22));
    autoAttackToggle.setBounds (x, yt + scaled (15), scaled (60) + scaled (40), scaled (22));
}

} // namespace bo::gui
