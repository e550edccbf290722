#pragma once

#include "core/RandomizationStores.h"
#include "gui/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A knob or fader bound to one parameter that takes part in locking, randomisation and
    modulation. The owning panel fills in the id, tags, default and lock map, calls
    updateRandomizableProperty and registers the slider with the RandomizationRegistry (which
    also hands it to the modulation manager).

    Mouse vocabulary (the first matching row decides; consumed presses never start a drag):
      Alt + left      host parameter menu (onParameterMenu)
      Ctrl + left     modulation editor (onModulationRequest), else onCtrlClick
      other left      the slider's own drag
      Ctrl + right    modulation on/off (onModulationToggle)
      Shift + right   random value, also when locked
      right           lock toggle
    A double click (without the right button) restores defaultValue.

    While it has a modulation source and is visible, a 30 Hz timer mirrors the source into the
    properties "hasModulation" and "modulationValue" that the look and feel draws. The timer is a
    shared one tied to the slider: it is called only while the slider is on screen, so knobs on a
    hidden tab cost nothing, and it repaints only when what it shows changed. */
class boRandomizableSlider : public juce::Slider,
                             public bo::gui::SharedTimer
{
public:
    using ParameterMenuCallback = std::function<void (const juce::String& parameterId, juce::Point<int> screenPosition)>;
    using ModulationRequest = std::function<void (const juce::String& parameterId, const juce::String& displayName, juce::Rectangle<int> screenBounds)>;

    boRandomizableSlider();
    ~boRandomizableSlider() override;

    /** Fallback of Ctrl + left click for a slider the modulation manager has not registered. */
    std::function<void()> onCtrlClick;
    /** Parameter id; empty means unbound, and then the lock, menu and modulation gestures do nothing. */
    juce::String parameterId;
    /** Group tags matched by the registry. */
    juce::StringArray tags;
    /** Value restored by a double click and by the registry's reset. */
    double defaultValue = 0.0;
    /** The processor's lock map; null means the slider has no lock. */
    bo::RandomizableMap* lockMap = nullptr;
    ModulationRequest onModulationRequest;
    std::function<void (const juce::String& parameterId)> onModulationToggle;
    ParameterMenuCallback onParameterMenu;
    std::function<float()> modulationValueSource;
    std::function<bool()> modulationActiveSource;

    void setParameterMenuCallback (ParameterMenuCallback callback)    { onParameterMenu = std::move (callback); }

    /** Replaces both modulation-display sources and, when the slider is visible, starts the
        display timer at 30 Hz. */
    void setModulationSource (std::function<float()> valueSource, std::function<bool()> activeSource);

    /** With a lock map and an id: sets the property "randomizable" to the id's lock state
        (absent counts as randomizable). Does not repaint. */
    void updateRandomizableProperty();

    /** True when the slider takes part in randomisation: no lock map or no id, or unlocked. */
    bool isRandomizable() const;

    /** Sets a uniformly drawn value over the whole range (both thumbs in the two-value styles). */
    void setRandomValue();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void visibilityChanged() override;

    /** One refresh of the modulation display properties (the timer's work). */
    void timerCallback() override;

    /** The names of the modulation display properties, made once: a name given as text is looked
        up in the framework's string pool on every use, and the display timers use them many
        hundred times a second. */
    static const juce::Identifier hasModulationId, modulationValueId, modulationModulatedNormId;

private:
    void repaintSliderArea();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boRandomizableSlider)
};
