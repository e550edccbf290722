/*
 * Gives parameter ids their compile-time texts, with a few functions that join the ids made of
 * parts. An id reaches the caller as a full constant, as an instance prefix joined to a suffix by
 * prefixed, or as text with a band or slot number added by functions such as peakFreq, gain and
 * band. The constants are plain pointers to literals, while the functions build a new juce::String
 * per call. A changed text is a different id, so values kept under the former text would no longer
 * be found.
 */
#pragma once

#include <juce_core/juce_core.h>

/** Parameter ids: every id text that the processor, the effects, the state, the slots and the
    editor use lives here, so none is typed twice.

    One namespace per module, named after its layout adder. Modules built twice (and the pitch
    shifter) take an id prefix: their namespace holds the SUFFIX texts, and the id is prefix +
    suffix (prefix::comp2 + compressor::threshold gives "comp2Threshold"). The other modules'
    namespaces hold the FULL ids (reverb::mix is "reverbMix"). Constant names are the suffix in
    lower camel case; a leading abbreviation is lower-cased whole ("HPFFreq" becomes hpfFreq,
    "FFTMode" fftMode). Numbered ids (parametric bands, cabinet peaks, looper slot gains) are
    formed by the functions beside their constants. */
namespace bo::ids
{
    // Joins the two parts without a separator or a check, so the suffix has to bring its own
    // capital letter: "eq1" and "Mode" give "eq1Mode". A full id passed as suffix compiles as well
    // and gives an id with two module names.
    inline juce::String prefixed (const juce::String& prefix, const char* suffix) { return prefix + suffix; }

    /** Id prefixes of the prefixed modules. */
    namespace prefix
    {
        // The first instance has no number and the second ends in 2, so "comp" also begins every
        // id of "comp2". Telling instances apart by the start of an id has to test the longer
        // prefix first.
        inline constexpr const char* comp     = "comp";
        inline constexpr const char* comp2    = "comp2";
        inline constexpr const char* flanger  = "flanger";
        inline constexpr const char* flanger2 = "flanger2";
        inline constexpr const char* phaser   = "phaser";
        inline constexpr const char* phaser2  = "phaser2";
        inline constexpr const char* wah      = "wah";
        inline constexpr const char* wah2     = "wah2";
        inline constexpr const char* ps       = "ps";
        // From here on the pairs count from 1, so neither prefix of a pair begins the other,
        // unlike comp and comp2.
        inline constexpr const char* flt1     = "flt1";
        inline constexpr const char* flt2     = "flt2";
        // An EQ slot spreads over three prefixes with the same number: eq1 takes the eqSlot
        // suffixes, geq1 those of graphicEQ and peq1 those of parametricEQ. "eq1" is also the tail
        // of "geq1" and "peq1", so a search for it inside an id finds all three.
        inline constexpr const char* eq1      = "eq1";
        inline constexpr const char* eq2      = "eq2";
        inline constexpr const char* geq1     = "geq1";
        inline constexpr const char* geq2     = "geq2";
        inline constexpr const char* peq1     = "peq1";
        inline constexpr const char* peq2     = "peq2";
    }

    // ---- Unprefixed modules: full ids ----------------------------------------------------------

    namespace denoise
    {
        // These constants are complete ids and must not go through prefixed. The name enabled
        // recurs in many namespaces, as a full id here and as the bare "Enabled" in the prefixed
        // modules; both are const char*, so the compiler does not notice a mix-up.
        inline constexpr const char* enabled             = "denoiseEnabled";
        inline constexpr const char* filterBandThreshold = "denoiseFilterBandThreshold";
        inline constexpr const char* ratio               = "denoiseRatio";
        inline constexpr const char* attack              = "denoiseAttack";
        inline constexpr const char* release             = "denoiseRelease";
    }

    namespace tremolo
    {
        // Apart from depth, the constant names recur in flanger and phaser, but the texts differ:
        // leftRate is "tremoloLeftRate" here and "LeftRate" there.
        inline constexpr const char* leftRate       = "tremoloLeftRate";
        inline constexpr const char* rightRate      = "tremoloRightRate";
        inline constexpr const char* depth          = "tremoloDepth";
        inline constexpr const char* waveform       = "tremoloWaveform";
        inline constexpr const char* enabled        = "tremoloEnabled";
        inline constexpr const char* tempoSync      = "tremoloTempoSync";
        inline constexpr const char* rateLinked     = "tremoloRateLinked";
        inline constexpr const char* leftNoteValue  = "tremoloLeftNoteValue";
        inline constexpr const char* rightNoteValue = "tremoloRightNoteValue";
    }

