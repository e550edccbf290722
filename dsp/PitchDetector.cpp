#include "PitchDetector.h"

namespace bo::dsp
{

void PitchDetector::prepare (double newSampleRate, int newWindowSize)
{
    sampleRate = newSampleRate;
    windowSize = newWindowSize;
    difference.assign ((size_t) juce::jmax (1, windowSize / 2), 0.0f);
}

float PitchDetector::detectPitch (const float*, int) noexcept
{
    clarity = 0.0f;
    return 0.0f;
}

NoteReading NoteMapper::toNoteReading (float frequency, float clarity) const noexcept
{
    NoteReading reading;
    reading.frequency = frequency;
    reading.clarity = clarity;
    return reading;
}

} // namespace bo::dsp
