/*
 * Shifts the pitch of stereo or mono audio in place through one of two routes: algorithm 0 runs
 * the resampler, then the octaver, then adds the dry signal here, while any other value hands the
 * whole job to the spectral engine. Parameter changes enter through parameterChanged, are sorted
 * by suffix in storeValue and pushed into the engines, and those that can alter the delay end in a
 * latency notification. Audio calls are cut into blocks that fit the buffers sized in prepare, so
 * prepare has to run before any processing.
 */
#include "PitchShifter.h"

#include "blocks/ParameterIds.h"

namespace bo::dsp
{

namespace id = bo::ids::pitchShifter;

namespace
{
    // Listened suffixes, in registration order.
    const char* const listenedSuffixes[] = { id::semitones, id::enabled, id::algorithm, id::octMinus2, id::octMinus1, id::octBase,
                                             id::octPlus1, id::octPlus2, id::octaverDry, id::octaverDelayDry,
                                             id::signalsmithBlockSamples, id::signalsmithIntervalSamples,
                                             id::signalsmithSplitComputation, id::signalsmithTonalityLimit,
                                             id::signalsmithFormantFactor, id::signalsmithFormantCompensate,
                                             id::signalsmithFormantBase, id::signalsmithDry, id::signalsmithDelayDry,
                                             id::resampleCrossfadeMs };

    // The order in which a state load re-applies them.
    const char* const refreshSuffixes[] = { id::semitones, id::enabled, id::algorithm, id::octMinus2, id::octMinus1, id::octBase,
                                            id::octPlus1, id::octPlus2, id::octaverDry, id::octaverDelayDry, id::signalsmithDry,
                                            id::signalsmithDelayDry, id::resampleCrossfadeMs, id::signalsmithBlockSamples,
                                            id::signalsmithIntervalSamples, id::signalsmithSplitComputation,
                                            id::signalsmithTonalityLimit, id::signalsmithFormantFactor,
                                            id::signalsmithFormantCompensate, id::signalsmithFormantBase };

