/*
 * Records passing audio into a two-channel buffer and adds it back to the signal under a small
 * transport state machine. A rising edge on a button parameter flips a request flag, applyRequests
 * turns the flags into a target state, and setTransportState carries out the change with its fades
 * and resets. The audio callback and each transport change take the same lock, while the interface
 * reads atomics published at the end of a block. A file is read outside that lock, with a flag
 * that keeps the callback off the buffer. prepare has to run before audio does, because it sets
 * the capacity and allocates the storage.
 */
#include "Looper.h"

#include "blocks/ParameterIds.h"

#include <array>

namespace bo::dsp
{

namespace lid = bo::ids::looper;

Looper::Looper() = default;

Looper::~Looper()
{
    // The loader writes into loopBuffer and its progress callback captures this, so it has to end
    // before the members are destroyed.
    fileLoader.stop();
    listeners.removeAll();
}

void Looper::attach (juce::AudioProcessorValueTreeState* tree)
{
    static constexpr std::array<const char*, 6> ids { lid::record, lid::play, lid::reverse, lid::gain, lid::halfSpeed, lid::doubleSpeed };
    listeners.listen (tree, "", ids);

    if (tree == nullptr)
        return;

    // A button that is already held is no press.
    const auto current = [this] (const char* id) { auto* p = listeners.raw (id); return p != nullptr ? p->load() : 0.0f; };
    // The current values seed the edge detection in pressed. With 1.0 stored here, a later
    // callback carrying 1.0 is no rise and leaves the transport alone.
    lastRecordValue = current (lid::record);
    lastPlayValue = current (lid::play);
    lastReverseValue = current (lid::reverse);
    lastHalfSpeedValue = current (lid::halfSpeed);
    lastDoubleSpeedValue = current (lid::doubleSpeed);

    recordRequested = false;
    playRequested = false;
    reverseRequested = false;

    // Gain has no edge to wait for, so its current value goes through the normal callback, which
    // sets both the decibel and the linear copy.
    if (auto* g = listeners.raw (lid::gain))
        parameterChanged (lid::gain, g->load());
}

void Looper::prepare (double newSampleRate, double maximumSeconds)
{
    // A file still loading into the buffer must end before the buffer is resized.
    fileLoader.stop();

    const juce::ScopedLock sl (lock);
    sampleRate = newSampleRate;
    // The fraction is cut off: 199 s at 48000 Hz gives 9,552,000 samples per channel.
    capacity = (int) (newSampleRate * maximumSeconds);

    // Allocated, not touched: the pages cost memory only once recording or loading writes them.
    if (loopBuffer.getNumChannels() != 2 || loopBuffer.getNumSamples() != capacity)
    {
        // JUCE zeroes new storage while a buffer is flagged as clear, so the flag is dropped
        // before setSize.
        loopBuffer.setNotClear();
        loopBuffer.setSize (2, capacity);
    }

    recordedSamples = 0;
    setLoopCounts (0);
    voice = {};
    publishedPosition = 0.0;
    // Stored directly rather than through setTransportState: the voice has just been replaced, so
    // there is nothing left to fade out.
    transportState = LoopTransportState::stopped;
    speed = PlaybackSpeed::normal;
    regionStart = 0.0f;
    regionEnd = 1.0f;
    waveformDirty = true;
}

// Callers hold the lock, but updateWaveform reads these counts without it. loadedSamples is
// therefore stored last with release order: a reader that acquires the new count also sees the
// samples written before it.
void Looper::setLoopCounts (int samples) noexcept
{
    loopLength.store (samples, std::memory_order_relaxed);
    fileLoader.totalSamples.store (samples, std::memory_order_relaxed);
    fileLoader.loadedSamples.store (samples, std::memory_order_release);
}

void Looper::processStereo (float* left, float* right, int numSamples) noexcept
{
    process (left, right, numSamples);
}

void Looper::processMono (float* samples, int numSamples) noexcept
{
    process (samples, nullptr, numSamples);
}

void Looper::process (float* left, float* right, int numSamples) noexcept
{
    // Held for the whole block, so the state, counts and buffer cannot change halfway.
    // juce::CriticalSection is re-entrant, which is what lets the full-buffer case below call
    // setTransportState, where the lock is taken again.
    const juce::ScopedLock sl (lock);

    const auto metering = meterEnabled.load (std::memory_order_relaxed);

    if (metering)
        storeBlockPeak (inputPeak, left, right, numSamples);

    // The block passes unchanged during a load; the published position keeps its last value.
    if (loadInProgress.load (std::memory_order_acquire))
        return;

    const auto gain = gainLinear.load (std::memory_order_relaxed);
    const auto step = speedFactor (speed.load (std::memory_order_relaxed));
    const auto length = loopLength.load (std::memory_order_relaxed);
    // While a file is still arriving, playback is held to what is there: with a length of 480,000
    // and 96,000 loaded, playable is 96,000.
    const auto playable = juce::jmin (fileLoader.loadedSamples.load (std::memory_order_acquire), length, loopBuffer.getNumSamples());
    const auto region = LoopRegion::compute (playable, length, regionStart.load (std::memory_order_relaxed), regionEnd.load (std::memory_order_relaxed));

    // Runs before the state branch, so a fade-out can overlap whatever follows it. Starting a
    // recording zeroes tailRemaining, which keeps the old loop out of the input copied below.
    if (voice.tailRemaining > 0 && length > 0)
        voice.renderTail (loopBuffer, region, step, gain, left, right, numSamples);

    bool producedAudio = false;
    const auto state = transportState.load (std::memory_order_relaxed);

    if (state == LoopTransportState::recording)
    {
        const auto recorded = recordedSamples.load (std::memory_order_relaxed);
        // With 9,551,800 of 9,552,000 samples recorded and a block of 512, room and count are 200,
        // and the transport stops with 312 samples left to pass. If a block fills the buffer
        // exactly, the next one finds room 0 and stops then.
        const auto room = juce::jmax (0, juce::jmin (capacity, loopBuffer.getNumSamples()) - recorded);
        const auto count = juce::jmin (numSamples, room);

        if (count > 0 && loopBuffer.getNumChannels() >= 1)
        {
            juce::FloatVectorOperations::copy (loopBuffer.getWritePointer (0) + recorded, left, count);

            if (right != nullptr && loopBuffer.getNumChannels() >= 2)
                juce::FloatVectorOperations::copy (loopBuffer.getWritePointer (1) + recorded, right, count);

            recordedSamples.store (recorded + count, std::memory_order_relaxed);
            setLoopCounts (recorded + count);
        }

        producedAudio = true;

        // The buffer is full: what was recorded stays as the loop; the rest of the block passes.
        if (count < numSamples)
            setTransportState (LoopTransportState::stopped);
    }
    else if (isPlayingState (state) && ! region.isEmpty())
    {
        const auto* l = loopBuffer.getReadPointer (0);
        // A one-channel loop feeds both outputs: the index becomes min (1, 0) = 0.
        const auto* r = loopBuffer.getReadPointer (juce::jmin (1, loopBuffer.getNumChannels() - 1));
        const auto reversed = state == LoopTransportState::reversed;
        float x = 0.0f, y = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            // One call per frame serves both channels, so they stay on the same loop position.
            voice.next (l, r, region, step, reversed, x, y);
            left[i] += x * gain;

            if (right != nullptr)
                right[i] += y * gain;
        }

        producedAudio = true;
    }

