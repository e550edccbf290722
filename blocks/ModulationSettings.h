#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace bo::modulation
{

/** The modulation of one parameter: an LFO part, an envelope-follower part, or both, plus how
    their sum moves the parameter. Copied by value between the editor, the manager and the engine.

    Fields marked "older form" belong to an earlier single-source layout; they are kept and stored
    so that old data survives a save, but the engine does not evaluate them (except that a change
    of sourceType restarts the LFO). */
struct ModulationSettings
{
    bool lfoEnabled = false;
    bool envEnabled = false;
    float lfoDepth = 0.5f;          // 0..1
    int lfoCombineMode = 0;         // 0 add, 1 subtract, 2 multiply, 3 divide, 4 average
    int envCombineMode = 0;
    int mappingMode = 0;            // 0 additive, 1 exponential, 2 proportional
    bool enabled = false;           // older form
    int sourceType = 0;             // older form: 0 LFO, 1 envelope, 2 random
    float depth = 0.5f;             // older form
    float smoothing = 0.0f;         // factor on the global smoothing time, 0..1
    int waveform = 0;               // 0..8, see Waveform
    float rate = 0.5f;              // factor on the global rate, 0..1
    int noteValueIndex = 7;         // 0..15 while tempo-synced
    bool tempoSync = false;
    float phase = 0.0f;             // cycles, 0..1
    float chaosAmount = 0.5f;       // 0 periodic .. 1 fully chaotic
    float perlinOctaves = 0.5f;     // detail 0..1
    float perlinOffset = 0.0f;      // seed 0..99, used as an integer
    float envAttackMs = 10.0f;
    float envReleaseMs = 100.0f;
    float envThreshold = 0.0f;      // linear 0..1
    float envAmount = 1.0f;         // factor on the follower output, 0..9
    int envSource = 0;              // 0 "Input", 1 "Player", 2 "Sidechain"
    bool envInvert = false;
    int randomMode = 0;             // older form
    float randomRate = 0.5f;        // older form
    float randomSmoothness = 0.5f;  // older form

    enum Waveform { sine, triangle, sawFalling, rampRising, square, sampleAndHold, smoothRandom, chaos, perlin, numWaveforms };
    enum CombineMode { add, subtract, multiply, divide, average };
    enum EnvelopeSource { inputSource, playerSource, sidechainSource };

    /** The one activity test shared by the engine, the manager, saving and the display. */
    bool isActive() const noexcept
    {
        return (lfoEnabled && lfoDepth > 0.001f) || (envEnabled && envAmount > 0.001f);
    }

    /** The same record with every field inside its valid range: non-finite numbers become the
        field's default, numbers are limited to the range the editor offers, and indices outside
        their table become the index whose meaning the engine gives them anyway (add, additive,
        "Input", sine). Loaded data and every record handed to the manager pass through this. */
    ModulationSettings sanitised() const noexcept;

    /** The "ModulationSettings" tree with the 27 fields as properties, in record order. */
    juce::ValueTree toValueTree() const;

    /** Reads the current form and the older single-source form; missing properties take their
        defaults. The result is not yet sanitised. */
    static ModulationSettings fromValueTree (const juce::ValueTree& tree);

    bool operator== (const ModulationSettings& other) const noexcept;
    bool operator!= (const ModulationSettings& other) const noexcept { return ! (*this == other); }
};

} // namespace bo::modulation
