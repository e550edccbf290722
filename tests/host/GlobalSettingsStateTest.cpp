#include "ClapHost.h"
#include "HostedPlugin.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

// A host saves the plug-in state with its project and hands it to a fresh instance when the
// project is opened again. The limiter's and the looper's settings, which presets and comparison
// slots leave alone, come back with it; the actions among those parameters (the looper's transport
// pulses, the slot selectors and the slot stepping) are never pressed by a load, even when the
// saved document holds them pressed; and a slot switch afterwards still leaves the settings alone.
// Through the VST3 and the CLAP under test (PluginsUnderTest.h).
namespace
{
    /** Each global setting moved off its default, as plain values in layout order. */
    std::vector<std::pair<juce::String, float>> movedSettings()
    {
        std::vector<std::pair<juce::String, float>> result;

        for (const auto& p : expected::layout())
            if (expected::isGlobalSetting (p.id))
                result.emplace_back (p.id, p.def - p.start < 0.5f * (p.end - p.start) ? p.end : p.start);

        return result;
    }

    juce::XmlElement* paramElement (juce::XmlElement& document, const juce::String& id)
    {
        for (auto* child : document.getChildWithTagNameIterator ("PARAM"))
            if (child->getStringAttribute ("id") == id)
                return child;

        return nullptr;
    }

    /** The plug-in's own document at the start of state bytes, with every action pressed (slot
        B's selector rather than the current slot A's), as a host that saved while they were held
        would have stored it. */
    juce::MemoryBlock withActionsPressed (const void* data, size_t size)
    {
        auto document = juce::AudioProcessor::getXmlFromBinary (data, (int) size);
        juce::MemoryBlock result;

        if (document == nullptr)
            return result;

        for (const auto& p : expected::layout())
            if (expected::isAction (p.id))
                if (auto* element = paramElement (*document, p.id))
                    element->setAttribute ("value", p.id == "selectSlotA" ? p.start : p.end);

        juce::AudioProcessor::copyXmlToBinary (*document, result);
        return result;
    }

    /** A parameter's plain value in the plug-in's own document, or NaN. */
    double documentValue (const juce::MemoryBlock& bytes, const juce::String& id)
    {
        if (auto document = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize()))
            if (auto* element = paramElement (*document, id))
                return element->getDoubleAttribute ("value", std::nan (""));

        return std::nan ("");
    }

    int documentSlot (const juce::MemoryBlock& bytes)
    {
        if (auto document = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize()))
            if (auto* slots = document->getChildByName ("ComparisonSlots"))
                return slots->getIntAttribute ("currentSlot", -1);

        return -1;
    }

    const expected::Param& layoutEntry (const juce::String& id) { return expected::layout()[(size_t) expected::indexOf (id)]; }

    float normalised (const expected::Param& p, float plain) { return (plain - p.start) / (p.end - p.start); }

    constexpr float slotGain = -7.0f; // output gain moved before the switch to an empty slot
}

