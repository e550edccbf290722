#include "gui/art/FlowField.h"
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
    std::vector<juce::Point<float>> points;

    struct Case { int lineCount; size_t expectedLines; float markerOnly; };
    const Case cases[] { { 64, 64, 0.0f }, { 5000, 1000, 0.0f }, { 0, 0, 0.0f }, { 64, 64, 1.0f } };

    for (const auto& c : cases)
    {
        auto field = sampleField();
        field.settings.lineCount = c.lineCount;
        field.settings.markerOnly = c.markerOnly;
        FlowLineBuffer buffer;
        renderLines (buffer, field, noStop, points);

        ASSERT_TRUE (buffer.completed);
        ASSERT_EQ (buffer.lines.size(), c.expectedLines);
        EXPECT_EQ (buffer.area.width, field.area.width);

        int visible = 0;

        for (const auto& line : buffer.lines)
        {
            EXPECT_GE (line.markerKind, 1);
            EXPECT_EQ (line.visible, ! line.path.isEmpty()) << "a visible line needs a path, a hidden one has none";
            visible += line.visible ? 1 : 0;

            if (line.visible)
            {
                const juce::Rectangle<float> area { field.area.x, field.area.y, field.area.width, field.area.height };
                EXPECT_TRUE (line.path.getBounds().intersects (area));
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
    // The render traces several lines side by side; each must come out exactly as the line traced
    // alone from its seed, with lengths and octave counts differing from line to line.
    auto field = sampleField();
    field.settings.lineCount = 150;
    field.settings.stepsMin = 5;
    field.settings.stepsMax = 400;
    field.settings.octavesMin = 1;
    field.settings.octavesMax = 5;

    std::atomic<bool> noStop { false };
    std::vector<juce::Point<float>> scratch, alone;
    FlowLineBuffer buffer;
    renderLines (buffer, field, noStop, scratch);
    ASSERT_TRUE (buffer.completed);

    int traced = 0;

    for (size_t t = 0; t < buffer.lines.size(); ++t)
    {
        const auto& line = buffer.lines[t];
        const auto& row = flowLineTable()[t];
        const auto look = flowLineLook (field.settings, row);
        traceFlowLine (field, { line.seedX, line.seedY }, look.steps, 2.0f + 2.0f * row[FlowLineParameters::stepLength],
                       look.octaves, false, alone);

        std::vector<juce::Point<float>> drawn;

        for (juce::Path::Iterator it (line.path); it.next();)
            drawn.push_back ({ it.x1, it.y1 });

        if (line.visible)
        {
            ++traced;
            ASSERT_EQ (drawn, alone) << "line " << t;
        }
    }

    EXPECT_GT (traced, 100);
}

TEST (FlowField, RenderIsRepeatableAndStopsWhenAsked)
{
    const auto field = sampleField();
    std::atomic<bool> noStop { false }, stopNow { true };
    std::vector<juce::Point<float>> points;

    FlowLineBuffer first, second;
    renderLines (first, field, noStop, points);
    renderLines (second, field, noStop, points);
    renderLines (second, field, noStop, points); // reused records give the same picture

    ASSERT_EQ (first.lines.size(), second.lines.size());

    for (size_t i = 0; i < first.lines.size(); ++i)
    {
        EXPECT_EQ (first.lines[i].path.toString(), second.lines[i].path.toString()) << "line " << i;
        EXPECT_EQ (first.lines[i].seedX, second.lines[i].seedX);
    }

    FlowLineBuffer stopped;
    renderLines (stopped, field, stopNow, points);
    EXPECT_FALSE (stopped.completed);
}

TEST (FlowRenderWorker, RendersOnRequestIntoTheFrontBuffer)
{
    FlowRenderWorker worker;
    EXPECT_TRUE (worker.isRunning());

    worker.withFrontBuffer ([] (const FlowLineBuffer& b) { EXPECT_FALSE (b.completed); });

    worker.publish (sampleField());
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
                    if (line.visible)
                        (void) line.path.getBounds();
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

    bool first = true;

    for (auto p : points)
    {
        if (first)
            line.path.startNewSubPath (p);
        else
            line.path.lineTo (p);

        first = false;
    }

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
    auto stepped = bufferWithLine ({});
    stepped.lines[0].path.startNewSubPath (4.0f, 7.4f);

    for (int i = 1; i <= 30; ++i)
        stepped.lines[0].path.lineTo (4.0f + 3.0f * (float) i, 7.4f + (float) i);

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
    stepped.lines[0].path.clear();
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

TEST (FlowField, ChangedAreaCoversWhatMovedAndNothingElse)
{
    // Two pictures of a short line and a marker; the second moves the line down a little and the
    // marker far away. The picture drawn twice into the same buffer keeps nothing of the first.
    const auto picture = [] (FlowLineBuffer& buffer, float lineY, juce::Point<float> marker)
    {
        buffer.lines.resize (2);
        buffer.lines[0].path.clear();
        buffer.lines[0].path.startNewSubPath (20.0f, lineY);
        buffer.lines[0].path.lineTo (60.0f, lineY);
        buffer.lines[0].alpha = 1.0f;
        buffer.lines[1].visible = false;
        buffer.lines[1].alpha = 1.0f;
        buffer.lines[1].markerKind = 3;
        buffer.lines[1].markerSize = 3.0f;
        buffer.lines[1].seedX = marker.x;
        buffer.lines[1].seedY = marker.y;
        drawLinePicture (buffer, 300, 200, juce::Colours::white, 1.0f);
    };

    FlowLineBuffer before, now, never;
    picture (before, 20.5f, { 250.0f, 30.0f });
    picture (now, 20.5f, { 250.0f, 30.0f });
    EXPECT_TRUE (changedArea (now, before).isEmpty()) << "the same picture changed";
    EXPECT_EQ (changedArea (now, never).getBounds(), juce::Rectangle<int> (0, 0, 300, 200)) << "a first picture is new everywhere";

    picture (now, 21.2f, { 100.0f, 170.0f });
    const auto changed = changedArea (now, before);

    for (const auto p : { juce::Point<int> (40, 21), juce::Point<int> (250, 30), juce::Point<int> (100, 170) })
        EXPECT_TRUE (changed.containsPoint (p)) << p.toString();

    EXPECT_FALSE (changed.intersectsRectangle ({ 0, 64, 64, 64 })) << "nothing changed there";
    EXPECT_LT (changed.getBounds().getWidth() * changed.getBounds().getHeight(), 300 * 200);

    // Redrawn in place: the old marker is gone, the new one is there.
    picture (before, 21.2f, { 100.0f, 170.0f });
    EXPECT_EQ (before.picture.getPixelAt (250, 30).getAlpha(), 0);
    EXPECT_GT (before.picture.getPixelAt (100, 170).getAlpha(), 200);
    EXPECT_TRUE (changedArea (before, now).isEmpty());

    // Another scale is another picture.
    drawLinePicture (before, 300, 200, juce::Colours::white, 1.0f, 2.0f);
    EXPECT_EQ (changedArea (before, now).getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
}
