#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace bo
{

/** Parameter id -> "randomizable" flag (absent means randomizable): the lock map of every control. */
class RandomizableMap
{
public:
    bool isRandomizable (const juce::String& parameterId) const
    {
        const auto it = flags.find (parameterId);
        return it == flags.end() || it->second;
    }

    void setRandomizable (const juce::String& parameterId, bool randomizable) { flags[parameterId] = randomizable; }
    void clear() { flags.clear(); }
    const std::map<juce::String, bool>& getFlags() const noexcept { return flags; }

private:
    std::map<juce::String, bool> flags;
};

/** A second map of the same form, mirrored into the parameter tree as "ParameterRandomizableStates". */
class ParameterRandomizableStore
{
public:
    void setTree (juce::AudioProcessorValueTreeState* newTree) { tree = newTree; }

    bool isRandomizable (const juce::String& parameterId) const { return map.isRandomizable (parameterId); }
    void setRandomizable (const juce::String& parameterId, bool randomizable) { map.setRandomizable (parameterId, randomizable); }
    const RandomizableMap& getMap() const noexcept { return map; }

private:
    juce::AudioProcessorValueTreeState* tree = nullptr;
    RandomizableMap map;
};

} // namespace bo
