/*
 * Collects sliders and two-value sliders and hands them to the modulation manager once there is
 * one. The register methods list a control and connect it at once if a manager is set;
 * setModulationManager goes through the lists for controls that came earlier. The lists hold
 * SafePointers, which turn null when a control is deleted, so the registry does not own the
 * controls and they need not be removed by hand.
 */
#include "RandomizationRegistry.h"

#include "TwoValueRotarySlider.h"
#include "boRandomizableSlider.h"
#include "core/ModulationManager.h"

namespace bo
{

namespace
{
    /** Drops entries whose control is gone, then adds the control unless it is listed. */
    template <typename Control>
    void addOnce (std::vector<juce::Component::SafePointer<Control>>& list, Control* control)
    {
        // Clearing null entries first keeps the list from growing as controls are deleted and
        // created again.
        list.erase (std::remove_if (list.begin(), list.end(), [] (const auto& p) { return p == nullptr; }), list.end());

        if (std::none_of (list.begin(), list.end(), [control] (const auto& p) { return p.getComponent() == control; }))
            list.emplace_back (control);
    }
}

void RandomizationRegistry::setModulationManager (boModulationManager* manager)
{
    modulationManager = manager;

    // A null manager ends here with the lists intact, so a later manager still receives the listed
    // controls.
    if (modulationManager == nullptr)
        return;

    for (auto& slider : sliders)
        if (slider != nullptr && slider->parameterId.isNotEmpty())
            modulationManager->registerSlider (slider.getComponent());

    for (auto& rotary : rotarySliders)
        if (rotary != nullptr && (rotary->lowParameterId.isNotEmpty() || rotary->highParameterId.isNotEmpty()))
            modulationManager->registerRotarySlider (rotary.getComponent());
}

void RandomizationRegistry::registerSlider (boRandomizableSlider* slider)
{
    if (slider == nullptr)
        return;

    addOnce (sliders, slider);
    connectSliderToModulation (slider);
}

void RandomizationRegistry::registerRotarySlider (bo::gui::TwoValueRotarySlider* slider)
{
    if (slider == nullptr)
        return;

    addOnce (rotarySliders, slider);
    connectRotarySliderToModulation (slider);
}

void RandomizationRegistry::connectSliderToModulation (boRandomizableSlider* slider)
{
    if (modulationManager != nullptr && slider != nullptr)
        modulationManager->registerSlider (slider);
}

void RandomizationRegistry::connectRotarySliderToModulation (bo::gui::TwoValueRotarySlider* slider)
{
    if (modulationManager != nullptr && slider != nullptr)
        modulationManager->registerRotarySlider (slider);
}

} // namespace bo
