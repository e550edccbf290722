#include "ModulationManager.h"

void boModulationManager::attach (juce::AudioProcessorValueTreeState& newTree)
{
    tree = &newTree;

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimerHz (30);
}