    publishedPosition.store (voice.playPosition, std::memory_order_relaxed);

    if (metering && producedAudio)
        storeBlockPeak (outputPeak, left, right, numSamples);
}

void Looper::stopFileLoadForRecording()
{
    // On the message thread the load is stopped and waited for; the audio thread (a recording
    // started by automation) only asks it to end, since it must never wait for a file.
    if (juce::MessageManager::existsAndIsCurrentThread())
        fileLoader.stop();
    else
        fileLoader.requestStop();
}

void Looper::setTransportState (LoopTransportState newState)
{
    // Done before the lock is taken, because stopping may wait for the loader and the audio
    // callback would be held up for that time.
    if (newState == LoopTransportState::recording && transportState.load() != LoopTransportState::recording)
        stopFileLoadForRecording();

    const juce::ScopedLock sl (lock);
    // Read again under the lock, since another thread may have changed the state after the check
    // above.
    const auto old = transportState.load (std::memory_order_relaxed);

    if (old == newState)
        return;

    if (newState == LoopTransportState::recording && loadInProgress.load())
        return; // the buffer is being filled from a file right now

    transportState.store (newState, std::memory_order_relaxed);
    // Taken before a new recording zeroes the counts; the tail decision and the end of a recording
    // both need the old length.
    const auto length = loopLength.load (std::memory_order_relaxed);

    if (isPlayingState (old))
    {
        if (isPlayingState (newState))
            voice.start (length, regionStart.load()); // a direction change restarts at the region start
        else if (length > 0)
            voice.startTail (old);
    }

    if (old == LoopTransportState::recording)
    {
        // A finished recording becomes the loop over its full length at normal speed. When the
        // target is a playing state, control goes on to voice.start below, so playback begins in
        // the same call.
        setLoopCounts (length);
        regionStart = 0.0f;
        regionEnd = 1.0f;
        speed = PlaybackSpeed::normal;
        waveformDirty = true;
    }

    // The direction change has already restarted the voice above.
    if (isPlayingState (old) && isPlayingState (newState))
        return;

    if (newState == LoopTransportState::recording)
    {
        // A shorter or mono file may have been loaded: back to two channels of full capacity. The
        // storage was allocated for that at prepare time and is only ever grown by loads, so this
        // never allocates (it may run on the audio thread through automation).
        if (loopBuffer.getNumChannels() < 2 || loopBuffer.getNumSamples() < capacity)
        {
            loopBuffer.setNotClear();
            loopBuffer.setSize (2, capacity, false, false, true);
        }

        recordedSamples = 0;
        setLoopCounts (0);
        voice.tailRemaining = 0; // the recording overwrites the old loop: no tail
    }
    else if (isPlayingState (newState))
    {
        voice.start (loopLength.load (std::memory_order_relaxed), regionStart.load());
    }
}

