#pragma once

#include "ControlTestHelpers.h"
#include "TestHelpers.h"
#include "core/BoEffectAudioProcessor.h"

/** A prepared processor for the equaliser view tests: its parameter tree with the undo manager,
    lock map, registry and modulation manager, reading and writing parameters in their own units,
    and sound through the processor for the analysers. */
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

    /** Plays a 1 kHz sine at half scale on both channels through the processor for 60 blocks
        (0.3 s): loud enough for the analysers to publish spectra with a clear peak. */
    void processSine()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int block = 0; block < 60; ++block)
        {
            for (int i = 0; i < 256; ++i)
                buffer.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) (block * 256 + i) / 48000.0f));

            buffer.copyFrom (1, 0, buffer, 0, 0, 256);
            processor.processBlock (buffer, midi);
        }
    }

    /** Plays 200 blocks (about a second) of a guitar recording from its second second on through
        the processor, so the analysers show a played spectrum. */
    void processRecording (const char* name)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (recordingFile (name)));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int block = 0; block < 200; ++block)
        {
            reader->read (&buffer, 0, 256, 48000 + block * 256, true, true);
            processor.processBlock (buffer, midi);
        }
    }

    BoEffectAudioProcessor processor;
};

} // namespace testutil
