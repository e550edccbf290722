#pragma once

#include "PanelContext.h"
#include "RandomizationRegistry.h"
#include "gui/controls/ControlGestures.h"
#include "gui/controls/ParameterDefaults.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

class boModulationManager;
class boRandomizableSlider;
class boRandomizableButton;
class boRandomizableComboBox;

namespace bo::gui
{

class ControlTable;
class TwoValueRotarySlider;

/** Gives a control its randomisation data: the lock map, the id, the default read from the
    parameter (when the tree has it: a knob its value, a toggle value >= 0.5, a choice box the item
    id index + 1), the tags; then refreshes "randomizable". For panels and advanced panels alike. */
void prepareControl (boRandomizableSlider&, RandomizableMap* lockMap, const juce::String& id, const juce::StringArray& tags,
                     const juce::AudioProcessorValueTreeState* parameters);
void prepareControl (boRandomizableButton&, RandomizableMap* lockMap, const juce::String& id, const juce::StringArray& tags,
                     const juce::AudioProcessorValueTreeState* parameters);
void prepareControl (boRandomizableComboBox&, RandomizableMap* lockMap, const juce::String& id, const juce::StringArray& tags,
                     const juce::AudioProcessorValueTreeState* parameters);

/** The same for a two-value slider: its lock key (group id) and the defaults of its low and high
    parameters. */
void prepareControl (TwoValueRotarySlider&, RandomizableMap* lockMap, const juce::String& groupId, const juce::String& lowId,
                     const juce::String& highId, const juce::StringArray& tags, const juce::AudioProcessorValueTreeState* parameters);

/** Base of every effect panel, of the test audio player panel, the visualiser and the equaliser
    views: what a panel needs to take part in randomisation, and the operations through which the
    tab contents and the bottom section drive every panel alike.

    The owner drives a panel in this order: construct, add, the panel's own attach (effect and
    parameter tree), set parameterStore, configureControls; later, in any order, setRandomization
    (after attach: it reads defaults from the parameters), setModulationManager and
    setParameterMenuCallback.

    An owner that made the panel with a PanelContext runs these steps from it: the panel's attach,
    then configureFromContext; once every panel of its group is bound, connectFromContext.

    A panel declares its controls once, in a ControlTable, whose loops do the per-control part of
    attach, configureControls, setRandomization and resetToDefaults the same way for every panel
    (the table registers itself here). Views without a table use the protected helpers instead:

        prepareControl (mixKnob, prefix + "Mix", tags, parameters);   // lock map, id, default, tags
        registerControl (mixKnob);                                      // with the registry

    and the functions of ParameterDefaults.h put controls back to their parameters' defaults (for
    resetToDefaults).
    All pointers are non-owning; message thread only. */
class RandomizableEffectComponent : public juce::Component
{
public:
    RandomizableEffectComponent() = default;
    /** A panel made with its owner's context (see PanelContext). */
    explicit RandomizableEffectComponent (const PanelContext& context) : ownerContext (context) {}
    ~RandomizableEffectComponent() override = default;

    RandomizableMap* lockMap = nullptr;
    RandomizationRegistry* registry = nullptr;
    /** Written directly by the owner; panels hand it on to the advanced panels they create. */
    ParameterRandomizableStore* parameterStore = nullptr;
    boModulationManager* modulationManager = nullptr;
    gestures::ParameterMenuCallback parameterMenuCallback;

    //==============================================================================================
    /** Randomises the panel's unlocked controls (through the registry with the panel's tags). */
    virtual void randomise() = 0;

    /** Puts the panel's parameters back to their defaults. */
    virtual void resetToDefaults() = 0;

    /** The panel's group tags; none in the base. */
    virtual juce::StringArray getRandomizationTags() const { return {}; }

    /** Stores both; panels then fill in and register their controls. */
    virtual void setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry);

    /** Registration hooks and text-box set-up; nothing in the base. */
    virtual void configureControls() {}

    /** Stores the function and hands a copy to every randomisable control below the panel, to any
        depth (nested panels' controls included; their own stored function is left alone). An
        empty function is stored and handed to no control. */
    virtual void setParameterMenuCallback (gestures::ParameterMenuCallback callback);

    /** Stores the manager. */
    virtual void setModulationManager (boModulationManager* manager) { modulationManager = manager; }

    /** Per-control hooks that configureControls calls for each knob and toggle, with the control's
        parameter id where the panel knows it; empty in the base. */
    virtual void registerSlider (boRandomizableSlider* slider, const juce::String& parameterId = {});
    virtual void registerButton (juce::Button* button, const juce::String& parameterId = {});

    //==============================================================================================
    /** The owner's steps that follow the panel's attach, with what the context holds: the
        parameter store, then configureControls. */
    void configureFromContext();

    /** The owner's later steps, with what the context holds: setRandomization (lock map,
        registry), then setModulationManager and setParameterMenuCallback when the context has a
        manager and a function. */
    void connectFromContext();

    /** The context the owner made the panel with (none for a panel made without one). */
    const std::optional<PanelContext>& getContext() const noexcept { return ownerContext; }

    /** The panel's control table (null for a panel without one). */
    const ControlTable* getControlTable() const noexcept { return controlTable; }

    //==============================================================================================
    /** Hands the function to every randomisable control among the component's descendants. */
    static void giveParameterMenuCallback (juce::Component& root, const gestures::ParameterMenuCallback& callback);


protected:
    /** The free prepareControl functions (above) with this panel's lock map. */
    void prepareControl (boRandomizableSlider& c, const juce::String& id, const juce::StringArray& tags, const juce::AudioProcessorValueTreeState* parameters)
    {
        bo::gui::prepareControl (c, lockMap, id, tags, parameters);
    }

    void prepareControl (boRandomizableButton& c, const juce::String& id, const juce::StringArray& tags, const juce::AudioProcessorValueTreeState* parameters)
    {
        bo::gui::prepareControl (c, lockMap, id, tags, parameters);
    }

    void prepareControl (boRandomizableComboBox& c, const juce::String& id, const juce::StringArray& tags, const juce::AudioProcessorValueTreeState* parameters)
    {
        bo::gui::prepareControl (c, lockMap, id, tags, parameters);
    }

    void prepareControl (TwoValueRotarySlider& c, const juce::String& groupId, const juce::String& lowId, const juce::String& highId,
                         const juce::StringArray& tags, const juce::AudioProcessorValueTreeState* parameters)
    {
        bo::gui::prepareControl (c, lockMap, groupId, lowId, highId, tags, parameters);
    }

    /** Registers the control with the registry (nothing without one). */
    void registerControl (boRandomizableSlider&);
    void registerControl (boRandomizableButton&);
    void registerControl (boRandomizableComboBox&);
    void registerControl (TwoValueRotarySlider&);

    /** Set by the panel's ControlTable while it exists. */
    ControlTable* controlTable = nullptr;

private:
    friend class ControlTable;
    const std::optional<PanelContext> ownerContext;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RandomizableEffectComponent)
};

} // namespace bo::gui