// The exchange stores the new value and returns the old one in a single step, so two threads
// reporting the same rise cannot both count it. 0 to 1 is a press; 1 to 1 and 1 to 0 are not, and
// exactly 0.5 counts as released.
bool Looper::pressed (std::atomic<float>& lastValue, float newValue) noexcept
{
    const auto old = lastValue.exchange (newValue);
    return old <= 0.5f && newValue > 0.5f;
}

void Looper::parameterChanged (const juce::String& id, float value)
{
    if (id == lid::gain)
    {
        gainDb = value;
        gainLinear = loopGainFromDb (value);
    }
    else if (id == lid::record)
    {
        if (pressed (lastRecordValue, value))
        {
            // exchange returns the old flag, so the other two are cleared just when this one turns
            // on. Pressing reverse during playback gives reverse alone; pressing it again leaves
            // no flag set, which applyRequests maps to stopped.
            if (! recordRequested.exchange (! recordRequested.load()))
                playRequested = reverseRequested = false;

            applyRequests();
        }
    }
    else if (id == lid::play)
    {
        if (pressed (lastPlayValue, value))
        {
            if (! playRequested.exchange (! playRequested.load()))
                recordRequested = reverseRequested = false;

            applyRequests();
        }
    }
    else if (id == lid::reverse)
    {
        if (pressed (lastReverseValue, value))
        {
            if (! reverseRequested.exchange (! reverseRequested.load()))
                recordRequested = playRequested = false;

            applyRequests();
        }
    }
    else if (id == lid::halfSpeed)
    {
        // Each press moves the speed through slowerSpeed once; process picks the result up at its
        // next block.
        if (pressed (lastHalfSpeedValue, value))
            speed = slowerSpeed (speed.load());
    }
    else if (id == lid::doubleSpeed)
    {
        if (pressed (lastDoubleSpeedValue, value))
            speed = fasterSpeed (speed.load());
    }
}

