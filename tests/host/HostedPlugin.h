#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "PluginsUnderTest.h"

#include <cmath>

/** Loads vellicor2.vst3 (see PluginsUnderTest.h) through the framework's own VST3 hosting, as a host would. */
namespace hosttest
{
    inline juce::File vst3BundleFile() { return juce::File (vst3Bundle()); }

    struct HostedPlugin
    {
        juce::AudioPluginFormatManager formats;
        juce::OwnedArray<juce::PluginDescription> types;
        std::unique_ptr<juce::AudioPluginInstance> instance;

        HostedPlugin (double sampleRate = 48000.0, int blockSize = 256)
        {
            formats.addFormat (new juce::VST3PluginFormat());
            juce::VST3PluginFormat vst3;
            vst3.findAllTypesForFile (types, vst3BundleFile().getFullPathName());

            if (types.isEmpty())
                return;

            juce::String error;
            instance = formats.createPluginInstance (*types[0], sampleRate, blockSize, error);
        }
    };

    /** The raw bytes the plug-in's component wrote, out of the host's document around them: the
        framework's hosting wraps the bytes of IComponent::getState in its own document. */
    inline juce::MemoryBlock componentBytes (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState, bytes;
        plugin.getStateInformation (hostState);

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* component = xml->getChildByName ("IComponent"))
                bytes.fromBase64Encoding (component->getAllSubText());

        return bytes;
    }

    /** Hands the bytes to the plug-in's IComponent::setState through the host. */
    inline void setComponentBytes (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& bytes)
    {
        juce::XmlElement document ("VST3PluginState");
        document.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());
        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (document, hostState);
        plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
    }

    /** Processes one block of a sine through the plug-in's process call; false when any output
        sample is not finite. */
    inline bool processesFiniteAudio (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.3f * std::sin (0.07f * (float) i));

        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    }
}