    namespace saturator
    {
        // The texts begin with "amp", not with the namespace name, so an id seen in stored data
        // leads here only by its text.
        inline constexpr const char* lowMidSplit        = "ampLowMidSplit";
        inline constexpr const char* midHighSplit       = "ampMidHighSplit";
        inline constexpr const char* lowPreAsymmetry    = "ampLowPreAsymmetry";
        inline constexpr const char* lowSaturation      = "ampLowSaturation";
        inline constexpr const char* lowWet             = "ampLowWet";
        inline constexpr const char* lowDry             = "ampLowDry";
        inline constexpr const char* midPreAsymmetry    = "ampMidPreAsymmetry";
        inline constexpr const char* midSaturation      = "ampMidSaturation";
        inline constexpr const char* midWet             = "ampMidWet";
        inline constexpr const char* midDry             = "ampMidDry";
        inline constexpr const char* highPreAsymmetry   = "ampHighPreAsymmetry";
        inline constexpr const char* highSaturation     = "ampHighSaturation";
        inline constexpr const char* highWet            = "ampHighWet";
        inline constexpr const char* highDry            = "ampHighDry";
        inline constexpr const char* satMix             = "ampSatMix";
        inline constexpr const char* wsMix              = "ampWsMix";
        inline constexpr const char* b                  = "ampB";
        inline constexpr const char* enabled            = "ampEnabled";
    }

    namespace cabinet
    {
        inline constexpr const char* enabled       = "cabEnabled";
        // "cabHPFreq" has one F, from HP and Freq, whereas the reverb, delay and filter texts use
        // HPF and so have two, as in "reverbHPFFreq". Ids are compared letter by letter, so the
        // difference counts.
        inline constexpr const char* hpFreq        = "cabHPFreq";
        inline constexpr const char* hpQ           = "cabHPQ";
        inline constexpr const char* hpCascade     = "cabHPCascade";
        inline constexpr const char* lowShelfFreq  = "cabLowShelfFreq";
        inline constexpr const char* lowShelfGain  = "cabLowShelfGain";
        inline constexpr const char* lowShelfQ     = "cabLowShelfQ";
        inline constexpr const char* highShelfFreq = "cabHighShelfFreq";
        inline constexpr const char* highShelfGain = "cabHighShelfGain";
        inline constexpr const char* highShelfQ    = "cabHighShelfQ";
        inline constexpr const char* lpFreq        = "cabLPFreq";
        inline constexpr const char* lpQ           = "cabLPQ";
        inline constexpr const char* lpCascade     = "cabLPCascade";
        inline constexpr const char* volume        = "cabVolume";

        /** The peak bands are numbered 1 to 9: "cabPeak" + band + "Freq" / "Gain" / "Q". */
        inline constexpr int numPeakBands = 9;
        inline constexpr const char* peakPrefix = "cabPeak";
        // Wrapping the number in juce::String is what makes this a text join: adding a plain int
        // to peakPrefix would move the pointer. peakFreq (3) gives "cabPeak3Freq". The band is not
        // checked, and because numbering starts at 1 a loop index from 0 needs 1 added; 0 or 10
        // gives an id outside the series.
        inline juce::String peakFreq (int band) { return peakPrefix + juce::String (band) + "Freq"; }
        inline juce::String peakGain (int band) { return peakPrefix + juce::String (band) + "Gain"; }
        inline juce::String peakQ (int band)    { return peakPrefix + juce::String (band) + "Q"; }
    }

    namespace testPlayer
    {
        // play, reverse, record and the two speed constants have the same names in looper and
        // advancedLooper, so qualify them with the namespace; importing two of these namespaces at
        // once makes the plain names ambiguous.
        inline constexpr const char* enabled     = "testPlayerEnabled";
        inline constexpr const char* gain        = "testPlayerGain";
        inline constexpr const char* play        = "testPlayerPlay";
        inline constexpr const char* reverse     = "testPlayerReverse";
        inline constexpr const char* record      = "testPlayerRecord";
        inline constexpr const char* halfSpeed   = "testPlayerHalfSpeed";
        inline constexpr const char* doubleSpeed = "testPlayerDoubleSpeed";
        inline constexpr const char* prevFile    = "testPlayerPrevFile";
        inline constexpr const char* nextFile    = "testPlayerNextFile";
    }