// Should several flags be set at once, record wins over play and play over reverse.
void Looper::applyRequests()
{
    const auto target = recordRequested.load()  ? LoopTransportState::recording
                      : playRequested.load()    ? LoopTransportState::playing
                      : reverseRequested.load() ? LoopTransportState::reversed
                                                : LoopTransportState::stopped;
    setTransportState (target);
}

// Works in three phases: silence the transport and raise loadInProgress under the lock, load
// without it, then publish the result under it again.
bool Looper::loadFile (const juce::File& file)
{
    if (! isRegularFile (file))
        return false;

    {
        // Stopped directly, without a tail: from here on the audio thread leaves the buffer alone.
        const juce::ScopedLock sl (lock);
        transportState = LoopTransportState::stopped;
        voice.tailRemaining = 0;
        loadInProgress.store (true, std::memory_order_release);
    }

    fileLoader.onProgress = [this] { waveformDirty = true; };
    // The lock is free here, so the audio callback keeps running; loadInProgress makes it return
    // before it touches the buffer and makes setTransportState refuse a recording.
    const auto loaded = fileLoader.load (file, loopBuffer, capacity, 44100);

    const juce::ScopedLock sl (lock);
    // process reads this flag under the same lock, so it cannot see it lowered before the counts,
    // voice and region below are settled.
    loadInProgress.store (false, std::memory_order_release);

    if (! loaded)
    {
        // A file that could not be opened leaves the loop as it was; one that failed after the
        // buffer was changed leaves nothing that may play.
        if (fileLoader.lastLoadAlteredTarget())
        {
            recordedSamples = 0;
            setLoopCounts (0);
            waveformDirty = true;
        }

        return false;
    }

    // The length is the loader's total, while its loadedSamples is left alone: process and
    // updateWaveform use that count to stay within what has arrived.
    loopLength = fileLoader.totalSamples.load();
    recordedSamples = loopLength.load();
    voice = {};
    publishedPosition = 0.0;
    regionStart = 0.0f;
    regionEnd = 1.0f;
    speed = PlaybackSpeed::normal;
    waveformDirty = true;
    return true;
}

bool Looper::saveToFile (const juce::File& file)
{
    // The length goes in as a callback, so the helper gets the value at the time it asks.
    return saveLoopToFile (file, lock, loopBuffer, [this] { return loopLength.load(); }, sampleRate);
}

// The waveform vectors and point count are plain members without a lock, so this has to run on the
// thread that reads them.
void Looper::updateWaveform (int columns)
{
    if (columns < 1)
        return;

    const auto length = loopLength.load();
    const auto playable = juce::jmin (fileLoader.loadedSamples.load (std::memory_order_acquire), length);
    computeWaveform (loopBuffer, length, playable, columns, waveformMin, waveformMax, waveformPointCount);

    // Stays set while a file is still loading.
    waveformDirty = waveformPointCount > 0 && playable < length;
}

// While recording this is the filled share of the buffer, so 2,388,000 of 9,552,000 samples gives
// 0.25; otherwise it is the place within the loop region.
double Looper::getProgress() const noexcept
{
    const auto length = loopLength.load (std::memory_order_relaxed);

    if (length == 0)
        return 0.0;

    if (transportState.load (std::memory_order_relaxed) == LoopTransportState::recording)
        return capacity > 0 ? (double) recordedSamples.load (std::memory_order_relaxed) / capacity : 0.0;

    return regionProgress (length, regionStart.load (std::memory_order_relaxed), regionEnd.load (std::memory_order_relaxed),
                           publishedPosition.load (std::memory_order_relaxed));
}

double Looper::getPositionSeconds() const noexcept
{
    const auto samples = transportState.load (std::memory_order_relaxed) == LoopTransportState::recording
                             ? (double) recordedSamples.load (std::memory_order_relaxed)
                             : publishedPosition.load (std::memory_order_relaxed);
    // A buffer index divided by the processing rate: 96,000 samples at 48000 Hz is 2 s, whatever
    // the playback speed.
    return samples / sampleRate;
}

} // namespace bo::dsp
