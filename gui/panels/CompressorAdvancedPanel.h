#pragma once

#include "EffectAdvancedPanel.h"
#include "dsp/Compressor.h"

namespace bo::gui
{

/** A compressor's further parameters: knee, feed-forward / feedback blend, peak / RMS blend,
    parallel mix, and the automatic release and attack ("compressor/advanced", group
    "compressor-advanced" for both compressors). Its ids carry the prefix of the panel that opened
    it. */
class CompressorAdvancedPanel : public EffectAdvancedPanel
{
public:
    explicit CompressorAdvancedPanel (boCustomLookAndFeel& lookAndFeel);
    ~CompressorAdvancedPanel() override { detachListed(); }

    void attach (bo::dsp::Compressor& compressor, juce::AudioProcessorValueTreeState& tree, const juce::String& prefix);

    /** 7 [5] + 6 [60] by B + 2 [5] + [10] + [60]: 395 x 102 at scale 1. */
    void updateSize() override;
    void resized() override;

    boRandomizableSlider kneeKnob, feedforwardBackwardKnob, peakRmsKnob, parallelKnob;
    boRandomizableButton programReleaseToggle, autoAttackToggle;

private:
    bo::dsp::Compressor* effect = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorAdvancedPanel)
};

} // namespace bo::gui
