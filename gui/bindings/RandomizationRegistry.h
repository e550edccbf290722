#pragma once

#include "core/RandomizationStores.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

class boModulationManager;
class boRandomizableSlider;
class boRandomizableButton;
class boRandomizableComboBox;
namespace bo::gui { class TwoValueRotarySlider; }

namespace bo
{

/** The one place that randomises or resets groups of controls. It belongs to the processor and
    outlives every editor, so it keeps only weak references: the panels register their controls
    (and custom entries for values without a control of their own), a closed editor leaves dead
    references, and the next randomise or reset purges them.

    Group tags are plain, case-sensitive strings. A control matches a tag set when one of the
    given tags is among its own, and then acts once however many tags match. Randomise skips
    locked controls (the control's own lock map under its parameter id, or a two-value slider's
    group id) and hidden ones (the control's own visible flag); reset ignores both.

    Registering a slider or a two-value slider also connects it to the processor's modulation
    manager when one is known; controls registered earlier are connected when it is set (every
    prepare sets it). Message thread only; the registry has no lock. */
class RandomizationRegistry
{
public:
    explicit RandomizationRegistry (RandomizableMap& mapToUse) : randomizableMap (mapToUse) {}

    /** A value that takes part in randomisation without a control of its own. */
    struct CustomEntry
    {
        int id = 0;
        juce::StringArray tags;
        /** Asked before randomising; an entry without it is never randomised. */
        std::function<bool()> isRandomizable;
        std::function<void (float amount)> randomise;
        std::function<void()> reset;
    };

    //==============================================================================================
    /** Stores the manager; when it is not none, connects every listed slider that still exists
        and has a parameter id, then every listed two-value slider with a lower or upper id. */
    void setModulationManager (boModulationManager* manager);
    boModulationManager* getModulationManager() const noexcept { return modulationManager; }

    /** Each adds a weak reference unless the control is listed already; null is ignored. A new
        slider with an id, or two-value slider with a low or high id, is connected to the
        modulation manager. */
    void registerSlider (boRandomizableSlider* slider);
    void registerButton (boRandomizableButton* button);
    void registerComboBox (boRandomizableComboBox* comboBox);
    void registerTwoValueRotarySlider (bo::gui::TwoValueRotarySlider* slider);

    /** Registers the control with the manager, when a manager is set and a control is given. */
    void connectSliderToModulation (boRandomizableSlider* slider);
    void connectRotarySliderToModulation (bo::gui::TwoValueRotarySlider* slider);

    /** Appends an entry and returns its id (a running counter from 1; ids are never reused). */
    int registerCustomEntry (const juce::StringArray& tags,
                             std::function<bool()> isRandomizable,
                             std::function<void (float)> randomise,
                             std::function<void()> reset);

    /** Removes every entry with this id; an unknown id does nothing. */
    void unregisterCustomEntry (int id);

    //==============================================================================================
    /** Randomises the matching, unlocked, visible controls with an amount from 0 (no change) to 1
        (a fresh random value): sliders blend towards a value drawn over their (skewed) travel;
        buttons and combo boxes change with probability `amount` (combo boxes by item index, so
        the result is always one of their items); two-value sliders blend both ends towards a
        sorted pair of draws and are set in one step, so the thumbs never cross on the way.
        Then the matching custom entries that say they are randomizable; then a purge. */
    void randomise (const juce::StringArray& tags, float amount);

    /** Every matching control to its default, locked or hidden alike; two-value sliders in one
        step; custom entries through their reset. Then a purge. */
    void resetToDefaults (const juce::StringArray& tags);

    /** Parameter ids of the matching sliders, then of the matching two-value sliders (low, then
        high), without empty ids or duplicates, in first-seen order; with onlyUnlocked the locked
        controls are left out. Buttons, combo boxes and custom entries are not included. */
    juce::StringArray collectParameterIds (const juce::StringArray& tags, bool onlyUnlocked) const;

    /** Randomises one parameter's modulation settings through the manager with an amount from
        0 to 1: an LFO is switched on with probability 0.8 x amount and an envelope follower with
        0.4 x amount; a part that is (or becomes) on blends its values towards fresh draws, and a
        part that was on stays on with probability 1 - 0.5 x amount. The result is stored with
        setModulation, which also updates the engine. */
    static void randomiseModulation (boModulationManager& manager, const juce::String& parameterId, float amount,
                                     juce::Random& random = juce::Random::getSystemRandom());

    /** Drops the references whose control no longer exists. */
    void purge();

    RandomizableMap& getRandomizableMap() noexcept { return randomizableMap; }

    /** Listed entries, dead ones included until the next purge (for tests and diagnostics). */
    size_t getNumRegistered() const noexcept { return sliders.size() + buttons.size() + comboBoxes.size() + rangeSliders.size(); }
    size_t getNumCustomEntries() const noexcept { return customEntries.size(); }

private:
    template <typename Control> using List = std::vector<juce::Component::SafePointer<Control>>;

    RandomizableMap& randomizableMap;
    boModulationManager* modulationManager = nullptr;
    List<boRandomizableSlider> sliders;
    List<boRandomizableButton> buttons;
    List<boRandomizableComboBox> comboBoxes;
    List<bo::gui::TwoValueRotarySlider> rangeSliders;
    std::vector<CustomEntry> customEntries;
    int nextCustomEntryId = 1;

    JUCE_DECLARE_NON_COPYABLE (RandomizationRegistry)
};

} // namespace bo
