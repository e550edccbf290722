#include "TestAudioGeneratorComponent.h"

#include "blocks/ParameterIds.h"
#include "core/SettingsManager.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::testGenerator;
    using Type = bo::dsp::TestSignalType;

    bool isType (int t, Type a)          { return t == (int) a; }
    bool isBetween (int t, Type a, Type b) { return t >= (int) a && t <= (int) b; }
}

TestAudioGeneratorComponent::TestAudioGeneratorComponent (const PanelContext& context)
    : EffectPanel (context, { "signal generator", "audioGenerator", "Enable/disable signal generator", true, false }),
      controls (*this, { ControlTable::toggle (enableToggle, id::enabled).tags ({ "global" }),
                         ControlTable::knob (gainSlider, id::gain).textBox (50, 18),
                         ControlTable::knob (frequencySlider, id::frequency).textBox (50, 18),
                         ControlTable::knob (sweepTimeSlider, id::sweepTime).textBox (50, 18),
                         ControlTable::knob (wearSlider, id::vinylWear).textBox (50, 18),
                         ControlTable::choice (typeBox, id::type).reset (ControlTable::Reset::toFirstItem),
                         ControlTable::choice (sweepDirectionBox, id::sweepDir).reset (ControlTable::Reset::toFirstItem) })
{
    typeBox.addItemList (bo::dsp::TestAudioGenerator::getTypeName(), 1);
    typeBox.setSelectedId (1, juce::dontSendNotification);
    typeBox.addListener (this);
    typeBox.setTooltip ("Select generator type: Noise, Tone, Sweep, or Test Signal");
    addAndMakeVisible (typeBox);

    sweepDirectionBox.addItemList (bo::dsp::TestAudioGenerator::getSweepDirectionName(), 1);
    sweepDirectionBox.setSelectedId (1, juce::dontSendNotification);
    sweepDirectionBox.setTooltip ("Sweep direction: Up, Down, or Ping-Pong");
    addAndMakeVisible (sweepDirectionBox);

    setUpKnob (gainSlider, "Gain", " dB", "Output gain (-48 to +12 dB)");
    setUpKnob (frequencySlider, "Freq", " Hz", "Tone frequency (20 Hz - 20 kHz)");
    setUpKnob (sweepTimeSlider, "Time", " s", "Sweep duration (0.1 to 30 seconds)");
    setUpKnob (wearSlider, "Wear", " %", "Vinyl wear amount (0% = pristine, 100% = heavily worn)");

    triggerButton.setTooltip ("Trigger a single impulse");
    triggerButton.onClick = [this]
    {
        if (effect != nullptr)
            effect->impulsePending.exchange (true);
    };

    stepButton.setTooltip ("Toggle DC step on/off");
    stepButton.onClick = [this]
    {
        if (effect != nullptr)
            effect->stepHigh.exchange (! effect->stepHigh.load());
    };

    for (auto* button : { &triggerButton, &stepButton })
    {
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (button);
    }

    updateVisibility();
    finishConstruction();
}

TestAudioGeneratorComponent::~TestAudioGeneratorComponent()
{
    typeBox.removeListener (this);
}

void TestAudioGeneratorComponent::attach (bo::dsp::TestAudioGenerator& generator, juce::AudioProcessorValueTreeState& tree)
{
    effect = &generator;

    EffectTap generatorTap;
    generatorTap.setMetering = [e = &generator] (bool on) { e->meterEnabled.store (on, std::memory_order_relaxed); };
    generatorTap.inputPeak = generatorTap.outputPeak = [e = &generator] { return e->outputPeak.load (std::memory_order_relaxed); };
    bind (std::move (generatorTap), tree);

    // The type box now shows the parameter's type (its attachment selected it).
    currentType = typeBox.getSelectedId() - 1;
    updateVisibility();
}

void TestAudioGeneratorComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &typeBox)
        return;

    currentType = typeBox.getSelectedId() - 1;
    updateVisibility();
}

void TestAudioGeneratorComponent::updateVisibility()
{
    const auto t = currentType;
    const auto sweep = isType (t, Type::sweepLinear) || isType (t, Type::sweepLog);

    frequencySlider.setVisible (isBetween (t, Type::sine, Type::square));
    sweepTimeSlider.setVisible (sweep);
    sweepDirectionBox.setVisible (sweep);
    wearSlider.setVisible (isType (t, Type::vinyl));
    triggerButton.setVisible (isType (t, Type::impulse));
    stepButton.setVisible (isType (t, Type::step));
}

void TestAudioGeneratorComponent::resetToDefaults()
{
    if (parameters != nullptr)
    {
        EffectPanel::resetToDefaults();
        return;
    }

    const auto n = juce::sendNotification;
    enableToggle.setToggleState (false, n);
    typeBox.setSelectedId (1, n);
    gainSlider.setValue (0.0, n);
    frequencySlider.setValue (440.0, n);
    sweepTimeSlider.setValue (1.0, n);
    sweepDirectionBox.setSelectedId (1, n);
    wearSlider.setValue (50.0, n);
}

void TestAudioGeneratorComponent::setModulationManager (boModulationManager* manager)
{
    EffectPanel::setModulationManager (manager);
    strip.modulationManager = manager;
}

void TestAudioGeneratorComponent::timerCallback()
{
    if (! tap.isBound())
        return;

    const auto show = bo::SettingsManager::getInstance().getDisplaySignalLevels();
    tap.setMetering (show);
    outputMeter.setVisible (show);

    if (show)
        outputMeter.setLevel (peakToDb (tap.outputPeak()));
}

void TestAudioGeneratorComponent::resized()
{
    layoutFrame (scaled (4));

    const auto b = buttonSize(), k = knobSize();
    const auto x2 = k + scaled (5);

    typeBox.setBounds (scaled (5), scaled (40), scaled (130), b);
    sweepDirectionBox.setBounds (scaled (5) + scaled (135), scaled (40), scaled (85), b);
    gainSlider.setBounds (scaled (5), scaled (70), k, k);

    for (auto* knob : { &frequencySlider, &sweepTimeSlider, &wearSlider })
        knob->setBounds (x2, scaled (70), k, k);

    for (auto* button : { &triggerButton, &stepButton })
        button->setBounds (x2, scaled (70) + scaled (10), scaled (60), b);

    outputMeter.setBounds (getWidth() - scaled (5) - scaled (3), getHeight() - scaled (10) - k, scaled (3), k);
}

} // namespace bo::gui
