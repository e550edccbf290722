#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Loads the built vellicor2.vst3 through the framework's own VST3 hosting, as a host would. */
namespace hosttest
{
    inline juce::File builtVst3() { return juce::File (VELLICOR_VST3_BUNDLE); }

    struct HostedPlugin
    {
        juce::AudioPluginFormatManager formats;
        juce::OwnedArray<juce::PluginDescription> types;
        std::unique_ptr<juce::AudioPluginInstance> instance;

        HostedPlugin (double sampleRate = 48000.0, int blockSize = 256)
        {
            formats.addFormat (new juce::VST3PluginFormat());
            juce::VST3PluginFormat vst3;
            vst3.findAllTypesForFile (types, builtVst3().getFullPathName());

            if (types.isEmpty())
                return;

            juce::String error;
            instance = formats.createPluginInstance (*types[0], sampleRate, blockSize, error);
        }
    };
}
