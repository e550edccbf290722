#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>

namespace bo
{

enum LooperMode : int
{
    simpleLooper = 0,
    advancedLooper = 1
};

/** Process-wide user settings: the last preset, theme and audio folders (kept in the settings file
    "vellicor2_settings.json" in the maker's folder of the user application-data directory), and the
    looper mode and signal-level display flag that every instance of the process shares. */
class SettingsManager
{
public:
    static SettingsManager& getInstance();

    /** The settings file's place. */
    static juce::File getSettingsFile();

    void load();
    void save();

    juce::String getLastPresetDirectory() const { return lastPresetDirectory; }
    juce::String getLastThemeDirectory() const  { return lastThemeDirectory; }
    juce::String getLastAudioDirectory() const  { return lastAudioDirectory; }

    /** Stores the full path of the folder and saves, unless it is already stored. */
    void setLastPresetDirectory (const juce::File& folder);
    void setLastThemeDirectory (const juce::String& path)  { lastThemeDirectory = path; }
    void setLastAudioDirectory (const juce::String& path)  { lastAudioDirectory = path; }
    void setLastPresetDirectoryPath (const juce::String& path) { lastPresetDirectory = path; }

    LooperMode getLooperMode() const noexcept       { return (LooperMode) looperMode.load (std::memory_order_relaxed); }
    void setLooperMode (LooperMode mode) noexcept   { looperMode.store ((int) mode, std::memory_order_relaxed); }

    bool getDisplaySignalLevels() const noexcept    { return displaySignalLevels.load (std::memory_order_relaxed); }
    void setDisplaySignalLevels (bool on) noexcept  { displaySignalLevels.store (on, std::memory_order_relaxed); }

    /** The single looper-mode callback slot (filled by an editor's bottom section). Set, cleared
        and called on the message thread only. */
    std::function<void (LooperMode)> looperModeCallback;

    /** Calls the looper-mode callback with the current mode on the message thread: at once when
        called there, otherwise through a posted message (a state can be restored on a host's
        thread, while the callback's owner lives on the message thread). Without a message thread
        there is no editor to tell, and nothing happens. */
    void notifyLooperModeChanged();

    /** The process keeps no UI scale of its own: always -1 (not set). */
    float getUIScale() const noexcept               { return -1.0f; }

    /** Returns to the creation state and reads the file again (tests use it after changing the
        user folder). */
    void resetForTesting();

private:
    SettingsManager();

    juce::String lastPresetDirectory, lastThemeDirectory, lastAudioDirectory;
    std::atomic<int> looperMode { (int) advancedLooper };
    std::atomic<bool> displaySignalLevels { true };

    JUCE_DECLARE_NON_COPYABLE (SettingsManager)
};

} // namespace bo
