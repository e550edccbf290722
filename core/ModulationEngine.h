#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

namespace bo::modulation
{

/** The current modulation of one parameter, as the engine answers it: an amount in the parameter's
    own units, the mapping mode (0 additive, 1 exponential, 2 proportional) and the parameter range
    the amount was computed for. A parameter without a modulator gets amount 0, mode 0, range 0..1. */
struct ModulationValue
{
    float amount = 0.0f;
    int mode = 0;
    float rangeStart = 0.0f;
    float rangeEnd = 1.0f;
};

/** Audio-side modulation: per-parameter LFOs and envelope followers advanced once per sample.
    Queries from the effects' modulated parameters take the engine's spin lock for one look-up. */
class ModulationEngine
{
public:
    ModulationEngine() = default;

    void prepare (double sampleRate, int maximumBlockSize);

    /** Advances every modulator by one sample. */
    void tick() noexcept;

    /** Fast check without the lock: false when no modulator is installed at all. */
    bool hasModulators() const noexcept { return numModulators.load (std::memory_order_relaxed) > 0; }

    /** True when any installed modulator has an active envelope follower. */
    bool anyEnvelopeActive() const noexcept { return numEnvelopes.load (std::memory_order_relaxed) > 0; }

    ModulationValue getModulation (const juce::String& parameterId) const noexcept;

    void pushInputSamples (const float* samples, int numSamples) noexcept;
    void pushSidechainSamples (const float* samples, int numSamples) noexcept;
    void pushPlayerSamples (const float* samples, int numSamples) noexcept;

    void setBpm (double bpm) noexcept;

    bool isPrepared() const noexcept { return prepared.load (std::memory_order_acquire); }

private:
    std::atomic<int> numModulators { 0 };
    std::atomic<int> numEnvelopes { 0 };
    std::atomic<bool> prepared { false };
    double sampleRate = 44100.0;
    std::atomic<double> bpm { 120.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationEngine)
};

/** Implemented by the processor that owns an engine, so that the effects attached to its
    parameter tree find that engine (and only that one) through the tree's processor. */
class ModulationHost
{
public:
    virtual ~ModulationHost() = default;

    /** The engine while it is prepared and published, else nullptr. */
    virtual const std::atomic<ModulationEngine*>& getPublishedEngine() const noexcept = 0;
};

} // namespace bo::modulation
