#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace bo::dsp
{

/** The tuner's result: note name ("C" .. "B", empty when not valid), octave, cents, frequency,
    clarity and a valid flag. Produced on the audio thread; the name is a shared copy of a constant
    text, so filling a reading allocates nothing. */
struct NoteReading
{
    juce::String noteName;
    int octave = 0;
    float cents = 0.0f;
    float frequency = 0.0f;
    float clarity = 0.0f;
    bool valid = false;
};

/** Finds the fundamental frequency of a window of samples with the YIN method (difference
    function, cumulative mean normalisation, absolute threshold, parabolic refinement) and reports
    how clear the period was.

    A window of N samples gives W = N / 2 lags of W terms each and reads samples 0 .. 2W - 2.
    detectPitch analyses a window at once. The processor instead spreads one analysis over several
    blocks: beginDetection copies the window, continueDetection computes a share of the lags per
    block, and once every lag is done finishDetection gives the same frequency and clarity that
    detectPitch would. Nothing allocates after prepare. */
class PitchDetector
{
public:
    PitchDetector() = default;

    /** Stores the rate and the window size (W = windowSize / 2) and sizes the work arrays. */
    void prepare (double sampleRate, int windowSize);

    /** Frequency in Hz, 0 when no period was found (or when fewer than 2W - 1 samples are given);
        sets the clarity. Allocates nothing. */
    float detectPitch (const float* samples, int count) noexcept;

    /** Copies a window for an analysis spread over later calls. A window shorter than 2W - 1
        samples gives no period. */
    void beginDetection (const float* samples, int count) noexcept;

    /** Computes up to maxLags more lags of the begun analysis; true once every lag is done. */
    bool continueDetection (int maxLags) noexcept;

    /** Completes the analysis after continueDetection returned true: frequency (0 for none), and
        sets the clarity. */
    float finishDetection() noexcept;

    bool isDetecting() const noexcept { return detecting; }
    int getNumLags() const noexcept { return halfWindow; }
    float getClarity() const noexcept { return clarity; }

private:
    void computeLags (const float* x, int firstLag, int endLag) noexcept;
    float findPeriod() noexcept;

    double sampleRate = 44100.0;
    int windowSize = 2048;
    int halfWindow = 1024;
    float threshold = 0.15f;
    float clarity = 0.0f;
    std::vector<float> difference;

    std::vector<float> window;      // copy of the window under a spread analysis
    int nextLag = 0;
    bool detecting = false;
    bool windowUsable = false;
};

/** Turns a frequency and its clarity into a NoteReading against A4 = 440 Hz. */
class NoteMapper
{
public:
    NoteMapper() = default;

    NoteReading toNoteReading (float frequency, float clarity) const noexcept;

private:
    float reference = 440.0f;
};

} // namespace bo::dsp