    namespace testGenerator
    {
        inline constexpr const char* enabled   = "testGenEnabled";
        inline constexpr const char* type      = "testGenType";
        inline constexpr const char* frequency = "testGenFrequency";
        inline constexpr const char* gain      = "testGenGain";
        inline constexpr const char* sweepTime = "testGenSweepTime";
        inline constexpr const char* sweepDir  = "testGenSweepDir";
        inline constexpr const char* vinylWear = "testGenVinylWear";
    }

    namespace reverb
    {
        inline constexpr const char* roomSize  = "reverbRoomSize";
        inline constexpr const char* damping   = "reverbDamping";
        inline constexpr const char* width     = "reverbWidth";
        inline constexpr const char* enabled   = "reverbEnabled";
        inline constexpr const char* spillover = "reverbSpillover";
        inline constexpr const char* hpfFreq   = "reverbHPFFreq";
        inline constexpr const char* lpfFreq   = "reverbLPFFreq";
        inline constexpr const char* filterQ   = "reverbFilterQ";
        inline constexpr const char* mix       = "reverbMix";
    }

    namespace delay
    {
        inline constexpr const char* leftTime       = "delayLeftTime";
        inline constexpr const char* rightTime      = "delayRightTime";
        inline constexpr const char* feedback       = "delayFeedback";
        inline constexpr const char* hpfFreq        = "delayHPFFreq";
        inline constexpr const char* lpfFreq        = "delayLPFFreq";
        inline constexpr const char* filterQ        = "delayFilterQ";
        inline constexpr const char* mix            = "delayMix";
        inline constexpr const char* enabled        = "delayEnabled";
        inline constexpr const char* spillover      = "delaySpillover";
        inline constexpr const char* tempoSync      = "delayTempoSync";
        inline constexpr const char* timeLinked     = "delayTimeLinked";
        inline constexpr const char* leftNoteValue  = "delayLeftNoteValue";
        inline constexpr const char* rightNoteValue = "delayRightNoteValue";
    }

    namespace looper
    {
        inline constexpr const char* record            = "looperRecord";
        inline constexpr const char* play              = "looperPlay";
        inline constexpr const char* reverse           = "looperReverse";
        inline constexpr const char* halfSpeed         = "looperHalfSpeed";
        inline constexpr const char* doubleSpeed       = "looperDoubleSpeed";
        inline constexpr const char* gain              = "looperGain";
        inline constexpr const char* displayLargeIcons = "looperDisplayLargeIcons";
        // Belongs to the looper ids although its name mentions the limiter: the text starts with
        // "looper", so gathering ids by a leading "limiter" does not find it.
        inline constexpr const char* limiterSwapped    = "looperLimiterSwapped";
        inline constexpr const char* mode              = "looperMode";
    }

    namespace advancedLooper
    {
        // The texts start with "advLoop", neither "advancedLooper" nor "looper", so no id of one
        // looper begins like an id of the other.
        inline constexpr const char* record      = "advLoopRecord";
        inline constexpr const char* play        = "advLoopPlay";
        inline constexpr const char* reverse     = "advLoopReverse";
        inline constexpr const char* halfSpeed   = "advLoopHalfSpeed";
        inline constexpr const char* doubleSpeed = "advLoopDoubleSpeed";
        inline constexpr const char* slotNext    = "advLoopSlotNext";
        inline constexpr const char* slotPrev    = "advLoopSlotPrev";
        inline constexpr const char* mainGain    = "advLoopMainGain";
        inline constexpr const char* tiedBuffers = "advLoopTiedBuffers";

        /** The six slot gains "advLoopGain0" to "advLoopGain5" (slot index from 0). */
        inline constexpr int numSlots = 6;
        inline constexpr const char* gainPrefix = "advLoopGain";
        // Counts from 0, unlike the cabinet peaks, and puts the number last: gain (0) gives
        // "advLoopGain0" and gain (5) the last of the six. The index is not checked, so gain (6)
        // returns an id beyond numSlots.
        inline juce::String gain (int slotIndex) { return gainPrefix + juce::String (slotIndex); }
    }

