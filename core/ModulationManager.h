#pragma once

#include "ModulationEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

/** Message-side owner of the modulation system: keeps the per-parameter modulation settings and
    the audio-side engine, and refreshes the modulation display of registered controls at 30 Hz. */
class boModulationManager : private juce::Timer
{
public:
    boModulationManager() = default;
    ~boModulationManager() override { stopTimer(); }

    /** Binds the manager to the processor's parameter tree and starts its 30 Hz timer. */
    void attach (juce::AudioProcessorValueTreeState& tree);

    void setBpm (double bpm) noexcept { engine.setBpm (bpm); }

    bo::modulation::ModulationEngine& getEngine() noexcept { return engine; }

    /** The "Modulation" element of the plug-in state, holding every active setting. */
    std::unique_ptr<juce::XmlElement> createModulationXml() const;

    /** Replaces every setting with those of a "Modulation" element (or clears them for none). */
    void restoreFromXml (const juce::XmlElement* element);

private:
    void timerCallback() override {}

    bo::modulation::ModulationEngine engine;
    juce::AudioProcessorValueTreeState* tree = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boModulationManager)
};
