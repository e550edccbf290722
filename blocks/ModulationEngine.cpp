/*
 * Moves parameters at sample rate: settings come in from one thread, audio blocks and ticks from
 * another, and readers fetch the results that the latest tick left in each modulator. In a block,
 * the input and side-chain pushes must precede the player push, since that one moves the shared
 * write index and rewinds the read counter for the ticks that follow. A tick fetches one sample
 * per ring, then takes each modulator through settings take-over, LFO, envelope and publishing.
 * The spin lock guards the modulator list and its contents, while the tick count and layout
 * generation let a reader with a remembered answer skip the lock.
 */
#include "ModulationEngine.h"

#include "NoteValues.h"

#include <juce_dsp/juce_dsp.h>
#include <cfloat>
#include <cmath>

namespace bo::modulation
{

namespace
{
    constexpr float twoPi = 6.2831855f;

    /** Generations are unique across all engines, so a remembered slot can never be mistaken for
        a slot of another engine. 0 is never handed out. */
    std::atomic<juce::uint32> generationCounter { 0 };

    /** Lattice gradient of the Perlin waveform, in 32-bit wrap-around arithmetic: a value in [-1, 1). */
    float perlinGradient (juce::int64 k, int seed) noexcept
    {
        // Unsigned because the overflow has to wrap. The same k and seed give the same value, so
        // two neighbouring cells agree on the gradient of the lattice point they share.
        auto n = (juce::uint32) k + (juce::uint32) seed * 374761393u;
        n ^= n << 13;
        const auto v = n * (n * n * 15731u + 789221u) - 771171059u;
        // The low 31 bits become a share of 2^31, stretched to the bipolar range: 0 gives -1 and
        // 0x40000000 gives 0.
        return (float) (v & 0x7fffffffu) * (1.0f / 2147483648.0f) * 2.0f - 1.0f;
    }

    /** Sum of K octaves of gradient noise at position x, normalised by the sum of the octave
        amplitudes. No octave at all yields silence rather than 0 / 0. */
    float perlinNoise (double x, int octaves, int seed) noexcept
    {
        if (octaves <= 0)
            return 0.0f;

        float amplitude = 1.0f, sum = 0.0f, total = 0.0f;
        double frequency = 1.0;

        for (int k = 0; k < octaves; ++k)
        {
            const auto t = x * frequency;
            // Rounding down, not towards zero, keeps h within its cell for a negative x too.
            const auto i = std::floor (t);
            const auto h = (float) (t - i);
            const auto cell = (juce::int64) i;
            const auto p = perlinGradient (cell, seed) * h;
            const auto q = perlinGradient (cell + 1, seed) * (h - 1.0f);
            // The fade is flat at both cell ends, so cells join without a kink. At h = 0.5 it is
            // 0.125 * 4 = 0.5; with gradients 1 and -1, p and q are both 0.5 and so is the
            // octave's value.
            const auto fade = h * h * h * (h * (6.0f * h - 15.0f) + 10.0f);
            sum += amplitude * (p + fade * (q - p));
            total += amplitude;
            amplitude *= 0.5f;
            frequency *= 2.0;
        }

        return sum / total;
    }

    bool envelopeActive (const ModulationSettings& s) noexcept
    {
        // The same test as the envelope step of tickModulator; the two must stay alike, or the
        // envelope count would no longer match the followers that can run.
        return s.envEnabled && s.envAmount > 0.001f;
    }
}

//==================================================================================================
struct ModulationEngine::Modulator
{
    Modulator (const juce::String& id, const juce::NormalisableRange<float>& r)
        : parameterId (id), range (r)
    {
        // A plain sine gives the oscillator a valid function until the first LFO tick installs the
        // chosen waveform.
        oscillator.initialise ([] (float x) { return std::sin (x); });
        oscillator.setFrequency (440.0f, true);
    }

