#include <gtest/gtest.h>

#include "HostedPlugin.h"
#include "ParameterTable.h"

#include <cmath>
#include <random>

// The plug-in state as a VST3 host stores and returns it: the framework's hosting wraps the bytes
// of the plug-in's IComponent::getState in its own document, and hands them back to
// IComponent::setState. Damaged bytes go the same way, through the built module's own wrapper.
namespace
{
    using hosttest::componentBytes;
    using hosttest::setComponentBytes;
    using hosttest::processesFiniteAudio;

    /** The plug-in's own document inside its component bytes (the wrapper's trailer follows it). */
    std::unique_ptr<juce::XmlElement> pluginDocument (const juce::MemoryBlock& bytes)
    {
        return juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    }

    constexpr const char* trailerMagic = "JUCEPrivateData";
}

TEST (Vst3State, FreshInstanceRestoresTheSavedState)
{
    const auto& table = expected::layout();
    hosttest::HostedPlugin a, b;
    ASSERT_NE (a.instance, nullptr);
    ASSERT_NE (b.instance, nullptr);

    // Every parameter that a state restores (the limiter and looper settings too) moved to a random
    // value. The host keeps the value it sent, the plug-in a snapped one, so the two instances are
    // compared by the plug-in's texts.
    std::mt19937 random (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto& paramsA = a.instance->getParameters();
    const auto& paramsB = b.instance->getParameters();

    for (size_t i = 0; i < table.size(); ++i)
        if (! expected::isAction (table[i].id))
            paramsA[(int) i]->setValueNotifyingHost (unit (random));

    juce::MemoryBlock saved;
    a.instance->getStateInformation (saved);
    b.instance->setStateInformation (saved.getData(), (int) saved.getSize());

    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ (paramsB[(int) i]->getCurrentValueAsText(), paramsA[(int) i]->getCurrentValueAsText()) << table[i].id;

    // Handed on once more, the restored state comes back as the same document: slots, locks,
    // curve, modulation and settings survive. (The first instance's slots hold the host's
    // unsnapped switch values, so the comparison starts from the restored instance.)
    hosttest::HostedPlugin c;
    ASSERT_NE (c.instance, nullptr);
    juce::MemoryBlock fromB;
    b.instance->getStateInformation (fromB);
    c.instance->setStateInformation (fromB.getData(), (int) fromB.getSize());

    const auto first = pluginDocument (componentBytes (*b.instance));
    const auto again = pluginDocument (componentBytes (*c.instance));
    ASSERT_NE (first, nullptr);
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (again->isEquivalentTo (first.get(), false));
    EXPECT_NE (first->getChildByName ("ComparisonSlots"), nullptr);

    b.instance->prepareToPlay (48000.0, 256);
    EXPECT_TRUE (processesFiniteAudio (*b.instance));
    b.instance->releaseResources();
}

// The wrapper's trailer ends a state with an 8-byte size and "JUCEPrivateData". A damaged size used
// to make the framework's wrapper read far outside the block; the build patch bounds it.
TEST (Vst3State, DamagedTrailerSizeIsBounded)
{
    hosttest::HostedPlugin host;
    ASSERT_NE (host.instance, nullptr);
    auto& plugin = *host.instance;
    plugin.prepareToPlay (48000.0, 256);

    auto& gain = *plugin.getParameters()[expected::indexOf ("outputGain")];
    gain.setValueNotifyingHost (0.3f);
    const auto valid = componentBytes (plugin);
    const auto magicLength = std::strlen (trailerMagic);
    ASSERT_GT (valid.getSize(), magicLength + 16);
    ASSERT_EQ (juce::String::fromUTF8 (static_cast<const char*> (valid.getData()) + valid.getSize() - magicLength, (int) magicLength),
               trailerMagic);

    const auto sizeFieldAt = valid.getSize() - magicLength - 8;

    for (const juce::uint64 claimed : { (juce::uint64) valid.getSize(), (juce::uint64) valid.getSize() - magicLength - 8,
                                        (juce::uint64) 1 << 31, (juce::uint64) 1 << 40, ~(juce::uint64) 0, (juce::uint64) 0x7fffffffffffffff })
    {
        gain.setValueNotifyingHost (0.9f);

        juce::MemoryBlock damaged (valid);
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (claimed);
        damaged.copyFrom (&littleEndian, (int) sizeFieldAt, 8);
        setComponentBytes (plugin, damaged);

        // The private data is skipped; the plug-in's own document in front of it still loads.
        EXPECT_NEAR (gain.getValue(), 0.3f, 1.0e-5f) << claimed;
        EXPECT_TRUE (processesFiniteAudio (plugin)) << claimed;
    }

    // A block that is only a trailer, and a trailer one byte short of its zero marker.
    for (const auto length : { magicLength + 8, magicLength + 15 })
    {
        juce::MemoryBlock tail (static_cast<const char*> (valid.getData()) + valid.getSize() - length, length);
        setComponentBytes (plugin, tail);
        EXPECT_TRUE (processesFiniteAudio (plugin)) << length;
    }

    plugin.releaseResources();
}

// A few thousand damaged copies of a real state (bit flips, truncations, random runs, random bytes
// behind a trailer) never crash the host and leave the plug-in processing finite audio.
TEST (Vst3State, FuzzedStatesThroughTheComponent)
{
    hosttest::HostedPlugin host;
    ASSERT_NE (host.instance, nullptr);
    auto& plugin = *host.instance;
    plugin.prepareToPlay (48000.0, 256);

    const auto valid = componentBytes (plugin);
    const auto size = (int) valid.getSize();
    ASSERT_GT (size, 64);

    std::mt19937 random (2024);
    auto below = [&] (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); };
    const auto magicLength = (int) std::strlen (trailerMagic);

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock block (valid);
        auto* data = static_cast<juce::uint8*> (block.getData());

        switch (round % 5)
        {
            case 0: // bit flips anywhere
                for (int k = 1 + below (8); --k >= 0;)
                    data[below (size)] ^= (juce::uint8) (1u << below (8));
                break;

            case 1: // bit flips in the trailer and the private data in front of it
                for (int k = 1 + below (4); --k >= 0;)
                    data[size - 1 - magicLength - below (64)] ^= (juce::uint8) (1u << below (8));
                break;

            case 2: // truncation
                block.setSize ((size_t) below (size));
                break;

            case 3: // a run of random bytes
            {
                const auto at = below (size);
                for (int k = 0; k < 48 && at + k < size; ++k)
                    data[at + k] = (juce::uint8) below (256);
                break;
            }

            default: // random bytes ending in the trailer's identifier
            {
                juce::MemoryBlock noise ((size_t) (1 + below (2048)));
                for (size_t k = 0; k < noise.getSize(); ++k)
                    static_cast<juce::uint8*> (noise.getData())[k] = (juce::uint8) below (256);
                noise.append (trailerMagic, (size_t) magicLength);
                block = noise;
                break;
            }
        }

        setComponentBytes (plugin, block);

        if (round % 50 == 0)
            ASSERT_TRUE (processesFiniteAudio (plugin)) << "round " << round;
    }

    setComponentBytes (plugin, valid);
    EXPECT_TRUE (processesFiniteAudio (plugin));
    plugin.releaseResources();
}