    namespace globalMod
    {
        inline constexpr const char* rate      = "globalModRate";
        inline constexpr const char* smoothing = "globalModSmoothing";
        inline constexpr const char* tempoSync = "globalModTempoSync";
        inline constexpr const char* noteValue = "globalModNoteValue";
    }

    namespace limiter
    {
        inline constexpr const char* threshold = "limiterThreshold";
        inline constexpr const char* attack    = "limiterAttack";
        inline constexpr const char* release   = "limiterRelease";
        inline constexpr const char* makeup    = "limiterMakeup";
        inline constexpr const char* enabled   = "limiterEnabled";
    }

    namespace slot
    {
        inline constexpr const char* selectSlotA      = "selectSlotA";
        inline constexpr const char* selectSlotB      = "selectSlotB";
        inline constexpr const char* selectSlotC      = "selectSlotC";
        inline constexpr const char* selectSlotD      = "selectSlotD";
        inline constexpr const char* selectSlotE      = "selectSlotE";
        inline constexpr const char* selectSlotF      = "selectSlotF";
        inline constexpr const char* snapshotSlotPrev = "snapshotSlotPrev";
        inline constexpr const char* snapshotSlotNext = "snapshotSlotNext";

        // Lets a slot be chosen by number: index 0 is A and index 5 is F. The order is the
        // meaning, so a swap of two entries would select the wrong slot without a compile error.
        // The previous and next ids stay outside because they name no particular slot.
        inline constexpr const char* selectSlot[6] = { selectSlotA, selectSlotB, selectSlotC,
                                                       selectSlotD, selectSlotE, selectSlotF };
    }

    // ---- Prefixed modules: suffixes ------------------------------------------------------------

    namespace compressor
    {
        // These texts are endings and identify no parameter until joined to a prefix: prefixed
        // (prefix::comp, threshold) gives "compThreshold", and comp2 gives "comp2Threshold". Both
        // instances take the same suffixes, so renaming a text here changes the ids of both.
        inline constexpr const char* threshold           = "Threshold";
        inline constexpr const char* ratio               = "Ratio";
        inline constexpr const char* attack              = "Attack";
        inline constexpr const char* release             = "Release";
        inline constexpr const char* makeup              = "Makeup";
        inline constexpr const char* autoMakeup          = "AutoMakeup";
        inline constexpr const char* enabled             = "Enabled";
        inline constexpr const char* knee                = "Knee";
        inline constexpr const char* feedforwardBackward = "FeedforwardBackward";
        inline constexpr const char* peakRms             = "PeakRms";
        inline constexpr const char* parallelMix         = "ParallelMix";
        inline constexpr const char* programRelease      = "ProgramRelease";
        inline constexpr const char* autoAttack          = "AutoAttack";
    }

    namespace flanger
    {
        // minDelay and maxDelay are the flanger's own; the other eleven suffixes have the same
        // names and texts in phaser. The prefix alone separates "flangerMix" from "phaserMix", so
        // a wrong prefix on a shared suffix still gives an existing id.
        inline constexpr const char* minDelay       = "MinDelay";
        inline constexpr const char* maxDelay       = "MaxDelay";
        inline constexpr const char* feedback       = "Feedback";
        inline constexpr const char* mix            = "Mix";
        inline constexpr const char* waveform       = "Waveform";
        inline constexpr const char* mode           = "Mode";
        inline constexpr const char* enabled        = "Enabled";
        inline constexpr const char* leftRate       = "LeftRate";
        inline constexpr const char* rightRate      = "RightRate";
        inline constexpr const char* tempoSync      = "TempoSync";
        inline constexpr const char* leftNoteValue  = "LeftNoteValue";
        inline constexpr const char* rightNoteValue = "RightNoteValue";
        inline constexpr const char* rateLinked     = "RateLinked";
    }

