/*
 * Puts a RandomizationRegistry, built on the caller's lock map, behind the ControlBindings
 * interface. Callers hold only that interface and reach the registry through it; a modulation
 * manager passed in goes straight on to the same registry.
 */
#include "core/ControlBindings.h"

#include "RandomizationRegistry.h"

namespace bo
{

namespace
{
    class ProcessorControlBindings final : public ControlBindings
    {
    public:
        explicit ProcessorControlBindings (RandomizableMap& lockMap) : registry (lockMap) {}

        RandomizationRegistry& getRandomizationRegistry() noexcept override { return registry; }
        void setModulationManager (boModulationManager* manager) override  { registry.setModulationManager (manager); }

    private:
        RandomizationRegistry registry;
    };
}

std::unique_ptr<ControlBindings> ControlBindings::create (RandomizableMap& lockMap)
{
    return std::make_unique<ProcessorControlBindings> (lockMap);
}

} // namespace bo
