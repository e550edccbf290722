/*
 * Plays a file or a fresh recording into the audio blocks it is given. On the audio thread,
 * process either captures the block into recordBuffer or mixes a looped region of playerBuffer
 * into it. Button parameters arrive through parameterChanged, which flips atomic flags at once and
 * leaves file, folder and take-over work to the message thread. Replacing the material, by
 * loadFile or by toggleRecording, goes between beginBufferChange and endBufferChange, while
 * process leaves its blocks unchanged. The sample counts in fileLoader tell process, the getters
 * and the waveform how much of playerBuffer is valid.
 */
#include "TestAudioPlayer.h"

#include "blocks/ParameterIds.h"

#include <cmath>
#include <thread>

namespace bo
{

namespace tp = ids::testPlayer;

namespace
{
    constexpr int firstChunkSamples = 44100;
    constexpr int shortestRecording = 1024;   // a recording of this many samples or fewer is dropped
    // Used for the ramp at both ends of a recording. It must stay at most half of
    // shortestRecording, so that the two ramps cannot overlap and the start of the fade-out, n -
    // recordFadeSamples, cannot become negative.
    constexpr int recordFadeSamples = 512;
}

TestAudioPlayer::TestAudioPlayer()
{
    fileLoader.onProgress = [this] { waveformDirty = true; };
}

TestAudioPlayer::~TestAudioPlayer()
{
    // The timer goes first because its callback can start a new load. The loader follows while the
    // members its progress callback writes to still exist.
    stopTimer();
    fileLoader.stop();
    listeners.removeAll();
}

bool TestAudioPlayer::isAcceptedAudioFile (const juce::File& file)
{
    // The extension is turned into a pattern and compared without regard to case: "Take.WAV" gives
    // "*.WAV", which matches "*.wav". A name without an extension gives "*" and is refused.
    return isRegularFile (file)
        && juce::StringArray::fromTokens (acceptedPatterns, ";", {})
               .contains ("*" + file.getFileExtension(), true);
}

void TestAudioPlayer::attach (juce::AudioProcessorValueTreeState* tree)
{
    listeners.listen (tree, {}, std::initializer_list<const char*> { tp::play, tp::reverse, tp::record, tp::halfSpeed,
                                                                     tp::doubleSpeed, tp::prevFile, tp::nextFile });
    gainParameter = listeners.raw (tp::gain);

    // Without a message manager no timer runs, and recorded requests wait until
    // handlePendingRequests is called directly. With it, a request waits about 50 ms at most on an
    // idle message thread.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimerHz (20);
}

void TestAudioPlayer::prepare (double newSampleRate, int, double recordSeconds)
{
    const juce::ScopedLock sl (lock);
    sampleRate = newSampleRate;
    // At 44100 Hz and 999 seconds this is 44055900 samples per channel; 192000 Hz gives 191808000,
    // still well inside an int.
    capacity = (int) (newSampleRate * recordSeconds);

    // Allocated, not touched: pages cost memory only once a recording writes them. A running
    // recording restarts, since its samples may no longer fit.
    if (recordBuffer.getNumChannels() != 2 || recordBuffer.getNumSamples() != capacity)
    {
        recording = false;
        // A buffer marked as clear makes setSize ask for zeroed memory, so the mark is removed
        // first.
        recordBuffer.setNotClear();
        recordBuffer.setSize (2, capacity);
    }
}

void TestAudioPlayer::beginBufferChange() noexcept
{
    // This flag and audioBusy rely on the default sequentially consistent order. Each side stores
    // its own flag and then reads the other's; with weaker ordering both could miss the other's
    // store and use the buffer together.
    loading = true;

    // A block that checked the flag before it was raised ends within one block's time.
    while (audioBusy.load())
        std::this_thread::yield();
}

void TestAudioPlayer::endBufferChange() noexcept
{
    // Must come after the last change to the buffer, the counts and the voice, since the next
    // block may use them immediately.
    loading = false;
}

void TestAudioPlayer::setMaterialCounts (int samples) noexcept
{
    // The total is stored first and the loaded count released after it, so a block that acquires
    // the new loaded count also sees the matching total.
    fileLoader.totalSamples.store (samples, std::memory_order_relaxed);
    fileLoader.loadedSamples.store (samples, std::memory_order_release);
}

void TestAudioPlayer::process (float* left, float* right, int numSamples, float gainDb) noexcept
{
    // Raised before the loading flag is read, so a buffer change either sees this block running
    // and waits for it, or this block sees the change and keeps away.
    audioBusy = true;
    // Lowers audioBusy on every return path below; a path that left it raised would keep
    // beginBufferChange waiting forever.
    struct Release { std::atomic<bool>& flag; ~Release() { flag = false; } } release { audioBusy };

    if (loading.load() || left == nullptr)
        return;

    if (right == nullptr)
        right = left;

    if (recording.load())
    {
        auto i = recordedSamples.load (std::memory_order_relaxed);
        auto* recordLeft = recordBuffer.getWritePointer (0);
        auto* recordRight = recordBuffer.getWritePointer (1);
        // Writing is bounded by both the intended capacity and the size actually allocated.
        const auto limit = juce::jmin (capacity, recordBuffer.getNumSamples());

        for (int s = 0; s < numSamples; ++s)
        {
            // When the buffer is full, recording stops itself and the rest of the block is not
            // stored.
            if (i >= limit)
            {
                recording = false;
                break;
            }

            // Fades the start in linearly: sample 0 is silent, sample 256 has half its level, and
            // full level is reached at sample 512.
            const auto fade = i < recordFadeSamples ? (float) i / (float) recordFadeSamples : 1.0f;
            recordLeft[i] = left[s] * fade;
            recordRight[i] = right[s] * fade;
            ++i;
        }

        // Published once per block, after the samples are written, so that toggleRecording, which
        // acquires this count, copies only finished samples.
        recordedSamples.store (i, std::memory_order_release);
        return; // while recording nothing plays and the block stays as it is
    }

    const auto playable = fileLoader.loadedSamples.load (std::memory_order_acquire);

    if (! playing.load() || playable <= 0 || playerBuffer.getNumChannels() < 1)
        return;

    float g = 0.0f;

    // Converts decibels to a linear factor: -20 dB gives 0.1 and 0 dB gives 1.
    if (gainDb > -100.0f)
        g = std::pow (10.0f, gainDb / 20.0f);
    else
        g = dsp::loopGainFromDb (gainParameter != nullptr ? gainParameter->load (std::memory_order_relaxed) : 0.0f);

    const auto region = dsp::LoopRegion::compute (juce::jmin (playable, playerBuffer.getNumSamples()),
                                                  fileLoader.totalSamples.load (std::memory_order_relaxed),
                                                  regionStart.load(), regionEnd.load());

    if (region.length < 1)
        return;

    const auto* l = playerBuffer.getReadPointer (0);
    const auto* r = playerBuffer.getReadPointer (playerBuffer.getNumChannels() > 1 ? 1 : 0);
    const auto factor = speedFactor (speed.load (std::memory_order_relaxed));
    const auto isReversed = reversed.load();
    const bool sameChannel = right == left;

    for (int s = 0; s < numSamples; ++s)
    {
        // A region moved past the position restarts at its end; a position beyond it wraps.
        auto w = voice.playPosition;

        // For a region from 1000 to 1500, a position of 1700 is 700 past the start; the remainder
        // by 500 is 200, so playback goes on at 1200.
        if (w >= region.end)
            w = region.start + std::fmod (w - region.start, (double) region.length);

        if (w < region.start)
            w = region.end - 1;

        voice.playPosition = w;
        voice.fadeInRemaining = 0; // the player starts and stops at once

        float x = 0.0f, y = 0.0f;
        voice.next (l, r, region, factor, isReversed, x, y);
        left[s] += g * x;

        if (sameChannel)
            left[s] += g * y;   // a mono bus receives both sides
        else
            right[s] += g * y;
    }

    // The voice belongs to the audio thread while blocks run, so the getters read this copy
    // instead.
    publishedPosition.store (voice.playPosition, std::memory_order_relaxed);

    if (meterEnabled.load (std::memory_order_relaxed))
        dsp::storeBlockPeak (outputPeak, left, sameChannel ? nullptr : right, numSamples);
}

bool TestAudioPlayer::pressed (std::atomic<float>& lastValue, float newValue) noexcept
{
    // Reports only the step from released to pressed: 0 to 1 counts, while a repeated 1 or the
    // return to 0 does not. The exchange stores the new value in the same step, so two threads
    // cannot both report one press.
    const auto previous = lastValue.exchange (newValue);
    return previous <= 0.5f && newValue > 0.5f;
}

void TestAudioPlayer::parameterChanged (const juce::String& id, float value)
{
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    if (id == tp::play)
    {
        if (pressed (lastPlayValue, value))
        {
            recording = false;

            // Play stops only forward playback. During reversed playback it turns the direction to
            // forward and keeps going; the reverse button mirrors this.
            if (playing.load() && ! reversed.load())
                playing = false;
            else
            {
                // The direction is set before playing is raised, because process reads them in the
                // opposite order and would otherwise start a block in the old direction.
                reversed = false;
                playing = true;
            }
        }
    }
    else if (id == tp::reverse)
    {
        if (pressed (lastReverseValue, value))
        {
            recording = false;

            if (playing.load() && reversed.load())
            {
                playing = false;
                reversed = false;
            }
            else
            {
                reversed = true;
                playing = true;
            }
        }
    }
    else if (id == tp::record)
    {
        if (pressed (lastRecordValue, value))
        {
            if (onMessageThread)
                toggleRecording();
            else
                recordToggleRequested = true;
        }
    }
    else if (id == tp::halfSpeed)
    {
        if (pressed (lastHalfSpeedValue, value))
            speed = slowerSpeed (speed.load());
    }
    else if (id == tp::doubleSpeed)
    {
        if (pressed (lastDoubleSpeedValue, value))
            speed = fasterSpeed (speed.load());
    }
    else if (id == tp::prevFile || id == tp::nextFile)
    {
        const bool next = id == tp::nextFile;

        if (pressed (next ? lastNextFileValue : lastPreviousFileValue, value))
        {
            // Steps add up until the timer takes them: two presses of next and one of previous
            // leave a single step forward.
            if (onMessageThread)
                stepFolder (next ? 1 : -1);
            else
                folderStepRequested += next ? 1 : -1;
        }
    }
}

void TestAudioPlayer::handlePendingRequests()
{
    // Each request is taken by an exchange or swap, so one arriving meanwhile is kept for the next
    // call. A requested file is loaded last and therefore replaces the result of a folder step.
    if (recordToggleRequested.exchange (false))
        toggleRecording();

    if (const auto steps = folderStepRequested.exchange (0); steps != 0)
        stepFolder (steps);

    juce::File file;

    {
        // The lock is held only for the swap, so a thread calling requestLoad never waits for a
        // file to be read.
        const juce::ScopedLock sl (pendingLock);
        std::swap (file, pendingFile);
    }

    if (file != juce::File())
        loadFile (file);
}

void TestAudioPlayer::requestLoad (const juce::File& file)
{
    const juce::ScopedLock sl (pendingLock);
    // Only the latest request is kept; an earlier one not yet taken is replaced.
    pendingFile = file;
}

void TestAudioPlayer::stepFolder (int direction)
{
    const auto count = folderFiles.size();

    if (count == 0)
        return;

    // The remainder of a negative number is negative in C++, hence the added count: in a folder of
    // 5, one step back from index 0 gives -1, then 4. From -1, no current file, one step forward
    // gives 0.
    currentIndex = ((currentIndex + direction) % count + count) % count;
    // The array returns the file by value, so rescanFolder may replace folderFiles while loadFile
    // still uses its argument.
    loadFile (folderFiles[currentIndex]);
}

void TestAudioPlayer::toggleRecording()
{
    if (recording.load())
    {
        // A load still in progress must not go on filling playerBuffer while the recording takes
        // its place.
        fileLoader.stop();

        {
            const juce::ScopedLock sl (lock);
            // The length is fixed here. The audio thread may still append samples until
            // beginBufferChange returns, but those lie beyond n and are left out.
            const auto n = recordedSamples.load (std::memory_order_acquire);

            if (n > shortestRecording)
            {
                beginBufferChange();
                // The last argument keeps the existing allocation when it is large enough.
                playerBuffer.setSize (2, n, false, false, true);

                for (int ch = 0; ch < 2; ++ch)
                {
                    playerBuffer.copyFrom (ch, 0, recordBuffer, ch, 0, n);
                    auto* data = playerBuffer.getWritePointer (ch, n - recordFadeSamples);

                    // Mirrors the fade-in that process applied: the factor falls from 1 through
                    // 0.5 at j = 256 to 1/512 at the last sample, so the loop joins near silence.
                    for (int j = 0; j < recordFadeSamples; ++j)
                        data[j] *= 1.0f - (float) j / (float) recordFadeSamples;
                }

                displayName = "Recording";
                // A recording has no file yet, but folderFiles and currentIndex stay, so previous
                // and next continue from the earlier place in the folder.
                currentFile = juce::File();
                voice = {};
                publishedPosition = 0.0;
                regionStart = 0.0f;
                regionEnd = 1.0f;
                setMaterialCounts (n);
                waveformDirty = true;
                endBufferChange();
            }
        }

        recording = false;
        playing = false;
        return;
    }

    // Covers a recording started without a usable buffer from prepare.
    if (capacity <= 0 || recordBuffer.getNumSamples() < capacity || recordBuffer.getNumChannels() < 2)
    {
        const juce::ScopedLock sl (lock);
        capacity = (int) (sampleRate * 999.0);
        recordBuffer.setNotClear();
        recordBuffer.setSize (2, capacity);
    }

    playing = false;
    reversed = false;
    // The count is reset before recording is raised, or the first block would continue at the old
    // position.
    recordedSamples = 0;
    recording = true;
}

bool TestAudioPlayer::loadFile (const juce::File& file)
{
    // Only regular files of the accepted types: a directory, device or pipe could block or never end.
    if (! isAcceptedAudioFile (file))
        return false;

    const auto wasPlaying = playing.load();
    const auto wasReversed = reversed.load();
    playing = false;
    recording = false;

    beginBufferChange();
    const auto ok = fileLoader.load (file, playerBuffer, 0, firstChunkSamples);

    if (! ok)
    {
        // The loader leaves nothing playable after a failed read, so no stale material plays.
        endBufferChange();
        waveformDirty = true;
        return false;
    }

    voice = {};
    publishedPosition = 0.0;
    regionStart = 0.0f;
    regionEnd = 1.0f;
    waveformDirty = true;

    {
        const juce::ScopedLock sl (lock);
        currentFile = file;
        displayName = file.getFileNameWithoutExtension();
    }

    rescanFolder();
    endBufferChange();

    // Playback resumes only after the buffer change has ended, with the direction restored before
    // playing is raised.
    if (wasPlaying && fileLoader.totalSamples.load() > 0)
    {
        reversed = wasReversed;
        playing = true;
    }

    return true;
}

void TestAudioPlayer::rescanFolder()
{
    juce::Array<juce::File> files;
    int index = -1;
    // Takes a copy, so the folder walk and the sort below run without holding the lock; only the
    // finished list is swapped in under it.
    const auto current = getCurrentFile();

    if (current.existsAsFile())
    {
        for (const auto& f : current.getParentDirectory().findChildFiles (juce::File::findFiles, false, acceptedPatterns))
            if (isRegularFile (f))
                files.add (f);

        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
        });

