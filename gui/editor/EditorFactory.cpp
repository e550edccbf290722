/*
 * Creates the concrete editor, so callers need not know its class.
 */
#include "EditorFactory.h"

#include "BoEffectAudioProcessorEditor.h"

namespace bo
{

juce::AudioProcessorEditor* createEditorWindow (BoEffectAudioProcessor& processor)
{
    return new BoEffectAudioProcessorEditor (processor);
}

} // namespace bo
