#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace bo::dsp
{

/** The tuner's result: note name ("C" .. "B", empty when not valid), octave, cents, frequency,
    clarity and a valid flag. Produced on the audio thread. */
struct NoteReading
{
    juce::String noteName;
    int octave = 0;
    float cents = 0.0f;
    float frequency = 0.0f;
    float clarity = 0.0f;
    bool valid = false;
};

/** Finds the fundamental frequency of a window of samples and how clear its period was. */
class PitchDetector
{
public:
    PitchDetector() = default;

    void prepare (double sampleRate, int windowSize);

    /** Frequency in Hz, 0 when no period was found; sets the clarity. Allocates nothing. */
    float detectPitch (const float* samples, int count) noexcept;

    float getClarity() const noexcept { return clarity; }

private:
    double sampleRate = 44100.0;
    int windowSize = 4096;
    std::vector<float> difference;
    float clarity = 0.0f;
};

/** Turns a frequency and its clarity into a NoteReading against A4 = 440 Hz. */
class NoteMapper
{
public:
    NoteMapper() = default;

    NoteReading toNoteReading (float frequency, float clarity) const noexcept;
};

} // namespace bo::dsp
