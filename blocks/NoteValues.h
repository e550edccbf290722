#pragma once

#include <juce_core/juce_core.h>

namespace bo
{

/** The one list of tempo-synced note values: 16 entries from "4/1" to "1/32", each with its
    cycles per beat. A rate in Hz is cyclesPerBeat * bpm / 60; a time in ms is 60000 / bpm / cyclesPerBeat. */
namespace NoteValues
{
    constexpr int count = 16;
    constexpr int defaultIndex = 7; // "1/4"

    /** Cycles per beat of every note value, index 0 to 15: the decimal constants 0.333, 0.667,
        1.333 and 2.667 stand for the dotted and triplet values (not exact thirds). */
    extern const float multipliers[count];

    /** Cycles per beat of the note value at index (limited to 0..15). */
    float cyclesPerBeat (int index) noexcept;

    /** Index of the note value whose cycles per beat lie nearest to the given number; ties go to
        the lower index, and a number that is not finite (or NaN) gives "1/4". */
    int nearestIndex (double cyclesPerBeatWanted) noexcept;

    /** Name of the note value at index (limited to 0..15). */
    const juce::String& name (int index);

    const juce::StringArray& names();

    /** Rate in Hz of the note value at the given tempo. */
    inline double rateHz (int index, double bpm) noexcept { return cyclesPerBeat (index) * bpm / 60.0; }

    /** Duration in ms of the note value at the given tempo. */
    inline double timeMs (int index, double bpm) noexcept { return 60000.0 / bpm / cyclesPerBeat (index); }
}

/** Host text of a note-value parameter: the name at the limited index; the length is not applied. */
juce::String noteValueToText (int index, int maximumLength);

/** Index for a host's text of a note-value parameter: the index of a name ("1/8D"), else the
    text read as an index, so that text -> value -> text gives the text back. */
int noteValueFromText (const juce::String& text);

} // namespace bo
