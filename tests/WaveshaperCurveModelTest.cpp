#include "dsp/WaveshaperCurveModel.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <thread>

using bo::dsp::WaveshaperAdaaState;
using bo::dsp::WaveshaperCurve;
using bo::dsp::WaveshaperCurveModel;

namespace
{

/** The text form built by hand: header, points, then the given table floats (little-endian). */
juce::String curveText (int editMode, int shape, const std::vector<juce::Point<float>>& points, const std::vector<float>& table,
                        int extraBytes = 0, int claimedPoints = -1)
{
    juce::MemoryOutputStream out;
    out.writeByte ((char) editMode);
    out.writeByte ((char) shape);
    out.writeShort ((short) (claimedPoints >= 0 ? claimedPoints : (int) points.size()));

    for (const auto& p : points)
    {
        out.writeFloat (p.x);
        out.writeFloat (p.y);
    }

    for (const auto v : table)
        out.writeFloat (v);

    for (int i = 0; i < extraBytes; ++i)
        out.writeByte (0);

    return out.getMemoryBlock().toBase64Encoding();
}

std::vector<float> ramp (int count, float scale = 1.0f)
{
    std::vector<float> t ((size_t) count);

    for (int i = 0; i < count; ++i)
        t[(size_t) i] = scale * (-1.0f + 2.0f * (float) i / (float) (count - 1));

    return t;
}

} // namespace

// Table entries follow the shapes' formulas (checked at table points), names come from the list,
// numbers beyond it are "Unknown" and draw the straight line.
TEST (WaveshaperCurveModel, ShapesFillTheTableFromTheirFormulas)
{
    struct Case { int shape; float x; float expected; };
    const Case cases[] = { { 1, 0.5f, std::tanh (0.75f) },  // a new model starts here
                           { 1, 2.0f, std::tanh (1.5f) },   // beyond +1 the last entry
                           { 0, -0.25f, -0.25f },
                           { 2, 0.25f, 0.375f }, { 2, -0.75f, -0.7f },
                           { 3, -0.5f, 0.9f * std::tanh (-0.9f) },
                           { 5, 0.75f, 0.5f }, { 5, -1.0f, 0.0f },
                           { 8, 0.25f, 0.25f }, { 8, 0.3125f, 0.375f }, // 2.5 rounds away from zero
                           { 10, -0.5f, 0.5f }, { 11, -0.5f, 0.0f },
                           { 14, 0.0f, -1.0f }, { 15, 0.5f, -1.0f },
                           { 19, 0.1f, 0.3f }, { 19, -0.1f, -0.3f },
                           { 20, 0.5f, 0.5f }, { 25, -0.5f, -0.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("shape ") + juce::String (c.shape) + " at " + juce::String (c.x));
        WaveshaperCurveModel m;

        if (c.shape != 1)
            m.setShape (c.shape);

        EXPECT_EQ (m.getShape(), c.shape);
        EXPECT_NEAR (m.lookup (c.x), c.expected, 1.0e-5f);
    }

    // "OJD" is point-symmetric and stays inside [-1, 1].
    WaveshaperCurveModel ojd;
    ojd.setShape (19);

    for (int i = 0; i <= 1024; ++i)
        ASSERT_NEAR (ojd.getTable()[(size_t) i], -ojd.getTable()[(size_t) (1024 - i)], 1.0e-6f) << "entry " << i;

    EXPECT_EQ (WaveshaperCurveModel::getShapeName (0), "Linear");
    EXPECT_EQ (WaveshaperCurveModel::getShapeName (19), "OJD");
    EXPECT_EQ (WaveshaperCurveModel::getShapeName (20), "Custom");
    EXPECT_EQ (WaveshaperCurveModel::getShapeName (21), "Unknown");
    EXPECT_EQ (WaveshaperCurveModel::getShapeName (-1), "Unknown");
}

