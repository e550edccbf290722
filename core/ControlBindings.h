#pragma once

#include <memory>

class boModulationManager;

namespace bo
{

class RandomizableMap;
class RandomizationRegistry;

/** What the processor keeps for the controls of its editors, across the editors' lifetimes: the
    randomisation registry, connected to the processor's modulation manager.

    The registry works on control classes, so it lives on the binding floor (gui/bindings/) above
    core; the processor owns it through this interface and has that floor make it. */
class ControlBindings
{
public:
    virtual ~ControlBindings() = default;

    virtual RandomizationRegistry& getRandomizationRegistry() noexcept = 0;

    /** Hands the registry the manager: every control registered so far that has a parameter id
        is connected to it, and every later one when it is registered. */
    virtual void setModulationManager (boModulationManager* manager) = 0;

    /** Made on the binding floor (gui/bindings/ControlBindings.cpp). */
    static std::unique_ptr<ControlBindings> create (RandomizableMap& lockMap);
};

} // namespace bo
