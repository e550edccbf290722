#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

namespace bo
{

/** Writes and reads the plug-in state block and the preset block: the framework's binary XML
    around the "Parameters" element. */
class StateManager
{
public:
    StateManager() = default;

    void setup (juce::AudioProcessorValueTreeState& tree);

    /** Called after a state or preset was restored. */
    std::function<void()> onStateRestored;

    void getState (juce::MemoryBlock& destData);
    bool setState (const void* data, int sizeInBytes);

    void getPresetState (juce::MemoryBlock& destData);
    bool setPresetState (const void* data, int sizeInBytes);

private:
    juce::AudioProcessorValueTreeState* tree = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateManager)
};

} // namespace bo
