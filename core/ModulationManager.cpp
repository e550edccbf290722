#include "ModulationManager.h"

void boModulationManager::attach (juce::AudioProcessorValueTreeState& newTree)
{
    tree = &newTree;

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimerHz (30);
}

std::unique_ptr<juce::XmlElement> boModulationManager::createModulationXml() const
{
    return std::make_unique<juce::XmlElement> ("Modulation");
}

void boModulationManager::restoreFromXml (const juce::XmlElement*) {}
