#include "CabSimulator2Component.h"

#include "CabSimulator2AdvancedPanel.h"
#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::cabinet;

    const juce::StringArray slopes { "12dB", "24dB", "48dB", "96dB" };
}

CabSimulator2Component::CabSimulator2Component (boCustomLookAndFeel& lnf)
    : EffectPanel (lnf, { "cab sim", "cabsim2", "Enable/disable IIR cabinet simulator 2", true, true, true,
                          bo::boExpandablePanelHost::right })
{
    advancedButton.setTooltip ("Advanced EQ settings (Low Shelf, Peaks, High Shelf)");

    setUpKnob (hpFreqKnob, "HP Freq", " Hz", "High-pass filter cutoff frequency (24dB/oct) - removes sub frequencies");
    setUpKnob (hpQKnob, "HP Q", {}, "High-pass filter Q - resonance at cutoff");
    setUpChoiceBox (hpSlopeBox, slopes, "High-pass filter slope (dB/octave)");
    setUpKnob (lpFreqKnob, "LP Freq", " Hz", "Low-pass filter cutoff frequency (24dB/oct) - speaker roll-off");
    setUpKnob (lpQKnob, "LP Q", {}, "Low-pass filter Q - resonance at cutoff");
    setUpChoiceBox (lpSlopeBox, slopes, "Low-pass filter slope (dB/octave)");
    setUpKnob (volumeKnob, "Volume", " dB", "Output volume");
    finishConstruction();
}

CabSimulator2Component::~CabSimulator2Component()
{
    stopTimer();

    if (registry != nullptr && customEntryId != 0)
        registry->unregisterCustomEntry (customEntryId);

    for (auto& a : knobAttachments)
        a.reset();

    hpSlopeAttachment.reset();
    lpSlopeAttachment.reset();
    enableAttachment.reset();
}

std::array<CabSimulator2Component::Knob, 5> CabSimulator2Component::knobs() noexcept
{
    return { { { &hpFreqKnob, id::hpFreq }, { &hpQKnob, id::hpQ }, { &lpFreqKnob, id::lpFreq }, { &lpQKnob, id::lpQ },
               { &volumeKnob, id::volume } } };
}

void CabSimulator2Component::attach (bo::dsp::CabSimulator2& cabinet, juce::AudioProcessorValueTreeState& tree)
{
    effect = &cabinet;
    bind (EffectTap::of (cabinet), tree);

    strip.actionWrapper = [this] (std::function<void()> action)
    {
        runInsideFade (effect->getTransitionFade(), std::move (action), WhenBusy::drop);
    };

    enableAttachment = attachment (enableToggle, id::enabled);

    const auto all = knobs();

    for (size_t i = 0; i < all.size(); ++i)
        knobAttachments[i] = attachment (*all[i].knob, all[i].id);

    hpSlopeAttachment = attachment (hpSlopeBox, id::hpCascade);
    lpSlopeAttachment = attachment (lpSlopeBox, id::lpCascade);
    enableClicked();
}

juce::Rectangle<int> CabSimulator2Component::getPreferredBounds() const
{
    const auto m = scaled (5), k = knobSize(), w = scaled (70);
    return { 0, 0, 5 * k + 5 * (m / 2) + 4 * m + 2 * w + 45, k + scaled (35) + scaled (10) };
}

void CabSimulator2Component::resetToDefaults()
{
    if (parameters == nullptr)
        return;

    for (const auto& k : knobs())
        resetToDefault (*k.knob, k.id, parameters);

    resetToDefault (hpSlopeBox, id::hpCascade, parameters);
    resetToDefault (lpSlopeBox, id::lpCascade, parameters);
    resetToDefault (enableToggle, id::enabled, parameters);
    resetAdvancedParameters();
}

void CabSimulator2Component::randomiseAdvancedParameters (float amount)
{
    if (parameters == nullptr)
        return;

    juce::Random random;

    for (const auto& parameterId : CabSimulator2AdvancedPanel::parameterIds())
    {
        if (lockMap != nullptr && ! lockMap->isRandomizable (parameterId))
            continue;

        if (auto* p = parameters->getParameter (parameterId))
            p->setValueNotifyingHost ((1.0f - amount) * p->getValue() + amount * random.nextFloat());
    }
}

void CabSimulator2Component::resetAdvancedParameters()
{
    for (const auto& parameterId : CabSimulator2AdvancedPanel::parameterIds())
        resetParameterToDefault (parameterId, parameters);
}

void CabSimulator2Component::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);

    if (lockMap == nullptr || registry == nullptr)
        return;

    strip.setRegistry (registry);
    const auto tags = getRandomizationTags();

    for (const auto& k : knobs())
    {
        prepareControl (*k.knob, k.id, tags, parameters);
        registerControl (*k.knob);
    }

    prepareControl (hpSlopeBox, id::hpCascade, tags, parameters);
    prepareControl (lpSlopeBox, id::lpCascade, tags, parameters);
    registerControl (hpSlopeBox);
    registerControl (lpSlopeBox);
    prepareControl (enableToggle, id::enabled, { "global" }, parameters);
    registerControl (enableToggle);

    if (customEntryId == 0)
        customEntryId = registry->registerCustomEntry ({ "global", "cabsim2-advanced", "cabsim2", "tone" },
                                                       [this] { return parameters != nullptr; },
                                                       [this] (float amount) { randomiseAdvancedParameters (amount); },
                                                       [this] { resetAdvancedParameters(); });
}

void CabSimulator2Component::configureControls()
{
    for (const auto& k : knobs())
    {
        registerSlider (k.knob, k.id);
        setTextBoxBelow (*k.knob, scaled (50), scaled (20));
    }

    registerButton (&enableToggle, id::enabled);
}

std::unique_ptr<EffectAdvancedPanel> CabSimulator2Component::createAdvancedPanel()
{
    auto panel = std::make_unique<CabSimulator2AdvancedPanel> (lookAndFeel);
    panel->attach (*effect, *parameters);
    return panel;
}

void CabSimulator2Component::resized()
{
    layoutFrame (standardToggleX());

    const auto m = scaled (5), k = knobSize(), w = scaled (70), h = scaled (24), p = k + m / 2, y = scaled (35);

    hpFreqKnob.setBounds (2 * m, y, k, k);
    hpQKnob.setBounds (2 * m + p, y, k, k);
    hpSlopeBox.setBounds (2 * m + 2 * p, y + (k - h) / 2, w, h);
    lpFreqKnob.setBounds (3 * m + 2 * p + w, y, k, k);
    lpQKnob.setBounds (3 * m + 3 * p + w, y, k, k);
    lpSlopeBox.setBounds (3 * m + 4 * p + w, y + (k - h) / 2, w, h);
    volumeKnob.setBounds (4 * m + 4 * p + 2 * w, y, k, k);
    advancedButton.setBounds (getWidth() - scaled (35), getHeight() - scaled (30), scaled (20), scaled (20));

    const auto meterHeight = k + scaled (35) - scaled (40);
    inputMeter.setBounds (scaled (5), scaled (40), scaled (3), meterHeight);
    outputMeter.setBounds (getWidth() - scaled (5) - scaled (3), scaled (40), scaled (3), meterHeight);

    positionAdvancedPanel();
}

} // namespace bo::gui
