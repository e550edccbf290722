#include "SlotManager.h"

#include "EffectChain.h"

namespace bo
{

void SlotManager::setup (juce::AudioProcessorValueTreeState& newTree, EffectChain& newChain)
{
    tree = &newTree;
    chain = &newChain;
}

void SlotManager::processPreStage (juce::AudioBuffer<float>&, int, int) noexcept {}
void SlotManager::processPostStage (juce::AudioBuffer<float>&, int, int) noexcept {}

} // namespace bo
