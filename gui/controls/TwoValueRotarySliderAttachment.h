#pragma once

#include "TwoValueRotarySlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace bo::gui
{

/** Binds a TwoValueRotarySlider to two parameters of the parameter tree: its low thumb to a
    "minimum" parameter and its high thumb to a "maximum" parameter. The slider takes the minimum
    parameter's range (interval and skew included); each slider change writes both parameters,
    notifying the host; a parameter change from anywhere (host automation, presets, slots) moves
    the slider within one message-loop turn. Parameter changes may arrive on any thread and only
    post an update; the slider is touched on the message thread only.

    When either id is missing from the tree nothing is bound: the slider keeps its own range and
    values, and its changes reach no parameter. The slider and the attachment may be destroyed in
    either order: the attachment holds the slider weakly, and when it goes first it takes its
    write-back out of the slider, so a replaced attachment leaves no callback behind. */
class TwoValueRotarySliderAttachment : private juce::AudioProcessorParameter::Listener,
                                       private juce::AsyncUpdater
{
public:
    TwoValueRotarySliderAttachment (juce::AudioProcessorValueTreeState& parameters,
                                    const juce::String& minParameterId,
                                    const juce::String& maxParameterId,
                                    TwoValueRotarySlider& slider);
    ~TwoValueRotarySliderAttachment() override;

    bool isBound() const noexcept { return minParameter != nullptr && maxParameter != nullptr; }

    /** Moves the slider to the parameters' values now (what the posted update does). */
    void sync();

private:
    void writeBack();
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override { sync(); }

    juce::Component::SafePointer<TwoValueRotarySlider> slider;
    juce::String minParameterId, maxParameterId;
    juce::RangedAudioParameter* minParameter = nullptr;
    juce::RangedAudioParameter* maxParameter = nullptr;
    bool updatingSlider = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoValueRotarySliderAttachment)
};

} // namespace bo::gui
