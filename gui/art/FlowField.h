#pragma once

#include "gui/art/FlowSettings.h"

#include <juce_graphics/juce_graphics.h>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace bo::gui
{

/** The mathematics of the parameter art: hashes, value noise, the flow direction at a point and the
    tracing of flow lines. Everything here is a pure function of its arguments (single-precision
    floats, unsigned 32-bit wrap-around integers), so the render worker and paint get the same
    picture from the same state, and two arts with the same state draw the same lines. */
namespace flow
{
    constexpr float pi = 3.1415927f;
    constexpr float halfPi = 1.5707964f;
    constexpr float twoPi = 6.2831855f;
    constexpr float eighthTurn = 0.7853982f;

    /** Fixed seeds of the noise octaves (and of the per-line table's keys). */
    constexpr std::array<std::uint32_t, 32> octaveSeeds {
        191992145u, 1866972598u, 773679799u, 2576638500u, 2783768973u, 2005532482u, 546569043u, 1791458448u,
        641997193u, 2478624142u, 2010708399u, 2949632444u, 550225221u, 624702618u, 4224025035u, 1319521704u,
        3764940993u, 2501443686u, 1319661479u, 2447809620u, 2680838141u, 4205100274u, 2128764739u, 2956667328u,
        443119353u, 2663233086u, 373402783u, 1586045420u, 826378677u, 1742403658u, 3273552827u, 1490841816u };

    /** One PCG step and its RXS-M-XS output permutation, as a float in [0, 1]. */
    float pcgHash (std::uint32_t x) noexcept;

    /** The MurmurHash3 block-mixing step: rotate left 13, times 5, plus 0xe6546b64. */
    std::uint32_t murmurStep (std::uint32_t x) noexcept;

    /** pcgHash (murmurStep (c ^ salt)): an independent uniform number per salt. */
    float saltedHash (std::uint32_t c, std::uint32_t salt) noexcept;

    /** A parabola sine with one refinement step (error below 0.001), and its cosine. */
    float fastSin (float x) noexcept;
    inline float fastCos (float x) noexcept { return fastSin (x + halfPi); }

    /** Smoothstep-interpolated value noise from hashed lattice corners, in [0, 1]. */
    float hashValueNoise (float x, float y, std::uint32_t seed) noexcept;

    /** The four corner values of the last lattice cell one noise layer looked at. A traced line
        moves a few pixels per step while a cell spans tens of pixels, so consecutive points mostly
        share a cell and its hashes need not be computed again. */
    struct NoiseCell
    {
        int ix = 0, iy = 0;
        std::uint32_t seed = 0;
        bool valid = false;
        float h00 = 0.0f, h10 = 0.0f, h01 = 0.0f, h11 = 0.0f;
    };

    /** hashValueNoise, taking the corners from the cell when the point lies in it and storing
        them there otherwise: the same value either way. */
    float hashValueNoise (float x, float y, std::uint32_t seed, NoiseCell& cell) noexcept;

    /** The noise the settings select. Only the hash value noise is drawn by this system. */
    float sampleNoise (const FlowSettings& settings, float x, float y, std::uint32_t seed) noexcept;

    constexpr float lerp (float from, float to, float amount) noexcept { return from + (to - from) * amount; }
} // namespace flow

/** Eleven uniform numbers that give one flow line its look: seed x and y fractions, steps, alpha,
    width, marker size, octaves, drift, marker kind, marker-only test and step length. */
struct FlowLineParameters
{
    enum Column { seedX, seedY, steps, alpha, width, markerSize, octaves, drift, markerKind, markerOnly, stepLength, numColumns };
    std::array<float, numColumns> r {};

    float operator[] (Column c) const noexcept { return r[(size_t) c]; }

    /** The row of a key: the seed x fraction is pcgHash (key), every other column a salted hash. */
    static FlowLineParameters forKey (std::uint32_t key) noexcept;
};

constexpr int maxFlowLines = 1000;

/** The per-line table: row i belongs to the key i x 7331 + octave seed [i mod 32]. Computed once
    per process and never changed, so any thread may read it. */
const std::array<FlowLineParameters, maxFlowLines>& flowLineTable();

/** A line's drawing values derived from its parameter row and the settings. */
struct FlowLineLook
{
    int steps = 0;
    int octaves = 1;
    float alpha = 0.0f;
    float width = 1.0f;
    float markerSize = 0.0f;
    int markerKind = 0;
};

FlowLineLook flowLineLook (const FlowSettings& settings, const FlowLineParameters& row) noexcept;

/** The rectangle the flow lines are traced in; its edges count as inside. */
struct FlowArea
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    bool contains (juce::Point<float> p) const noexcept
    {
        return x <= p.x && p.x <= x + width && y <= p.y && p.y <= y + height;
    }
};

