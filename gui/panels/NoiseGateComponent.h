#pragma once

#include "EffectPanel.h"
#include "dsp/NoiseGate.h"
#include "gui/boTextButton.h"

namespace bo::gui
{

/** The panel of the noise gate (bo::dsp::NoiseGate), the multi-band denoiser with a learned
    noise floor: the enable toggle, a "learn noise" button (the gate learns the floor from the
    next second of input) with a "learning..." label while it learns, and the meters. It has no
    strip; its gear opens the advanced panel of the four working parameters (threshold, ratio,
    attack, release). Its enable toggle carries no group tags, so no randomise by tags ever switches the gate
    on or off; resetToDefaults and a double click do. Alt + click on "learn noise" opens the
    host's menu of the "learnNoise" parameter. */
class NoiseGateComponent : public EffectPanel
{
public:
    explicit NoiseGateComponent (const PanelContext& context);
    ~NoiseGateComponent() override;

    void attach (bo::dsp::NoiseGate& gate, juce::AudioProcessorValueTreeState& tree);

    /** With the tree of the context it was made with. */
    void attach (bo::dsp::NoiseGate& gate) { attach (gate, *getContext()->tree); }

    juce::StringArray getRandomizationTags() const override { return { "global", "denoise" }; }
    /** The base's, then the learn button's Alt + click asks the callback for "learnNoise". */
    void setParameterMenuCallback (gestures::ParameterMenuCallback callback) override;
    void resized() override;

    /** Polls the gate every 100 ms after a learn click and hides the label when learning ends. */
    class LearnNoiseTimer : public juce::Timer
    {
    public:
        explicit LearnNoiseTimer (NoiseGateComponent& ownerPanel) : owner (ownerPanel) {}
        void timerCallback() override;

    private:
        NoiseGateComponent& owner;
    };

    /** The learn button's click. */
    void learnClicked();

    LearnNoiseTimer* getLearnNoiseTimer() const noexcept { return learnNoiseTimer.get(); }

    boTextButton learnButton;
    juce::Label learningLabel;

private:
    std::unique_ptr<EffectAdvancedPanel> createAdvancedPanel() override;

    bo::dsp::NoiseGate* effect = nullptr;
    std::unique_ptr<LearnNoiseTimer> learnNoiseTimer;

    /** The enable toggle, without tags (no randomise or reset by tags reaches the gate's on/off
        state), then the four working parameters, reset straight on the tree (their knobs live in
        the advanced panel, which may be closed). */
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseGateComponent)
};

} // namespace bo::gui
