/*
 * Maps a note-value index to its cycles per beat and its name, and maps numbers or host text back
 * to an index. The two tables are paired by index, and lookups limit the index first.
 */
#include "NoteValues.h"

#include <cmath>
#include <limits>

namespace bo
{

// Must stay in the order of names(): entry 3, 0.333, is "1/2D".
const float NoteValues::multipliers[NoteValues::count] = {
    0.0625f, 0.125f, 0.25f, 0.333f, 0.5f, 0.667f, 0.75f, 1.0f,
    1.333f, 1.5f, 2.0f, 2.667f, 3.0f, 4.0f, 6.0f, 8.0f
};

namespace
{
    int limitIndex (int index) noexcept { return juce::jlimit (0, NoteValues::count - 1, index); }
}

float NoteValues::cyclesPerBeat (int index) noexcept
{
    return multipliers[limitIndex (index)];
}

int NoteValues::nearestIndex (double wanted) noexcept
{
    // Starts from "1/4" with the largest finite distance, and only a strictly nearer entry
    // replaces the kept one: ties keep the lower index, and NaN (never nearer) keeps "1/4".
    auto best = defaultIndex;
    auto bestDistance = (double) std::numeric_limits<float>::max();

    for (int i = 0; i < count; ++i)
    {
        const auto distance = std::abs ((double) multipliers[i] - wanted);

        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }

    return best;
}

const juce::StringArray& NoteValues::names()
{
    static const juce::StringArray list { "4/1", "2/1", "1/1", "1/2D", "1/2", "1/4D", "1/2T", "1/4",
                                          "1/8D", "1/4T", "1/8", "1/16D", "1/8T", "1/16", "1/16T", "1/32" };
    return list;
}

const juce::String& NoteValues::name (int index)
{
    return names().getReference (limitIndex (index));
}

juce::String noteValueToText (int index, int)
{
    return NoteValues::name (index);
}

int noteValueFromText (const juce::String& text)
{
    const auto index = NoteValues::names().indexOf (text.trim(), true);
    // Text that names no entry is read as an index: "20" gives 15, and text without a leading
    // number gives 0. The name test comes first because "1/8" would parse as 1.
    return index >= 0 ? index : limitIndex (text.getIntValue());
}

} // namespace bo