    namespace phaser
    {
        // Written out as "MinFrequency", while wah has "MinFreq" for its own lower limit; neither
        // text can stand in for the other.
        inline constexpr const char* minFrequency   = "MinFrequency";
        inline constexpr const char* maxFrequency   = "MaxFrequency";
        inline constexpr const char* feedback       = "Feedback";
        inline constexpr const char* mix            = "Mix";
        inline constexpr const char* stages         = "Stages";
        inline constexpr const char* waveform       = "Waveform";
        inline constexpr const char* mode           = "Mode";
        inline constexpr const char* enabled        = "Enabled";
        inline constexpr const char* leftRate       = "LeftRate";
        inline constexpr const char* rightRate      = "RightRate";
        inline constexpr const char* tempoSync      = "TempoSync";
        inline constexpr const char* leftNoteValue  = "LeftNoteValue";
        inline constexpr const char* rightNoteValue = "RightNoteValue";
        inline constexpr const char* rateLinked     = "RateLinked";
    }

    namespace wah
    {
        inline constexpr const char* position = "Position";
        inline constexpr const char* q        = "Q";
        inline constexpr const char* minFreq  = "MinFreq";
        inline constexpr const char* maxFreq  = "MaxFreq";
        inline constexpr const char* mix      = "Mix";
        inline constexpr const char* enabled  = "Enabled";
    }

    namespace pitchShifter
    {
        inline constexpr const char* algorithm                    = "Algorithm";
        inline constexpr const char* semitones                    = "Semitones";
        inline constexpr const char* enabled                      = "Enabled";
        // The sign is spelled as a word, since a constant's name cannot hold a minus; the texts
        // follow suit, as in "psOctMinus2" and "psOctPlus2".
        inline constexpr const char* octMinus2                    = "OctMinus2";
        inline constexpr const char* octMinus1                    = "OctMinus1";
        inline constexpr const char* octBase                      = "OctBase";
        inline constexpr const char* octPlus1                     = "OctPlus1";
        inline constexpr const char* octPlus2                     = "OctPlus2";
        inline constexpr const char* octaverDry                   = "OctaverDry";
        inline constexpr const char* octaverDelayDry              = "OctaverDelayDry";
        // The leading word keeps apart endings that occur twice under one prefix:
        // "psSignalsmithDry" and "psOctaverDry" are separate ids, as are the two that end in
        // DelayDry.
        inline constexpr const char* signalsmithBlockSamples      = "SignalsmithBlockSamples";
        inline constexpr const char* signalsmithIntervalSamples   = "SignalsmithIntervalSamples";
        inline constexpr const char* signalsmithSplitComputation  = "SignalsmithSplitComputation";
        inline constexpr const char* signalsmithTonalityLimit     = "SignalsmithTonalityLimit";
        inline constexpr const char* signalsmithFormantFactor     = "SignalsmithFormantFactor";
        inline constexpr const char* signalsmithFormantCompensate = "SignalsmithFormantCompensate";
        inline constexpr const char* signalsmithFormantBase       = "SignalsmithFormantBase";
        inline constexpr const char* signalsmithDry               = "SignalsmithDry";
        inline constexpr const char* signalsmithDelayDry          = "SignalsmithDelayDry";
        inline constexpr const char* resampleCrossfadeMs          = "ResampleCrossfadeMs";
    }

    namespace filter
    {
        inline constexpr const char* hpfFreq = "HPFFreq";
        inline constexpr const char* lpfFreq = "LPFFreq";
        inline constexpr const char* filterQ = "FilterQ";
        inline constexpr const char* enabled = "Enabled";
    }

    namespace eqSlot
    {
        // The on/off id of an EQ slot is here alone: graphicEQ and parametricEQ have no "Enabled"
        // of their own, so "geq1Enabled" or "peq1Enabled" would match no constant.
        inline constexpr const char* enabled = "Enabled";
        inline constexpr const char* mode    = "Mode";
        inline constexpr const char* fftMode = "FFTMode";
    }

    namespace graphicEQ
    {
        inline constexpr const char* strength = "Strength";
        inline constexpr const char* q        = "Q";
        inline constexpr const char* output   = "Output";
        // One id covers the bands, "geq1Bands", in contrast to the numbered ids of parametricEQ.
        // The joined texts are written out again near the end as geq1Bands and geq2Bands, and have
        // to be changed there too.
        inline constexpr const char* bands    = "Bands";
    }

    namespace parametricEQ
    {
        inline constexpr const char* numBands   = "NumBands";
        inline constexpr const char* output     = "Output";
        inline constexpr const char* globalQ    = "GlobalQ";
        inline constexpr const char* globalGain = "GlobalGain";

