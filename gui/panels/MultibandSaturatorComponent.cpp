#include "MultibandSaturatorComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::saturator;
}

MultibandSaturatorComponent::MultibandSaturatorComponent (boCustomLookAndFeel& lnf)
    : EffectPanel (lnf, { "amp", "saturator", "Enable/disable multiband saturator" })
{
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

    curveEditor = std::make_unique<WaveshaperCurveEditor> (lookAndFeel);
    addAndMakeVisible (*curveEditor);

    finishConstruction();
}

std::array<MultibandSaturatorComponent::Knob, 14> MultibandSaturatorComponent::knobs() noexcept
{
    return { { { &lowBand.asymmetrySlider, id::lowPreAsymmetry }, { &lowBand.saturationSlider, id::lowSaturation },
               { &lowBand.wetSlider, id::lowWet }, { &lowBand.drySlider, id::lowDry },
               { &midBand.asymmetrySlider, id::midPreAsymmetry }, { &midBand.saturationSlider, id::midSaturation },
               { &midBand.wetSlider, id::midWet }, { &midBand.drySlider, id::midDry },
               { &highBand.asymmetrySlider, id::highPreAsymmetry }, { &highBand.saturationSlider, id::highSaturation },
               { &highBand.wetSlider, id::highWet }, { &highBand.drySlider, id::highDry },
               { &satMixSlider, id::satMix }, { &wsMixSlider, id::wsMix } } };
}

void MultibandSaturatorComponent::attach (bo::dsp::MultibandSaturator& saturator, juce::AudioProcessorValueTreeState& tree)
{
    effect = &saturator;
    bind (EffectTap::of (saturator), tree);

    strip.actionWrapper = [this] (std::function<void()> action)
    {
        runInsideFade (effect->getTransitionFade(), std::move (action), WhenBusy::drop);
    };

    crossoverAttachment = attachment (crossoverSlider, id::lowMidSplit, id::midHighSplit);

    const auto all = knobs();

    for (size_t i = 0; i < all.size(); ++i)
        knobAttachments[i] = attachment (*all[i].knob, all[i].id);

    enableAttachment = attachment (enableToggle, id::enabled);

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

    if (const auto n = box.getNumItems(); n > 0)
        box.setSelectedItemIndex (juce::Random().nextInt (n), juce::sendNotificationAsync);
}

void MultibandSaturatorComponent::resetCurve()
{
    if (effect == nullptr)
        return;

    effect->getCurveModel().setShape (bo::dsp::WaveshaperShape::softClip);

    if (curveEditor != nullptr)
        curveEditor->refreshFromModel();
}

void MultibandSaturatorComponent::resetToDefaults()
{
    if (effect == nullptr || parameters == nullptr)
        return;

    enableToggle.setToggleState (enableToggle.defaultValue, juce::sendNotification);
    resetToDefault (crossoverSlider, id::lowMidSplit, id::midHighSplit, parameters);

    for (const auto& k : knobs())
        if (k.knob != &satMixSlider && k.knob != &wsMixSlider)
            resetToDefault (*k.knob, k.id, parameters);
}

void MultibandSaturatorComponent::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);

    if (lockMap == nullptr || registry == nullptr)
        return;

    strip.setRegistry (registry);

    const juce::StringArray tags { "global", "effects", "saturator", "tone" };
    prepareControl (enableToggle, id::enabled, { "global", "tone" }, parameters);
    registerControl (enableToggle);
    prepareControl (crossoverSlider, id::lowMidSplit, id::lowMidSplit, id::midHighSplit, tags, parameters);
    registerControl (crossoverSlider);

    for (const auto& k : knobs())
    {
        prepareControl (*k.knob, k.id, tags, parameters);
        registerControl (*k.knob);
    }

    if (curveEditor != nullptr)
    {
        curveEditor->setRandomization (lockMap);
        registry->registerComboBox (&curveEditor->presetBox);
    }
}

void MultibandSaturatorComponent::configureControls()
{
    for (const auto& k : knobs())
    {
        registerSlider (k.knob, k.id);
        setTextBoxBelow (*k.knob, 60, 20);
    }

    registerButton (&enableToggle, id::enabled);
}

void MultibandSaturatorComponent::resized()
{
    layoutFrame (scaled (4));

    const auto y = scaled (40), k = scaled (60), f = scaled (5), blockWidth = scaled (270), blockHeight = scaled (90);
    crossoverSlider.setBounds (f, y, scaled (100), blockHeight);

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

    if (curveEditor != nullptr)
        curveEditor->setBounds (xm + scaled (140) + f, y, scaled (90) + scaled (120), blockHeight);
}

} // namespace bo::gui
