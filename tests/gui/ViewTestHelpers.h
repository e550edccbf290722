#pragma once

#include "AudioFileTestFiles.h"
#include "ControlTestHelpers.h"
#include "core/BoEffectAudioProcessor.h"
#include "core/SettingsManager.h"
#include "gui/views/TransportPanelSupport.h"

#include <vector>

/** What the view tests share: a record of the message boxes a panel shows and a stand-in for the
    file dialogs that keeps each request and lets the test choose the file. */
namespace testutil
{

struct MessageLog
{
    struct Entry
    {
        juce::MessageBoxIconType icon;
        juce::String title, text;
    };

    std::vector<Entry> entries;

    bo::gui::MessageFunction function()
    {
        return [this] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
        {
            entries.push_back ({ icon, title, text });
        };
    }

    /** The last message, or an empty entry. */
    Entry last() const { return entries.empty() ? Entry { juce::MessageBoxIconType::NoIcon, {}, {} } : entries.back(); }
};

struct DialogStandIn
{
    std::vector<bo::gui::AudioFileDialogs::Request> requests;
    bo::gui::AudioFileDialogs::ResultHandler handler;

    void install (bo::gui::AudioFileDialogs& dialogs)
    {
        dialogs.launcher = [this] (const bo::gui::AudioFileDialogs::Request& request, bo::gui::AudioFileDialogs::ResultHandler h)
        {
            requests.push_back (request);
            handler = std::move (h);
        };
    }

    /** The user picks this file in the last dialog opened. */
    void choose (const juce::File& file)
    {
        ASSERT_TRUE (handler != nullptr) << "no dialog is open";
        auto h = std::move (handler);
        handler = nullptr;
        h (file);
    }
};

/** The state of a trigger parameter as the tree holds it (0 or 1). */
inline float triggerValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return tree.getParameter (id)->getValue();
}

/** Base of the panel tests: a processor prepared at 48 kHz whose loopers and player the panels
    bind to, the settings read afresh from this test's home, a temporary folder, and the stand-ins
    for message boxes and dialogs. */
class ProcessorViewTest : public GuiTest
{
protected:
    ProcessorViewTest()
    {
        bo::SettingsManager::getInstance().resetForTesting();
        processor.prepareToPlay (48000.0, 512);
    }

    /** Runs the message loop until the posted reset has set the trigger parameter back to 0. */
    bool triggerReset (const char* id)
    {
        return runMessageLoopUntil ([this, id] { return triggerValue (tree, id) == 0.0f; });
    }

    audiofiles::TempFolder temp;
    BoEffectAudioProcessor processor;
    juce::AudioProcessorValueTreeState& tree = processor.getParameters();
    MessageLog messages;
    DialogStandIn dialogs;
};

} // namespace testutil
