/*
 * Checks pitch reading from raw samples to a named note, first on the detector and mapper alone
 * and then through the whole processor. Test sines go through PitchDetector, which yields a
 * frequency and a clarity, and NoteMapper turns that pair into note name, octave, cents and
 * validity. The detector is prepared before any analysis, and its clarity describes the latest
 * one, so it is read after detection. Expected notes are MIDI numbers, which small helpers convert
 * to frequencies and recover from readings.
 */
#include "AllocationCounter.h"
#include "TestHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/PitchDetector.h"

#include <gtest/gtest.h>
#include <cmath>

using bo::dsp::NoteMapper;
using bo::dsp::PitchDetector;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int window = 4096;

    // Builds a fresh detector on each call, so no state from an earlier tone can influence a
    // reading.
    bo::dsp::NoteReading readSine (double frequency, float amplitude = 0.5f)
    {
        PitchDetector detector;
        detector.prepare (rate, window);
        const auto x = testutil::sine (frequency, rate, window, amplitude, 0.3);
        const auto f = detector.detectPitch (x.data(), window);
        return NoteMapper().toNoteReading (f, detector.getClarity());
    }

    // Turns a reading back into a MIDI number: "A" in octave 2 gives (2 + 1) * 12 + 9 = 45. A name
    // not in the list has index -1 and would give the number just below that octave's C, so check
    // that the reading is valid first.
    int noteNumber (const bo::dsp::NoteReading& reading)
    {
        const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        return (reading.octave + 1) * 12 + names.indexOf (reading.noteName);
    }

    // Equal temperament anchored at note 69 = 440 Hz: note 45 is 24 semitones lower, so 440 * 2^-2
    // = 110 Hz. Cents are added in the exponent, 1200 to the octave.
    double noteFrequency (int midiNote, double cents = 0.0)
    {
        return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0 + cents / 1200.0);
    }
}

TEST (Tuner, NamesNotesAcrossTheGuitarRange)
{
    struct Case { int midiNote; const char* name; int octave; };
    // The outer cases strain the lag search: A0 (27.5 Hz) has a period of about 1745 samples, C8
    // (about 4186 Hz) one of only 11.5.
    const Case cases[] = {
        { 28, "E", 1 },  { 33, "A", 1 },  { 40, "E", 2 },  { 45, "A", 2 },  { 50, "D", 3 },
        { 55, "G", 3 },  { 59, "B", 3 },  { 64, "E", 4 },  { 69, "A", 4 },  { 73, "C#", 5 },
        { 78, "F#", 5 }, { 82, "A#", 5 }, { 88, "E", 6 },  { 21, "A", 0 },  { 60, "C", 4 },
        { 108, "C", 8 },
    };

    for (const auto& c : cases)
    {
        const auto reading = readSine (noteFrequency (c.midiNote));
        SCOPED_TRACE (c.midiNote);
        EXPECT_TRUE (reading.valid);
        EXPECT_EQ (reading.noteName, juce::String (c.name));
        EXPECT_EQ (reading.octave, c.octave);
        // Above the guitar's range a period is only a few samples long and the refinement between
        // lags is coarser: there only the note is checked to a few cents.
        EXPECT_NEAR (reading.cents, 0.0f, c.midiNote <= 88 ? 1.0f : 5.0f);
        EXPECT_GT (reading.clarity, 0.9f);
    }
}

TEST (Tuner, DetunedStringsReadWithinACent)
{
    // Offsets stay inside 50 cents either way; beyond that the nearest note would no longer be the
    // string's own.
    for (const double cents : { -37.0, -12.5, 7.0, 23.0, 44.0 })
        for (const int string : { 40, 45, 50, 55, 59, 64 })
        {
            const auto reading = readSine (noteFrequency (string, cents));
            SCOPED_TRACE (juce::String (string) + " " + juce::String (cents));
            ASSERT_TRUE (reading.valid);
            EXPECT_EQ (noteNumber (reading), string);
            EXPECT_NEAR (reading.cents, cents, 1.0);
        }
}

