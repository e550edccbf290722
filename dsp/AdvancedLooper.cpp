/*
 * Records, plays, saves and loads six loops that share one audio path and one lock. Parameter
 * changes become gains, speeds, slot selections or button presses, and a transport press reaches a
 * slot through setSlotState, at once or at slot 0's next wrap. For a block of audio, process first
 * records the input into the active slot and then mixes the playing slots into the output or the
 * feedback buffer. Transport changes and process hold the same lock, while the atomics let the
 * panel's getters read without it. prepare has to run first: until then the capacity is 0 and a
 * recording has no room.
 */
#include "AdvancedLooper.h"

#include "blocks/ParameterIds.h"

#include <cstring>

namespace bo::dsp
{

namespace aid = bo::ids::advancedLooper;

AdvancedLooper::AdvancedLooper() = default;

// Both calls belong in the body: slots is declared after fileLoader and listeners, so it is
// destroyed before them. A load still running or a late parameter change would otherwise reach
// slots that no longer exist.
AdvancedLooper::~AdvancedLooper()
{
    fileLoader.stop();
    listeners.removeAll();
}

// Registers for 15 parameters, nine fixed ones and six slot gains, then pushes the current gains
// and tied flag through parameterChanged so that the linear gains match the tree before the first
// change arrives.
void AdvancedLooper::attach (juce::AudioProcessorValueTreeState* tree)
{
    std::vector<juce::String> ids { aid::record, aid::play, aid::reverse, aid::halfSpeed, aid::doubleSpeed, aid::slotNext,
                                    aid::slotPrev, aid::mainGain, aid::tiedBuffers };

    for (int k = 0; k < numSlots; ++k)
        ids.push_back (aid::gain (k));

    // The names point into the strings held by ids, so ids must be complete before this list is
    // filled and must outlive the listen call.
    std::vector<const char*> names;

    for (const auto& id : ids)
        names.push_back (id.toRawUTF8());

    listeners.listen (tree, "", names);

    if (tree == nullptr)
        return;

    // Gains and the tied flag follow the tree; the last button values are not read from it, so the
    // first change of a button above 0.5 after attaching counts as a press.
    for (const auto& id : { juce::String (aid::mainGain), juce::String (aid::tiedBuffers) })
        if (auto* p = listeners.raw (id))
            parameterChanged (id, p->load());

    for (int k = 0; k < numSlots; ++k)
        if (auto* p = listeners.raw (aid::gain (k)))
            parameterChanged (aid::gain (k), p->load());
}

// Resets the loops but not the controls: gains, the tied flag, the active slot and the last button
// values survive a new prepare. A buffer that already has the right size is kept with its old
// samples, which loopLength 0 makes unreachable.
void AdvancedLooper::prepare (double newSampleRate, double maximumSeconds, int maximumBlockSize)
{
    // A file still loading into a slot must end before the slot buffers are resized.
    fileLoader.stop();
    loadingSlot = -1;

    const juce::ScopedLock sl (lock);
    sampleRate = newSampleRate;
    // Capacity is counted per channel: 48000 Hz and 60 seconds give 2,880,000 samples.
    capacity = (int) (newSampleRate * maximumSeconds);

    for (auto& slot : slots)
    {
        // Allocated, not touched: the pages cost memory only once recording or loading writes them.
        if (slot.loopBuffer.getNumChannels() != 2 || slot.loopBuffer.getNumSamples() != capacity)
        {
            // While a buffer is flagged as clear, setSize asks for zeroed storage. Dropping the
            // flag first leaves the new samples undefined, which is harmless because only samples
            // below playableSamples are played.
            slot.loopBuffer.setNotClear();
            slot.loopBuffer.setSize (2, capacity);
        }

        slot.loopLength = 0;
        slot.recordedSamples = 0;
        slot.playableSamples = 0;
        slot.voice = {};
        slot.publishedPosition = 0.0;
        slot.transportState = LoopTransportState::stopped;
        slot.speed = PlaybackSpeed::normal;
        slot.regionStart = 0.0f;
        slot.regionEnd = 1.0f;
        slot.sendToInput = false;
        slot.waveformDirty = true;
    }

    // With the default block size of 0 this starts out empty, and process enlarges it in the first
    // block that has a slot sent to the input.
    feedbackBuffer.setSize (2, juce::jmax (0, maximumBlockSize));
    feedbackBuffer.clear();
    feedbackReady = false;
    // A press still waiting for a wrap refers to loops that have just been emptied, so it is
    // dropped.
    pendingAction = none;
    pendingSlot = -1;
}

void AdvancedLooper::processStereo (float* left, float* right, int numSamples) noexcept
{
    process (left, right, numSamples);
}

void AdvancedLooper::processMono (float* samples, int numSamples) noexcept
{
    process (samples, nullptr, numSamples);
}

// The longest recording a slot may hold. With tied buffers and 96,000 samples in slot 0, slots 1
// to 5 get 96,000; slot 0 itself, or any slot while slot 0 is empty, gets the full capacity.
int AdvancedLooper::recordingLimit (int slot) const noexcept
{
    const auto slotZeroLength = slots[0].loopLength.load (std::memory_order_relaxed);

    if (tiedBuffers.load (std::memory_order_relaxed) && slot > 0 && slotZeroLength > 0)
        return slotZeroLength;

    return capacity;
}

// Recording comes before playback because the loops are added to the same left and right buffers:
// the other way round, a new recording would contain the loops already playing. A null right means
// mono.
void AdvancedLooper::process (float* left, float* right, int numSamples) noexcept
{
    // Held for the whole block. setSlotState takes it again when called from in here, which works
    // because a CriticalSection may be re-entered by the thread that owns it.
    const juce::ScopedLock sl (lock);

    const auto metering = meterEnabled.load (std::memory_order_relaxed);

    if (metering)
    {
        // Measured before any loop is added, so it shows the incoming signal alone. The slot peaks
        // start at zero so that a slot skipped or stopped in this block does not keep its old
        // reading.
        storeBlockPeak (inputPeak, left, right, numSamples);

        for (auto& p : slotPeaks)
            p.store (0.0f, std::memory_order_relaxed);
    }

    // The send flags are read once for the block. If a flag were read again further down, a slot
    // switched on in between could write to a feedback buffer that was neither sized nor cleared.
    std::array<bool, numSlots> sends {};
    bool anySend = false;

    for (int k = 0; k < numSlots; ++k)
        anySend |= (sends[(size_t) k] = slots[(size_t) k].sendToInput.load (std::memory_order_relaxed));

    if (anySend)
    {
        // Sized at prepare; grows only for a host that exceeds the block size it announced.
        if (feedbackBuffer.getNumSamples() < numSamples)
            feedbackBuffer.setSize (2, numSamples, false, false, true);

        // Sent slots add to this buffer, so the previous block's samples must go first.
        feedbackBuffer.clear (0, numSamples);
    }

    // Stays false unless a slot is sent, so that the chain does not add an old feedback block
    // again.
    feedbackReady = false;

    recordActiveSlot (left, right, numSamples);

    const auto mainGain = mainGainLinear.load (std::memory_order_relaxed);
    const auto tied = tiedBuffers.load (std::memory_order_relaxed);
    // loadFileIntoSlot changes this value only under the lock, so one read holds for the whole
    // block.
    const auto busySlot = slotBeingLoaded.load (std::memory_order_acquire);

    for (int k = 0; k < numSlots; ++k)
    {
        auto& slot = slots[(size_t) k];
        const auto length = slot.loopLength.load (std::memory_order_relaxed);

        if (k == busySlot || length <= 0 || slot.loopBuffer.getNumChannels() < 1)
            continue;

        // The acquire pairs with the release stores of playableSamples: samples counted here are
        // already visible in the buffer. With 120,000 of 480,000 samples loaded, playback is
        // confined to the first 120,000.
        const auto playable = juce::jmin (slot.playableSamples.load (std::memory_order_acquire), length, slot.loopBuffer.getNumSamples());
        const auto region = LoopRegion::compute (playable, length, slot.regionStart.load (std::memory_order_relaxed),
                                                 slot.regionEnd.load (std::memory_order_relaxed));
        const auto gain = slot.gainLinear.load (std::memory_order_relaxed) * mainGain;
        const auto step = speedFactor (slot.speed.load (std::memory_order_relaxed));

        // The fade-out tail always goes to the output, also for a slot sent to the input.
        slot.voice.renderTail (slot.loopBuffer, region, step, gain, left, right, numSamples);

        const auto state = slot.transportState.load (std::memory_order_relaxed);

        if (isPlayingState (state) && ! region.isEmpty())
        {
            const auto send = sends[(size_t) k];
            auto* outLeft = send ? feedbackBuffer.getWritePointer (0) : left;
            // In mono there is no second output, so a sent slot then fills only channel 0 of the
            // feedback buffer.
            auto* outRight = right == nullptr ? nullptr : (send ? feedbackBuffer.getWritePointer (1) : right);
            const auto* l = slot.loopBuffer.getReadPointer (0);
            // A one-channel loop supplies both sides from channel 0.
            const auto* r = slot.loopBuffer.getReadPointer (juce::jmin (1, slot.loopBuffer.getNumChannels() - 1));
            const auto reversed = state == LoopTransportState::reversed;
            float x = 0.0f, y = 0.0f, peak = 0.0f;

            for (int i = 0; i < numSamples; ++i)
            {
                const auto wrapped = slot.voice.next (l, r, region, step, reversed, x, y);
                x *= gain;
                y *= gain;
                outLeft[i] += x;
                peak = juce::jmax (peak, std::abs (x));

                if (outRight != nullptr)
                {
                    outRight[i] += y;
                    peak = juce::jmax (peak, std::abs (y));
                }

                // Slot 0 is rendered first, so slots started or moved by its wrap are rendered
                // later in this same block with their new state and position.
                if (tied && k == 0 && wrapped)
                    followSlotZeroWrap();
            }

            // A peak of infinity or NaN is not stored; the meter then keeps the zero set at the
            // start of the block.
            if (metering && std::isfinite (peak))
                slotPeaks[(size_t) k].store (peak, std::memory_order_relaxed);
        }

        // Written once per block, so the panel sees the position at block steps and never reads
        // the voice itself.
        slot.publishedPosition.store (slot.voice.playPosition, std::memory_order_relaxed);
    }

    if (anySend)
        feedbackReady = true;

    if (metering)
        storeBlockPeak (outputPeak, left, right, numSamples);
}

// Appends the block to the active slot if that slot is recording. Called from process with the
// lock held and before any loop is mixed in.
void AdvancedLooper::recordActiveSlot (const float* left, const float* right, int numSamples) noexcept
{
    const auto a = activeSlot.load (std::memory_order_relaxed);

    if (! validSlot (a) || a == slotBeingLoaded.load (std::memory_order_acquire))
        return;

    auto& slot = slots[(size_t) a];

    if (slot.transportState.load (std::memory_order_relaxed) != LoopTransportState::recording)
        return;

    const auto recorded = slot.recordedSamples.load (std::memory_order_relaxed);
    // Space left before the limit. With 47,900 samples recorded, a limit of 48,000 and a block of
    // 512, room and count are 100 and the slot changes state below. A block that fits exactly
    // leaves the slot recording, and the next one finds no room and ends it.
    const auto room = juce::jmax (0, juce::jmin (recordingLimit (a), slot.loopBuffer.getNumSamples()) - recorded);
    const auto count = juce::jmin (numSamples, room);

    if (count > 0 && slot.loopBuffer.getNumChannels() >= 1)
    {
        juce::FloatVectorOperations::copy (slot.loopBuffer.getWritePointer (0) + recorded, left, count);

        if (right != nullptr && slot.loopBuffer.getNumChannels() >= 2)
            juce::FloatVectorOperations::copy (slot.loopBuffer.getWritePointer (1) + recorded, right, count);

        // The loop length grows with the recording, so stopping at any moment leaves a finished
        // loop of that length. playableSamples comes last, with release, after the samples it
        // counts have been written.
        slot.recordedSamples.store (recorded + count, std::memory_order_relaxed);
        slot.loopLength.store (recorded + count, std::memory_order_relaxed);
        slot.playableSamples.store (recorded + count, std::memory_order_release);
    }

    // Full: a tied slot goes straight on to play in step with slot 0, any other stops.
    if (count < numSamples)
        setSlotState (a, tiedBuffers.load (std::memory_order_relaxed) && a > 0 ? LoopTransportState::playing
                                                                               : LoopTransportState::stopped);
}

// Runs inside process, under the lock, at the sample where slot 0 wraps. It carries out the
// waiting press first, so a slot it starts is also realigned by the loop below. A slot set to
// recording gets its first samples in the next block, since recordActiveSlot has already run for
// this one.
void AdvancedLooper::followSlotZeroWrap() noexcept
{
    if (pendingAction != none && validSlot (pendingSlot))
    {
        const auto target = pendingAction == pendingRecord ? LoopTransportState::recording
                          : pendingAction == pendingPlay   ? LoopTransportState::playing
                                                           : LoopTransportState::reversed;
        setSlotState (pendingSlot, target);
    }

    // Cleared even if setSlotState refused the change, so a press is tried at one wrap only.
    pendingAction = none;
    pendingSlot = -1;

    // Every other playing slot continues where its own loop continues after a wrap.
    for (int k = 1; k < numSlots; ++k)
    {
        auto& slot = slots[(size_t) k];

        if (! isPlayingState (slot.transportState.load (std::memory_order_relaxed)))
            continue;

        const auto length = slot.loopLength.load (std::memory_order_relaxed);
        const auto s = (int) ((double) length * slot.regionStart.load (std::memory_order_relaxed));
        const auto e = (int) ((double) length * slot.regionEnd.load (std::memory_order_relaxed));
        // The start point lies one fade length into the region, or halfway for a region shorter
        // than two fades. For 96,000 samples and a region of 0.25 to 0.75, s is 24,000 and e is
        // 72,000, so the offset is the smaller of 24,000 and fadeSamples.
        slot.voice.playPosition = s + juce::jmin ((e - s) / 2, LoopVoice::fadeSamples);
    }
}

// Ends a load only if it belongs to this slot, because a recording would otherwise share the
// buffer with the loader. A load into another slot goes on.
void AdvancedLooper::stopFileLoadInto (int slot)
{
    if (loadingSlot.load() != slot)
        return;

    // The message thread stops the load and waits for it; the audio thread (a recording started
    // by automation or at slot 0's wrap) only asks it to end, since it must never wait.
    if (juce::MessageManager::existsAndIsCurrentThread())
        fileLoader.stop();
    else
        fileLoader.requestStop();
}

// The common path for buttons, wraps and full recordings, callable from the audio thread or any
// other. It leaves the old state first, with a tail if the slot was playing, then enters the new
// one, and finally closes a recording that has ended. Setting the current state again does
// nothing.
void AdvancedLooper::setSlotState (int slotIndex, LoopTransportState newState)
{
    if (! validSlot (slotIndex))
        return;

    auto& slot = slots[(size_t) slotIndex];

    // Done before the lock is taken: stopping may wait for the loader, and process would be held
    // up for as long as the lock was kept.
    if (newState == LoopTransportState::recording && slot.transportState.load() != LoopTransportState::recording)
        stopFileLoadInto (slotIndex);

    const juce::ScopedLock sl (lock);
    const auto old = slot.transportState.load (std::memory_order_relaxed);

    if (old == newState)
        return;

    if (newState == LoopTransportState::recording && slotBeingLoaded.load() == slotIndex)
        return; // the slot is being filled from a file right now

    slot.transportState.store (newState, std::memory_order_relaxed);
    // Read before a new recording sets it to zero; both the restart and the tail depend on the old
    // length.
    const auto length = slot.loopLength.load (std::memory_order_relaxed);

    // Switching between forward and reversed restarts the voice without a tail. Leaving playback
    // starts a fade-out that needs the old direction, since transportState already holds the new
    // one.
    if (isPlayingState (old))
    {
        if (isPlayingState (newState))
            slot.voice.start (length, slot.regionStart.load());
        else if (length > 0)
            slot.voice.startTail (old);
    }

    // A switch between the two playing states was handled above; entering here would start the
    // voice a second time.
    if (! (isPlayingState (old) && isPlayingState (newState)))
    {
        if (newState == LoopTransportState::recording)
        {
            // Storage for two channels of full capacity exists since prepare and loads only grow
            // it, so this never allocates (it may run on the audio thread).
            const auto limit = recordingLimit (slotIndex);

            if (slot.loopBuffer.getNumChannels() < 2 || slot.loopBuffer.getNumSamples() < limit)
            {
                slot.loopBuffer.setNotClear();
                slot.loopBuffer.setSize (2, limit, false, false, true);
            }

            slot.loopLength = 0;
            slot.recordedSamples = 0;
            slot.playableSamples = 0;
            slot.voice.tailRemaining = 0; // the recording overwrites the old loop: no tail
            slot.regionStart = 0.0f;
            slot.regionEnd = 1.0f;
            slot.waveformDirty = true;
        }
        else if (isPlayingState (newState))
        {
            slot.voice.start (length, slot.regionStart.load());
        }
    }

    // Reached when a recording ends in any way. Publishes its final length as playable and asks
    // for a new waveform.
    if (old == LoopTransportState::recording)
    {
        slot.playableSamples.store (slot.loopLength.load(), std::memory_order_release);
        slot.waveformDirty = true;
    }
}

// Called before a record press takes effect, so the storage normally already reaches the limit
// when setSlotState starts the recording, perhaps on the audio thread at a wrap. A slot being
// filled from a file is left alone because the loader is using its buffer.
void AdvancedLooper::ensureSlotCapacity (int slotIndex)
{
    if (! validSlot (slotIndex))
        return;

    const juce::ScopedLock sl (lock);
    auto& slot = slots[(size_t) slotIndex];
    const auto limit = recordingLimit (slotIndex);

    if (slotBeingLoaded.load() != slotIndex && (slot.loopBuffer.getNumChannels() < 2 || slot.loopBuffer.getNumSamples() < limit))
    {
        slot.loopBuffer.setNotClear();
        slot.loopBuffer.setSize (2, limit, false, false, true);
    }
}

// Detects a rising edge across 0.5: 0 to 1 is a press, while 1 to 1 and 1 to 0 are not. The
// exchange stores the new value in every case, so a button must go back to 0.5 or below before it
// can count again.
bool AdvancedLooper::pressed (std::atomic<float>& lastValue, float newValue) noexcept
{
    const auto old = lastValue.exchange (newValue);
    return old <= 0.5f && newValue > 0.5f;
}

void AdvancedLooper::clearPending() noexcept
{
    const juce::ScopedLock sl (lock);
    pendingAction = none;
    pendingSlot = -1;
}

// Turns a button press into a transport change for the active slot. Stopping takes effect at once
// and drops any waiting press, while starting may be deferred to slot 0's wrap. Play and reverse
// are ignored on an empty slot.
void AdvancedLooper::pressTransport (LoopTransportState target)
{
    const auto a = activeSlot.load();

    if (! validSlot (a))
        return;

    auto& slot = slots[(size_t) a];

    // A second press of the same button stops the slot.
    if (slot.transportState.load() == target)
    {
        setSlotState (a, LoopTransportState::stopped);
        clearPending();
        return;
    }

    if (target == LoopTransportState::recording)
        ensureSlotCapacity (a);
    else if (slot.loopLength.load() < 1)
        return;

    // With tied buffers, slots 1 to 5 wait for slot 0's next wrap while it plays.
    const auto& zero = slots[0];

    if (tiedBuffers.load() && a > 0 && zero.loopLength.load() > 0 && isPlayingState (zero.transportState.load()))
    {
        // Only one press can wait, so a later one replaces it, even if it was meant for a
        // different slot. The action and its slot are written under one lock so that a wrap cannot
        // see half of the pair.
        const juce::ScopedLock sl (lock);
        pendingAction = target == LoopTransportState::recording ? pendingRecord
                      : target == LoopTransportState::playing   ? pendingPlay
                                                                : pendingReverse;
        pendingSlot = a;
        return;
    }

    setSlotState (a, target);
}

// Sorts a change by its id. Gains are kept twice, in decibels as received and as the linear factor
// that process multiplies with, so no conversion is needed in the audio loop.
void AdvancedLooper::parameterChanged (const juce::String& id, float value)
{
    if (id == aid::mainGain)
    {
        mainGainDb = value;
        mainGainLinear = loopGainFromDb (value);
    }
    else if (id.startsWith (aid::gainPrefix))
    {
        // The slot digit is read in place: a host may automate from its audio thread, where no
        // string is built.
        const auto prefixLength = (int) std::strlen (aid::gainPrefix);
        // Exactly one character must follow the prefix: a '3' gives slot 3, while a '7' or a
        // longer ending fails the range check and is ignored.
        const auto k = id.length() == prefixLength + 1 ? (int) (id[prefixLength] - '0') : -1;

        if (validSlot (k))
        {
            slots[(size_t) k].gainDb = value;
            slots[(size_t) k].gainLinear = loopGainFromDb (value);
        }
    }
    else if (id == aid::tiedBuffers)
    {
        tiedBuffers = value > 0.5f;
    }
    else if (id == aid::record)
    {
        if (pressed (lastRecordValue, value))
            pressTransport (LoopTransportState::recording);
    }
    else if (id == aid::play)
    {
        if (pressed (lastPlayValue, value))
            pressTransport (LoopTransportState::playing);
    }
    else if (id == aid::reverse)
    {
        if (pressed (lastReverseValue, value))
            pressTransport (LoopTransportState::reversed);
    }
    else if (id == aid::halfSpeed)
    {
        // Speed is applied directly, without waiting for slot 0 even when buffers are tied;
        // process reads it once per block.
        if (pressed (lastHalfSpeedValue, value))
            getSlot (activeSlot).speed = slowerSpeed (getSlot (activeSlot).speed.load());
    }
    else if (id == aid::doubleSpeed)
    {
        if (pressed (lastDoubleSpeedValue, value))
            getSlot (activeSlot).speed = fasterSpeed (getSlot (activeSlot).speed.load());
    }
    else if (id == aid::slotNext)
    {
        if (pressed (lastNextSlotValue, value))
        {
            // Stepping goes round the selectable slots. With loops in slots 0 and 1 the last
            // selectable one is 2, so next leads from 2 to 0, and previous from 0 to 2.
            const auto next = activeSlot.load() + 1;
            activeSlot = next > getLastSelectableSlot() ? 0 : next;
        }
    }
    else if (id == aid::slotPrev)
    {
        if (pressed (lastPreviousSlotValue, value))
        {
            const auto previous = activeSlot.load() - 1;
            activeSlot = previous < 0 ? getLastSelectableSlot() : previous;
        }
    }
}

// Slot 5 needs no test, as it is the answer when slots 0 to 4 are all filled. Clearing a slot in
// the middle lowers the result to that slot, even if later ones hold audio.
int AdvancedLooper::getLastSelectableSlot() const noexcept
{
    for (int k = 0; k < numSlots - 1; ++k)
        if (slots[(size_t) k].loopLength.load (std::memory_order_relaxed) <= 0)
            return k;

    return numSlots - 1;
}

void AdvancedLooper::selectSlot (int slot)
{
    if (validSlot (slot) && slot <= getLastSelectableSlot())
        activeSlot = slot;
}

bool AdvancedLooper::isSlotSentToInput (int slot) const noexcept
{
    return validSlot (slot) && slots[(size_t) slot].sendToInput.load (std::memory_order_relaxed);
}

void AdvancedLooper::setSlotSentToInput (int slot, bool on) noexcept
{
    if (validSlot (slot))
        slots[(size_t) slot].sendToInput.store (on, std::memory_order_relaxed);
}

// While recording, the fraction is measured against the full capacity: 480,000 of 2,880,000
// samples give about 0.17. Otherwise it is the position within the loop region.
float AdvancedLooper::getSlotProgress (int slotIndex) const noexcept
{
    if (! validSlot (slotIndex))
        return 0.0f;

    const auto& slot = slots[(size_t) slotIndex];
    const auto length = slot.loopLength.load (std::memory_order_relaxed);

    if (length <= 0)
        return 0.0f;

    if (slot.transportState.load (std::memory_order_relaxed) == LoopTransportState::recording)
        return capacity > 0 ? (float) slot.recordedSamples.load (std::memory_order_relaxed) / (float) capacity : 0.0f;

    return (float) regionProgress (length, slot.regionStart.load (std::memory_order_relaxed), slot.regionEnd.load (std::memory_order_relaxed),
                                   slot.publishedPosition.load (std::memory_order_relaxed));
}

double AdvancedLooper::getActiveSlotPositionSeconds() const noexcept
{
    const auto& slot = getSlot (activeSlot.load (std::memory_order_relaxed));
    // A recording slot has no moving playback position, so the number of samples written so far
    // stands in for it.
    const auto samples = slot.transportState.load (std::memory_order_relaxed) == LoopTransportState::recording
                             ? (double) slot.recordedSamples.load (std::memory_order_relaxed)
                             : slot.publishedPosition.load (std::memory_order_relaxed);
    return samples / sampleRate;
}

double AdvancedLooper::getSlotLengthSeconds (int slot) const noexcept
{
    return validSlot (slot) ? slots[(size_t) slot].loopLength.load (std::memory_order_relaxed) / sampleRate : 0.0;
}

// Tells how much of a loading file can already play: 120,000 of 480,000 samples give 0.25. An
// empty or invalid slot reports 1, the same as a fully loaded one.
float AdvancedLooper::getSlotFillFraction (int slotIndex) const noexcept
{
    if (! validSlot (slotIndex))
        return 1.0f;

    const auto& slot = slots[(size_t) slotIndex];
    const auto length = slot.loopLength.load (std::memory_order_relaxed);
    return length <= 0 ? 1.0f : (float) slot.playableSamples.load (std::memory_order_relaxed) / (float) length;
}

bool AdvancedLooper::hasAnyRecording() const noexcept
{
    for (const auto& slot : slots)
        if (slot.loopLength.load (std::memory_order_relaxed) != 0)
            return true;

    return false;
}

// Sums up the slots by rank: a single recording slot decides the result, then forward playback
// wins over reversed.
LoopTransportState AdvancedLooper::getOverallState() const noexcept
{
    bool forward = false, reversed = false;

    for (const auto& slot : slots)
    {
        const auto s = slot.transportState.load (std::memory_order_relaxed);

        if (s == LoopTransportState::recording)
            return s;

        forward |= s == LoopTransportState::playing;
        reversed |= s == LoopTransportState::reversed;
    }

    return forward ? LoopTransportState::playing : reversed ? LoopTransportState::reversed : LoopTransportState::stopped;
}

bool AdvancedLooper::saveSlotToFile (int slotIndex, const juce::File& file)
{
    if (! validSlot (slotIndex))
        return false;

    auto& slot = slots[(size_t) slotIndex];
    // The length is passed as a function, so saveLoopToFile gets the value at the moment it asks
    // rather than the one at this call.
    return saveLoopToFile (file, lock, slot.loopBuffer, [&slot] { return slot.loopLength.load(); }, sampleRate);
}

bool AdvancedLooper::saveAllSlotsToDirectory (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    bool anyRecorded = false, allWritten = true;

    for (int k = 0; k < numSlots; ++k)
    {
        if (slots[(size_t) k].loopLength.load() <= 0)
            continue; // an empty slot writes nothing and leaves a file of its name alone

        anyRecorded = true;
        // The save is always carried out, so one failed file lowers the result without keeping the
        // later slots from being written. Slot 0 becomes slot_1.wav.
        allWritten &= saveSlotToFile (k, folder.getChildFile ("slot_" + juce::String (k + 1) + ".wav"));
    }

    return anyRecorded && allWritten;
}

// Takes the lock twice: once to find the size of the mix, once to sum the slots. Transport states
// and regions play no part, so stopped loops are included too.
bool AdvancedLooper::saveMixToFile (const juce::File& file)
{
    int length = 0, channels = 2;

    {
        const juce::ScopedLock sl (lock);

        for (const auto& slot : slots)
        {
            const auto slotLength = slot.loopLength.load();

            if (slotLength > 0)
            {
                length = juce::jmax (length, slotLength);
                channels = juce::jmax (channels, slot.loopBuffer.getNumChannels());
            }
        }
    }

    if (length <= 0)
        return false;

    // The mix is summed under the lock into storage made ready outside it; the file is written
    // after the lock is left, so the audio thread never waits for it.
    juce::AudioBuffer<float> mix;
    prepareSaveCopy (mix, channels, length);

    {
        const juce::ScopedLock sl (lock);
        const auto mainGain = mainGainLinear.load();

        for (const auto& slot : slots)
        {
            // A slot may have been recorded further, cleared or reloaded while the lock was free,
            // so its length is limited again to its own buffer and to the mix allocated from the
            // first pass.
            const auto slotLength = juce::jmin (slot.loopLength.load(), slot.loopBuffer.getNumSamples(), length);
            const auto slotChannels = slot.loopBuffer.getNumChannels();

            if (slotLength <= 0 || slotChannels < 1)
                continue;

            const auto gain = slot.gainLinear.load() * mainGain;

            for (int ch = 0; ch < channels; ++ch)
            {
                // A mono slot is heard on both sides, so it goes into both channels of the mix.
                if (ch < slotChannels || slotChannels == 1)
                    mix.addFrom (ch, 0, slot.loopBuffer, juce::jmin (ch, slotChannels - 1), 0, slotLength, gain);
            }
        }
    }

    return writeWav24 (file, mix, length, sampleRate);
}

// Takes the slot away from the audio thread, loads with the lock released, then publishes the
// result under the lock. Gain and send flag keep their values. On success the file may still be
// loading: loopLength holds its full length while playableSamples shows how much has arrived.
bool AdvancedLooper::loadFileIntoSlot (int slotIndex, const juce::File& file)
{
    if (! validSlot (slotIndex) || ! isRegularFile (file))
        return false;

    auto& slot = slots[(size_t) slotIndex];

    {
        // Stopped directly, without a tail: from here on the audio thread leaves the slot alone.
        const juce::ScopedLock sl (lock);
        slot.transportState = LoopTransportState::stopped;
        slot.voice.tailRemaining = 0;
        slotBeingLoaded.store (slotIndex, std::memory_order_release);
    }

    fileLoader.stop(); // a load still running into another slot keeps the part already loaded
    loadingSlot = slotIndex;
    // Replaced only after stop, because a load still running would be calling the old function.
    // The captured slot reference stays valid as slots is a fixed array that lives as long as the
    // looper.
    fileLoader.onProgress = [this, &slot]
    {
        slot.playableSamples.store (fileLoader.loadedSamples.load (std::memory_order_acquire), std::memory_order_release);
        slot.waveformDirty = true;
    };

    // Runs without the lock, since the loader may resize the buffer and read from disk. Until
    // slotBeingLoaded is reset, process skips this slot.
    const auto loaded = fileLoader.load (file, slot.loopBuffer, capacity, 44100);

    const juce::ScopedLock sl (lock);
    // Released under the same lock that covers the fields below, so the next block finds either
    // the slot still reserved or its new state complete.
    slotBeingLoaded.store (-1, std::memory_order_release);

    if (! loaded)
    {
        // A file that could not be opened leaves the slot as it was; one that failed after the
        // buffer was changed leaves nothing that may play.
        if (fileLoader.lastLoadAlteredTarget())
        {
            slot.loopLength = 0;
            slot.recordedSamples = 0;
            slot.playableSamples = 0;
            slot.waveformDirty = true;
        }

        return false;
    }

    slot.loopLength = fileLoader.totalSamples.load();
    slot.recordedSamples = slot.loopLength.load();
    slot.playableSamples.store (fileLoader.loadedSamples.load (std::memory_order_acquire), std::memory_order_release);
    slot.voice = {};
    slot.publishedPosition = 0.0;
    slot.regionStart = 0.0f;
    slot.regionEnd = 1.0f;
    slot.speed = PlaybackSpeed::normal;
    slot.waveformDirty = true;
    return true;
}

// Empties the slot but keeps its gain and its storage, so it can be recorded again without a new
// allocation.
void AdvancedLooper::clearSlot (int slotIndex)
{
    if (! validSlot (slotIndex))
        return;

    // The load must end first, or its progress callback could raise playableSamples again after
    // the reset. loadingSlot keeps its value after a load has finished, so this may also stop a
    // loader that is already idle.
    if (loadingSlot.load() == slotIndex)
    {
        fileLoader.stop();
        loadingSlot = -1;
    }

    const juce::ScopedLock sl (lock);
    auto& slot = slots[(size_t) slotIndex];
    slot.transportState = LoopTransportState::stopped;
    slot.voice = {};
    slot.publishedPosition = 0.0;
    slot.loopLength = 0;
    slot.recordedSamples = 0;
    slot.playableSamples = 0;
    slot.regionStart = 0.0f;
    slot.regionEnd = 1.0f;
    slot.speed = PlaybackSpeed::normal;
    slot.sendToInput = false;
    slot.waveformDirty = true;
}

// Rebuilds the minimum and maximum columns for drawing, using only the samples that are already
// playable.
void AdvancedLooper::updateSlotWaveform (int slotIndex, int columns)
{
    if (! validSlot (slotIndex) || columns < 1)
        return;

    auto& slot = slots[(size_t) slotIndex];
    const auto length = slot.loopLength.load();
    const auto playable = juce::jmin (slot.playableSamples.load (std::memory_order_acquire), length);
    computeWaveform (slot.loopBuffer, length, playable, columns, slot.waveformMin, slot.waveformMax, slot.waveformPointCount);
    // Stays dirty while a file is still arriving, for example at 120,000 of 480,000 samples, so
    // the picture is computed again until the whole loop is covered. With no points computed the
    // flag is cleared.
    slot.waveformDirty = slot.waveformPointCount > 0 && playable < length;
}

} // namespace bo::dsp
