#pragma once

#include "RandomizationRegistry.h"
#include "gui/controls/ControlGestures.h"

#include <juce_audio_processors/juce_audio_processors.h>

class boCustomLookAndFeel;
class boModulationManager;

namespace bo::gui
{

/** What an owner hands a panel when it makes it: the editor's look and feel and everything the
    panel's controls bind to. The owner fills in what it has; the panel keeps the context and the
    owner's binding steps read it (RandomizableEffectComponent::configureFromContext and
    connectFromContext). A context of the look and feel alone (the implicit conversion) leaves
    every step to the owner's single calls (attach, setRandomization, ...). */
struct PanelContext
{
    PanelContext (boCustomLookAndFeel& lnf) : lookAndFeel (&lnf) {}   // implicit: a panel made from the look and feel alone

    boCustomLookAndFeel* lookAndFeel;
    juce::AudioProcessorValueTreeState* tree = nullptr;
    /** The id prefix of a twin panel ("comp", "comp2", ...); empty for the others. */
    juce::String prefix;
    RandomizableMap* lockMap = nullptr;
    ParameterRandomizableStore* store = nullptr;
    RandomizationRegistry* registry = nullptr;
    boModulationManager* modulationManager = nullptr;
    gestures::ParameterMenuCallback parameterMenu;

    PanelContext withPrefix (const juce::String& idPrefix) const { auto c = *this; c.prefix = idPrefix; return c; }
    PanelContext withoutModulationManager() const                { auto c = *this; c.modulationManager = nullptr; return c; }
};

} // namespace bo::gui
