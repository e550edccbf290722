/*
 * Supplies a panel's controls with what randomisation needs and passes the owner's context on to
 * the panel in two stages. configureFromContext runs once the panel is attached to its parameters;
 * connectFromContext comes later with the lock map, registry, modulation manager and menu
 * function. The free prepareControl overloads write lock map, key, tags and default into one
 * control, and registerControl then lists it with the registry. Preparation has to come first,
 * because the registry looks at a slider's parameter id when it adds the slider.
 */
#include "RandomizableEffectComponent.h"

#include "gui/controls/LockableToggleButton.h"
#include "gui/controls/TwoValueRotarySlider.h"
#include "gui/controls/boRandomizableButton.h"
#include "gui/controls/boRandomizableComboBox.h"
#include "gui/controls/boRandomizableSlider.h"

namespace bo::gui
{

void RandomizableEffectComponent::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    lockMap = newLockMap;
    registry = newRegistry;
}

void RandomizableEffectComponent::setParameterMenuCallback (gestures::ParameterMenuCallback callback)
{
    parameterMenuCallback = std::move (callback);

    // An empty function stops here, so controls that received an earlier function keep it.
    // Controls added to the panel after this call get nothing until it is called again.
    if (parameterMenuCallback)
        giveParameterMenuCallback (*this, parameterMenuCallback);
}

void RandomizableEffectComponent::configureFromContext()
{
    if (! ownerContext.has_value())
        return;

    // Set before configureControls, so that an override can already hand the store on to the
    // advanced panels it creates.
    parameterStore = ownerContext->store;
    configureControls();
}

void RandomizableEffectComponent::connectFromContext()
{
    if (! ownerContext.has_value())
        return;

    // Lock map and registry are passed on even when null and then replace earlier values; the
    // manager and the menu function are passed on only when present.
    setRandomization (ownerContext->lockMap, ownerContext->registry);

    if (ownerContext->modulationManager != nullptr)
        setModulationManager (ownerContext->modulationManager);

    if (ownerContext->parameterMenu)
        setParameterMenuCallback (ownerContext->parameterMenu);
}

void RandomizableEffectComponent::registerSlider (boRandomizableSlider*, const juce::String&) {}
void RandomizableEffectComponent::registerButton (juce::Button*, const juce::String&) {}

void RandomizableEffectComponent::giveParameterMenuCallback (juce::Component& root, const gestures::ParameterMenuCallback& callback)
{
    for (auto* child : root.getChildren())
    {
        // The first matching class takes a copy (the two toggle classes share their base).
        if (auto* range = dynamic_cast<TwoValueRotarySlider*> (child))
            range->onParameterMenu = callback;
        else if (auto* slider = dynamic_cast<boRandomizableSlider*> (child))
            slider->onParameterMenu = callback;
        else if (auto* box = dynamic_cast<boRandomizableComboBox*> (child))
            box->onParameterMenu = callback;
        else if (auto* toggle = dynamic_cast<LockableToggleButton*> (child))
            toggle->onParameterMenu = callback;

        giveParameterMenuCallback (*child, callback);
    }
}

//==================================================================================================
namespace
{
    template <typename Control>
    void prepareOneValueControl (Control& control, RandomizableMap* lockMap, const juce::String& id, const juce::StringArray& tags)
    {
        control.lockMap = lockMap;
        control.updateRandomizableProperty();
        control.parameterId = id;
        control.updateRandomizableProperty();
        control.tags = tags;
    }
}

void prepareControl (boRandomizableSlider& slider, RandomizableMap* lockMap, const juce::String& id, const juce::StringArray& tags,
                     const juce::AudioProcessorValueTreeState* parameters)
{
    prepareOneValueControl (slider, lockMap, id, tags);

    if (const auto d = parameterDefault (parameters, id))
        slider.defaultValue = *d;
}

void prepareControl (boRandomizableButton& button, RandomizableMap* lockMap, const juce::String& id, const juce::StringArray& tags,
                     const juce::AudioProcessorValueTreeState* parameters)
{
    prepareOneValueControl (button, lockMap, id, tags);

    if (const auto d = parameterDefault (parameters, id))
        button.defaultValue = *d >= 0.5f;
}

void prepareControl (boRandomizableComboBox& box, RandomizableMap* lockMap, const juce::String& id, const juce::StringArray& tags,
                     const juce::AudioProcessorValueTreeState* parameters)
{
    prepareOneValueControl (box, lockMap, id, tags);

    // The parameter's default is an item index from 0, but the box selects by item id, and JUCE
    // keeps id 0 for "nothing selected". Index 2 therefore becomes id 3.
    if (const auto d = parameterDefault (parameters, id))
        box.defaultValue = (int) *d + 1;
}

void prepareControl (TwoValueRotarySlider& slider, RandomizableMap* lockMap, const juce::String& groupId, const juce::String& lowId,
                     const juce::String& highId, const juce::StringArray& tags, const juce::AudioProcessorValueTreeState* parameters)
{
    slider.lockMap = lockMap;
    slider.groupId = groupId;
    slider.updateRandomizableProperty();
    slider.tags = tags;

    // The two parameter ids serve only to read defaults here. Each end is looked up separately, so
    // a missing parameter leaves just that end's default as it was.
    if (const auto d = parameterDefault (parameters, lowId))
        slider.defaultLow = *d;

    if (const auto d = parameterDefault (parameters, highId))
        slider.defaultHigh = *d;
}

// Without a registry the call is dropped, not queued, so controls must be registered after
// setRandomization has stored one.
void RandomizableEffectComponent::registerControl (boRandomizableSlider& c)   { if (registry != nullptr) registry->registerSlider (&c); }
void RandomizableEffectComponent::registerControl (boRandomizableButton& c)   { if (registry != nullptr) registry->registerButton (&c); }
void RandomizableEffectComponent::registerControl (boRandomizableComboBox& c) { if (registry != nullptr) registry->registerComboBox (&c); }
void RandomizableEffectComponent::registerControl (TwoValueRotarySlider& c)   { if (registry != nullptr) registry->registerTwoValueRotarySlider (&c); }

} // namespace bo::gui
