#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class BoEffectAudioProcessor;

namespace bo
{

/** A new editor window for the processor (the caller owns it). The one gui/ header the core
    includes: it names no editor class, so the processor and the editor never include each other. */
juce::AudioProcessorEditor* createEditorWindow (BoEffectAudioProcessor& processor);

} // namespace bo
