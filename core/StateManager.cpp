#include "StateManager.h"

#include "ParameterLayout.h"

namespace bo
{

void StateManager::setup (juce::AudioProcessorValueTreeState& newTree)
{
    tree = &newTree;
}

void StateManager::getState (juce::MemoryBlock& destData)
{
    if (tree == nullptr)
        return;

    auto state = tree->copyState();
    state.setProperty ("formatVersion", 1, nullptr);

    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

bool StateManager::setState (const void* data, int sizeInBytes)
{
    if (tree == nullptr || data == nullptr || sizeInBytes <= 0)
        return false;

    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (tree->state.getType()))
        return false;

    auto loaded = juce::ValueTree::fromXml (*xml);

    for (auto* p : tree->processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr)
            continue;

        const auto child = loaded.getChildWithProperty ("id", ranged->getParameterID());

        if (! child.isValid() || ! child.hasProperty ("value"))
            continue;

        const auto text = child.getProperty ("value").toString();
        const auto value = text.getFloatValue();

        if (std::isfinite (value) && text.trim().containsAnyOf ("0123456789"))
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
    }

    if (onStateRestored)
        onStateRestored();

    return true;
}

void StateManager::getPresetState (juce::MemoryBlock& destData)
{
    getState (destData);
}

bool StateManager::setPresetState (const void* data, int sizeInBytes)
{
    return setState (data, sizeInBytes);
}

} // namespace bo
