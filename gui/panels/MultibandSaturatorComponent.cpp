/*
 * Presents a three-band saturator: crossover, four knobs per band, two mix knobs and a waveshaper
 * curve editor. Parameters are bound through the control table, but the curve lives in the
 * effect's own model and has no row there. It is therefore handled beside the table: the strip's
 * randomise and reset hooks cover it, attach gives the editor its model, and setRandomization
 * registers its preset box. Actions from the strip and the editor run inside the effect's
 * transition fade.
 */
#include "MultibandSaturatorComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::saturator;

    /** A knob of the panel: its text box is 60 x 20. */
    ControlTable::Row knob (boRandomizableSlider& k, const char* parameterId) { return ControlTable::knob (k, parameterId).textBox (60); }
}

// The table refers to the knobs inside the three band structs, so these must live as long as the
// panel. The two mix knobs carry Reset::never, which keeps them out of the panel's reset, and the
// toggle goes back to its stored default.
MultibandSaturatorComponent::MultibandSaturatorComponent (const PanelContext& context)
    : EffectPanel (context, { "amp", "saturator", "Enable/disable multiband saturator" }),
      controls (*this, { ControlTable::toggle (enableToggle, id::enabled).tags ({ "global", "tone" })
                                                                        .reset (ControlTable::Reset::toStoredDefault),
                         ControlTable::range (crossoverSlider, id::lowMidSplit, id::midHighSplit),
                         knob (lowBand.asymmetrySlider, id::lowPreAsymmetry),
                         knob (lowBand.saturationSlider, id::lowSaturation),
                         knob (lowBand.wetSlider, id::lowWet),
                         knob (lowBand.drySlider, id::lowDry),
                         knob (midBand.asymmetrySlider, id::midPreAsymmetry),
                         knob (midBand.saturationSlider, id::midSaturation),
                         knob (midBand.wetSlider, id::midWet),
                         knob (midBand.drySlider, id::midDry),
                         knob (highBand.asymmetrySlider, id::highPreAsymmetry),
                         knob (highBand.saturationSlider, id::highSaturation),
                         knob (highBand.wetSlider, id::highWet),
                         knob (highBand.drySlider, id::highDry),
                         knob (satMixSlider, id::satMix).reset (ControlTable::Reset::never),
                         knob (wsMixSlider, id::wsMix).reset (ControlTable::Reset::never) })
{
    // These hooks add the curve to the strip's randomise and reset actions. The amount passed to
    // the first is ignored: a preset is either picked or not, there is no partial step.
    strip.setOnRandomize ([this] (float) { randomiseCurvePreset(); });
    strip.setOnReset ([this] { resetCurve(); });

    setUpRange (crossoverSlider, "Crossover", " Hz", 0,
                "Crossover frequencies - low/mid and mid/high splits.\nGreen=low, Orange=mid, Blue=high");
    crossoverSlider.showBandColours = true;

    const std::pair<BandControls*, const char*> bands[] = { { &lowBand, "low " }, { &midBand, "mid " }, { &highBand, "high " } };

    for (const auto& [band, title] : bands)
    {
        band->group.setText (title);
        band->group.setName ("minimal");
        addAndMakeVisible (band->group);
        setUpKnob (band->asymmetrySlider, "Asym", {},
                   "Asymmetry - scales waveform halves before saturation.\n-1=negative bias, 0=symmetric, +1=positive bias. DC removal always on.");
        setUpKnob (band->saturationSlider, "Saturation", " dB",
                   "Saturation drive amount in dB - amplification before tanh clipping (-12 to +48 dB)");
        setUpKnob (band->wetSlider, "Wet", {}, "Processed signal mix level - blend of saturated signal (0 to 1)");
        setUpKnob (band->drySlider, "Dry", {}, "Dry signal mix level - blend of clean signal (0 to 1)");
    }

    mixGroup.setText ("type");
    mixGroup.setName ("minimal");
    addAndMakeVisible (mixGroup);
    setUpKnob (satMixSlider, "Sat", {}, "Algebraic saturation mix (soft symmetric clipping)");
    setUpKnob (wsMixSlider, "WS", {}, "Waveshaper curve mix - blend of drawable waveshaper curve");

    // The editor starts without a curve model; attach supplies it.
    curveEditor = std::make_unique<WaveshaperCurveEditor> (lookAndFeel);
    addAndMakeVisible (*curveEditor);

    finishConstruction();
}