    void prepareOscillator (double sampleRate, int blockSize)
    {
        oscillator.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, blockSize), 1 });
    }

    /** Installs the waveform function of the current waveform and phase. The function captures
        one float, so installing it never allocates. */
    void installWaveform() noexcept
    {
        // The phase is a share of one turn: 0.25 becomes about 1.5708, a quarter cycle.
        const auto phi = current.phase * twoPi;

        // u: the phase argument plus the offset, brought into [0, 2 pi).
        auto wrapped = [] (float x, float offset)
        {
            // fmod keeps the sign of its first argument, and the JUCE oscillator passes phases
            // from -pi upwards, so a negative remainder is lifted by one turn: -pi becomes pi.
            auto u = std::fmod (x + offset, twoPi);
            return u < 0.0f ? u + twoPi : u;
        };

        switch (current.waveform)
        {
            case ModulationSettings::triangle:
                // asin of a sine is a triangle between -pi/2 and pi/2; the factor 2/pi scales it
                // to -1..1.
                oscillator.initialise ([phi] (float x) { return std::asin (std::sin (x + phi)) * 0.63661975f; });
                break;
            case ModulationSettings::sawFalling:
                // u = 0 gives 1, u = pi gives 0, and the value nears -1 just before the wrap. The
                // rising ramp is its mirror image.
                oscillator.initialise ([phi, wrapped] (float x) { return 1.0f - 2.0f * wrapped (x, phi) / twoPi; });
                break;
            case ModulationSettings::rampRising:
                oscillator.initialise ([phi, wrapped] (float x) { return 2.0f * wrapped (x, phi) / twoPi - 1.0f; });
                break;
            case ModulationSettings::square:
                oscillator.initialise ([phi] (float x) { return std::sin (x + phi) >= 0.0f ? 1.0f : -1.0f; });
                break;
            default:
                // Sine, and the clock of sample and hold; the random waveforms do not read it.
                oscillator.initialise ([phi] (float x) { return std::sin (x + phi); });
                break;
        }
    }

    const juce::String parameterId;
    // setSettings writes only the pending copy; the next tick moves it to current. This way the
    // values derived from the settings change together with them, on the ticking thread.
    ModulationSettings current, pending;
    bool pendingFlag = false;
    const juce::NormalisableRange<float> range;

    juce::dsp::Oscillator<float> oscillator;
    // Stays set until a tick actually runs the LFO part, so a waveform chosen while the LFO is off
    // is installed when it comes on.
    bool reinitialise = true;

    // lastClock starts below zero, so the first positive clock sample counts as a rising edge and
    // draws a value.
    float heldValue = 0.0f, lastClock = -1.0f;
    juce::Random random;
    // Attack and release are the share of the old follower value kept per sample; at 0 the
    // follower jumps straight to its input.
    float attack = 0.0f, release = 0.0f, follower = 0.0f;
    float smoothTarget = 0.0f, smoothCurrent = 0.0f;
    float chaosX = 0.5f;
    double perlinPosition = 0.0;
    // No real smoothing length is negative, so the first smoothed tick is sure to compute the
    // coefficient.
    float smoothState = 0.0f, smoothLength = -1.0f, smoothCoefficient = 0.0f;

    // Derived at each settings take-over: the LFO depth as a share of the range (it follows the
    // range's skew), and whether the follower counts towards anyEnvelopeActive.
    float depthShare = 0.0f;
    bool envelopeCounted = false;

    // The published result of the last tick, read by the queries under the lock.
    float amount = 0.0f;
    int mode = 0;
    float normalised = 0.0f;
};

//==================================================================================================
ModulationEngine::ModulationEngine()
{
    // Room for every parameter of the layout, so adding modulators normally never reallocates.
    modulators.reserve (640);

    for (auto& ring : rings)
        ring.assign ((size_t) ringSize, 0.0f);
}

ModulationEngine::~ModulationEngine() = default;