        // Stays -1 when the current file is not among the accepted files of its folder.
        index = files.indexOf (current);
    }

    const juce::ScopedLock sl (lock);
    folderFiles = std::move (files);
    currentIndex = index;
}

bool TestAudioPlayer::loadRandomFile()
{
    // With a single file the loop below could never find a different index and would not end.
    if (folderFiles.size() <= 1)
        return false;

    auto& random = juce::Random::getSystemRandom();
    int next = currentIndex;

    while (next == currentIndex)
        next = random.nextInt (folderFiles.size());

    currentIndex = next;
    return loadFile (folderFiles[next]);
}

bool TestAudioPlayer::saveToFile (const juce::File& file)
{
    bool written = false;

    {
        const juce::ScopedLock sl (lock);
        // The length written is the loaded count, the part of playerBuffer that holds valid
        // samples.
        const auto n = fileLoader.loadedSamples.load (std::memory_order_acquire);

        if (n <= 0)
            return false;

        written = writeWav24 (file, playerBuffer, n, sampleRate);

        if (written)
        {
            currentFile = file;
            displayName = file.getFileNameWithoutExtension();
        }
    }

    // Runs after the lock is released, and puts the newly saved file into the folder list as the
    // current one.
    if (written)
        rescanFolder();

    return written;
}

