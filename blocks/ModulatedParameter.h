#pragma once

#include "LinearRamp.h"
#include "ModulationEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

namespace bo::dsp
{

/** One continuous parameter inside an effect: the raw value written by the effect's parameter
    listener (any thread), plus a linear ramp that the audio thread moves towards the raw value
    with the parameter's current modulation applied.

    Use: attach (tree, id) when the effect is attached, setRawValue from parameterChanged,
    prepare (sampleRate, rampSeconds) from the effect's prepare, then getNextValue per sample or
    skip per block on the audio thread. */
class ModulatedParameter
{
public:
    ModulatedParameter() = default;
    explicit ModulatedParameter (float initialRawValue) : raw (initialRawValue) {}

    /** Records the id, and the parameter's range when the tree holds it. The modulation engine is
        found through the tree's processor when that processor publishes one. */
    void attach (juce::AudioProcessorValueTreeState* tree, const juce::String& parameterId);

    void setRawValue (float v) noexcept                   { raw.store (v, std::memory_order_relaxed); }
    float getRawValue() const noexcept                    { return raw.load (std::memory_order_relaxed); }

    /** Copies the tree's current raw value of this parameter, when attached to one that holds it. */
    void pullRawValueFromTree() noexcept;

    /** The raw value with the current modulation applied; does not touch the ramp. Inline up to
        the engine's modulator count, as most blocks run without any modulator and the ramps ask
        for it every sample. */
    float getModulatedValue() const noexcept
    {
        const auto rawValue = getRawValue();

        if (engineSource == nullptr || parameterId.isEmpty())
            return rawValue;

        auto* engine = engineSource->load (std::memory_order_acquire);

        if (engine == nullptr || ! engine->hasModulators())
            return rawValue;

        return modulate (rawValue, *engine);
    }

    /** Ramp length = floor (rampSeconds * sampleRate); jumps to the modulated value. */
    void prepare (double sampleRate, float rampSeconds) noexcept;

    /** Retargets to the modulated value and returns the ramp's next sample. */
    float getNextValue() noexcept
    {
        ramp.setTargetValue (getModulatedValue());
        return ramp.getNextValue();
    }

    /** Retargets to the modulated value and advances the ramp by numSamples. */
    float skip (int numSamples) noexcept
    {
        ramp.setTargetValue (getModulatedValue());
        return ramp.skip (numSamples);
    }

    /** Retargets the ramp to the modulated value, once; nextStep then moves the ramp one
        sample without asking for the modulation again. For owners that step per sample within
        a block, over which the modulated value holds (the engine advances before the effects
        run): the same values as getNextValue per sample, without a query per sample. */
    void retarget() noexcept                              { ramp.setTargetValue (getModulatedValue()); }
    float nextStep() noexcept                             { return ramp.getNextValue(); }

    float getCurrentValue() const noexcept                { return ramp.getCurrentValue(); }
    float getTargetValue() const noexcept                 { return ramp.getTargetValue(); }
    bool isSmoothing() const noexcept                     { return ramp.isSmoothing(); }
    const juce::String& getParameterId() const noexcept   { return parameterId; }
    float getRangeStart() const noexcept                  { return rangeStart; }
    float getRangeEnd() const noexcept                    { return rangeEnd; }

    /** Applies a modulation answer to a raw value (the mapping modes and the limiting). */
    static float applyModulation (float rawValue, const bo::modulation::ModulationValue& m) noexcept;

    /** Lets tests and owners that are not attached through a tree name the engine directly. */
    void setEngineSource (const std::atomic<bo::modulation::ModulationEngine*>* source) noexcept { engineSource = source; }

private:
    /** The raw value with the engine's answer for this parameter applied. */
    float modulate (float rawValue, const bo::modulation::ModulationEngine& engine) const noexcept;

    std::atomic<float> raw { 0.0f };
    juce::String parameterId;
    float rangeStart = 0.0f, rangeEnd = 1.0f;
    LinearRamp ramp;
    const std::atomic<bo::modulation::ModulationEngine*>* engineSource = nullptr;
    std::atomic<float>* treeRaw = nullptr;

    // What the per-sample query remembers (slot and last answer), so it needs no string search
    // and, between ticks, no lock. Queried from one thread at a time (the audio thread).
    mutable bo::modulation::ModulatorLookup lookup;

    JUCE_DECLARE_NON_COPYABLE (ModulatedParameter)
};

} // namespace bo::dsp