void ModulationEngine::prepare (double newSampleRate, int newMaximumBlockSize)
{
    // Unusable arguments are replaced rather than rejected: at least one sample per block, and
    // 44100 Hz for a rate of zero or below.
    const auto blockSize = juce::jmax (1, newMaximumBlockSize);
    const auto rate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    sampleRate.store (rate, std::memory_order_relaxed);
    maximumBlockSize.store (blockSize, std::memory_order_relaxed);

    // The rings hold at least one whole block, so a block never overwrites its own beginning
    // before the ticks have read it.
    if (blockSize > ringSize)
    {
        ringSize = blockSize;

        for (auto& ring : rings)
            ring.assign ((size_t) ringSize, 0.0f);
    }

    {
        const juce::SpinLock::ScopedLockType sl (lock);

        for (auto& m : modulators)
        {
            m->prepareOscillator (rate, blockSize);
            // Only the flag is set here; the next LFO tick reinstalls the waveform and restarts
            // the phase.
            m->reinitialise = true;
        }
    }

    // The side-chain ring is not cleared here: pushPlayerSamples writes silence into it for a
    // block that brought no side-chain samples.
    std::fill (rings[inputRing].begin(), rings[inputRing].end(), 0.0f);
    std::fill (rings[playerRing].begin(), rings[playerRing].end(), 0.0f);
    writeIndex = 0;

    // Release, paired with the acquire in isPrepared(): a thread that sees true also sees the rate
    // and block size stored above, which addModulator relies on.
    prepared.store (true, std::memory_order_release);
}

//==================================================================================================
void ModulationEngine::bumpGeneration() noexcept
{
    // After 0xffffffff the counter wraps to 0, which lookups use for "nothing remembered", so that
    // value is skipped.
    auto next = ++generationCounter;

    if (next == 0)
        next = ++generationCounter;

    generation.store (next, std::memory_order_relaxed);
}

// Linear search by id, -1 when absent. Call it with the lock held, and use the slot only under
// that same lock, because a removal shifts the slots behind it.
int ModulationEngine::findSlot (const juce::String& parameterId) const noexcept
{
    for (size_t i = 0; i < modulators.size(); ++i)
        if (modulators[i]->parameterId == parameterId)
            return (int) i;

    return -1;
}

void ModulationEngine::addModulator (const juce::String& parameterId, const juce::NormalisableRange<float>& range)
{
    // Built outside the lock: the audio thread never waits for an allocation.
    auto fresh = std::make_unique<Modulator> (parameterId, range);

    // Before the first prepare() there is no rate to use yet; prepare() then sets up the
    // oscillators of all modulators in the list.
    if (isPrepared())
        fresh->prepareOscillator (sampleRate.load (std::memory_order_relaxed), maximumBlockSize.load (std::memory_order_relaxed));

    // Both are declared outside the locked scope, so the old modulator and the old list storage
    // are freed only after the lock is released.
    std::unique_ptr<Modulator> replaced;
    std::vector<std::unique_ptr<Modulator>> grown;

    // Only the message thread changes the list's layout, so its size can be read here unlocked.
    if (modulators.size() == modulators.capacity())
        grown.reserve (modulators.capacity() * 2 + 16);

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        const auto slot = findSlot (parameterId);

        if (slot >= 0)
        {
            // A replacement keeps its slot. The fresh modulator starts uncounted, so an envelope
            // counted for the old one has to be taken off.
            replaced = std::move (modulators[(size_t) slot]);
            modulators[(size_t) slot] = std::move (fresh);

            if (replaced->envelopeCounted)
                numEnvelopes.fetch_sub (1, std::memory_order_relaxed);
        }
        else
        {
            // True only when larger storage was reserved above. The pointers move into that
            // storage and the lists swap, so neither this loop nor the push_back below allocates
            // under the lock.
            if (grown.capacity() > modulators.capacity())
            {
                for (auto& m : modulators)
                    grown.push_back (std::move (m));

                std::swap (grown, modulators);
            }

            modulators.push_back (std::move (fresh));
            numModulators.store ((int) modulators.size(), std::memory_order_relaxed);
        }

        // Needed for a replacement as well: the slot is the same, but an answer remembered from
        // the old modulator no longer holds.
        bumpGeneration();
    }
}

void ModulationEngine::removeModulator (const juce::String& parameterId)
{
    std::unique_ptr<Modulator> removed;

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        const auto slot = findSlot (parameterId);

        if (slot < 0)
            return;

        // Moved out first, so that erase drops an empty pointer and the modulator itself is
        // destroyed after the lock is released.
        removed = std::move (modulators[(size_t) slot]);
        // Each later modulator moves down one slot, which makes remembered slots wrong until the
        // generation is bumped below.
        modulators.erase (modulators.begin() + slot);
        numModulators.store ((int) modulators.size(), std::memory_order_relaxed);

        if (removed->envelopeCounted)
            numEnvelopes.fetch_sub (1, std::memory_order_relaxed);

        bumpGeneration();
    }
}

