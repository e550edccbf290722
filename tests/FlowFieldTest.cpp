#include "gui/art/FlowField.h"
#include "gui/art/FlowPicture.h"
#include "gui/art/FlowRenderWorker.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <set>
#include <thread>

using namespace bo::gui;
using namespace bo::gui::flow;

namespace
{

/** A field over a 600 x 300 area with the settings' defaults and a few non-trivial state values. */
FlowSnapshot sampleField()
{
    FlowSnapshot f;
    f.offsetX = 37.0f;
    f.offsetY = -12.0f;
    f.scale = 2.3f;
    f.angle = 0.4f;
    f.cosAngle = std::cos (f.angle);
    f.sinAngle = std::sin (f.angle);
    f.gain = 0.7f;
    f.frequency = 0.8f;
    f.time = 12.5f;
    f.phase = 3.0f;
    f.level = 0.25f;
    f.settings.timeOffset = -0.3f;
    f.area = { 10.0f, 0.0f, 600.0f, 300.0f };
    f.pivotX = 310.0f;
    f.pivotY = 150.0f;
    return f;
}

float nearestEighthTurn (float theta)
{
    float o = std::fmod (theta, twoPi);
    if (o < 0.0f)
        o += twoPi;
    return std::round (o / eighthTurn) * eighthTurn;
}

/** The signed offset of an angle from a reference, folded into [-pi, pi]. */
float angleOffset (float theta, float reference)
{
    return std::remainder (theta - reference, twoPi);
}

bool waitFor (const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

} // namespace

TEST (FlowField, HashesNoiseAndTableMatchTheirReferenceValues)
{
    const auto& row0 = flowLineTable()[0];

    struct Case { const char* what; float value, expected; };
    const Case cases[] {
        { "pcgHash (0)", pcgHash (0), 0.0302f },
        { "row 0 seed x", row0[FlowLineParameters::seedX], 0.9717f },
        { "row 0 seed y", row0[FlowLineParameters::seedY], 0.1376f },
        { "row 0 steps", row0[FlowLineParameters::steps], 0.7944f },
        { "noise at the origin, first octave seed", hashValueNoise (0.0f, 0.0f, octaveSeeds[0]), 0.8870f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.value, c.expected, 0.00005f) << c.what;

    // Two keys that differ by one bit give unrelated numbers; each column has its own salt.
    EXPECT_NE (saltedHash (12345, 100), saltedHash (12345, 101));
    EXPECT_NE (pcgHash (1), pcgHash (0));
}

TEST (FlowField, TableRowsAndHashesStayInTheUnitInterval)
{
    for (const auto& row : flowLineTable())
    {
        for (float r : row.r)
            ASSERT_TRUE (r >= 0.0f && r <= 1.0f) << r;
    }

    for (std::uint32_t x : { 0u, 1u, 0x7fffffffu, 0x80000000u, 0xffffffffu })
    {
        EXPECT_GE (pcgHash (x), 0.0f);
        EXPECT_LE (pcgHash (x), 1.0f);
    }
}

TEST (FlowField, FastSineFollowsTheSineOverManyTurns)
{
    float worst = 0.0f;

    for (float x = -200.0f; x <= 200.0f; x += 0.013f)
        worst = std::max (worst, std::abs (fastSin (x) - std::sin (x)));

    EXPECT_LT (worst, 0.0015f);
    EXPECT_NEAR (fastCos (0.0f), 1.0f, 0.0015f);
    EXPECT_NEAR (fastCos (pi), -1.0f, 0.0015f);
}

TEST (FlowField, NoiseUsesFloorCellsAndIsContinuousAcrossThem)
{
    const auto seed = octaveSeeds[3];

    // -0.5 lies in cell -1, halfway between the corners at -1 and 0 (smoothstep of 0.5 is 0.5).
    const float left = hashValueNoise (-1.0f, 0.0f, seed), right = hashValueNoise (0.0f, 0.0f, seed);
    EXPECT_NEAR (hashValueNoise (-0.5f, 0.0f, seed), 0.5f * (left + right), 1.0e-6f);
    EXPECT_NEAR (hashValueNoise (0.0f, -0.5f, seed), 0.5f * (right + hashValueNoise (0.0f, -1.0f, seed)), 1.0e-6f);

    // No jumps at cell edges, on either side of zero, and values stay in [0, 1].
    for (float edge : { -3.0f, -1.0f, 0.0f, 1.0f, 7.0f })
    {
        for (float y : { -2.3f, 0.0f, 4.6f })
        {
            const float below = hashValueNoise (edge - 1.0e-3f, y, seed);
            const float above = hashValueNoise (edge + 1.0e-3f, y, seed);
            EXPECT_NEAR (below, above, 0.01f) << "edge " << edge << ", y " << y;
            EXPECT_TRUE (below >= 0.0f && below <= 1.0f);
        }
    }
}

TEST (FlowField, CachedNoiseCellsGiveTheSameAnglesAsFreshOnes)
{
    // One cache carried along a walk in small steps (mostly the same cell, now and then the next
    // one, on both sides of zero), with jumps, octave counts and fields changing between calls:
    // every angle must equal the one computed from scratch, bit for bit.
    const auto first = sampleField();
    auto second = sampleField();
    second.scale = 0.7f;
    second.offsetX = -900.0f;

    FlowNoiseCache cache;

    for (int i = 0; i < 4000; ++i)
    {
        const auto& field = (i / 500) % 2 == 0 ? first : second;
        const float x = -400.0f + 0.37f * (float) i + ((i % 997) == 0 ? 250.0f : 0.0f);
        const float y = 300.0f * std::sin (0.003f * (float) i) - 150.0f;
        const int octaves = 1 + (i / 700) % 4;
        const bool snapping = (i / 300) % 3 != 0;

        ASSERT_EQ (flowAngleAt (field, x, y, octaves, snapping, cache), flowAngleAt (field, x, y, octaves, snapping))
            << "point " << i;
    }

    // Octave counts beyond the cached layers fall back to fresh corners.
    EXPECT_EQ (flowAngleAt (first, 10.0f, 20.0f, 20, true, cache), flowAngleAt (first, 10.0f, 20.0f, 20, true));
}

TEST (FlowField, SnappingKeepsDirectionsNearTheCompassPoints)
{
    struct Case { const char* what; float curvinessMin, curvinessMax, largestShare; };
    const Case cases[] {
        { "defaults", 0.0f, 0.2f, 0.28f },
        { "no curviness", 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto field = sampleField();
        field.settings.curvinessMin = c.curvinessMin;
        field.settings.curvinessMax = c.curvinessMax;
        int bent = 0;

        for (float x = -300.0f; x < 900.0f; x += 37.0f)
        {
            for (float y = -200.0f; y < 500.0f; y += 41.0f)
            {
                const float free = flowAngleAt (field, x, y, 3, false);
                const float compass = nearestEighthTurn (free);
                const float freeOffset = angleOffset (free, compass);
                const float snappedOffset = angleOffset (flowAngleAt (field, x, y, 3, true), compass);

                ASSERT_LE (std::abs (snappedOffset), c.largestShare * std::abs (freeOffset) + 1.0e-5f) << c.what;
                ASSERT_GE (snappedOffset * freeOffset, 0.0f) << c.what << ": snapping turned to the other side";
                bent += std::abs (snappedOffset) > 1.0e-4f ? 1 : 0;
            }
        }

        if (c.largestShare > 0.0f)
        {
            EXPECT_GT (bent, 0) << "snapped lines never curve";
        }
    }
}

TEST (FlowField, FieldStateMovesTheFlow)
{
    const auto base = sampleField();
    const float reference = flowAngleAt (base, 200.0f, 100.0f, 3, false);

    struct Case { const char* what; std::function<void (FlowSnapshot&)> change; };
    const Case cases[] {
        { "offset", [] (FlowSnapshot& f) { f.offsetX += 80.0f; } },
        { "scale", [] (FlowSnapshot& f) { f.scale *= 1.5f; } },
        { "turn", [] (FlowSnapshot& f) { f.angle = 1.2f; f.cosAngle = std::cos (1.2f); f.sinAngle = std::sin (1.2f); } },
        { "time", [] (FlowSnapshot& f) { f.time += 10.0f; } },
        { "level", [] (FlowSnapshot& f) { f.level = 1.0f; } },
        { "time offset", [] (FlowSnapshot& f) { f.settings.timeOffset = 0.9f; } },
    };

    for (const auto& c : cases)
    {
        auto changed = base;
        c.change (changed);
        EXPECT_NE (flowAngleAt (changed, 200.0f, 100.0f, 3, false), reference) << c.what;
    }

    EXPECT_EQ (flowAngleAt (base, 200.0f, 100.0f, 3, false), reference) << "the field is not a pure function";
}

TEST (FlowField, TracedLinesEndOnTheirFirstPointOutsideAfterEntering)
{
    const auto field = sampleField();
    const auto& area = field.area;
    const int steps = 256;
    std::vector<juce::Point<float>> points;
    int stoppedEarly = 0, enteredFromOutside = 0, neverEntered = 0;

    for (float x = -150.0f; x < 800.0f; x += 47.0f)
    {
        for (float y = -120.0f; y < 450.0f; y += 53.0f)
        {
            traceFlowLine (field, { x, y }, steps, 3.0f, 3, false, points);

            ASSERT_FALSE (points.empty());
            ASSERT_EQ (points.front(), juce::Point<float> (x, y));
            ASSERT_LE ((int) points.size(), steps + 1);

            const auto firstInside = std::find_if (points.begin(), points.end(), [&] (auto p) { return area.contains (p); });

            if (firstInside == points.end())
            {
                ASSERT_EQ ((int) points.size(), steps + 1) << "a line that never entered stopped early";
                ++neverEntered;
                continue;
            }

            enteredFromOutside += firstInside != points.begin() ? 1 : 0;

            // Between entering and the last point, every point is inside.
            for (auto p = firstInside; p != points.end() - 1; ++p)
                ASSERT_TRUE (area.contains (*p));

            if ((int) points.size() < steps + 1)
            {
                ASSERT_FALSE (area.contains (points.back())) << "a line stopped early inside the area";
                ++stoppedEarly;
            }
        }
    }

    // The grid covers every case the rule distinguishes.
    EXPECT_GT (stoppedEarly, 0);
    EXPECT_GT (enteredFromOutside, 0);
    EXPECT_GT (neverEntered, 0);
}

TEST (FlowField, BackwardTracingRunsAgainstTheFlow)
{
    const auto field = sampleField();
    std::vector<juce::Point<float>> forward, backward;
    traceFlowLine (field, { 300.0f, 150.0f }, 1, 4.0f, 3, false, forward);
    traceFlowLine (field, { 300.0f, 150.0f }, 1, 4.0f, 3, true, backward);

    ASSERT_EQ (forward.size(), 2u);
    ASSERT_EQ (backward.size(), 2u);
    EXPECT_NEAR (forward[1].x - 300.0f, -(backward[1].x - 300.0f), 0.01f);
    EXPECT_NEAR (forward[1].y - 150.0f, -(backward[1].y - 150.0f), 0.01f);
}

TEST (FlowField, LineLooksFollowTheSettings)
{
    const FlowSettings defaults;
    std::set<int> kinds;

    for (const auto& row : flowLineTable())
    {
        const auto look = flowLineLook (defaults, row);
        ASSERT_EQ (look.steps, 256);
        ASSERT_EQ (look.octaves, 3);
        ASSERT_TRUE (look.alpha >= 0.8f && look.alpha <= 1.0f);
        ASSERT_TRUE (look.markerSize >= 2.0f && look.markerSize <= 4.0f);
        kinds.insert (look.markerKind);
    }

    EXPECT_EQ (kinds, (std::set<int> { 1, 2, 3, 4, 5, 6, 7 })) << "random marker kinds cover one to seven";

    // A row whose marker column is exactly 1 still gets kind 7.
    FlowLineParameters top;
    top.r.fill (1.0f);
    EXPECT_EQ (flowLineLook (defaults, top).markerKind, 7);

    auto fixedKind = defaults;
    fixedKind.markerType = 4;
    EXPECT_EQ (flowLineLook (fixedKind, flowLineTable()[5]).markerKind, 4);
}

TEST (FlowField, RenderTracesEveryLineAndCapsTheCount)
{
    std::atomic<bool> noStop { false };

    struct Case { int lineCount; size_t expectedLines; float markerOnly; };
    const Case cases[] { { 64, 64, 0.0f }, { 5000, 1000, 0.0f }, { 0, 0, 0.0f }, { 64, 64, 1.0f } };

    for (const auto& c : cases)
    {
        auto field = sampleField();
        field.settings.lineCount = c.lineCount;
        field.settings.markerOnly = c.markerOnly;
        std::vector<FlowLineRecord> lines;
        ASSERT_TRUE (renderLines (lines, field, noStop));
        ASSERT_EQ (lines.size(), c.expectedLines);

        int visible = 0;

        for (const auto& line : lines)
        {
            EXPECT_GE (line.markerKind, 1);
            EXPECT_EQ (line.visible, ! line.points.empty()) << "a visible line needs points, a hidden one has none";
            visible += line.visible ? 1 : 0;

            if (line.visible)
            {
                const juce::Rectangle<float> area { field.area.x, field.area.y, field.area.width, field.area.height };
                const auto bounds = juce::Rectangle<float>::findAreaContainingPoints (line.points.data(), (int) line.points.size());
                EXPECT_TRUE (bounds.intersects (area));
            }
        }

        if (c.markerOnly >= 1.0f)
        {
            EXPECT_EQ (visible, 0) << "marker-only lines draw no path";
        }
        else if (c.expectedLines > 0)
        {
            EXPECT_GT (visible, (int) c.expectedLines * 3 / 4) << "most lines should be drawn";
        }
    }
}

TEST (FlowField, RenderedLinesMatchLinesTracedOneByOne)
{
    // The render traces four (or, with AVX2, eight) lines side by side on vector registers; each
    // must come out exactly as the line traced alone from its seed by the plain code, bit for bit,
    // with lengths and octave counts differing from line to line, turned or straight fields, with
    // and without snapping, and lines running through negative coordinates.
    struct Case { const char* what; std::function<void (FlowSnapshot&)> change; };
    const Case cases[] {
        { "turned, mixed lengths and octaves", [] (FlowSnapshot&) {} },
        { "straight field", [] (FlowSnapshot& f) { f.angle = 0.0005f; f.cosAngle = 1.0f; f.sinAngle = 0.0f; } },
        { "no snapping", [] (FlowSnapshot& f) { f.settings.disableSnapping = true; } },
        { "far offsets, small scale, clocks near their wrap",
          [] (FlowSnapshot& f) { f.offsetX = -1450.0f; f.offsetY = 2300.0f; f.scale = 0.45f; f.time = 999.7f; f.phase = 998.0f; } },
        { "area across the origin, loud signal, many octaves",
          [] (FlowSnapshot& f) { f.area = { -300.0f, -200.0f, 600.0f, 400.0f }; f.pivotX = f.pivotY = 0.0f; f.level = 1.0f;
                                 f.settings.octavesMax = 11; } },
        { "strong curviness", [] (FlowSnapshot& f) { f.settings.curvinessMin = 0.5f; f.settings.curvinessMax = 3.0f; } },
    };

    std::atomic<bool> noStop { false };
    std::vector<juce::Point<float>> alone;

    for (const auto lanes : { TracingLanes::four, TracingLanes::widest })
        for (const auto& c : cases)
        {
            auto field = sampleField();
            field.settings.lineCount = 150;
            field.settings.stepsMin = 5;
            field.settings.stepsMax = 400;
            field.settings.octavesMin = 1;
            field.settings.octavesMax = 5;
            c.change (field);

            std::vector<FlowLineRecord> lines;
            ASSERT_TRUE (renderLines (lines, field, noStop, lanes)) << c.what;

            int traced = 0;

            for (size_t t = 0; t < lines.size(); ++t)
            {
                const auto& line = lines[t];
                const auto& row = flowLineTable()[t];
                const auto look = flowLineLook (field.settings, row);
                traceFlowLine (field, { line.seedX, line.seedY }, look.steps, 2.0f + 2.0f * row[FlowLineParameters::stepLength],
                               look.octaves, false, alone);

                const bool entered = std::any_of (alone.begin(), alone.end(), [&] (auto p) { return field.area.contains (p); });
                ASSERT_EQ (line.visible, entered && alone.size() >= 2) << c.what << ", line " << t;

                if (line.visible)
                {
                    ++traced;
                    ASSERT_EQ (line.points, alone) << c.what << ", line " << t;
                }
            }

            EXPECT_GT (traced, 50) << c.what;
        }
}

TEST (FlowField, RenderIsRepeatableAndStopsWhenAsked)
{
    const auto field = sampleField();
    std::atomic<bool> noStop { false }, stopNow { true };

    std::vector<FlowLineRecord> first, second;
    ASSERT_TRUE (renderLines (first, field, noStop));
    ASSERT_TRUE (renderLines (second, field, noStop));
    ASSERT_TRUE (renderLines (second, field, noStop)); // reused records give the same lines

    ASSERT_EQ (first.size(), second.size());

    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ (first[i].points, second[i].points) << "line " << i;
        EXPECT_EQ (first[i].seedX, second[i].seedX);
    }

    std::vector<FlowLineRecord> stopped;
    EXPECT_FALSE (renderLines (stopped, field, stopNow));
}

TEST (FlowRenderWorker, RendersOnRequestIntoTheFrontBuffer)
{
    FlowRenderWorker worker;
    EXPECT_TRUE (worker.isRunning());

    worker.withFrontBuffer ([] (const FlowLineBuffer& b) { EXPECT_FALSE (b.completed); });

    auto field = sampleField();
    field.surfaceWidth = 620;
    field.surfaceHeight = 305;
    worker.publish (field);
    worker.requestRender();
    ASSERT_TRUE (waitFor ([&] { return worker.getCompletedRenders() >= 1; }));

    worker.withFrontBuffer ([] (const FlowLineBuffer& b)
    {
        EXPECT_TRUE (b.completed);
        EXPECT_EQ (b.lines.size(), 64u);
    });

    worker.stop();
    EXPECT_FALSE (worker.isRunning());
    worker.stop();
}

TEST (FlowRenderWorker, LifetimeStressWhileRendering)
{
    // Workers are created and destroyed with renders in flight, while the owner keeps publishing,
    // requesting and reading the front buffer, as an editor that opens and closes quickly would.
    // Under ThreadSanitizer this proves the hand-over is free of races; anywhere it must not hang.
    auto field = sampleField();
    field.settings.lineCount = 400;
    field.surfaceWidth = 620;
    field.surfaceHeight = 305;

    for (int round = 0; round < 60; ++round)
    {
        FlowRenderWorker worker;

        for (int request = 0; request < (round % 5); ++request)
        {
            field.time += 0.5f;
            worker.publish (field);
            worker.requestRender();
            worker.withFrontBuffer ([] (const FlowLineBuffer& b)
            {
                for (const auto& line : b.lines)
                {
                    if (line.visible && ! line.points.empty())
                        (void) line.points.back();
                }
            });
        }

        if (round % 7 == 0)
        {
            ASSERT_TRUE (waitFor ([&] { return worker.getCompletedRenders() >= 1 || round % 5 == 0; }));
        }
    }
}

namespace
{
/** A buffer with one hand-made line through the given points (no marker). */
FlowLineBuffer bufferWithLine (std::initializer_list<juce::Point<float>> points, float width = 1.0f, bool visible = true)
{
    FlowLineBuffer buffer;
    buffer.lines.resize (1);
    auto& line = buffer.lines[0];
    line.alpha = 1.0f;
    line.width = width;
    line.visible = visible;
    line.markerKind = 0;

    line.points.assign (points.begin(), points.end());
    return buffer;
}

/** Sum of the alpha (0..1) of one pixel column, or of one row when row is true. */
float coverageAcross (const juce::Image& image, int index, bool row = false)
{
    float sum = 0.0f;
    const int n = row ? image.getWidth() : image.getHeight();

    for (int i = 0; i < n; ++i)
        sum += (row ? image.getPixelAt (i, index) : image.getPixelAt (index, i)).getFloatAlpha();

    return sum;
}
} // namespace

TEST (FlowField, LinePictureStrokesCarryTheirWidthInEveryDirection)
{
    // A stroke of width w puts w of coverage across each column (or row, for steep strokes),
    // stretched by the slope so diagonal strokes are as heavy as straight ones.
    // On a display with two device pixels per pixel the picture doubles and so does the stroke.
    struct Case { const char* what; juce::Point<float> from, to; float width, scale, expectedAcross; bool acrossRows; };
    const Case cases[] {
        { "horizontal", { 5.0f, 20.3f }, { 75.0f, 20.3f }, 1.0f, 1.0f, 1.0f, false },
        { "vertical", { 40.2f, 2.0f }, { 40.2f, 38.0f }, 1.0f, 1.0f, 1.0f, true },
        { "diagonal", { 5.0f, 5.0f }, { 35.0f, 35.0f }, 1.0f, 1.0f, std::sqrt (2.0f), false },
        { "shallow", { 5.0f, 10.0f }, { 75.0f, 30.0f }, 1.0f, 1.0f, std::sqrt (1.0f + (20.0f / 70.0f) * (20.0f / 70.0f)), false },
        { "wide horizontal", { 5.0f, 20.0f }, { 75.0f, 20.0f }, 3.0f, 1.0f, 3.0f, false },
        { "horizontal at scale 2", { 5.0f, 20.3f }, { 75.0f, 20.3f }, 1.0f, 2.0f, 2.0f, false },
    };

    for (const auto& c : cases)
    {
        auto buffer = bufferWithLine ({ c.from, c.to }, c.width);
        drawLinePicture (buffer, 80, 40, juce::Colours::black, 1.0f, c.scale);
        ASSERT_EQ (buffer.picture.getBounds(), juce::Rectangle<int> (0, 0, 80, 40) * c.scale) << c.what;

        const auto mid = (c.from + c.to) / 2.0f * c.scale;
        const int index = c.acrossRows ? (int) mid.y : (int) mid.x;
        EXPECT_NEAR (coverageAcross (buffer.picture, index, c.acrossRows), c.expectedAcross, 0.03f) << c.what;
    }
}

TEST (FlowField, LinePictureShowsNoSeamsAtJointsAndUsesTheColour)
{
    // The same straight line drawn as one segment and as thirty short steps gives the same pixels:
    // joints between steps neither darken nor leave gaps.
    auto whole = bufferWithLine ({ { 4.0f, 7.4f }, { 94.0f, 37.4f } });
    auto stepped = bufferWithLine ({ { 4.0f, 7.4f } });

    for (int i = 1; i <= 30; ++i)
        stepped.lines[0].points.push_back ({ 4.0f + 3.0f * (float) i, 7.4f + (float) i });

    const juce::Colour colour (0xff336699);
    drawLinePicture (whole, 100, 45, colour, 0.75f);
    drawLinePicture (stepped, 100, 45, colour, 0.75f);

    int differing = 0, drawn = 0;

    for (int y = 0; y < 45; ++y)
    {
        for (int x = 0; x < 100; ++x)
        {
            const auto a = whole.picture.getPixelAt (x, y), b = stepped.picture.getPixelAt (x, y);
            differing += std::abs ((int) a.getAlpha() - (int) b.getAlpha()) > 3 ? 1 : 0;

            if (a.getAlpha() > 0)
            {
                ++drawn;
                EXPECT_LE (a.getAlpha(), 192) << "alpha scale 0.75 of an opaque colour";
                const auto opaque = a.withAlpha ((juce::uint8) 255);
                EXPECT_LE (std::abs ((int) opaque.getRed() - (int) colour.getRed()) + std::abs ((int) opaque.getBlue() - (int) colour.getBlue()), 16)
                    << opaque.toDisplayString (true);
            }
        }
    }

    EXPECT_GT (drawn, 90);
    EXPECT_EQ (differing, 0);

    // A second picture into the same buffer starts from a clear image.
    stepped.lines[0].points.clear();
    drawLinePicture (stepped, 100, 45, colour, 1.0f);
    EXPECT_EQ (coverageAcross (stepped.picture, 50), 0.0f);
}

TEST (FlowField, LinePictureDrawsMarkersOfHiddenLinesButNotTheirPaths)
{
    auto buffer = bufferWithLine ({ { 5.0f, 5.0f }, { 55.0f, 5.0f } }, 1.0f, false);
    auto& line = buffer.lines[0];
    line.seedX = 30.0f;
    line.seedY = 25.0f;
    line.markerSize = 4.0f;
    line.markerKind = 1;

    drawLinePicture (buffer, 60, 40, juce::Colours::black, 1.0f);
    EXPECT_EQ (coverageAcross (buffer.picture, 5, true), 0.0f) << "a hidden line's path was drawn";
    EXPECT_GT (buffer.picture.getPixelAt (30, 25).getAlpha(), 200) << "its marker is missing";
}

TEST (FlowField, PictureTilesJoinRunsAndStayInsideThePicture)
{
    // A 100 x 40 picture has 7 x 3 tiles of 16 pixels, the last column and row cut short.
    constexpr int t = PictureTiles::tileSize;
    PictureTiles tiles;
    tiles.reset (100, 40);
    EXPECT_TRUE (tiles.isEmpty());
    EXPECT_TRUE (tiles.markedSpan (0, 2).isEmpty());

    tiles.markPixel (0, 0);                          // tile (0, 0)
    tiles.markPixel (3 * t + 5, 5);                  // tile (3, 0): two clear tiles after the first
    tiles.markArea ({ 97, 35, 50, 50 });             // tile (6, 2) only: the rest lies outside
    tiles.markArea ({ -30, -30, 10, 10 });           // nothing
    EXPECT_FALSE (tiles.isEmpty());

    struct Case { int joinGap; std::vector<juce::Rectangle<int>> expected; };
    const Case cases[] {
        { 0, { { 0, 0, t, t }, { 3 * t, 0, t, t }, { 6 * t, 2 * t, 100 - 6 * t, 40 - 2 * t } } },
        { 1, { { 0, 0, t, t }, { 3 * t, 0, t, t }, { 6 * t, 2 * t, 100 - 6 * t, 40 - 2 * t } } },
        { 2, { { 0, 0, 4 * t, t }, { 6 * t, 2 * t, 100 - 6 * t, 40 - 2 * t } } },
    };

    for (const auto& c : cases)
    {
        const auto list = tiles.toRectangles (c.joinGap);

        EXPECT_EQ (list.getNumRectangles(), (int) c.expected.size()) << "join gap " << c.joinGap;

        for (const auto& r : c.expected)
            EXPECT_TRUE (list.containsRectangle (r)) << "join gap " << c.joinGap << ": " << r.toString();

        EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (0, 0, 100, 40)) << "join gap " << c.joinGap;
    }

    EXPECT_EQ (tiles.markedSpan (0, 0), juce::Rectangle<int> (0, 0, 4 * t, t));
    EXPECT_EQ (tiles.markedSpan (1, 1), juce::Rectangle<int>());
    EXPECT_EQ (tiles.markedSpan (1, 9), juce::Rectangle<int> (6 * t, t, 100 - 6 * t, 40 - t));
}

namespace
{
/** A buffer of hand-made lines: a short horizontal stroke at the given height and a hidden line
    with a square marker at the given point. */
std::vector<FlowLineRecord> strokeAndMarker (float lineY, juce::Point<float> marker)
{
    std::vector<FlowLineRecord> lines (2);
    lines[0].points = { { 20.0f, lineY }, { 40.0f, lineY }, { 60.0f, lineY } };
    lines[0].alpha = 1.0f;
    lines[1].visible = false;
    lines[1].alpha = 1.0f;
    lines[1].markerKind = 3;
    lines[1].markerSize = 3.0f;
    lines[1].seedX = marker.x;
    lines[1].seedY = marker.y;
    return lines;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;

    int n = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return n;
}
} // namespace

TEST (FlowPictures, RedrawOnlyLinesThatMoveVisiblyAndOnlyWhereTheyWere)
{
    const FlowArea area { 10.0f, 0.0f, 280.0f, 195.0f };
    const FlowPictures::Style style { 300, 200, 1.0f, juce::Colours::white, 1.0f };
    FlowPictures pictures;
    juce::RectangleList<int> changed;

    ASSERT_TRUE (pictures.update (strokeAndMarker (20.5f, { 250.0f, 30.0f }), area, style, 0.5f, changed));
    pictures.swap();
    EXPECT_EQ (changed.getBounds(), juce::Rectangle<int> (0, 0, 300, 200)) << "a first picture is new everywhere";

    // A move of under half a pixel is not drawn; the same lines again bring no picture either.
    changed.clear();
    EXPECT_FALSE (pictures.update (strokeAndMarker (20.9f, { 250.3f, 30.3f }), area, style, 0.5f, changed));
    EXPECT_FALSE (pictures.update (strokeAndMarker (20.5f, { 250.0f, 30.0f }), area, style, 0.5f, changed));
    EXPECT_TRUE (changed.isEmpty());

    // Moving the stroke down by 0.7 and the marker far away redraws both, where they were and
    // where they are, and nothing in between.
    ASSERT_TRUE (pictures.update (strokeAndMarker (21.2f, { 100.0f, 170.0f }), area, style, 0.5f, changed));
    pictures.swap();
    EXPECT_EQ (pictures.getLinesRedrawn(), 2);

    for (const auto p : { juce::Point<int> (40, 21), juce::Point<int> (250, 30), juce::Point<int> (100, 170) })
        EXPECT_TRUE (changed.containsPoint (p)) << p.toString();

    EXPECT_FALSE (changed.intersectsRectangle ({ 0, 64, 64, 64 })) << "nothing changed there";
    EXPECT_FALSE (changed.intersectsRectangle ({ 150, 80, 60, 40 })) << "nothing changed there";

    const auto& shown = pictures.front();
    EXPECT_EQ (shown.picture.getPixelAt (250, 30).getAlpha(), 0) << "the old marker is still there";
    EXPECT_GT (shown.picture.getPixelAt (100, 170).getAlpha(), 200) << "the new marker is missing";
    EXPECT_EQ (shown.lines[0].points[0].y, 21.2f);

    // Only the marker moves: the stroke keeps its drawing, and only the marker's tiles change.
    changed.clear();
    ASSERT_TRUE (pictures.update (strokeAndMarker (21.2f, { 180.0f, 100.0f }), area, style, 0.5f, changed));
    pictures.swap();
    EXPECT_EQ (pictures.getLinesRedrawn(), 1);
    EXPECT_FALSE (changed.containsPoint ({ 40, 21 }));

    // A change of colour or pixel scale draws everything again.
    for (const auto& other : { FlowPictures::Style { 300, 200, 1.0f, juce::Colours::red, 1.0f },
                               FlowPictures::Style { 300, 200, 2.0f, juce::Colours::red, 1.0f } })
    {
        changed.clear();
        ASSERT_TRUE (pictures.update (strokeAndMarker (21.2f, { 180.0f, 100.0f }), area, other, 0.5f, changed));
        pictures.swap();
        EXPECT_EQ (changed.getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
        EXPECT_EQ (pictures.front().picture.getWidth(), juce::roundToInt (300.0f * other.pixelScale));
    }
}

TEST (FlowPictures, SkippedRedrawsStayWithinHalfAPixelOfFullRateAtEveryMoment)
{
    // Two picture pairs follow the same art frame by frame: one draws every line that moved at
    // all (the full-rate pictures), the other only lines that would move by more than half a
    // device pixel. Through a table of moments (at rest, a parameter change sweeping the field,
    // the signal coming and going, the clocks running on) every line of the skipping pictures
    // stays within half a device pixel of its full-rate place and within half a step of its
    // alpha, each picture is exactly the picture of its lines drawn whole, and at rest most lines
    // are not drawn again from frame to frame.
    struct Moment { const char* what; int frames; float offsetStep, level; };
    const Moment moments[] {
        { "at rest", 60, 0.0f, 0.0f },
        { "parameter change", 12, 3.0f, 0.0f },
        { "at rest after it", 30, 0.0f, 0.0f },
        { "signal arrives", 6, 0.0f, 0.6f },
        { "steady signal", 30, 0.0f, 0.6f },
        { "signal gone", 10, 0.0f, 0.0f },
    };

    for (float pixelScale : { 1.0f, 2.0f })
    {
        auto field = sampleField();
        field.level = 0.0f;
        const FlowArea area = field.area;
        const int width = 620, height = 305;
        std::atomic<bool> noStop { false };
        std::vector<FlowLineRecord> traced;
        FlowPictures fullRate, skipping;

        for (const auto& moment : moments)
        {
            int redrawn = 0, lines = 0;

            for (int frame = 0; frame < moment.frames; ++frame)
            {
                // One 40 ms tick of the clocks; a parameter change moves the smoothed offset.
                field.time += 0.018f;
                field.phase += 0.0072f;
                field.offsetX += moment.offsetStep;
                field.level = moment.level;
                ASSERT_TRUE (renderLines (traced, field, noStop));

                const FlowPictures::Style style { width, height, pixelScale, juce::Colour (0xffb0c4de), 0.5f + 0.5f * field.level };
                juce::RectangleList<int> changed;

                if (fullRate.update (traced, area, style, 0.0f, changed))
                    fullRate.swap();

                const bool drew = skipping.update (traced, area, style, 0.5f, changed);

                if (drew)
                    skipping.swap();

                redrawn += drew ? skipping.getLinesRedrawn() : 0;
                lines += (int) traced.size();

                const auto& reference = fullRate.front().lines;
                const auto& shown = skipping.front().lines;
                ASSERT_EQ (reference.size(), shown.size());

                for (size_t i = 0; i < shown.size(); ++i)
                {
                    ASSERT_EQ (shown[i].points.size(), reference[i].points.size()) << moment.what << ", line " << i;
                    ASSERT_LE (std::abs (shown[i].alpha - reference[i].alpha) * 255.0f, 0.5f) << moment.what << ", line " << i;
                    ASSERT_LE (std::hypot (shown[i].seedX - reference[i].seedX, shown[i].seedY - reference[i].seedY) * pixelScale, 0.5f);

                    for (size_t p = 0; p < shown[i].points.size(); ++p)
                        ASSERT_LE (shown[i].points[p].getDistanceFrom (reference[i].points[p]) * pixelScale, 0.5f)
                            << moment.what << ", frame " << frame << ", line " << i << ", point " << p;
                }
            }

            // Kept in place only tile by tile, each picture still equals its lines drawn afresh.
            for (const auto* pictures : { &fullRate, &skipping })
            {
                FlowLineBuffer whole;
                whole.lines = pictures->front().lines;
                drawLinePicture (whole, width, height, juce::Colour (0xffb0c4de), 1.0f, pixelScale);
                ASSERT_EQ (differingPixels (whole.picture, pictures->front().picture), 0) << moment.what << " at scale " << pixelScale;
            }

            if (std::string (moment.what) == "at rest" || std::string (moment.what) == "steady signal")
            {
                EXPECT_LT (redrawn, lines / 3) << moment.what << ": lines at rest should mostly keep their drawing";
            }

            if (std::string (moment.what) == "parameter change")
            {
                EXPECT_GT (redrawn, lines * 9 / 10) << "a parameter change must redraw at full rate";
            }
        }
    }
}