void MultibandSaturatorComponent::attach (bo::dsp::MultibandSaturator& saturator, juce::AudioProcessorValueTreeState& tree)
{
    effect = &saturator;
    bind (EffectTap::of (saturator), tree);

    // Strip actions use WhenBusy::drop and the curve editor below uses WhenBusy::runNow, so the
    // two differ in what becomes of an action that meets a busy fade. Both lambdas read effect
    // when they run, which is why it is set at the top of attach.
    strip.actionWrapper = [this] (std::function<void()> action)
    {
        runInsideFade (effect->getTransitionFade(), std::move (action), WhenBusy::drop);
    };

    if (curveEditor != nullptr)
    {
        curveEditor->setCurveModel (&saturator.getCurveModel());
        curveEditor->actionWrapper = [this] (std::function<void()> action)
        {
            runInsideFade (effect->getTransitionFade(), std::move (action), WhenBusy::runNow);
        };
    }
}

void MultibandSaturatorComponent::randomiseCurvePreset()
{
    if (curveEditor == nullptr || ! curveEditor->presetBox.isRandomizable())
        return;

    auto& box = curveEditor->presetBox;

    // An empty box is skipped since nextInt needs a range above zero. With 8 items it yields 0 to
    // 7, each a valid index; it may hit the current item, which leaves the choice as it is.
    // Listeners hear of a change later, from the message loop.
    if (const auto n = box.getNumItems(); n > 0)
        box.setSelectedItemIndex (juce::Random().nextInt (n), juce::sendNotificationAsync);
}

// The model belongs to the effect, so there is nothing to reset before attach. The shape is set
// first because the editor then redraws from the model.
void MultibandSaturatorComponent::resetCurve()
{
    if (effect == nullptr)
        return;

    effect->getCurveModel().setShape (bo::dsp::WaveshaperShape::softClip);

    if (curveEditor != nullptr)
        curveEditor->refreshFromModel();
}

void MultibandSaturatorComponent::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    // Comes first because the check below reads the members lockMap and registry, not the
    // arguments. If either is null, the preset box is not registered.
    EffectPanel::setRandomization (newLockMap, newRegistry);

    if (lockMap == nullptr || registry == nullptr || curveEditor == nullptr)
        return;

    curveEditor->setRandomization (lockMap);
    registry->registerComboBox (&curveEditor->presetBox);
}

void MultibandSaturatorComponent::resized()
{
    layoutFrame (scaled (4));

    const auto y = scaled (40), k = scaled (60), f = scaled (5), blockWidth = scaled (270), blockHeight = scaled (90);
    crossoverSlider.setBounds (f, y, scaled (100), blockHeight);

    // Places a band's four knobs with a gap before each. At a scale of 1 their offsets from x are
    // 5, 70, 135 and 200, so the last ends at 260 inside the 270-pixel block.
    const auto placeBand = [&] (BandControls& band, int x)
    {
        band.group.setBounds (x, y, blockWidth, blockHeight);
        int i = 0;

        for (auto* knob : { &band.asymmetrySlider, &band.saturationSlider, &band.wetSlider, &band.drySlider })
        {
            knob->setBounds (x + i * k + (i + 1) * f, y + scaled (20), k, k);
            ++i;
        }
    };

    // Each block starts one gap after the previous one. At a scale of 1 the bands start at 105,
    // 380 and 655 and the mix group at 930.
    const auto x1 = f + scaled (100);
    const auto x2 = x1 + blockWidth + f;
    const auto x3 = x2 + blockWidth + f;
    const auto xm = x3 + blockWidth + f;
    placeBand (lowBand, x1);
    placeBand (midBand, x2);
    placeBand (highBand, x3);

    mixGroup.setBounds (xm, y, scaled (140), blockHeight);
    satMixSlider.setBounds (xm + f, y + scaled (20), k, k);
    wsMixSlider.setBounds (xm + 2 * f + k, y + scaled (20), k, k);

    // Last in the row: at a scale of 1 the editor starts at 930 + 140 + 5 = 1075 and, being 210
    // wide, ends at 1285, the width the panel needs to show it whole.
    if (curveEditor != nullptr)
        curveEditor->setBounds (xm + scaled (140) + f, y, scaled (90) + scaled (120), blockHeight);
}

} // namespace bo::gui