double TestAudioPlayer::getLengthSeconds() const noexcept
{
    return sampleRate > 0.0 ? fileLoader.totalSamples.load() / sampleRate : 0.0;
}

double TestAudioPlayer::getPositionSeconds() const noexcept
{
    if (sampleRate <= 0.0)
        return 0.0;

    // During recording the position is the length recorded so far.
    return (recording.load() ? (double) recordedSamples.load() : publishedPosition.load()) / sampleRate;
}

float TestAudioPlayer::getProgress() const noexcept
{
    if (recording.load())
        return capacity > 0 ? (float) recordedSamples.load() / (float) capacity : 0.0f;

    const auto total = fileLoader.totalSamples.load();
    const auto s = (int) ((double) total * regionStart.load());
    const auto length = (int) ((double) total * regionEnd.load()) - s;

    if (length <= 0)
        return 0.0f;

    // With 1000 samples and a region of 0.25 to 0.75, s is 250 and length 500: position 500 gives
    // 0.5. A position before the region counts back from its end, so 200 gives 0.9.
    const auto d = publishedPosition.load() - s;
    return (float) (d < 0.0 ? (length + d) / length : d / length);
}

void TestAudioPlayer::updateWaveform (int columns)
{
    const juce::ScopedLock sl (lock);
    dsp::computeWaveform (playerBuffer, fileLoader.totalSamples.load(), fileLoader.loadedSamples.load (std::memory_order_acquire),
                          columns, waveformMin, waveformMax, waveformPointCount);
    // Stays set until the whole material is loaded, so the waveform is computed again as more
    // samples arrive.
    waveformDirty = fileLoader.loadedSamples.load() < fileLoader.totalSamples.load(); // still loading
}

// These getters return copies made under the lock, which stay valid when a later load replaces the
// members.
juce::File TestAudioPlayer::getCurrentFile() const             { const juce::ScopedLock sl (lock); return currentFile; }
juce::String TestAudioPlayer::getDisplayName() const           { const juce::ScopedLock sl (lock); return displayName; }
juce::Array<juce::File> TestAudioPlayer::getFolderFiles() const { const juce::ScopedLock sl (lock); return folderFiles; }
int TestAudioPlayer::getCurrentIndex() const                   { const juce::ScopedLock sl (lock); return currentIndex; }

} // namespace bo
