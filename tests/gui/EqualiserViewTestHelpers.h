#pragma once

#include "ControlTestHelpers.h"
#include "core/BoEffectAudioProcessor.h"

/** A prepared processor for the equaliser view tests: its parameter tree with the undo manager,
    lock map, registry and modulation manager, and reading and writing parameters in their own
    units. */
namespace testutil
{

class ProcessorTest : public GuiTest
{
protected:
    ProcessorTest() { processor.prepareToPlay (48000.0, 256); }   // also hands the registry its modulation manager

    juce::AudioProcessorValueTreeState& tree()   { return processor.getParameters(); }
    juce::UndoManager& undo()                    { return processor.getUndoManager(); }
    boModulationManager& modulation()            { return processor.getModulationManager(); }

    float value (const juce::String& id)
    {
        auto* p = tree().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
    }

    void set (const juce::String& id, float v)
    {
        auto* p = tree().getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    /** The name of the transaction an undo would take back ("" when there is none). */
    juce::String lastTransaction() { return undo().getUndoDescription(); }

    /** Runs blocks of silence so that the equalisers' click-free switches settle. */
    void processSilence (int blocks = 8)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }

    BoEffectAudioProcessor processor;
};

} // namespace testutil