TEST (GlobalSettingsState, Vst3RestoresSettingsPressesNoActionAndSlotsLeaveThem)
{
    const auto settings = movedSettings();
    ASSERT_EQ (settings.size(), 10u);

    hosttest::HostedPlugin first;
    ASSERT_NE (first.instance, nullptr);
    auto& a = *first.instance;
    a.prepareToPlay (48000.0, 256);

    for (const auto& [id, value] : settings)
        a.getParameters()[expected::indexOf (id)]->setValueNotifyingHost (normalised (layoutEntry (id), value));

    const auto saved = hosttest::componentBytes (a);
    const auto pressed = withActionsPressed (saved.getData(), saved.getSize());
    ASSERT_FALSE (pressed.isEmpty());

    hosttest::HostedPlugin second;
    ASSERT_NE (second.instance, nullptr);
    auto& b = *second.instance;
    b.prepareToPlay (48000.0, 256);
    hosttest::setComponentBytes (b, pressed);

    // Blocks and the plug-in's own message thread get the chance to act on anything pressed.
    for (int block = 0; block < 40; ++block)
    {
        ASSERT_TRUE (hosttest::processesFiniteAudio (b));
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    const auto loaded = hosttest::componentBytes (b);

    for (const auto& [id, value] : settings)
        EXPECT_NEAR (documentValue (loaded, id), value, 1.0e-4) << id << " was not restored";

    // Pulses and stepping stay released; the selectors show the state's slot A, as they do by default.
    for (const auto& p : expected::layout())
        if (expected::isAction (p.id))
            EXPECT_EQ (documentValue (loaded, p.id), p.def) << p.id << " was pressed by the load";

    EXPECT_EQ (documentSlot (loaded), 0) << "the load switched slots";

    // A switch to the empty slot C resets the slotted parameters to their defaults and leaves the
    // settings as they are.
    auto& gain = *b.getParameters()[expected::indexOf ("outputGain")];
    gain.setValueNotifyingHost (normalised (layoutEntry ("outputGain"), slotGain));
    b.getParameters()[expected::indexOf ("selectSlotC")]->setValueNotifyingHost (1.0f);

    auto now = hosttest::componentBytes (b);

    for (int block = 0; block < 400 && documentSlot (now) != 2; ++block)
    {
        ASSERT_TRUE (hosttest::processesFiniteAudio (b));
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        now = hosttest::componentBytes (b);
    }

    ASSERT_EQ (documentSlot (now), 2) << "the slot switch never happened";
    EXPECT_NEAR (documentValue (now, "outputGain"), layoutEntry ("outputGain").def, 1.0e-4) << "slot C was not applied";

    for (const auto& [id, value] : settings)
        EXPECT_NEAR (documentValue (now, id), value, 1.0e-4) << id << " was changed by a slot switch";

    a.releaseResources();
    b.releaseResources();
}

TEST (GlobalSettingsState, ClapRestoresSettingsPressesNoActionAndSlotsLeaveThem)
{
    claphost::Module module (hosttest::clapModule());
    ASSERT_TRUE (module.isLoaded()) << module.error;
    claphost::Host host;
    const auto settings = movedSettings();

    std::vector<uint8_t> saved;

    {
        claphost::Instance a (module, host);
        ASSERT_TRUE (a.isValid());
        const auto infos = a.paramInfos();
        ASSERT_EQ (infos.size(), expected::layout().size());

        claphost::InputEvents values;

        for (const auto& [id, value] : settings)
            values.addValue (0, infos[(size_t) expected::indexOf (id)].id, value);

        a.flush (values);
        saved = a.saveState();
    }

    const auto pressed = withActionsPressed (saved.data(), saved.size());
    ASSERT_FALSE (pressed.isEmpty());

    claphost::Instance b (module, host);
    ASSERT_TRUE (b.isValid());
    const auto infos = b.paramInfos();
    auto idOf = [&infos] (const juce::String& id) { return infos[(size_t) expected::indexOf (id)].id; };

    ASSERT_TRUE (b.activate (48000.0, 256));
    ASSERT_TRUE (b.loadState ({ static_cast<const uint8_t*> (pressed.getData()),
                                static_cast<const uint8_t*> (pressed.getData()) + pressed.getSize() }));

    for (int block = 0; block < 40; ++block)
    {
        ASSERT_EQ (b.process (256), CLAP_PROCESS_CONTINUE);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    for (const auto& [id, value] : settings)
        EXPECT_NEAR (b.paramValue (idOf (id)), value, 1.0e-4) << id << " was not restored";

    for (const auto& p : expected::layout())
        if (expected::isAction (p.id))
            EXPECT_EQ (b.paramValue (idOf (p.id)), p.def) << p.id << " was pressed by the load";

    // The host's automation switches to the empty slot C on the audio thread.
    claphost::InputEvents toSlotC;
    toSlotC.addValue (0, idOf ("outputGain"), slotGain);
    toSlotC.addValue (0, idOf ("selectSlotC"), 1.0);
    ASSERT_EQ (b.process (256, &toSlotC), CLAP_PROCESS_CONTINUE);

    for (int block = 0; block < 400 && b.paramValue (idOf ("selectSlotA")) > 0.5; ++block)
    {
        ASSERT_EQ (b.process (256), CLAP_PROCESS_CONTINUE);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ASSERT_LT (b.paramValue (idOf ("selectSlotA")), 0.5) << "the slot switch never happened";
    EXPECT_NEAR (b.paramValue (idOf ("outputGain")), layoutEntry ("outputGain").def, 1.0e-4) << "slot C was not applied";

    for (const auto& [id, value] : settings)
        EXPECT_NEAR (b.paramValue (idOf (id)), value, 1.0e-4) << id << " was changed by a slot switch";
}