/** The state a flow field is evaluated against: what the timer publishes to the render worker
    every tick, and what paint builds from the art's current state for the user's seed lines. */
struct FlowSnapshot
{
    float offsetX = 0.0f, offsetY = 0.0f, scale = 1.0f, angle = 0.0f;
    float gain = 0.5f, frequency = 0.5f;
    float cosAngle = 1.0f, sinAngle = 0.0f;
    float time = 0.0f, phase = 0.0f, level = 0.0f;
    FlowSettings settings;
    FlowArea area;
    float pivotX = 0.0f, pivotY = 0.0f;
    int surfaceWidth = 0, surfaceHeight = 0;   // the art's size: the picture the lines are drawn into
    float pixelScale = 1.0f;                   // device pixels per component pixel on its display
    juce::Colour colour;                       // the theme's art colour when the snapshot was taken
};

/** The last cell of every noise layer flowAngleAt reads: one per octave and one for the
    curviness of the snapping. Scratch state of one tracing thread; a fresh one gives the same
    angles as none. */
struct FlowNoiseCache
{
    static constexpr int cachedOctaves = 15;
    std::array<flow::NoiseCell, cachedOctaves> octaves;
    flow::NoiseCell curviness;
};

/** The flow direction in radians at a point: three noise octaves over the offset, rotated and
    scaled plane, turned by the clocks and the level, and (with snapping) pulled towards the
    nearest of the eight compass directions, keeping only a noise-chosen share of the deviation. */
float flowAngleAt (const FlowSnapshot& field, float x, float y, int octaves, bool snapping) noexcept;

/** flowAngleAt reusing the noise cells of the previous call (see FlowNoiseCache). */
float flowAngleAt (const FlowSnapshot& field, float x, float y, int octaves, bool snapping,
                   FlowNoiseCache& cache) noexcept;

/** Traces one flow line from the start point: each step moves stepLength along the flow direction
    (reversed when tracing backward). Once the line has been inside the field area, the first point
    outside it is the last one. The points (at most steps + 1) replace the vector's contents. */
void traceFlowLine (const FlowSnapshot& field, juce::Point<float> start, int steps, float stepLength,
                    int octaves, bool backward, std::vector<juce::Point<float>>& points);

/** One traced line, ready to draw: the points of its one run of straight segments (none for a
    line that is not drawn), its look and its seed point, where its marker sits. */
struct FlowLineRecord
{
    std::vector<juce::Point<float>> points;
    float alpha = 0.0f;
    float width = 1.0f;
    float seedX = 0.0f, seedY = 0.0f;
    float markerSize = 0.0f;
    int markerKind = 0;
    bool visible = true;
};

/** How many lines renderLines traces side by side: four, or as many as the processor's vector
    registers hold (eight with AVX2). Both give the same lines; four is a test seam. */
enum class TracingLanes
{
    four,
    widest
};

/** Traces every flow line of the snapshot into the records (one per line, lineCount of them, at
    most maxFlowLines), reusing their point storage from render to render. Returns false, leaving
    the records half done, when the stop flag is raised; true when every line is traced.

    Several lines are traced side by side on vector registers, each step of each line with the
    same single-precision operations in the same order as flowAngleAt and traceFlowLine, so every
    line comes out exactly as traced alone. */
bool renderLines (std::vector<FlowLineRecord>& lines, const FlowSnapshot& snapshot, const std::atomic<bool>& stop,
                  TracingLanes lanes = TracingLanes::widest);

} // namespace bo::gui