        /** Band suffixes: the id of band b (0 to 31) is prefix + suffix + b ("peq1Freq12"). */
        inline constexpr int maxBands = 32;
        // Five suffixes times 32 bands make 160 ids per prefix. Without a number the join is
        // incomplete: prefixed with freq gives "peq1Freq", which is no band's id.
        inline constexpr const char* type   = "Type";
        inline constexpr const char* freq   = "Freq";
        inline constexpr const char* gain   = "Gain";
        inline constexpr const char* q      = "Q";
        inline constexpr const char* active = "Active";

        inline juce::String band (const juce::String& idPrefix, const char* bandSuffix, int bandIndex)
        {
            // The number comes last, so "peq1Freq1" is also the start of "peq1Freq10" to
            // "peq1Freq19"; match the whole id, not its beginning. bandIndex is not checked: the
            // last valid one is maxBands - 1 = 31, and 32 still returns a text.
            return idPrefix + bandSuffix + juce::String (bandIndex);
        }
    }

    // ---- Global parameters (read by the processor) ---------------------------------------------

    inline constexpr const char* inputGain         = "inputGain";
    // The parameters of this group have no module namespace, and each constant's name equals its
    // text.
    inline constexpr const char* outputGain        = "outputGain";
    inline constexpr const char* outputPan         = "outputPan";
    inline constexpr const char* invertRight       = "invertRight";
    // Starts like the delay module's ids but is not one of them; picking ids by a leading "delay"
    // would take it in as well.
    inline constexpr const char* delayRightSamples = "delayRightSamples";
    inline constexpr const char* tunerEnabled      = "tunerEnabled";
    inline constexpr const char* learnNoise        = "learnNoise";

    // Shorthands used by the processor, the modulation and the slots
    inline constexpr const char* globalModRate      = globalMod::rate;
    // Copies of pointers, not of texts: the shorthand and globalMod::smoothing point at the same
    // literal, so a text is edited in the module's namespace only.
    inline constexpr const char* globalModSmoothing = globalMod::smoothing;
    inline constexpr const char* globalModTempoSync = globalMod::tempoSync;
    inline constexpr const char* globalModNoteValue = globalMod::noteValue;

    inline constexpr const char* selectSlotA      = slot::selectSlotA;
    inline constexpr const char* selectSlotB      = slot::selectSlotB;
    inline constexpr const char* selectSlotC      = slot::selectSlotC;
    inline constexpr const char* selectSlotD      = slot::selectSlotD;
    inline constexpr const char* selectSlotE      = slot::selectSlotE;
    inline constexpr const char* selectSlotF      = slot::selectSlotF;
    inline constexpr const char* snapshotSlotPrev = slot::snapshotSlotPrev;
    inline constexpr const char* snapshotSlotNext = slot::snapshotSlotNext;

    // A reference to slot::selectSlot, not a second array, so the order is kept in one place. The
    // size is part of the type: when the array grows, the 6 here has to change with it or the code
    // does not compile.
    inline constexpr const char* const (&selectSlot)[6] = slot::selectSlot;

    // Full ids of prefixed parameters that the processor and the chain read every block
    inline constexpr const char* geq1Bands = "geq1Bands";
    // prefixed returns a run-time juce::String and cannot initialise a const char* constant, so
    // these four are literals. They must equal prefix plus suffix, here prefix::geq2 and
    // graphicEQ::bands, and no compiler check ties them together.
    inline constexpr const char* geq2Bands = "geq2Bands";
    inline constexpr const char* eq1Mode   = "eq1Mode";
    inline constexpr const char* eq2Mode   = "eq2Mode";

    // Aliases again, so a text edited in looper, testPlayer or testGenerator reaches these without
    // further change.
    inline constexpr const char* looperLimiterSwapped = looper::limiterSwapped;
    inline constexpr const char* testPlayerEnabled    = testPlayer::enabled;
    inline constexpr const char* testPlayerGain       = testPlayer::gain;
    inline constexpr const char* testGenEnabled       = testGenerator::enabled;
    inline constexpr const char* testGenType          = testGenerator::type;
    inline constexpr const char* testGenGain          = testGenerator::gain;
    inline constexpr const char* testGenFrequency     = testGenerator::frequency;
}