// The anti-aliased output is the mean of the curve between the previous input and this one (the
// divided difference of its integral), the curve itself at the midpoint for (almost) equal inputs,
// and the plain curve for the first sample after a reset.
TEST (WaveshaperCurveModel, AntiAliasedOutputIsTheCurvesMeanOverTheStep)
{
    WaveshaperCurveModel m; // Soft Clip: tanh (1.5 x), whose integral is ln cosh (1.5 x) / 1.5
    const auto integral = [] (double x) { return std::log (std::cosh (1.5 * x)) / 1.5; };
    WaveshaperAdaaState s;

    EXPECT_FLOAT_EQ (m.processAdaa (0.3f, s), m.lookup (0.3f));       // first sample after a reset
    EXPECT_FLOAT_EQ (m.processAdaa (0.3f, s), m.lookup (0.3f));       // no step: the curve itself

    struct Step { float from, to; };
    for (const auto& step : { Step { 0.3f, -0.6f }, Step { -0.6f, 0.9f }, Step { 0.9f, 0.95f } })
    {
        WaveshaperCurveModel::resetAdaaState (s);
        m.processAdaa (step.from, s);
        const auto expected = (integral (step.to) - integral (step.from)) / ((double) step.to - (double) step.from);
        EXPECT_NEAR (m.processAdaa (step.to, s), expected, 2.0e-5) << step.from << " -> " << step.to;
    }

    // Beyond the ends the curve continues flat, so a step between two inputs above +1 answers the
    // last entry.
    WaveshaperCurveModel::resetAdaaState (s);
    m.processAdaa (1.5f, s);
    EXPECT_NEAR (m.processAdaa (3.0f, s), std::tanh (1.5f), 1.0e-5f);
}

// Edits write the table and make the shape Custom: a segment drawn either way gives the same
// line, a segment within one cell takes the value given second, out-of-range indices are ignored,
// smoothing keeps the two end entries.
TEST (WaveshaperCurveModel, EditsMakeACustomCurve)
{
    WaveshaperCurveModel a, b;
    a.drawSegment (-0.5f, 0.8f, 0.25f, -0.4f);
    b.drawSegment (0.25f, -0.4f, -0.5f, 0.8f);
    EXPECT_EQ (a.getTable(), b.getTable());
    EXPECT_EQ (a.getShape(), 20);
    EXPECT_NEAR (a.lookup (-0.5f), 0.8f, 1.0e-6f);
    EXPECT_NEAR (a.lookup (0.25f), -0.4f, 1.0e-6f);
    EXPECT_NEAR (a.lookup (-0.125f), 0.2f, 1.0e-3f);

    a.drawSegment (0.0f, 0.9f, 0.0005f, -3.0f); // one cell: the second value, limited
    EXPECT_FLOAT_EQ (a.getTable()[512], -1.0f);

    const auto before = a.getTable();
    a.setTableValue (1025, 0.5f);
    a.setTableValue (-1, 0.5f);
    EXPECT_EQ (a.getTable(), before);

    WaveshaperCurveModel c;
    c.setShape (5); // Foldback: corners that smoothing rounds
    const auto ends = std::make_pair (c.getTable()[0], c.getTable()[1024]);
    c.smooth (200);
    EXPECT_EQ (c.getShape(), 20);
    EXPECT_EQ (std::make_pair (c.getTable()[0], c.getTable()[1024]), ends);
    EXPECT_LT (c.lookup (0.5f), 0.99f);
}

// The text form written by a model reads back into another with the same edit mode, shape,
// points and table, and tells the curve editor once.
TEST (WaveshaperCurveModel, TextRoundTrips)
{
    WaveshaperCurveModel source;
    source.setShape (7);
    source.drawSegment (0.1f, 0.2f, 0.6f, -0.3f);
    source.setEditMode (1);

    for (const int shape : { 20, 3 })
    {
        if (shape == 3)
            source.setShape (3);

        WaveshaperCurveModel copy;
        int changes = 0;
        copy.onChange = [&] { ++changes; };
        ASSERT_TRUE (copy.fromBase64 (source.toBase64()));

        EXPECT_EQ (changes, 1);
        EXPECT_EQ (copy.getShape(), shape);
        EXPECT_EQ (copy.getEditMode(), 1);
        EXPECT_EQ (copy.getPoints(), source.getPoints());
        EXPECT_EQ (copy.getTable(), source.getTable());
        EXPECT_EQ (copy.toBase64(), source.toBase64());
    }
}