bool ModulationEngine::hasModulator (const juce::String& parameterId) const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return findSlot (parameterId) >= 0;
}

void ModulationEngine::setSettings (const juce::String& parameterId, const ModulationSettings& settings)
{
    // Sanitised before locking, to keep the time under the lock short.
    const auto clean = settings.sanitised();
    const juce::SpinLock::ScopedLockType sl (lock);
    const auto slot = findSlot (parameterId);

    if (slot < 0)
        return;

    auto& m = *modulators[(size_t) slot];
    // Only the latest settings count: a second call before the next tick overwrites the first.
    m.pending = clean;
    m.pendingFlag = true;
}

//==================================================================================================
void ModulationEngine::setBpm (double newBpm) noexcept
{
    // A non-finite tempo leaves the previous one in force. Zero or a negative tempo is stored, and
    // tickModulator then uses the unsynced rates.
    if (std::isfinite (newBpm))
        bpm.store (newBpm, std::memory_order_relaxed);
}

void ModulationEngine::setGlobalRate (float hz) noexcept
{
    globalRate.store (std::isfinite (hz) ? juce::jlimit (0.0f, 99.0f, hz) : defaultGlobalRate, std::memory_order_relaxed);
}

void ModulationEngine::setGlobalSmoothing (float ms) noexcept
{
    globalSmoothing.store (std::isfinite (ms) ? juce::jlimit (0.0f, 500.0f, ms) : 42.0f, std::memory_order_relaxed);
}

//==================================================================================================
void ModulationEngine::writeRing (std::vector<float>& ring, int size, int start, const float* samples, int numSamples) noexcept
{
    // The remainder of a negative start is negative, hence the second step: start -3 in a ring of
    // 8 gives -3, then 5. Callers limit numSamples to the ring size, otherwise the write would
    // overrun its own beginning.
    auto pos = ((start % size) + size) % size;

    for (int i = 0; i < numSamples; ++i)
    {
        ring[(size_t) pos] = samples[i];

        if (++pos == size)
            pos = 0;
    }
}

void ModulationEngine::pushInputSamples (const float* samples, int numSamples) noexcept
{
    if (samples == nullptr || numSamples <= 0)
        return;

    // Only the newest ring's worth of a longer block can be read back.
    if (numSamples > ringSize)
    {
        // With a ring of 2048, a block of 3000 skips its first 952 samples.
        samples += numSamples - ringSize;
        numSamples = ringSize;
    }

    // The write index stays put, so that the side-chain and player samples of the same block land
    // at the same positions.
    writeRing (rings[inputRing], ringSize, writeIndex, samples, numSamples);
}

void ModulationEngine::pushSidechainSamples (const float* samples, int numSamples) noexcept
{
    if (samples == nullptr || numSamples <= 0)
        return;

    if (numSamples > ringSize)
    {
        samples += numSamples - ringSize;
        numSamples = ringSize;
    }

    writeRing (rings[sidechainRing], ringSize, writeIndex, samples, numSamples);
    // Tells the next pushPlayerSamples call that this block has side-chain samples and must not be
    // silenced.
    sidechainWritten = true;
}

void ModulationEngine::pushPlayerSamples (const float* samples, int numSamples) noexcept
{
    // An empty or null block returns before anything is completed: write index, read counter and
    // side-chain flag keep their values.
    if (samples == nullptr || numSamples <= 0)
        return;

    if (numSamples > ringSize)
    {
        samples += numSamples - ringSize;
        numSamples = ringSize;
    }

    // A block without side-chain signal (bus disabled or absent) reads silence from the
    // "Sidechain" source instead of whatever an earlier block left in the ring.
    if (! sidechainWritten)
    {
        auto pos = writeIndex;

        for (int i = 0; i < numSamples; ++i)
        {
            rings[sidechainRing][(size_t) pos] = 0.0f;

            if (++pos == ringSize)
                pos = 0;
        }
    }

    sidechainWritten = false;

    writeRing (rings[playerRing], ringSize, writeIndex, samples, numSamples);
    // With a ring of 2048, index 1800 and 512 samples, the next block starts at 2312 - 2048 = 264.
    writeIndex = (writeIndex + numSamples) % ringSize;
    samplesInBlock = numSamples;
    // tick() counts up before it reads, so the first tick after this reads position 1, the block's
    // first sample.
    readCounter = 0;
}