    // The position in this array is the voice index passed to setLevel on both engines, so
    // reordering the entries would move levels to other voices.
    const char* const levelSuffixes[] = { id::octMinus2, id::octMinus1, id::octBase, id::octPlus1, id::octPlus2 };

}

PitchShifter::PitchShifter() = default;

PitchShifter::~PitchShifter()
{
    // Listeners go first, while all members still exist, so a late parameter change cannot reach
    // engines that are already destroyed.
    listeners.removeAll();
}

void PitchShifter::attach (juce::AudioProcessorValueTreeState* newTree, const juce::String& newPrefix)
{
    listeners.listen (newTree, newPrefix, listenedSuffixes);
    tree = newTree;
    prefix = newPrefix;

    if (tree == nullptr)
        return;

    semitones.attach (tree, prefix + id::semitones);
    semitones.setRawValue (0.0f);
    // Pulled after the 0 is set, so the tree's value is the one that stays and is read back for
    // both engines below.
    semitones.pullRawValueFromTree();

    auto raw = [this] (const char* suffix) { return listeners.raw (prefix + suffix); };

    if (auto* p = raw (id::enabled))    fader.setDesiredState (p->load() >= 0.5f);
    if (auto* p = raw (id::algorithm))  algorithm.exchange ((int) p->load());

    for (int v = 0; v < 5; ++v)
        if (auto* p = raw (levelSuffixes[v]))
            octaver.setLevel (v, p->load());

    resampler.setSemitones (semitones.getRawValue());

    if (auto* p = raw (id::resampleCrossfadeMs))
        resampler.setCrossfadeMs (p->load());

    // These two pointers are kept because addOctaverDry reads the current values through them in
    // each block; the spectral engine is instead told of changes by setter.
    signalsmithDry = raw (id::signalsmithDry);
    signalsmithDelayDry = raw (id::signalsmithDelayDry);

    spectral.setSemitones (semitones.getRawValue());

    if (auto* p = raw (id::signalsmithBlockSamples))       spectral.setBlockSamples ((int) p->load());
    if (auto* p = raw (id::signalsmithIntervalSamples))    spectral.setIntervalSamples ((int) p->load());
    if (auto* p = raw (id::signalsmithSplitComputation))   spectral.setSplitComputation (p->load() >= 0.5f);
    if (auto* p = raw (id::signalsmithTonalityLimit))      spectral.setTonalityLimit (p->load());
    if (auto* p = raw (id::signalsmithFormantFactor))      spectral.setFormantFactor (p->load());
    if (auto* p = raw (id::signalsmithFormantCompensate))  spectral.setFormantCompensate (p->load() >= 0.5f);
    if (auto* p = raw (id::signalsmithFormantBase))        spectral.setFormantBase (p->load());

    for (int v = 0; v < 5; ++v)
        if (auto* p = raw (levelSuffixes[v]))
            spectral.setLevel (v, p->load());

    if (signalsmithDry != nullptr)       spectral.setDryLevel (signalsmithDry->load());
    if (signalsmithDelayDry != nullptr)  spectral.setDelayDry (signalsmithDelayDry->load() >= 0.5f);
}

// Replays the current values through parameterChanged, so a state load takes the same path as
// automation, including a latency notification for each parameter that can move it. Suffixes
// without a parameter are skipped.
void PitchShifter::refreshFromParameters()
{
    if (tree == nullptr)
        return;

    for (auto* suffix : refreshSuffixes)
        if (auto* p = listeners.raw (prefix + suffix))
            parameterChanged (prefix + suffix, p->load());
}

void PitchShifter::parameterChanged (const juce::String& parameterId, float value)
{
    // Compared in place: a host may automate from its audio thread, where no string is built.
    if (! parameterId.startsWith (prefix))
        return;

    // Steps past the prefix inside the existing text: with a prefix of 12 characters, the suffix
    // starts at the 13th. The earlier startsWith check guarantees that this position lies within
    // the string.
    storeValue (parameterId.getCharPointer() + prefix.length(), value, true);
}

void PitchShifter::storeValue (juce::CharPointer_UTF8 rest, float value, bool notify)
{
    // Wraps the text so that == compares characters; on bare pointers it would compare addresses
    // and miss equal names.
    struct Suffix
    {
        juce::CharPointer_UTF8 text;
        bool operator== (const char* s) const noexcept { return text.compare (juce::CharPointer_ASCII (s)) == 0; }
    };

    const Suffix suffix { rest };
    bool latencyMayMove = false;

    if (suffix == id::semitones)
    {
        // Both engines receive the target at once. From the next processed block the active one is
        // given the value taken from semitones instead, while the idle one keeps this target.
        semitones.setRawValue (value);
        spectral.setSemitones (value);
        resampler.setSemitones (value);
        latencyMayMove = true;
    }
    else if (suffix == id::enabled)
    {
        fader.setDesiredState (value >= 0.5f);
        latencyMayMove = true;
    }
    else if (suffix == id::algorithm)
    {
        algorithm.exchange ((int) value);
        latencyMayMove = true;
    }
    else if (suffix == id::resampleCrossfadeMs)
    {
        resampler.setCrossfadeMs (value);
        latencyMayMove = true;
    }
    else if (suffix == id::signalsmithDry)                 spectral.setDryLevel (value);
    else if (suffix == id::signalsmithDelayDry)            spectral.setDelayDry (value >= 0.5f);
    else if (suffix == id::signalsmithTonalityLimit)       spectral.setTonalityLimit (value);
    else if (suffix == id::signalsmithFormantFactor)       spectral.setFormantFactor (value);
    else if (suffix == id::signalsmithFormantCompensate)   spectral.setFormantCompensate (value >= 0.5f);
    else if (suffix == id::signalsmithFormantBase)         spectral.setFormantBase (value);
    else if (suffix == id::signalsmithBlockSamples || suffix == id::signalsmithIntervalSamples || suffix == id::signalsmithSplitComputation)
    {
        if (suffix == id::signalsmithBlockSamples)          spectral.setBlockSamples ((int) value);
        else if (suffix == id::signalsmithIntervalSamples)  spectral.setIntervalSamples ((int) value);
        else                                                spectral.setSplitComputation (value >= 0.5f);

        latencyMayMove = true;
    }
    else
    {
        // Levels go to both engines, so switching the algorithm needs no second push. A suffix
        // that matches no voice falls through without effect.
        for (int v = 0; v < 5; ++v)
        {
            if (suffix == levelSuffixes[v])
            {
                octaver.setLevel (v, value);
                spectral.setLevel (v, value);
            }
        }
    }

    // "OctaverDry" and "OctaverDelayDry" have no effect on the sound: both algorithms take their
    // dry level and delay from the "Signalsmith" pair.

    if (notify && latencyMayMove)
        notifyLatency();
}

// Uses the same test for 0 as process, so the reported figure belongs to the engine that really
// runs.
int PitchShifter::engineLatency (int algorithmIndex) const noexcept
{
    return algorithmIndex == 0 ? resampler.getLatencySamples() : spectral.getLatencySamples();
}

int PitchShifter::getLatencySamples() const noexcept
{
    // Follows the requested state and not the progress of the fade, so the latency drops to 0 as
    // soon as bypass is asked for.
    if (! fader.getDesiredState())
        return 0;

    return engineLatency (algorithm.load (std::memory_order_relaxed));
}

void PitchShifter::prepare (double newSampleRate, int newMaximumBlockSize)
{
    fader.prepare (newMaximumBlockSize);
    sampleRate = newSampleRate;
    // At least 1, because processStereo advances by this amount and a step of 0 would never end
    // its loop.
    maximumBlockSize = std::max (1, newMaximumBlockSize);

    octaver.prepare (sampleRate, maximumBlockSize);
    spectral.prepare (sampleRate, maximumBlockSize);
    resampler.prepare (sampleRate, maximumBlockSize);

    dryCopy.setSize (2, maximumBlockSize);
    monoScratch.setSize (1, maximumBlockSize);
    semitones.prepare (sampleRate, 0.006f);

    dryRing.setSize (2, dryRingSize);
    dryRing.clear();
    dryWrite = 0;
    // The cleared ring is valid history (silence before the start), whatever latency the
    // parameters set after this.
    dryFill = dryRingSize;

}

void PitchShifter::processMono (float* samples, int numSamples) noexcept
{
    // Bounded by the scratch buffer, which stands in as the right channel; its processed result is
    // discarded.
    numSamples = std::min (numSamples, monoScratch.getNumSamples());
    monoScratch.copyFrom (0, 0, samples, numSamples);
    processStereo (samples, monoScratch.getWritePointer (0), numSamples);
}

void PitchShifter::processStereo (float* left, float* right, int numSamples) noexcept
{
    // With a maximum of 512, a call for 1200 samples becomes blocks of 512, 512 and 176.
    for (int start = 0; start < numSamples; start += maximumBlockSize)
        process (left + start, right + start, std::min (maximumBlockSize, numSamples - start));
}

void PitchShifter::process (float* left, float* right, int n) noexcept
{
    // Read once, so a change arriving during the block cannot send it through parts of both
    // routes.
    const int algorithmIndex = algorithm.load (std::memory_order_relaxed);

    if (! fader.prepareBlock (left, n, right))
        return;

    const bool metering = meteringEnabled.load (std::memory_order_relaxed);

    if (metering)
        storeBlockPeak (inputPeak, left, right, n);

    // One shift value serves the whole block, so a glide reaches the engine in block-sized steps.
    const auto shift = semitones.skip (n);

    if (algorithmIndex == 0)
        resampler.setSemitones (shift);
    else
        spectral.setSemitones (shift);

    // Taken before the engines overwrite left and right, since addOctaverDry still needs the
    // untouched input.
    dryCopy.copyFrom (0, 0, left, n);
    dryCopy.copyFrom (1, 0, right, n);

    if (algorithmIndex == 0)
    {
        resampler.process (left, right, n);
        octaver.process (left, right, n);
        // Added last, so the dry signal is neither shifted nor given octave voices.
        addOctaverDry (left, right, n);
    }
    else
    {
        spectral.process (left, right, n);
    }

    // Measured before the fader blends in the bypassed signal, so the peak shows the effect's own
    // output.
    if (metering)
        storeBlockPeak (outputPeak, left, right, n);

    fader.mixWithDry (left, n, right);
}

void PitchShifter::addOctaverDry (float* left, float* right, int n) noexcept
{
    const auto level = signalsmithDry != nullptr ? signalsmithDry->load (std::memory_order_relaxed) : 0.0f;
    const bool delayed = signalsmithDelayDry != nullptr && signalsmithDelayDry->load (std::memory_order_relaxed) >= 0.5f;
    const int latency = resampler.getLatencySamples();
    float* out[] = { left, right };

    for (int i = 0; i < n; ++i)
    {
        // Delays the dry signal by the resampler's latency to line it up with the shifted one. If
        // the ring does not reach back that far, the undelayed sample is used.
        const bool useDelay = delayed && latency > 0 && latency < dryFill;

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto dry = dryCopy.getSample (ch, i);
            // Written even when the dry level is zero, so the history is already there when the
            // level is raised.
            dryRing.setSample (ch, dryWrite, dry);

            if (level > 0.001f)
            {
                // Adding the ring size keeps the index from going negative: at write position 30
                // with a latency of 100, it reads 70 places before the ring's end.
                const auto source = useDelay ? dryRing.getSample (ch, (dryWrite - latency + dryRingSize) % dryRingSize) : dry;
                out[ch][i] += source * level;
            }
        }

        dryWrite = (dryWrite + 1) % dryRingSize;
        dryFill = std::min (dryFill + 1, dryRingSize);
    }
}

} // namespace bo::dsp
