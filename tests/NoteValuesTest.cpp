#include "blocks/NoteValues.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

// The one note-value list: names and cycles per beat in their fixed order.
TEST (NoteValues, NamesAndMultipliersInOrder)
{
    const juce::StringArray names { "4/1", "2/1", "1/1", "1/2D", "1/2", "1/4D", "1/2T", "1/4",
                                    "1/8D", "1/4T", "1/8", "1/16D", "1/8T", "1/16", "1/16T", "1/32" };
    const float multipliers[] = { 0.0625f, 0.125f, 0.25f, 0.333f, 0.5f, 0.667f, 0.75f, 1.0f,
                                  1.333f, 1.5f, 2.0f, 2.667f, 3.0f, 4.0f, 6.0f, 8.0f };

    EXPECT_EQ (bo::NoteValues::names(), names);

    for (int i = 0; i < bo::NoteValues::count; ++i)
    {
        EXPECT_EQ (bo::NoteValues::multipliers[i], multipliers[i]) << names[i];
        EXPECT_EQ (bo::NoteValues::nearestIndex (multipliers[i]), i) << "each value finds itself";
    }
}

// Nearest index: ties go to the lower index, the ends hold, and what is not a number gives "1/4".
TEST (NoteValues, NearestIndex)
{
    struct Row { double cyclesPerBeat; int index; };
    const Row rows[] = {
        { 5.0, 13 },                   // 4 and 6 are equally near: the lower index ("1/16")
        { 0.0, 0 }, { -3.0, 0 },       // below the list
        { 100.0, 15 },                 // above it
        { 1.1, 7 }, { 1.2, 8 },        // between "1/4" (1) and "1/8D" (1.333)
        { 2.0 / 3.0, 5 },              // an exact two thirds is nearest to 0.667
        { 1.0 / 3.0, 3 },
        { 0.09375, 0 },                // halfway between 0.0625 and 0.125: the lower
        { std::nan (""), 7 },
        { std::numeric_limits<double>::infinity(), 7 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (bo::NoteValues::nearestIndex (row.cyclesPerBeat), row.index) << row.cyclesPerBeat;
}