//==================================================================================================
void ModulationEngine::tick() noexcept
{
    const auto rateHz = globalRate.load (std::memory_order_relaxed);
    const auto smoothingMs = globalSmoothing.load (std::memory_order_relaxed);
    const auto globalSync = globalTempoSync.load (std::memory_order_relaxed);
    const auto globalNote = globalNoteValue.load (std::memory_order_relaxed);
    const auto tempo = bpm.load (std::memory_order_relaxed);

    // Stops at the largest int instead of overflowing when ticks go on without new blocks.
    if (readCounter < std::numeric_limits<int>::max())
        ++readCounter;

    // Without modulators there is nothing to advance (and no follower, so no analysis to read).
    if (numModulators.load (std::memory_order_relaxed) == 0)
        return;

    const juce::SpinLock::ScopedLockType sl (lock);

    // Ticks beyond the end of the block keep the last samples read, so the followers see a held
    // value.
    if (samplesInBlock > 0 && readCounter <= samplesInBlock)
    {
        // Continuing with index 264 after 512 samples, read counter 1 gives 264 - 512 + 2048 + 0 =
        // 1800, where the block began. Adding the ring size keeps the sum from going negative.
        const auto pos = (writeIndex - samplesInBlock + ringSize + readCounter - 1) % ringSize;

        for (int r = 0; r < numRings; ++r)
            currentSample[r] = rings[r][(size_t) pos];
    }

    for (auto& m : modulators)
        tickModulator (*m, rateHz, smoothingMs, globalSync, globalNote, tempo);

    // A separate load and store is enough with a single writer. Counting after the loop, with
    // release, marks the new values as published, and remembered answers stop matching.
    tickCount.store (tickCount.load (std::memory_order_relaxed) + 1, std::memory_order_release);
}

