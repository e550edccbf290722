#pragma once

#include "EffectPanel.h"
#include "dsp/GraphicEQ.h"
#include "dsp/ParametricEQ.h"

class BoEffectAudioProcessor;

namespace bo::gui
{

class GraphicEQComponent;
class ParametricEQComponent;

/** The panel of one equaliser slot of the Tone tab ("eq1" or "eq2"): it owns the slot's graphic
    and parametric views, binds them to the slot's two equalisers, and shows the one the slot's
    mode parameter chooses, whatever changes it (the mode box, automation, a preset). Around
    them a reduced frame: an untitled group, the slot's enable toggle reading "EQ", the mode box in
    the title bar, two meters and the disabled overlay, drawn over the shown view. No strip: each
    view carries its own. The mode box is never randomised, reset or locked.

    Randomise and reset requests go to the shown view only; reset also switches the slot off (the
    mode stays). The Tone tab's strip reaches the views through the four forwarders, each of which
    acts only in its mode. The meters show the equaliser of the current mode (-60 dB while it is
    off); both equalisers' meter flags follow the signal-level setting. Message thread only. */
class EQSelectorComponent : public EffectPanel
{
public:
    explicit EQSelectorComponent (const PanelContext& context);
    ~EQSelectorComponent() override;

    /** Binds the panel once to the processor's tree and the slot's equalisers, builds both views
        (attach, configureControls, randomisation set-up, modulation manager), shows the view of the
        current mode and keeps the title-bar controls in front. A second call does nothing. */
    void attachToEqualisers (BoEffectAudioProcessor& processor, const juce::String& groupId, const juce::String& graphicPrefix,
                             const juce::String& parametricPrefix, bo::dsp::GraphicEQ& graphic, bo::dsp::ParametricEQ& parametric);

    /** attachToEqualisers with the chain's second-slot equalisers. */
    void attach (BoEffectAudioProcessor& processor, const juce::String& groupId, const juce::String& graphicPrefix,
                 const juce::String& parametricPrefix);

    /** The shown view's randomise (nothing before binding). */
    void randomise() override;
    /** The slot off, then the shown view's reset (nothing before binding). */
    void resetToDefaults() override;
    /** {group id, "tone"}: no "global". */
    juce::StringArray getRandomizationTags() const override { return { groupId, "tone" }; }
    void setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry) override;
    void configureControls() override;

    /** The Tone tab's strip, each only in its mode. */
    void randomiseGraphicCurve();
    void initGraphicCurve();
    void randomiseParametricBands (float amount);
    void initParametricBands();

    /** 0 graphic, 1 parametric. */
    int getMode() const noexcept { return mode; }
    bool isBound() const noexcept { return bound; }
    GraphicEQComponent* getGraphicView() const noexcept { return graphicView.get(); }
    ParametricEQComponent* getParametricView() const noexcept { return parametricView.get(); }

    void resized() override;
    void timerCallback() override;

    boRandomizableComboBox modeBox;

private:
    void modeChanged();
    void enableClicked() override;
    void showViewOfMode();

    juce::String groupId;
    std::unique_ptr<ButtonAttachment> enableAttachment;
    std::unique_ptr<ComboBoxAttachment> modeAttachment;
    std::unique_ptr<GraphicEQComponent> graphicView;
    std::unique_ptr<ParametricEQComponent> parametricView;
    int mode = 0;
    bool bound = false;
    bo::dsp::GraphicEQ* graphicEQ = nullptr;
    bo::dsp::ParametricEQ* parametricEQ = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQSelectorComponent)
};

} // namespace bo::gui
