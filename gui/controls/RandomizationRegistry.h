#pragma once

#include "core/RandomizationStores.h"

class boModulationManager;

namespace bo
{

/** Weak references to the registered randomisable controls and custom entries, each with group
    tags; randomises or resets them by tags on the message thread. */
class RandomizationRegistry
{
public:
    explicit RandomizationRegistry (RandomizableMap& mapToUse) : randomizableMap (mapToUse) {}

    /** Connects the registered controls to the modulation manager. */
    void setModulationManager (boModulationManager* manager) { modulationManager = manager; }
    boModulationManager* getModulationManager() const noexcept { return modulationManager; }

private:
    RandomizableMap& randomizableMap;
    boModulationManager* modulationManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE (RandomizationRegistry)
};

} // namespace bo
