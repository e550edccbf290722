#pragma once

#include "AudioFileLoader.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace bo
{

/** Transport of a loop: shared by the loopers and their panels. */
enum class LoopTransportState : int
{
    stopped = 0,
    recording = 1,
    playing = 2,
    reversed = 3
};

inline bool isPlayingState (LoopTransportState s) noexcept
{
    return s == LoopTransportState::playing || s == LoopTransportState::reversed;
}

/** Playback speeds x0.25, x0.5, x1, x2, x4: shared by the loopers, the player and their panels. */
enum class PlaybackSpeed : int
{
    quarter = 0,
    half = 1,
    normal = 2,
    twice = 3,
    fourTimes = 4
};

/** 0.25, 0.5, 1, 2 or 4; any other value counts as 1. */
inline double speedFactor (PlaybackSpeed s) noexcept
{
    switch (s)
    {
        case PlaybackSpeed::quarter:   return 0.25;
        case PlaybackSpeed::half:      return 0.5;
        case PlaybackSpeed::normal:    return 1.0;
        case PlaybackSpeed::twice:     return 2.0;
        case PlaybackSpeed::fourTimes: return 4.0;
    }

    return 1.0;
}

/** One step slower or faster, held at x0.25 and x4. */
inline PlaybackSpeed slowerSpeed (PlaybackSpeed s) noexcept { return (PlaybackSpeed) std::max (0, (int) s - 1); }
inline PlaybackSpeed fasterSpeed (PlaybackSpeed s) noexcept { return (PlaybackSpeed) std::min (4, (int) s + 1); }

namespace dsp
{

/** A loop gain in dB as a linear factor; -100 dB and below is silence. */
inline float loopGainFromDb (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}

/** Sizes the copy that a save takes of a loop and touches its pages, so the copy made under the
    looper's lock afterwards waits for no allocation and no page fault. */
inline void prepareSaveCopy (juce::AudioBuffer<float>& copy, int channels, int numSamples)
{
    copy.setSize (std::max (1, channels), std::max (0, numSamples));
    copy.clear();
}

/** Saves the first currentLength() samples of every channel of a loop buffer as a 24-bit WAV.
    The audio thread never waits for the file: the copy is allocated outside the lock, only the
    samples are copied under it (the length is read again there, as a recording may have
    restarted meanwhile), and the file is written after the lock is left. False when there is
    nothing to save or the file could not be written completely. */
template <typename LengthFunction>
bool saveLoopToFile (const juce::File& file, const juce::CriticalSection& lock, const juce::AudioBuffer<float>& buffer,
                     LengthFunction currentLength, double sampleRate)
{
    int channels = 0, length = 0;

    {
        const juce::ScopedLock sl (lock);
        channels = buffer.getNumChannels();
        length = std::min (currentLength(), buffer.getNumSamples());
    }

    if (length <= 0 || channels <= 0)
        return false;

    juce::AudioBuffer<float> copy;
    prepareSaveCopy (copy, channels, length);

    {
        const juce::ScopedLock sl (lock);
        length = std::min ({ length, currentLength(), buffer.getNumSamples() });
        channels = std::min (channels, buffer.getNumChannels());

        for (int ch = 0; ch < channels && length > 0; ++ch)
            copy.copyFrom (ch, 0, buffer, ch, 0, length);
    }

    if (length <= 0 || channels <= 0)
        return false;

    copy.setSize (channels, length, true, false, true);
    return bo::writeWav24 (file, copy, length, sampleRate);
}

/** Where a playback stands within its loop region, 0 to 1 (a position before the region start
    counts from the region's end); 0 for an empty loop or region. */
inline double regionProgress (int loopLength, float regionStart, float regionEnd, double position) noexcept
{
    if (loopLength <= 0)
        return 0.0;

    const auto s = (int) ((double) loopLength * regionStart);
    const auto length = (int) ((double) loopLength * regionEnd) - s;

    if (length <= 0)
        return 0.0;

    const auto d = position - s;
    return d < 0.0 ? (length + d) / length : d / length;
}

/** 4-point Catmull-Rom read at a fractional position; the four neighbours' indices are held
    inside 0 .. count - 1. */
inline float interpolateCubic (const float* samples, int count, double position) noexcept
{
    if (count <= 0)
        return 0.0f;

    const auto i = (int) position; // truncation toward zero
    const auto t = (float) (position - i);
    const auto at = [samples, count] (int index) { return samples[std::clamp (index, 0, count - 1)]; };

    const auto y0 = at (i < 1 ? 0 : i - 1);
    const auto y1 = at (i);
    const auto y2 = at (i + 1);
    const auto y3 = at (i + 2);

    return y1 + t * (0.5f * (y2 - y0) + t * ((y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) + t * (1.5f * (y1 - y2) + 0.5f * (y3 - y0))));
}

/** Loop-end crossfade of one sample read at the given playback position: over the last
    fadeLength samples of the region the sound fades linearly into the region's first fadeLength
    samples (reversed: into its last ones read backwards), so the wrap to regionStart + fadeLength
    is seamless. */
inline float crossfadeLoopEnd (float sample, const float* samples, int count, double position,
                               int regionStartIndex, int regionEndIndex, int regionLength, int fadeLength, bool reversed) noexcept
{
    if (fadeLength <= 0 || fadeLength >= regionLength)
        return sample;

    auto offset = position - regionStartIndex;

    if (offset < 0.0)
        offset += regionLength;

    const auto fadeStart = (double) (regionLength - fadeLength);

    if (offset < fadeStart)
        return sample;

    const auto u = offset - fadeStart;
    const auto partner = interpolateCubic (samples, count, reversed ? regionEndIndex - 1 - u : regionStartIndex + u);
    const auto m = (float) (1.0 - u / fadeLength);
    return m * sample + (1.0f - m) * partner;
}

/** The playable part of a loop for one block: the loop region (fractions of the loop length) cut
    to the samples that may be played (a loop still loading plays only its loaded part). */
struct LoopRegion
{
    int playable = 0;   // P
    int start = 0;      // S
    int end = 0;        // E
    int length = 0;     // R = E - S
    int fade = 0;       // F = min (R / 2, 512)

    static constexpr int maximumFade = 512;

    static LoopRegion compute (int playable, int loopLength, float regionStart, float regionEnd) noexcept
    {
        LoopRegion r;
        r.playable = std::max (0, playable);
        r.start = (int) ((double) loopLength * regionStart);

        if (r.start >= r.playable)
            r.start = r.playable > 0 ? r.playable - 1 : 0;

        r.end = std::min (r.playable, (int) ((double) loopLength * regionEnd));
        r.length = r.end - r.start;
        r.fade = std::min (r.length / 2, maximumFade);
        return r;
    }

    bool isEmpty() const noexcept { return playable <= 0 || length <= 0; }
};

/** Position, fade-in and fade-out tail of one playing loop (the simple looper or one slot). */
struct LoopVoice
{
    double playPosition = 0.0;
    int fadeInRemaining = 0;
    int tailRemaining = 0;
    double tailPosition = 0.0;
    LoopTransportState tailState = LoopTransportState::playing;

    static constexpr int fadeSamples = 512;

    /** A playback starts at the region start with a 512-sample fade-in. */
    void start (int loopLength, float regionStart) noexcept
    {
        playPosition = (int) ((double) loopLength * regionStart);
        fadeInRemaining = fadeSamples;
    }

    /** A playback that stops fades out over 512 samples from where it was. */
    void startTail (LoopTransportState playingState) noexcept
    {
        tailRemaining = fadeSamples;
        tailPosition = playPosition;
        tailState = playingState;
    }

    /** Adds the running fade-out tail (times gain) to the block; nothing when no tail runs. */
    void renderTail (const juce::AudioBuffer<float>& loop, const LoopRegion& region, double speed, float gain,
                     float* left, float* right, int numSamples) noexcept
    {
        if (tailRemaining <= 0 || region.playable <= 0 || loop.getNumChannels() < 1)
            return;

        const auto* l = loop.getReadPointer (0);
        const auto* r = loop.getReadPointer (std::min (1, loop.getNumChannels() - 1));
        const auto s = region.start, e = region.end;
        const auto reversed = tailState == LoopTransportState::reversed;

        for (int i = 0; i < numSamples && tailRemaining > 0; ++i)
        {
            const auto k = (float) tailRemaining--;
            const auto index = reversed ? e - 1 - (tailPosition - s) : tailPosition;
            const auto g = gain * k / (float) fadeSamples;

            left[i] += interpolateCubic (l, region.playable, index) * g;

            if (right != nullptr)
                right[i] += interpolateCubic (r, region.playable, index) * g;

            tailPosition += speed;

            if (e - s > 0)
            {
                if (tailPosition >= e)
                    tailPosition = s + std::fmod (tailPosition - s, (double) (e - s));
                else if (tailPosition < s)
                    tailPosition = s;
            }
        }
    }

    /** Reads the loop at the current position (with the loop-end crossfade and the fade-in) for
        both channels and advances; returns true when the position wrapped. The caller checks that
        the region is not empty. */
    bool next (const float* l, const float* r, const LoopRegion& region, double speed, bool reversed,
               float& outLeft, float& outRight) noexcept
    {
        const auto p = playPosition;
        const auto w = p - region.start;
        const auto index = reversed ? region.end - 1 - w : p;
        const auto P = region.playable;

        auto x = crossfadeLoopEnd (interpolateCubic (l, P, index), l, P, p, region.start, region.end, region.length, region.fade, reversed);
        auto y = crossfadeLoopEnd (interpolateCubic (r, P, index), r, P, p, region.start, region.end, region.length, region.fade, reversed);

        if (fadeInRemaining > 0)
        {
            const auto f = 1.0f - (float) fadeInRemaining / (float) fadeSamples;
            x *= f;
            y *= f;
            --fadeInRemaining;
        }

        outLeft = x;
        outRight = y;

        bool wrapped = false;
        playPosition += speed;

        if (playPosition >= region.end)
        {
            const auto effective = region.length - region.fade;
            playPosition = effective > 0 ? region.start + region.fade + std::fmod (playPosition - region.end, (double) effective)
                                         : (double) region.start;
            wrapped = true;
        }
        else if (playPosition < region.start)
        {
            playPosition = region.start;
        }

        return wrapped;
    }
};

/** Waveform columns of a loop or of the player's material for a panel: the minimum and maximum of
    the first channel over each of `columns` equal parts of `length` samples, read only below
    `playable` (a part not loaded yet shows as 0). An empty loop gives no columns. */
inline void computeWaveform (const juce::AudioBuffer<float>& buffer, int length, int playable, int columns,
                             std::vector<float>& minima, std::vector<float>& maxima, int& pointCount)
{
    playable = std::min ({ playable, length, buffer.getNumSamples() });

    if (columns < 1 || length <= 0 || playable <= 0 || buffer.getNumChannels() < 1)
    {
        minima.clear();
        maxima.clear();
        pointCount = 0;
        return;
    }

    minima.resize ((size_t) columns);
    maxima.resize ((size_t) columns);
    pointCount = columns;
    const auto* data = buffer.getReadPointer (0);

    for (int i = 0; i < columns; ++i)
    {
        const auto from = (int) ((double) i / columns * length);
        const auto to = std::min (playable, (int) ((double) (i + 1) / columns * length));
        float lo = 0.0f, hi = 0.0f;

        if (from < to)
        {
            lo = 1.0f;
            hi = -1.0f;

            for (int k = from; k < to; ++k)
            {
                lo = std::min (lo, data[k]);
                hi = std::max (hi, data[k]);
            }
        }

        minima[(size_t) i] = lo;
        maxima[(size_t) i] = hi;
    }
}

} // namespace dsp
} // namespace bo
