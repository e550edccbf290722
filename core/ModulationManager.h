#pragma once

#include "blocks/ModulationEngine.h"
#include "blocks/ModulationSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>
#include <map>

class boRandomizableSlider;
namespace bo::gui { class TwoValueRotarySlider; }

/** Message-side owner of the modulation system of one processor: keeps the modulation settings of
    every modulated parameter, owns the audio-side engine and keeps it in step with them, writes
    and reads the "Modulation" element of states, presets and slots, and serves the editor
    (control registration, modulation gestures, a one-entry clipboard and a 30 Hz refresh of the
    modulation display of the controls on screen).

    The control-facing members (the controls section below and the display timer) are defined on
    the binding floor, in gui/bindings/ModulationControls.cpp, which knows the control classes;
    this floor only names them.

    Locking: a critical section guards the settings map; it is released before calling into the
    engine, except while attach pushes every setting. So the order is always critical section,
    then the engine's spin lock. The audio thread never takes it. The control lists are touched on
    the message thread only. */
class boModulationManager : private juce::Timer,
                            private juce::AudioProcessorValueTreeState::Listener
{
public:
    using ModulationSettings = bo::modulation::ModulationSettings;
    using OpenEditorCallback = std::function<void (const juce::String& parameterId, const juce::String& displayName, juce::Rectangle<int> screenBounds)>;

    boModulationManager() = default;
    ~boModulationManager() override;

    /** Binds the manager to the processor's parameter tree (every prepare), starts the 30 Hz
        display timer, makes the engine follow the global-modulation parameters and pushes every
        stored setting to the engine again. */
    void attach (juce::AudioProcessorValueTreeState& tree);

    // --- settings (message thread) -----------------------------------------------------------------
    /** Stores the settings (sanitised) under the id and hands them to the engine. */
    void setModulation (const juce::String& parameterId, const ModulationSettings& settings);
    /** A copy of the id's settings, or a default record. */
    ModulationSettings getModulation (const juce::String& parameterId) const;
    bool hasModulation (const juce::String& parameterId) const;
    void removeModulation (const juce::String& parameterId);
    void moveModulation (const juce::String& fromId, const juce::String& toId);
    /** Forgets every setting; the engine's modulators stay, with inactive defaults. */
    void clearAllModulation();

    void copyModulation (const juce::String& parameterId);
    void pasteModulation (const juce::String& parameterId);
    bool isClipboardValid() const;

    /** The "Modulation" element of the plug-in state, holding the global values and every active setting. */
    std::unique_ptr<juce::XmlElement> createModulationXml() const;

    /** Replaces every setting with those of a "Modulation" element; anything else (or none)
        leaves the current settings alone. */
    void restoreFromXml (const juce::XmlElement* element);

    // --- audio thread ------------------------------------------------------------------------------
    void setBpm (double bpm) noexcept { engine.setBpm (bpm); }

    // --- display -----------------------------------------------------------------------------------
    float getNormalisedModulation (const juce::String& parameterId) const { return engine.getNormalisedModulation (parameterId); }
    /** The modulated raw value of the parameter; 0 while no tree is attached. */
    float getModulatedValue (const juce::String& parameterId) const;
    /** Where a control draws the modulated value: its position 0..1 in the parameter's range. */
    float getModulatedNormalisedValue (const juce::String& parameterId) const;

    // --- controls (message thread; defined in gui/bindings/ModulationControls.cpp) -----------------
    void setOpenEditorCallback (OpenEditorCallback callback);
    /** Lists the slider for the modulation display (once) without installing gestures. */
    void addSlider (boRandomizableSlider* slider);
    /** Lists the slider and installs its modulation gestures and display sources. */
    void registerSlider (boRandomizableSlider* slider);
    /** Lists the two-value slider and installs its modulation gestures. */
    void registerRotarySlider (bo::gui::TwoValueRotarySlider* slider);

    /** Switches the id's modulation off when a part is on, else on (both parts for defaults). */
    void toggleModulation (const juce::String& parameterId);

    bo::modulation::ModulationEngine& getEngine() noexcept { return engine; }
    const bo::modulation::ModulationEngine& getEngine() const noexcept { return engine; }

    /** One refresh of the registered controls' modulation display, on screen or not. The timer
        refreshes only the controls on screen (a control on a hidden tab or in a closed panel
        costs nothing and is brought up to date within a tick of being shown). */
    void refreshControls() { refresh (false); }

    /** The timer's refresh: the controls on screen only. */
    void refreshControlsOnScreen() { refresh (true); }

    /** An open editor runs the 30 Hz refresh from its own display clock, which ticks with the
        window's vertical blank, so the manager's timer need not wake the program on its own
        schedule: the editor passes true when it starts doing so and false when it closes, and
        the manager's timer is off in between. */
    void setRefreshDrivenByEditor (bool driven);

private:
    void refresh (bool onlyOnScreen);
    void countActiveSettings();
    void forgetGoneControls();
    void timerCallback() override;
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    void ensureModulator (const juce::String& parameterId);
    bool isModulated (const juce::String& parameterId) const;
    void requestEditor (const juce::String& parameterId, const juce::String& displayName, juce::Rectangle<int> bounds);

    bo::modulation::ModulationEngine engine;
    juce::AudioProcessorValueTreeState* tree = nullptr;
    std::map<juce::String, ModulationSettings> settingsMap;
    juce::CriticalSection lock;
    ModulationSettings clipboard;
    bool clipboardValid = false;
    std::vector<juce::Component::SafePointer<boRandomizableSlider>> sliders;
    std::vector<juce::Component::SafePointer<bo::gui::TwoValueRotarySlider>> rotarySliders;
    OpenEditorCallback openEditorCallback;
    int editorsDrivingRefresh = 0;

    // What lets the display refresh do nothing while nothing is modulated: the settings that
    // modulate (recounted under the lock whenever the map changes), and the listed controls whose
    // display still showed modulation after the last refresh that looked at them (a control whose
    // modulation was just removed is drawn once more without it, also one that was off screen
    // when the modulation went and comes back later).
    std::atomic<int> activeSettings { 0 };
    int controlsShowingModulation = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boModulationManager)
};
