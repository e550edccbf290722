#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <atomic>

namespace bo::dsp::pitch
{

/** Time-domain pitch shift of a stereo signal by -24 to +24 semitones: two read heads move
    through a ring of recent input at the shift ratio; when the current head comes too close to
    the writer (shifting up) or falls too far behind (shifting down), the other head is placed one
    window behind the writer, at the offset whose waveform best matches the current head, and the
    two crossfade over the crossfade length (equal power). At 0 semitones the engine is a pure
    delay of its window length, which is also its latency.

    Semitones and crossfade time may be set from any thread (atomics); process runs on the audio
    thread and never allocates. */
class ResampleEngine
{
public:
    static constexpr int ringSize = 16384;
    static constexpr int maximumWindow = 8192;

    ResampleEngine();

    void prepare (double sampleRate, int maximumBlockSize);
    void setSemitones (float semitones) noexcept;
    void setCrossfadeMs (float milliseconds) noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

    int getLatencySamples() const noexcept   { return window.load (std::memory_order_relaxed); }
    int getCrossfadeLength() const noexcept  { return crossfadeLength.load (std::memory_order_relaxed); }

    /** Window length for a shift ratio and a crossfade length (at least 4 crossfades, at most 8192). */
    static int windowFor (float ratio, int crossfadeLength) noexcept;

private:
    struct Head
    {
        float position = 0.0f, gain = 0.0f;
        bool active = false;
    };

    void updateWindow() noexcept;
    int findSplicePosition (int writeIndex, int windowLength, int crossfade, float currentPosition) const noexcept;
    float readCubic (const std::array<float, ringSize>& ring, float position) const noexcept;

    std::array<float, ringSize> ringLeft {}, ringRight {};
    int writeIndex = 0;

    std::array<Head, 2> heads;
    int currentHead = 0;
    float progress = 0.0f;
    bool crossfading = false;

    std::atomic<float> semitones { 0.0f }, targetRatio { 1.0f }, crossfadeMs { 5.0f };
    std::atomic<int> crossfadeLength { 220 }, window { 1024 };
    float smoothedRatio = 1.0f, smoothingCoefficient = 0.0f, currentRatio = 1.0f;
    std::atomic<double> sampleRate { 44100.0 };

    JUCE_DECLARE_NON_COPYABLE (ResampleEngine)
};

} // namespace bo::dsp::pitch
