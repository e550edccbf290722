#pragma once

#include "EffectPanel.h"
#include "dsp/Compressor.h"

#include <array>

namespace bo::gui
{

/** The panel of a compressor (bo::dsp::Compressor): threshold, ratio, attack, release and makeup
    knobs and the "auto makeup" toggle (the makeup knob stays usable while it is on). The Pre tab
    binds it with the prefix "comp" ("pre compressor"), the Post tab with "comp2" ("post
    compressor"); every id, the advanced ones included, is the panel's prefix + suffix. Its gear
    opens the advanced panel of its own compressor (knee, detection blends, parallel mix, automatic
    release and attack). */
class CompressorComponent : public EffectPanel
{
public:
    explicit CompressorComponent (boCustomLookAndFeel& lookAndFeel);

    void attach (bo::dsp::Compressor& compressor, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix);

    /** The enable toggle to its stored default, the knobs and auto makeup to their parameters'
        defaults, then the six advanced parameters straight on the tree (their panel may be
        closed). */
    void resetToDefaults() override;
    void setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry) override;
    void configureControls() override;
    void resized() override;

    boRandomizableButton autoMakeupToggle;
    boRandomizableSlider thresholdKnob, ratioKnob, attackKnob, releaseKnob, makeupKnob;

private:
    std::unique_ptr<EffectAdvancedPanel> createAdvancedPanel() override;

    struct Knob { boRandomizableSlider* knob; const char* suffix; };
    std::array<Knob, 5> knobs() noexcept;

    bo::dsp::Compressor* effect = nullptr;
    std::unique_ptr<SliderAttachment> thresholdAttachment, ratioAttachment, attackAttachment, releaseAttachment, makeupAttachment;
    std::unique_ptr<ButtonAttachment> autoMakeupAttachment, enableAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorComponent)
};

} // namespace bo::gui