TEST (Tuner, NoiseSilenceAndShortWindowsAreInvalid)
{
    PitchDetector detector;
    detector.prepare (rate, window);
    NoteMapper mapper;

    // Silence: every difference is 0, the period is lag 2 and the frequency half the rate, which
    // the mapper rejects.
    std::vector<float> silence ((size_t) window, 0.0f);
    const auto f = detector.detectPitch (silence.data(), window);
    EXPECT_FLOAT_EQ (f, (float) rate / 2.0f);
    // 24000 Hz is far above the mapper's 5000 Hz limit, so the reading is invalid whatever the
    // clarity.
    EXPECT_FALSE (mapper.toNoteReading (f, detector.getClarity()).valid);
    EXPECT_TRUE (mapper.toNoteReading (f, detector.getClarity()).noteName.isEmpty());

    // The fixed seed gives the same noise on every run.
    juce::Random random (7);
    std::vector<float> noise ((size_t) window);

    for (auto& s : noise)
        s = random.nextFloat() * 2.0f - 1.0f;

    EXPECT_FALSE (mapper.toNoteReading (detector.detectPitch (noise.data(), window), detector.getClarity()).valid);

    // The analysis reads samples up to 2W - 2: fewer than 2W - 1 samples give no period and
    // nothing past the given samples is read (checked by the sanitizer build).
    const auto x = testutil::sine (220.0, rate, window);
    // With W = 2048 the analysis needs 4095 samples; this copy holds 4094, one too few.
    std::vector<float> shortWindow (x.begin(), x.begin() + window - 2);
    EXPECT_EQ (detector.detectPitch (shortWindow.data(), (int) shortWindow.size()), 0.0f);
    EXPECT_EQ (detector.getClarity(), 0.0f);
    EXPECT_GT (detector.detectPitch (x.data(), window - 1), 0.0f);

    // A 20 Hz tone's period is longer than the longest lag.
    EXPECT_FALSE (readSine (20.0).valid);
}

TEST (Tuner, MapperLimitsAndRounding)
{
    NoteMapper mapper;

    // Both frequency limits and the clarity threshold of 0.1 are inclusive.
    EXPECT_TRUE (mapper.toNoteReading (20.0f, 0.1f).valid);
    EXPECT_TRUE (mapper.toNoteReading (5000.0f, 0.5f).valid);
    EXPECT_FALSE (mapper.toNoteReading (19.99f, 0.5f).valid);
    EXPECT_FALSE (mapper.toNoteReading (5000.5f, 0.5f).valid);
    EXPECT_FALSE (mapper.toNoteReading (440.0f, 0.099f).valid);
    // NaN compares false with everything, so a check that only rejects values outside the limits
    // would let it through.
    EXPECT_FALSE (mapper.toNoteReading (std::nanf (""), 1.0f).valid);

    // Half way between two notes goes to the even note number: between A4 (69) and A#4 (70) to
    // A#4 at about -50 cents, between A#4 (70) and B4 (71) to A#4 at about +50 cents.
    const auto aHalf = mapper.toNoteReading ((float) noteFrequency (69, 50.0), 1.0f);
    EXPECT_EQ (aHalf.noteName, "A#");
    EXPECT_NEAR (aHalf.cents, -50.0f, 0.01f);

    const auto bFlatHalf = mapper.toNoteReading ((float) noteFrequency (70, 50.0), 1.0f);
    EXPECT_EQ (bFlatHalf.noteName, "A#");
    EXPECT_NEAR (bFlatHalf.cents, 50.0f, 0.01f);
}

TEST (Tuner, SpreadAnalysisEqualsTheWholeOne)
{
    PitchDetector whole, spread;
    whole.prepare (rate, window);
    spread.prepare (rate, window);
    const auto x = testutil::sine (82.41, rate, window);

    const auto expected = whole.detectPitch (x.data(), window);

    // Counting starts after both prepare calls and the whole analysis, so only the spread analysis
    // is measured.
    testutil::AllocationCounter allocations;
    spread.beginDetection (x.data(), window);
    // Starts at 1 because the call that returns true ends the loop without reaching the increment.
    int calls = 1;

    while (! spread.continueDetection (64))
        ++calls;

    const auto f = spread.finishDetection();
    EXPECT_EQ (allocations.count(), 0u);

    EXPECT_EQ (calls, 2048 / 64);
    // Exact equality, with no tolerance: splitting the work must not change even the rounding.
    EXPECT_EQ (f, expected);
    EXPECT_EQ (spread.getClarity(), whole.getClarity());
    EXPECT_FALSE (spread.isDetecting());
}

TEST (Tuner, ProcessorPublishesReadingsAndMutesTheOutput)
{
    // 480 does not divide the 4096-sample window, so windows end inside blocks; 8192 puts two
    // windows in one block.
    for (const int blockSize : { 64, 480, 8192 })
    {
        SCOPED_TRACE (blockSize);
        auto p = testutil::makeProcessor (rate, blockSize);
        testutil::setParam (p->getParameters(), bo::ids::tunerEnabled, 1.0f);

        // The 10 cent offset makes the expected reading differ from a plain zero.
        const auto x = testutil::sine (noteFrequency (45, 10.0), rate, 4 * window);
        juce::AudioBuffer<float> buffer (2, (int) x.size());

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, x.data(), (int) x.size());

        testutil::processInBlocks (*p, buffer, blockSize);

        const auto reading = p->getLatestNoteReading();
        EXPECT_TRUE (reading.valid);
        EXPECT_EQ (reading.noteName, "A");
        EXPECT_EQ (reading.octave, 2);
        EXPECT_NEAR (reading.cents, 10.0f, 1.0f);
        EXPECT_EQ (testutil::peak (buffer.getReadPointer (0), buffer.getNumSamples()), 0.0f);
    }
}