void ModulationEngine::advance (int numSamples) noexcept
{
    if (numModulators.load (std::memory_order_relaxed) == 0)
    {
        // What numSamples ticks without modulators do: count the read position, nothing else.
        const auto counted = (juce::int64) readCounter + juce::jmax (0, numSamples);
        // Added up in 64 bits and then capped, so the result equals that many saturating single
        // ticks.
        readCounter = (int) juce::jmin ((juce::int64) std::numeric_limits<int>::max(), counted);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        tick();
}

// Computes one modulator's sample in units of its range and publishes it. tick() holds the lock
// around the call, which covers the settings take-over as well as the published fields.
void ModulationEngine::tickModulator (Modulator& m, float globalRateHz, float smoothingMs, bool globalSync, int globalNote, double tempo) noexcept
{
    const auto sr = sampleRate.load (std::memory_order_relaxed);
    const auto start = m.range.start;
    const auto span = m.range.end - m.range.start;

    // 1. Take over new settings.
    if (m.pendingFlag)
    {
        const auto previous = m.current;
        m.current = m.pending;
        m.pendingFlag = false;

        // Only a change of source type, waveform or phase restarts the LFO; a new rate or depth
        // takes effect while the cycle runs on.
        if (m.current.sourceType != previous.sourceType || m.current.waveform != previous.waveform
            || std::abs (m.current.phase - previous.phase) > 0.001f)
            m.reinitialise = true;

        if (sr > 0.0)
        {
            // The time in samples sets the decay: 10 ms at 48000 Hz is 480 samples, giving
            // exp(-1/480), about 0.9979. The lower limit of one sample avoids dividing by zero at
            // 0 ms.
            m.attack = (float) std::exp (-1.0 / juce::jmax ((double) m.current.envAttackMs / 1000.0 * sr, 1.0));
            m.release = (float) std::exp (-1.0 / juce::jmax ((double) m.current.envReleaseMs / 1000.0 * sr, 1.0));
        }

        // The depth follows the range's skew (or custom mapping): depth d moves the parameter as
        // far as the normalised position d lies from the start.
        if (std::abs (span) >= 0.0001f)
        {
            // With a range skew of 0.5, depth 0.5 lands a quarter of the way along the range, so
            // the share is 0.25.
            const auto o = m.range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, m.current.lfoDepth));
            m.depthShare = std::isfinite (o) ? (o - start) / span : 0.0f;
        }

        const auto counted = envelopeActive (m.current);

        // Counting only on a change means a modulator adds at most one to numEnvelopes, however
        // often settings arrive.
        if (counted != m.envelopeCounted)
        {
            numEnvelopes.fetch_add (counted ? 1 : -1, std::memory_order_relaxed);
            m.envelopeCounted = counted;
        }
    }

    const auto& s = m.current;

    // 2. Inactive settings or a range too narrow to move: no modulation.
    if (! s.isActive() || std::abs (span) < 0.0001f)
    {
        m.amount = 0.0f;
        m.normalised = 0.0f;
        return;
    }

    float v = 0.0f;
    int n = 0;
    bool averaging = false;

    // 3. LFO part.
    if (s.lfoEnabled && s.lfoDepth > 0.001f)
    {
        // LFO rate in Hz.
        double f;
        // The tempo gives beats per second, 2 at 120 bpm, times the cycles per beat of the global
        // note value.
        const auto base = (globalSync && tempo > 0.0) ? tempo / 60.0 * NoteValues::cyclesPerBeat (globalNote)
                                                      : (double) globalRateHz;

        // A base rate this low stops the LFO: the oscillator holds its phase, and the random
        // waveforms draw nothing new.
        if (base < 0.001)
            f = 0.0;
        else if (s.tempoSync && tempo > 0.0)
            f = globalSync ? NoteValues::cyclesPerBeat (s.noteValueIndex) * NoteValues::cyclesPerBeat (globalNote) * tempo / 60.0
                           : tempo / 60.0 * NoteValues::cyclesPerBeat (s.noteValueIndex) * (base / (double) defaultGlobalRate);
        else
            f = base * s.rate;

        const auto rate = (float) f;

        if (m.reinitialise)
        {
            m.reinitialise = false;
            m.installWaveform();
            m.oscillator.reset();

            // A restarted LFO starts at its own rate; gliding in from the oscillator's previous
            // frequency would sweep through audio rates on a freshly installed modulator.
            m.oscillator.setFrequency (rate, true);
        }

        // Cycles per sample, which also serves as a probability: 2 Hz at 48000 Hz is about
        // 0.00004, so the random waveforms below draw about twice a second on average.
        const auto perSample = sr > 0.0 ? (float) (f / sr) : 0.0f;
        float w = 0.0f;

        switch (s.waveform)
        {
            case ModulationSettings::sampleAndHold:
            {
                m.oscillator.setFrequency (rate);
                const auto clock = m.oscillator.processSample (0.0f);

                // A rising zero crossing happens once per clock cycle; the value drawn there is
                // held until the next one.
                if (m.lastClock <= 0.0f && clock > 0.0f)
                    m.heldValue = m.random.nextFloat() * 2.0f - 1.0f;

                m.lastClock = clock;
                w = m.heldValue;
                break;
            }

            case ModulationSettings::smoothRandom:
                if (perSample > m.random.nextFloat())
                    m.smoothTarget = m.random.nextFloat() * 2.0f - 1.0f;

                // Moves a share of the remaining distance each sample, 0.101 at 2 Hz. The cap of 1
                // prevents overshooting the target at high rates.
                m.smoothCurrent += juce::jmin (1.0f, 0.05f * rate + 0.001f) * (m.smoothTarget - m.smoothCurrent);
                w = m.smoothCurrent;
                break;

            case ModulationSettings::chaos:
                if (perSample > m.random.nextFloat())
                {
                    const auto r = s.chaosAmount * 0.43f + 3.57f;
                    // Keeps the map x -> r * x * (1 - x) away from 0 and 1, where it would stick
                    // at 0. With amount 1, x = 0.5 yields 1.0; the next step starts from 0.999 and
                    // yields about 0.004.
                    const auto x = juce::jlimit (0.001f, 0.999f, m.chaosX);
                    m.chaosX = r * x * (1.0f - x);
                }

                w = 2.0f * m.chaosX - 1.0f;
                break;

            case ModulationSettings::perlin:
            {
                // Kept in double precision: a single-precision position stops advancing once it
                // grows large (after minutes at slow rates) and the noise would freeze.
                m.perlinPosition += (double) perSample;
                // The truncated product is negative or zero, so subtracting it adds octaves: 0
                // gives 2, 0.5 gives 4 and 1 gives 6.
                const auto octaves = 2 - (int) std::trunc (-4.0f * s.perlinOctaves);
                // Only the whole part of the offset acts as the seed, so a change behind the
                // decimal point leaves the noise as it is.
                w = perlinNoise (m.perlinPosition, octaves, (int) std::trunc (s.perlinOffset));
                break;
            }

            default:
                m.oscillator.setFrequency (rate);
                w = m.oscillator.processSample (0.0f);
                break;
        }

        auto lfo = m.depthShare * w;

        const auto t = smoothingMs * s.smoothing;

        if (t > 0.1f)
        {
            // The time constant in samples: 42 ms at 48000 Hz is 2016. The exponential is computed
            // again only when this length changes, not on each tick.
            const auto length = (float) (sr * t / 1000.0);

            if (length != m.smoothLength)
            {
                m.smoothLength = length;
                m.smoothCoefficient = std::exp (-1.0f / length);
            }

            lfo = (1.0f - m.smoothCoefficient) * lfo + m.smoothCoefficient * m.smoothState;
        }

        // Stored even without smoothing, so that smoothing switched on later starts from the last
        // value rather than from an old one.
        m.smoothState = lfo;

        // The LFO comes first and has nothing to combine with, so subtract means 0 - lfo, while
        // multiply, add and average take it unchanged.
        if (s.lfoCombineMode == ModulationSettings::subtract)
            v = -lfo;
        else if (s.lfoCombineMode == ModulationSettings::divide)
            v = std::abs (lfo) < 0.0001f ? 0.0f : lfo;
        else
            v = lfo;

        averaging = s.lfoCombineMode == ModulationSettings::average;
        n = 1;
    }

    // 4. Envelope part.
    if (s.envEnabled && s.envAmount > 0.001f)
    {
        const auto source = s.envSource == ModulationSettings::playerSource ? playerRing
                          : s.envSource == ModulationSettings::sidechainSource ? sidechainRing
                                                                               : inputRing;
        auto x = std::abs (currentSample[source]);

        // A non-finite input would stick in the follower for ever.
        if (! (x <= FLT_MAX))
            x = 0.0f;

        const auto threshold = s.envThreshold;

        if (threshold > x)
            x = 0.0f;
        else if (threshold < 1.0f)
            x = (x - threshold) / (1.0f - threshold);

        const auto c = x > m.follower ? m.attack : m.release;
        m.follower = (1.0f - c) * x + c * m.follower;

        // Input above full scale can lift the follower past 1; only the value used is limited, not
        // the follower's state.
        auto e = juce::jlimit (0.0f, 1.0f, m.follower);

        if (s.envInvert)
            e = 1.0f - e;

        const auto env = e * s.envAmount;

        // With an LFO value of 0.5 and an envelope of 0.4, multiply gives 0.2 and divide 1.25.
        // Without an LFO part both take the envelope alone, and a divisor near zero leaves v as it
        // was.
        switch (s.envCombineMode)
        {
            case ModulationSettings::subtract: v -= env; break;
            case ModulationSettings::multiply: v = n > 0 ? v * env : env; break;
            case ModulationSettings::divide:
                if (std::abs (env) >= 0.0001f)
                    v = n > 0 ? v / env : env;
                break;
            default: v += env; break;
        }

        averaging = averaging || s.envCombineMode == ModulationSettings::average;
        ++n;
    }

    // 5. Average, then publish.
    if (n > 1 && averaging)
        v /= (float) n;

    // Neither value is limited here; mapToRange limits the result once the raw value is known.
    m.amount = span * v;
    m.mode = s.mappingMode;
    m.normalised = v;
}

