/*
 * Starts a noise-learning pass from a button and shows a label until the gate reports that it has
 * finished. A click goes to the gate first, then shows the label and starts a small polling timer,
 * which reads the gate's state and stops itself. attach has to supply the gate before a click has
 * any effect or the advanced panel can be made.
 */
#include "NoiseGateComponent.h"

#include "NoiseGateAdvancedPanel.h"
#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::denoise;
}

NoiseGateComponent::NoiseGateComponent (const PanelContext& context)
    : EffectPanel (context, { "denoise", "denoise", "Enable/disable denoise", false, true, true }),
      controls (*this, { ControlTable::toggle (enableToggle, id::enabled).tags ({}),
                         ControlTable::parameter (id::ratio),
                         ControlTable::parameter (id::attack),
                         ControlTable::parameter (id::release),
                         ControlTable::parameter (id::filterBandThreshold) })
{
    learnButton.setButtonText ("learn noise");
    learnButton.setLookAndFeel (&lookAndFeel);
    learnButton.onClick = [this] { learnClicked(); };
    learnButton.setTooltip ("Learn noise floor for 1 second");
    addAndMakeVisible (learnButton);

    learningLabel.setText ("learning...", juce::dontSendNotification);
    learningLabel.setJustificationType (juce::Justification::centred);
    learningLabel.setColour (juce::Label::textColourId, lookAndFeel.textColour);
    learningLabel.setFont (lookAndFeel.getFontForHeight (lookAndFeel.baseFontHeight));
    // Added without being shown, unlike the button: learnClicked makes the label visible and the
    // polling timer hides it again.
    addChildComponent (learningLabel);

    // Runs from the constructor's body, where controls, a member built after the EffectPanel base,
    // already exists.
    finishConstruction();
}

NoiseGateComponent::~NoiseGateComponent()
{
    stopTimer();

    // The polling timer exists only after a first learn click. Its callback works on this panel
    // through a reference, so it must not fire once destruction has begun.
    if (learnNoiseTimer != nullptr)
        learnNoiseTimer->stopTimer();

    learnButton.setLookAndFeel (nullptr);
}

void NoiseGateComponent::attach (bo::dsp::NoiseGate& gate, juce::AudioProcessorValueTreeState& tree)
{
    effect = &gate;
    bind (EffectTap::of (gate), tree);
}

void NoiseGateComponent::learnClicked()
{
    if (effect == nullptr)
        return;

    effect->startNoiseLearning();
    learningLabel.setVisible (true);

    // One timer object serves every click. Clicking again while the label shows restarts the 100
    // ms interval and adds no second timer.
    if (learnNoiseTimer == nullptr)
        learnNoiseTimer = std::make_unique<LearnNoiseTimer> (*this);

    learnNoiseTimer->startTimer (100);
}

void NoiseGateComponent::LearnNoiseTimer::timerCallback()
{
    // The label can outlast the learning by about one interval: if the gate finishes 30 ms after a
    // poll, the label goes about 70 ms later.
    if (owner.effect != nullptr && ! owner.effect->isLearningNoise())
    {
        stopTimer();
        owner.learningLabel.setVisible (false);
    }
}

void NoiseGateComponent::setParameterMenuCallback (gestures::ParameterMenuCallback callback)
{
    EffectPanel::setParameterMenuCallback (std::move (callback));

    learnButton.onAltClick = [this] (juce::Point<int> screenPosition)
    {
        // Tests the stored member at click time, because the argument has already been moved into
        // the base call above.
        if (parameterMenuCallback)
            parameterMenuCallback (bo::ids::learnNoise, screenPosition);
    };
}

void NoiseGateComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto b = buttonSize();
    // Centres a block 90 wide: in a panel 200 wide at scale 1 it starts at (200 - 90) / 2 = 55.
    // The label shares this x and starts 2 below the button.
    const auto xc = (getWidth() - scaled (90)) / 2;

    learnButton.setBounds (xc, scaled (50), scaled (90), b);
    learningLabel.setBounds (xc, scaled (50) + b + scaled (2), scaled (90), scaled (16));
    positionAdvancedPanel();
}

std::unique_ptr<EffectAdvancedPanel> NoiseGateComponent::createAdvancedPanel()
{
    auto panel = std::make_unique<NoiseGateAdvancedPanel> (lookAndFeel);
    // Dereferences effect, so attach must have run before the advanced panel is opened.
    panel->attach (*effect, *parameters);
    return panel;
}

} // namespace bo::gui
