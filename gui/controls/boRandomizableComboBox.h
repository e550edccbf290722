#pragma once

#include "ControlGestures.h"
#include "gui/boComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A choice box bound to one parameter that takes part in locking and randomisation. Alt + left
    opens the host's parameter menu; Shift + right selects a random item (also when locked); any
    other right click toggles the lock; a double click selects the item id defaultValue. The wheel
    and the cursor are those of boComboBox. */
class boRandomizableComboBox : public boComboBox
{
public:
    boRandomizableComboBox();

    juce::String parameterId;
    juce::StringArray tags;
    /** Item id restored by a double click and by the registry's reset. */
    int defaultValue = 0;
    bo::RandomizableMap* lockMap = nullptr;
    bo::gui::gestures::ParameterMenuCallback onParameterMenu;

    void setParameterMenuCallback (bo::gui::gestures::ParameterMenuCallback callback) { onParameterMenu = std::move (callback); }

    /** With a lock map and an id: sets the property "randomizable" to the id's lock state. */
    void updateRandomizableProperty() { bo::gui::gestures::updateRandomizableProperty (*this); }
    bool isRandomizable() const { return bo::gui::gestures::isUnlocked (lockMap, parameterId); }

    /** Selects a random item by index, so the result is always one of the box's items; nothing
        for a box without items. */
    void selectRandomItem (juce::Random& random, juce::NotificationType notification);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boRandomizableComboBox)
};