//==================================================================================================
float ModulationEngine::mapToRange (float raw, const ModulationValue& m) noexcept
{
    const auto span = m.rangeEnd - m.rangeStart;

    // The negated test also turns away a NaN span and a reversed range, which jlimit could not
    // handle.
    if (! (span >= 0.0001f))
        return raw;

    float v;

    switch (m.mode)
    {
        // An amount of a sixth of the span doubles the distance from the range start, and a full
        // span multiplies it by 64.
        case 1:  v = (raw - m.rangeStart) * std::exp2 (6.0f * m.amount / span) + m.rangeStart; break;
        // The amount counts in proportion to the position in the range: raw 25 in 0..100 with
        // amount 40 gives 0.25 * 40 + 25 = 35, where additive mode gives 65.
        case 2:  v = (raw - m.rangeStart) / span * m.amount + raw; break;
        default: v = raw + m.amount; break;
    }

    return juce::jlimit (m.rangeStart, m.rangeEnd, std::isnan (v) ? raw : v);
}

// Copies a slot's published values; call it with the lock held. The -1 of a failed search yields
// the default answer with amount 0.
ModulationValue ModulationEngine::readSlot (int slot) const noexcept
{
    if (slot < 0 || slot >= (int) modulators.size())
        return {};

    const auto& m = *modulators[(size_t) slot];
    return { m.amount, m.mode, m.range.start, m.range.end };
}

