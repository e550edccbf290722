#pragma once

#include "core/RandomizationStores.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

class boModulationManager;
class boRandomizableSlider;
namespace bo::gui { class TwoValueRotarySlider; }

namespace bo
{

/** Weak references to the registered randomisable controls, each with group tags. This part keeps
    the sliders and two-value rotary sliders and connects them to the processor's modulation
    manager: controls registered before the manager is known are connected when it is set (every
    prepare sets it), later ones at once. Message thread only. */
class RandomizationRegistry
{
public:
    explicit RandomizationRegistry (RandomizableMap& mapToUse) : randomizableMap (mapToUse) {}

    /** Stores the manager; when it is not none, registers every listed slider that still exists
        and has a parameter id, then every listed two-value slider that still exists and has a
        lower or an upper id. Re-registering is harmless: the manager lists a control once. */
    void setModulationManager (boModulationManager* manager);
    boModulationManager* getModulationManager() const noexcept { return modulationManager; }

    /** Lists the control once (entries whose control is gone are dropped), then connects it. */
    void registerSlider (boRandomizableSlider* slider);
    void registerRotarySlider (bo::gui::TwoValueRotarySlider* slider);

    /** Registers the control with the manager, when a manager is set and a control is given. */
    void connectSliderToModulation (boRandomizableSlider* slider);
    void connectRotarySliderToModulation (bo::gui::TwoValueRotarySlider* slider);

    RandomizableMap& getRandomizableMap() noexcept { return randomizableMap; }

private:
    RandomizableMap& randomizableMap;
    boModulationManager* modulationManager = nullptr;
    std::vector<juce::Component::SafePointer<boRandomizableSlider>> sliders;
    std::vector<juce::Component::SafePointer<bo::gui::TwoValueRotarySlider>> rotarySliders;

    JUCE_DECLARE_NON_COPYABLE (RandomizationRegistry)
};

} // namespace bo
