/*
 * Keeps the user settings of the whole process in one object and moves three folder paths between
 * memory and a JSON file. Construction reads the file, and setLastPresetDirectory writes it again
 * when its path changes. The looper mode and the signal-level flag never go into the file.
 */
#include "SettingsManager.h"

#include <juce_events/juce_events.h>

namespace bo
{

SettingsManager::SettingsManager()
{
    load();
}

SettingsManager& SettingsManager::getInstance()
{
    static SettingsManager instance; // thread-safe one-time initialisation
    return instance;
}

juce::File SettingsManager::getSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("brevant olsker")
        .getChildFile ("vellicor2_settings.json");
}

// A missing file or text that is not a JSON object leaves the members as they are, and an absent
// key leaves just its own member unchanged.
void SettingsManager::load()
{
    const auto file = getSettingsFile();

    if (! file.existsAsFile())
        return;

    const auto parsed = juce::JSON::parse (file.loadFileAsString());

    if (auto* object = parsed.getDynamicObject())
    {
        auto read = [object] (const char* key, juce::String& target)
        {
            if (object->hasProperty (key))
                target = object->getProperty (key).toString();
        };

        read ("lastPresetDirectory", lastPresetDirectory);
        read ("lastThemeDirectory", lastThemeDirectory);
        read ("lastAudioDirectory", lastAudioDirectory);
    }
}

void SettingsManager::save()
{
    const auto file = getSettingsFile();
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return;

    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("lastPresetDirectory", lastPresetDirectory);
    object->setProperty ("lastThemeDirectory", lastThemeDirectory);
    object->setProperty ("lastAudioDirectory", lastAudioDirectory);

    // The var takes over the released object and frees it by reference count. The text is built
    // from these three properties alone, so other keys in an existing file are not kept.
    file.replaceWithText (juce::JSON::toString (juce::var (object.release()), false));
}

void SettingsManager::setLastPresetDirectory (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    if (path != lastPresetDirectory)
    {
        lastPresetDirectory = path;
        save();
    }
}

void SettingsManager::notifyLooperModeChanged()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (looperModeCallback)
            looperModeCallback (getLooperMode());

        return;
    }

    // The posted call reads the mode when it runs, so it reports the mode current at that time.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([] { getInstance().notifyLooperModeChanged(); });
}

void SettingsManager::resetForTesting()
{
    lastPresetDirectory = {};
    lastThemeDirectory = {};
    lastAudioDirectory = {};
    looperMode = (int) advancedLooper;
    displaySignalLevels = true;
    looperModeCallback = nullptr;
    load();
}

} // namespace bo