ModulationValue ModulationEngine::getModulation (const juce::String& parameterId) const noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return readSlot (findSlot (parameterId));
}

ModulationValue ModulationEngine::getModulation (const juce::String& parameterId, ModulatorLookup& lookup) const noexcept
{
    // Published values change only in tick() and the layout only under a new generation: while
    // neither has moved, the remembered answer is still the engine's answer.
    const auto tickNow = tickCount.load (std::memory_order_acquire);

    // A hit does not compare the id, so a lookup must stay with one parameter and one engine's
    // queries for it.
    if (lookup.answerGeneration != 0 && lookup.answerTick == tickNow
        && lookup.answerGeneration == generation.load (std::memory_order_relaxed))
        return lookup.answer;

    const juce::SpinLock::ScopedLockType sl (lock);
    const auto currentGeneration = generation.load (std::memory_order_relaxed);

    if (lookup.slotGeneration != currentGeneration)
    {
        // An id that is not found is remembered too, as slot -1, and is not searched for again
        // until the layout changes.
        lookup.slot = findSlot (parameterId);
        lookup.slotGeneration = currentGeneration;
    }

    lookup.answer = readSlot (lookup.slot);
    lookup.answerTick = tickNow;
    lookup.answerGeneration = currentGeneration;
    return lookup.answer;
}

float ModulationEngine::getModulatedValue (const juce::String& parameterId, juce::AudioProcessorValueTreeState& tree) const noexcept
{
    const auto* rawPointer = tree.getRawParameterValue (parameterId);
    // An id the tree does not know counts as a raw value of 0.
    const auto raw = rawPointer != nullptr ? rawPointer->load (std::memory_order_relaxed) : 0.0f;

    const juce::SpinLock::ScopedLockType sl (lock);
    const auto slot = findSlot (parameterId);

    // Without a modulator there is no range to apply, so the raw value is returned unlimited.
    if (slot < 0)
        return raw;

    return mapToRange (raw, readSlot (slot));
}

float ModulationEngine::getNormalisedModulation (const juce::String& parameterId) const noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    const auto slot = findSlot (parameterId);
    return slot >= 0 ? modulators[(size_t) slot]->normalised : 0.0f;
}

bool ModulationEngine::isActive (const juce::String& parameterId) const noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    const auto slot = findSlot (parameterId);
    // Looks at the settings in force; those still pending count only after the next tick has taken
    // them over.
    return slot >= 0 && modulators[(size_t) slot]->current.isActive();
}

} // namespace bo::modulation
