/*
 * Loads the VST3 bundle through JUCE's hosting, once to compare the description its factory gives
 * and once to send a sine through a new instance and find it delayed at the output.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedPlugin.h"

using hosttest::vst3BundleFile;
using hosttest::HostedPlugin;

TEST (Vst3Host, FactoryDescribesThePlugin)
{
    // Checked first so that a missing bundle fails with its path and not as an empty type list.
    ASSERT_TRUE (vst3BundleFile().isDirectory()) << vst3BundleFile().getFullPathName();

    HostedPlugin host;
    ASSERT_EQ (host.types.size(), 1);

    const auto& d = *host.types[0];
    EXPECT_EQ (d.name, "vellicor2");
    EXPECT_EQ (d.manufacturerName, "brevant olsker");
    EXPECT_EQ (d.version, "2.05");
    EXPECT_EQ (d.category, "Fx|Analyzer|Delay|Distortion|Dynamics|Eq|Filter|Pitch Shift|Reverb|Stereo|Tools");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (Vst3Host, ProcessesAudio)
{
    HostedPlugin host;
    ASSERT_NE (host.instance, nullptr);

    auto& plugin = *host.instance;
    plugin.prepareToPlay (48000.0, 256);

    // The plug-in announces its latency for the new sample rate through the host's message loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int block = 0; block < 20; ++block)
    {
        // processBlock works in place, so the input has to be written again for each block.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) (block * 256 + i)));

        plugin.processBlock (buffer, midi);
    }

    // A new instance passes the signal unchanged, late by the latency it reports.
    const auto latency = plugin.getLatencySamples();
    // Sample 100 of block 19 is input sample 19 * 256 + 100 = 4964. With a latency of 64, for
    // example, the output there should equal input sample 4900.
    EXPECT_NEAR (buffer.getSample (0, 100), 0.25f * std::sin (0.05f * (float) (19 * 256 + 100 - latency)), 1.0e-5f);
    plugin.releaseResources();
}
