#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace bo
{

class EffectChain;

/** Six comparison slots (A to F) with click-free switching. */
class SlotManager
{
public:
    SlotManager() = default;

    void setup (juce::AudioProcessorValueTreeState& tree, EffectChain& chain);

    /** Audio thread: the gain before the pre section and after the output stage. */
    void processPreStage (juce::AudioBuffer<float>& buffer, int m, int n) noexcept;
    void processPostStage (juce::AudioBuffer<float>& buffer, int m, int n) noexcept;

    int getCurrentSlot() const noexcept { return currentSlot; }

private:
    juce::AudioProcessorValueTreeState* tree = nullptr;
    EffectChain* chain = nullptr;
    int currentSlot = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotManager)
};

} // namespace bo