// A curve text from a state, preset or slot is outside data. Malformed texts are rejected and the
// current curve stays (the curve editor is not told); values beyond [-1, 1] are limited; a table
// of another length (at least 16 values) is stretched to 1025 entries; an empty text selects
// "Soft Clip".
TEST (WaveshaperCurveModel, TextFromOutsideIsCheckedBeforeUse)
{
    const std::vector<juce::Point<float>> points { { -1.0f, -1.0f }, { 1.0f, 1.0f } };
    auto withNaN = ramp (1025);
    withNaN[300] = std::numeric_limits<float>::quiet_NaN();
    auto withInf = ramp (1025);
    withInf[1024] = std::numeric_limits<float>::infinity();

    struct Bad { const char* what; juce::String text; };
    const Bad bad[] = { { "not base-64", "4100.abc!def" },
                        { "plain text", "hello" },
                        { "size field larger than the data", "99999.ABCD" },
                        { "NaN in the table", curveText (0, 20, points, withNaN) },
                        { "infinity in the table", curveText (0, 20, points, withInf) },
                        { "infinite point", curveText (0, 20, { { std::numeric_limits<float>::infinity(), 0.0f } }, ramp (1025)) },
                        { "table length not whole floats", curveText (0, 20, points, ramp (1025), 2) },
                        { "fewer than 16 table values", curveText (0, 20, points, ramp (15)) },
                        { "more points claimed than present", curveText (0, 20, points, {}, 0, 900) },
                        { "header only", juce::MemoryBlock ("\x01\x02", 2).toBase64Encoding() } };

    for (const auto& b : bad)
    {
        SCOPED_TRACE (b.what);
        WaveshaperCurveModel m;
        m.setShape (16);
        const auto table = m.getTable();
        int changes = 0;
        m.onChange = [&] { ++changes; };

        EXPECT_FALSE (m.fromBase64 (b.text));
        EXPECT_EQ (m.getTable(), table);
        EXPECT_EQ (m.getShape(), 16);
        EXPECT_EQ (changes, 0);
    }

    WaveshaperCurveModel m;
    ASSERT_TRUE (m.fromBase64 (curveText (1, 23, points, ramp (1025, 4.0f))));
    EXPECT_EQ (m.getShape(), 23);
    EXPECT_EQ (WaveshaperCurveModel::getShapeName (m.getShape()), "Unknown");
    EXPECT_FLOAT_EQ (m.getTable()[0], -1.0f);
    EXPECT_FLOAT_EQ (m.getTable()[1024], 1.0f);
    EXPECT_FLOAT_EQ (m.getTable()[512], 0.0f);

    ASSERT_TRUE (m.fromBase64 (curveText (0, 20, points, ramp (513))));
    for (int i = 0; i <= 1024; i += 37)
        ASSERT_NEAR (m.getTable()[(size_t) i], -1.0f + 2.0f * (float) i / 1024.0f, 1.0e-5f) << "entry " << i;

    ASSERT_TRUE (m.fromBase64 ({}));
    EXPECT_EQ (m.getShape(), 1);
    EXPECT_NEAR (m.lookup (0.5f), std::tanh (0.75f), 1.0e-6f);
}

// Edits on one thread while the audio thread reads: every curve the audio side gets is one
// complete curve (all its entries from one shape and its integral matching), never a mixture.
TEST (WaveshaperCurveModel, EditsReachTheAudioSideWhole)
{
    WaveshaperCurveModel m;
    m.setShape (0);

    WaveshaperCurveModel linear, sineFold;
    linear.setShape (0);
    sineFold.setShape (17);
    const auto& a = linear.getCurve();
    const auto& b = sineFold.getCurve();

    std::atomic<bool> done { false };
    std::thread editor ([&]
    {
        for (int k = 0; k < 1500; ++k)
            m.setShape (k % 2 == 0 ? 17 : 0);

        done = true;
    });

    int reads = 0, mixed = 0;

    while (! done.load() || reads < 10)
    {
        bool changed = false;
        const auto& c = m.getCurveForAudio (changed);
        const bool isA = c.table == a.table && c.integral == a.integral;
        const bool isB = c.table == b.table && c.integral == b.integral;
        mixed += (isA || isB) ? 0 : 1;
        ++reads;
    }

    editor.join();
    EXPECT_EQ (mixed, 0) << "of " << reads << " reads";

    bool changed = false;
    EXPECT_EQ (m.getCurveForAudio (changed).table, a.table) << "the last edit did not arrive";
}
