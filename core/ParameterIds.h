#pragma once

#include <juce_core/juce_core.h>

/** Parameter ids: every id text that the processor, the effects, the state and the slots use lives
    here, so none is typed twice. Prefixed modules ("comp"/"comp2", ...) share one suffix list and
    form their ids as prefix + suffix. */
namespace bo::ids
{
    inline juce::String prefixed (const juce::String& prefix, const char* suffix) { return prefix + suffix; }

    // Global parameters
    inline constexpr const char* inputGain         = "inputGain";
    inline constexpr const char* outputGain        = "outputGain";
    inline constexpr const char* outputPan         = "outputPan";
    inline constexpr const char* invertRight       = "invertRight";
    inline constexpr const char* delayRightSamples = "delayRightSamples";
    inline constexpr const char* tunerEnabled      = "tunerEnabled";
    inline constexpr const char* learnNoise        = "learnNoise";

    // Global modulation
    inline constexpr const char* globalModRate       = "globalModRate";
    inline constexpr const char* globalModSmoothing  = "globalModSmoothing";
    inline constexpr const char* globalModTempoSync  = "globalModTempoSync";
    inline constexpr const char* globalModNoteValue  = "globalModNoteValue";

    // Comparison slots
    inline constexpr const char* selectSlotA      = "selectSlotA";
    inline constexpr const char* selectSlotB      = "selectSlotB";
    inline constexpr const char* selectSlotC      = "selectSlotC";
    inline constexpr const char* selectSlotD      = "selectSlotD";
    inline constexpr const char* selectSlotE      = "selectSlotE";
    inline constexpr const char* selectSlotF      = "selectSlotF";
    inline constexpr const char* snapshotSlotPrev = "snapshotSlotPrev";
    inline constexpr const char* snapshotSlotNext = "snapshotSlotNext";

    inline constexpr const char* selectSlot[6] = { selectSlotA, selectSlotB, selectSlotC,
                                                   selectSlotD, selectSlotE, selectSlotF };

    // Read by the processor and the chain every block
    inline constexpr const char* geq1Bands            = "geq1Bands";
    inline constexpr const char* geq2Bands            = "geq2Bands";
    inline constexpr const char* eq1Mode              = "eq1Mode";
    inline constexpr const char* eq2Mode              = "eq2Mode";
    inline constexpr const char* looperLimiterSwapped = "looperLimiterSwapped";
    inline constexpr const char* testPlayerEnabled    = "testPlayerEnabled";
    inline constexpr const char* testPlayerGain       = "testPlayerGain";
    inline constexpr const char* testGenEnabled       = "testGenEnabled";
    inline constexpr const char* testGenType          = "testGenType";
    inline constexpr const char* testGenGain          = "testGenGain";
    inline constexpr const char* testGenFrequency     = "testGenFrequency";
}
