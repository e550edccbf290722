/*
 * Keeps the engine's sample rate, ready flag and tempo, and answers each look-up with the neutral
 * default value.
 */
#include "ModulationEngine.h"

namespace bo::modulation
{

void ModulationEngine::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    // Stored last: whoever sees true through isPrepared() also sees the sample rate.
    prepared.store (true, std::memory_order_release);
}

void ModulationEngine::tick() noexcept {}

ModulationValue ModulationEngine::getModulation (const juce::String&) const noexcept
{
    return {};
}

void ModulationEngine::pushInputSamples (const float*, int) noexcept {}
void ModulationEngine::pushSidechainSamples (const float*, int) noexcept {}
void ModulationEngine::pushPlayerSamples (const float*, int) noexcept {}

void ModulationEngine::setBpm (double newBpm) noexcept
{
    // NaN, infinity, zero and negatives keep the previous tempo.
    if (std::isfinite (newBpm) && newBpm > 0.0)
        bpm.store (newBpm, std::memory_order_relaxed);
}

} // namespace bo::modulation
