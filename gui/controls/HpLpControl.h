#pragma once

#include "TwoValueRotarySlider.h"
#include "TwoValueRotarySliderAttachment.h"
#include "boRandomizableSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

class boCustomLookAndFeel;

namespace bo
{

/** One high-pass / low-pass filter section: a two-thumb knob "HP/LP" whose low thumb is the
    high-pass cutoff and whose high thumb is the low-pass cutoff, and a resonance knob "Q" beside
    it (or below it in the vertical form). It binds prefix + "HPFFreq", prefix + "LPFFreq" and
    prefix + "FilterQ" of one filter. The owning panel gives both knobs their randomisation data
    (lock map, lock id, defaults, tags) directly and registers them. */
class HpLpControl : public juce::Component
{
public:
    explicit HpLpControl (boCustomLookAndFeel& lookAndFeel);
    ~HpLpControl() override;

    gui::TwoValueRotarySlider rangeSlider;
    boRandomizableSlider qSlider;

    /** Binds the knobs to the filter of the prefix; a second call replaces both attachments. */
    void attach (juce::AudioProcessorValueTreeState& parameters, const juce::String& prefix);

    /** Size to give the control: the range knob with Q to its right (width K + W, height H), or
        in the vertical form Q below the range knob (width W, height H + K); K, W, H the look and
        feel's knob and two-value knob sizes times its scale. The control lays itself out in the
        vertical form whenever it is taller than wide. */
    static juce::Rectangle<int> getPreferredBounds (const boCustomLookAndFeel& lookAndFeel, bool vertical = false);

    /** The horizontal size in design units (160 x 90). */
    static juce::Rectangle<int> getBaseBounds() { return { 0, 0, 160, 90 }; }

    /** Both frequencies and Q to their parameters' defaults, with notification; nothing before
        attach. */
    void resetToDefaults();

    const juce::String& getPrefix() const noexcept { return prefix; }

    /** The ids of the bound filter: the range's low (high-pass) and high (low-pass) ends and Q. */
    juce::String getLowId() const  { return prefix + "HPFFreq"; }
    juce::String getHighId() const { return prefix + "LPFFreq"; }
    juce::String getQId() const    { return prefix + "FilterQ"; }

    void resized() override;

private:
    boCustomLookAndFeel& lookAndFeel;
    std::unique_ptr<gui::TwoValueRotarySliderAttachment> rangeAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> qAttachment;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::String prefix;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HpLpControl)
};

} // namespace bo
