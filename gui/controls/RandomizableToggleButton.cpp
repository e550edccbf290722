/*
 * Shows and flips the lock of one toggle's parameter. The lock is read and changed in the lock map
 * if one is set, otherwise in the parameter store, and nothing here copies between the two. The
 * base class calls toggleLock on a right press, and mouseUp swallows the matching release. The
 * pointers and the id are plain fields, so updateLockColour has to be called after assigning them;
 * until then the constructor's unlocked colour shows.
 */
#include "RandomizableToggleButton.h"

namespace bo::gui
{

RandomizableToggleButton::RandomizableToggleButton()
{
    setColour (textColourId, juce::Colour (lockedTickColour));
    setColour (tickColourId, juce::Colour (lockedTickColour));
    setColour (tickDisabledColourId, juce::Colour (randomizableTickColour));
}

void RandomizableToggleButton::updateRandomizableProperty()
{
    gestures::updateRandomizableProperty (*this);
}

bool RandomizableToggleButton::isRandomizable() const
{
    if (lockMap != nullptr && parameterId.isNotEmpty())
        return lockMap->isRandomizable (parameterId);

    return gestures::isUnlocked (parameterStore, parameterId);
}

void RandomizableToggleButton::updateLockColour()
{
    setColour (tickDisabledColourId, juce::Colour (isRandomizable() ? randomizableTickColour : lockedTickColour));
}

void RandomizableToggleButton::toggleLock()
{
    if (parameterId.isEmpty())
        return;

    if (lockMap != nullptr)
    {
        lockMap->toggle (parameterId);
        updateRandomizableProperty();
        updateLockColour();
        repaint();
        return;
    }

    if (parameterStore != nullptr)
    {
        parameterStore->toggle (parameterId);
        parameterStore->writeToParameterTree();

        // The store lives in the parameter tree's state, not in a parameter: tell the host that
        // the plug-in's other state changed so that it marks the project as modified.
        if (auto* tree = parameterStore->getTree())
            tree->processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));

        updateLockColour();
        repaint();
    }
}

void RandomizableToggleButton::mouseUp (const juce::MouseEvent& e)
{
    // JUCE still reports the released button in the modifiers of a mouseUp event, so this test
    // recognises the end of a right click.
    if (e.mods.isRightButtonDown())
    {
        suppressNextMouseUp = false;
        return;
    }

    juce::ToggleButton::mouseUp (e);
}

} // namespace bo::gui
