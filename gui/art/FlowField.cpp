#include "gui/art/FlowField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bo::gui
{
namespace flow
{

float pcgHash (std::uint32_t x) noexcept
{
    const std::uint32_t s = x * 747796405u + 2891336453u;
    const std::uint32_t w = ((s >> ((s >> 28u) + 4u)) ^ s) * 277803737u;
    const std::uint32_t u = (w >> 22u) ^ w;
    return (float) u * (1.0f / 4294967296.0f);
}

std::uint32_t murmurStep (std::uint32_t x) noexcept
{
    return ((x << 13u) | (x >> 19u)) * 5u + 3864292196u;
}

float saltedHash (std::uint32_t c, std::uint32_t salt) noexcept
{
    return pcgHash (murmurStep (c ^ salt));
}

float fastSin (float x) noexcept
{
    // Reduce to [-pi, pi], fit a parabola through the zeros and the peak, then blend it with its
    // own square to pull it onto the sine.
    const float k = std::floor (x * 0.15915494f + 0.5f);
    x -= k * twoPi;
    const float y = 1.2732395f * x - 0.4052847f * x * std::abs (x);
    return 0.225f * (y * std::abs (y) - y) + y;
}

namespace
{
    /** The value of one lattice corner of a noise layer. */
    float cornerValue (int ix, int iy, std::uint32_t seed) noexcept
    {
        const auto key = (std::uint32_t) (ix + 1000) ^ (std::uint32_t) (iy + 1000);
        return pcgHash (murmurStep (seed ^ murmurStep (key)));
    }

    float smoothNoise (float x, float y, float fx, float fy, float h00, float h10, float h01, float h11) noexcept
    {
        const float sx = x - fx, sy = y - fy;
        const float wx = sx * sx * (3.0f - 2.0f * sx);
        const float wy = sy * sy * (3.0f - 2.0f * sy);
        return lerp (lerp (h00, h10, wx), lerp (h01, h11, wx), wy);
    }
}

float hashValueNoise (float x, float y, std::uint32_t seed) noexcept
{
    const float fx = std::floor (x), fy = std::floor (y);
    const int ix = (int) fx, iy = (int) fy;
    return smoothNoise (x, y, fx, fy, cornerValue (ix, iy, seed), cornerValue (ix + 1, iy, seed),
                        cornerValue (ix, iy + 1, seed), cornerValue (ix + 1, iy + 1, seed));
}

float hashValueNoise (float x, float y, std::uint32_t seed, NoiseCell& cell) noexcept
{
    const float fx = std::floor (x), fy = std::floor (y);
    const int ix = (int) fx, iy = (int) fy;

    if (! (cell.valid && cell.ix == ix && cell.iy == iy && cell.seed == seed))
    {
        cell = { ix, iy, seed, true, cornerValue (ix, iy, seed), cornerValue (ix + 1, iy, seed),
                 cornerValue (ix, iy + 1, seed), cornerValue (ix + 1, iy + 1, seed) };
    }

    return smoothNoise (x, y, fx, fy, cell.h00, cell.h10, cell.h01, cell.h11);
}

float sampleNoise (const FlowSettings&, float x, float y, std::uint32_t seed) noexcept
{
    // The record can name other noise kinds, but the art always runs with the hash noise.
    return hashValueNoise (x, y, seed);
}

} // namespace flow

using namespace flow;

FlowLineParameters FlowLineParameters::forKey (std::uint32_t key) noexcept
{
    static constexpr std::array<std::uint32_t, numColumns> salts { 0, 1, 100, 101, 102, 103, 104, 105, 106, 200, 2 };

    FlowLineParameters row;
    row.r[seedX] = pcgHash (key);

    for (size_t c = 1; c < (size_t) numColumns; ++c)
        row.r[c] = saltedHash (key, salts[c]);

    return row;
}

const std::array<FlowLineParameters, maxFlowLines>& flowLineTable()
{
    static const auto table = []
    {
        std::array<FlowLineParameters, maxFlowLines> rows;

        for (std::uint32_t i = 0; i < (std::uint32_t) maxFlowLines; ++i)
            rows[i] = FlowLineParameters::forKey (i * 7331u + octaveSeeds[i % 32u]);

        return rows;
    }();

    return table;
}

FlowLineLook flowLineLook (const FlowSettings& s, const FlowLineParameters& row) noexcept
{
    using C = FlowLineParameters;
    FlowLineLook look;
    look.steps = s.stepsMin + (int) ((float) (s.stepsMax - s.stepsMin) * row[C::steps]);
    look.octaves = s.octavesMin + (int) ((float) (s.octavesMax - s.octavesMin) * row[C::octaves]);
    look.alpha = lerp (s.opacityMin, s.opacityMax, row[C::alpha]);
    look.width = lerp (s.widthMin, s.widthMax, row[C::width]);
    look.markerSize = lerp (s.markerMin, s.markerMax, row[C::markerSize]);
    look.markerKind = s.markerType == 8 ? std::clamp (1 + (int) (7.0f * row[C::markerKind]), 1, 7)
                                        : s.markerType;
    return look;
}

namespace
{
/** The flow angle with the noise layers read through noise (layer, x, y, seed), where layer is the
    octave index or -1 for the curviness. */
template <typename Noise>
float angleAt (const FlowSnapshot& field, float x, float y, int octaves, bool snapping, Noise&& noise) noexcept
{
    x += field.offsetX;
    y += field.offsetY;

    if (std::abs (field.angle) > 0.001f)
    {
        const float dx = x - field.pivotX, dy = y - field.pivotY;
        x = dx * field.cosAngle - dy * field.sinAngle + field.pivotX;
        y = dy * field.cosAngle + dx * field.sinAngle + field.pivotY;
    }

    x *= field.scale;
    y *= field.scale;

    // Octaves of value noise, each at twice the frequency and half the weight of the one before.
    float f = (field.frequency * 0.6f + 0.6f) * 0.005f;
    float amplitude = 1.0f, sum = 0.0f, total = 0.0f;

    for (int o = 0; o < octaves; ++o)
    {
        const float v = noise (o, f * x, f * y, octaveSeeds[(size_t) (o % 32)]);
        sum += (v - 0.5f) * amplitude;
        total += amplitude;
        amplitude *= 0.5f;
        f *= 2.0f;
    }

    const float theta = field.time * 0.01f + field.level * 0.2f + field.settings.timeOffset * pi
                      + (sum / total) * twoPi * (field.gain * 0.8f + 1.0f);

    if (! snapping)
        return theta;

    // Snap to the nearest multiple of 45 degrees, then give back a share of the deviation d that
    // grows smoothly with |d| and with a slowly varying curviness l: straight runs with soft turns.
    const auto& s = field.settings;
    const float l = s.curvinessMin + (s.curvinessMax - s.curvinessMin) * noise (-1, 0.002f * x, 0.002f * y, octaveSeeds[10]);

    float o = std::fmod (theta, twoPi);
    if (o < 0.0f)
        o += twoPi;

    const float r = std::round (o / eighthTurn) * eighthTurn;
    float d = o - r;
    if (d > pi)
        d -= twoPi;
    if (d < -pi)
        d += twoPi;

    const float t = 2.0f * std::abs (d) / eighthTurn;
    return r + d * (l * (3.0f - 2.0f * t) * t * t + 0.5f * l * (1.0f - l));
}
} // namespace

float flowAngleAt (const FlowSnapshot& field, float x, float y, int octaves, bool snapping) noexcept
{
    return angleAt (field, x, y, octaves, snapping, [&field] (int, float nx, float ny, std::uint32_t seed)
    {
        return sampleNoise (field.settings, nx, ny, seed);
    });
}

float flowAngleAt (const FlowSnapshot& field, float x, float y, int octaves, bool snapping,
                   FlowNoiseCache& cache) noexcept
{
    // The art only draws the hash noise, which is what the cells hold.
    return angleAt (field, x, y, octaves, snapping, [&cache] (int layer, float nx, float ny, std::uint32_t seed)
    {
        if (layer < 0)
            return hashValueNoise (nx, ny, seed, cache.curviness);

        if (layer < FlowNoiseCache::cachedOctaves)
            return hashValueNoise (nx, ny, seed, cache.octaves[(size_t) layer]);

        return hashValueNoise (nx, ny, seed);
    });
}

namespace
{
/** One tracing step: the point stepLength further along the flow (against it when backward). */
inline juce::Point<float> flowStep (const FlowSnapshot& field, juce::Point<float> p, float stepLength, int octaves,
                                    bool snapping, bool backward, FlowNoiseCache& cache) noexcept
{
    float theta = flowAngleAt (field, p.x, p.y, octaves, snapping, cache);
    if (backward)
        theta += pi;

    return { p.x + stepLength * fastCos (theta), p.y + stepLength * fastSin (theta) };
}
} // namespace

void traceFlowLine (const FlowSnapshot& field, juce::Point<float> start, int steps, float stepLength,
                    int octaves, bool backward, std::vector<juce::Point<float>>& points)
{
    points.clear();
    points.push_back (start);

    const bool snapping = ! field.settings.disableSnapping;
    bool entered = field.area.contains (start);
    auto p = start;
    FlowNoiseCache cache;

    for (int step = 1; step <= steps; ++step)
    {
        p = flowStep (field, p, stepLength, octaves, snapping, backward, cache);
        points.push_back (p);

        if (field.area.contains (p))
            entered = true;
        else if (entered)
            break;
    }
}

namespace
{
    /** The vector registers the tracing runs on: N single-precision lanes, their 32-bit integer
        masks and the doubles fmod works in. Four lanes fit every x86-64 processor; eight need AVX2. */
    template <int N>
    struct LaneTypes;

    template <>
    struct LaneTypes<4>
    {
        using F = float __attribute__ ((vector_size (16)));
        using I = std::int32_t __attribute__ ((vector_size (16)));
        using D = double __attribute__ ((vector_size (32)));
    };

    template <>
    struct LaneTypes<8>
    {
        using F = float __attribute__ ((vector_size (32)));
        using I = std::int32_t __attribute__ ((vector_size (32)));
        using D = double __attribute__ ((vector_size (64)));
    };

    /** N single-precision lanes, and the helpers the tracing needs on them. Every helper gives, in
        each lane, exactly what its scalar counterpart gives (std::floor, std::round, std::fmod and
        std::abs on floats), so lines traced side by side come out as each traced alone. */
    template <int N>
    struct Lanes
    {
        using F = typename LaneTypes<N>::F;
        using I = typename LaneTypes<N>::I;
        using D = typename LaneTypes<N>::D;

        static F toFloat (I v) noexcept { return __builtin_convertvector(v, F); }
        static I truncated (F v) noexcept { return __builtin_convertvector(v, I); }
        static F select (I mask, F a, F b) noexcept { return mask ? a : b; }

        static bool any (I mask) noexcept
        {
            std::int32_t all = 0;

            for (int lane = 0; lane < N; ++lane)
                all |= mask[lane];

            return all != 0;
        }

        static F abs (F x) noexcept
        {
            return (F) ((I) x & 0x7fffffff);
        }

        /** floor for coordinates well inside the int range: truncation, one less where it rounded up
            (a comparison gives -1 where true). */
        static F floor (F x) noexcept
        {
            const F t = toFloat (truncated (x));
            return t + toFloat (t > x);
        }

        /** Rounds half away from zero; x - trunc (x) is exact. */
        static F round (F x) noexcept
        {
            const F t = toFloat (truncated (x));
            const F fraction = x - t;
            return t - toFloat (fraction >= 0.5f) + toFloat (fraction <= -0.5f);
        }

        /** The remainder of x / y with the sign of x, as std::fmod. In double precision the product
            of the truncated quotient and y and its difference to x are exact, and the remainder
            itself always fits a float; a quotient rounded up onto the next whole number is put
            right afterwards. */
        static F fmod (F x, float y) noexcept
        {
            const D xd = __builtin_convertvector(x, D);
            const double yd = (double) y;
            const D quotient = xd / yd;
            const auto whole = __builtin_convertvector(quotient, I);
            D r = xd - __builtin_convertvector(whole, D) * yd;
            r = (xd >= 0.0 && r < 0.0) ? r + yd : r;
            r = (xd < 0.0 && r > 0.0) ? r - yd : r;
            return __builtin_convertvector(r, F);
        }

        static F lerp (F from, F to, F amount) noexcept { return from + (to - from) * amount; }

        static F fastSin (F x) noexcept
        {
            const F k = floor (x * 0.15915494f + 0.5f);
            x -= k * twoPi;
            const F y = 1.2732395f * x - 0.4052847f * x * abs (x);
            return 0.225f * (y * abs (y) - y) + y;
        }

        static F fastCos (F x) noexcept { return fastSin (x + halfPi); }

        /** The corners of the last lattice cell each lane looked at, for one noise layer. */
        struct NoiseCells
        {
            I ix = I {} + INT32_MIN, iy {};
            F h00 {}, h10 {}, h01 {}, h11 {};
        };

        /** hashValueNoise in each lane; lanes outside the mask may hold anything. */
        static F noise (F x, F y, std::uint32_t seed, NoiseCells& cells, I activeLanes) noexcept
        {
            const F fx = floor (x), fy = floor (y);
            const I ix = truncated (fx), iy = truncated (fy);
            const I missed = ((ix != cells.ix) | (iy != cells.iy)) & activeLanes;

            if (any (missed))
            {
                for (int lane = 0; lane < N; ++lane)
                {
                    if (missed[lane] == 0)
                        continue;

                    cells.ix[lane] = ix[lane];
                    cells.iy[lane] = iy[lane];
                    cells.h00[lane] = cornerValue (ix[lane], iy[lane], seed);
                    cells.h10[lane] = cornerValue (ix[lane] + 1, iy[lane], seed);
                    cells.h01[lane] = cornerValue (ix[lane], iy[lane] + 1, seed);
                    cells.h11[lane] = cornerValue (ix[lane] + 1, iy[lane] + 1, seed);
                }
            }

            const F sx = x - fx, sy = y - fy;
            const F wx = sx * sx * (3.0f - 2.0f * sx);
            const F wy = sy * sy * (3.0f - 2.0f * sy);
            return lerp (lerp (cells.h00, cells.h10, wx), lerp (cells.h01, cells.h11, wx), wy);
        }
    };

    /** What flowAngleAt reads from the field, worked out once per render in the same operations. */
    struct LaneField
    {
        explicit LaneField (const FlowSnapshot& field)
            : offsetX (field.offsetX), offsetY (field.offsetY), rotated (std::abs (field.angle) > 0.001f),
              cosAngle (field.cosAngle), sinAngle (field.sinAngle), pivotX (field.pivotX), pivotY (field.pivotY),
              scale (field.scale), baseFrequency ((field.frequency * 0.6f + 0.6f) * 0.005f),
              baseAngle (field.time * 0.01f + field.level * 0.2f + field.settings.timeOffset * pi),
              turnGain (field.gain * 0.8f + 1.0f), curvinessMin (field.settings.curvinessMin),
              curvinessRange (field.settings.curvinessMax - field.settings.curvinessMin),
              snapping (! field.settings.disableSnapping)
        {
        }

        float offsetX, offsetY;
        bool rotated;
        float cosAngle, sinAngle, pivotX, pivotY, scale, baseFrequency, baseAngle, turnGain, curvinessMin, curvinessRange;
        bool snapping;
    };

    /** Noise cells of every layer, per lane: as many octave layers as a lane can use (a layer whose
        index passes 32 shares the slot, and the seed, of the one 32 below), and the curviness. */
    template <int N>
    struct LaneNoise
    {
        std::array<typename Lanes<N>::NoiseCells, 32> octaves;
        typename Lanes<N>::NoiseCells curviness;
    };

    /** flowAngleAt for N points at once; octaves may differ from lane to lane. */
    template <int N>
    typename Lanes<N>::F laneAngles (const LaneField& f, typename Lanes<N>::F x, typename Lanes<N>::F y,
                                     typename Lanes<N>::I octaves, int mostOctaves, typename Lanes<N>::I activeLanes,
                                     LaneNoise<N>& noise) noexcept
    {
        using L = Lanes<N>;
        using F = typename L::F;
        using I = typename L::I;

        x += f.offsetX;
        y += f.offsetY;

        if (f.rotated)
        {
            const F dx = x - f.pivotX, dy = y - f.pivotY;
            x = dx * f.cosAngle - dy * f.sinAngle + f.pivotX;
            y = dy * f.cosAngle + dx * f.sinAngle + f.pivotY;
        }

        x *= f.scale;
        y *= f.scale;

        float frequency = f.baseFrequency, amplitude = 1.0f;
        F sum {}, total {};

        for (int o = 0; o < mostOctaves; ++o)
        {
            const I inLayer = (octaves > o) & activeLanes;
            const F v = L::noise (frequency * x, frequency * y, octaveSeeds[(size_t) (o % 32)], noise.octaves[(size_t) (o % 32)], inLayer);
            sum = L::select (inLayer, sum + (v - 0.5f) * amplitude, sum);
            total = L::select (inLayer, total + amplitude, total);
            amplitude *= 0.5f;
            frequency *= 2.0f;
        }

        const F theta = f.baseAngle + (sum / total) * twoPi * f.turnGain;

        if (! f.snapping)
            return theta;

        const F l = f.curvinessMin + f.curvinessRange * L::noise (0.002f * x, 0.002f * y, octaveSeeds[10], noise.curviness, activeLanes);

        F o = L::fmod (theta, twoPi);
        o = L::select (o < 0.0f, o + twoPi, o);

        const F r = L::round (o / eighthTurn) * eighthTurn;
        F d = o - r;
        d = L::select (d > pi, d - twoPi, d);
        d = L::select (d < -pi, d + twoPi, d);

        const F t = 2.0f * L::abs (d) / eighthTurn;
        return r + d * (l * (3.0f - 2.0f * t) * t * t + 0.5f * l * (1.0f - l));
    }

    /** A line still to be traced: its index, steps, octaves and step length. */
    struct TraceJob
    {
        int line, steps, octaves;
        float stepLength;
    };

    /** Traces the jobs' lines, N side by side: each step of a line waits for the one before, so N
        lines take one step each per round, in the N lanes of vector registers. A lane whose line is
        done takes the next one; a lane with none left stands at the origin and its results are
        ignored. Returns false when the stop flag is raised. */
    template <int N>
    bool traceJobs (std::vector<FlowLineRecord>& lines, const FlowSnapshot& snapshot, const TraceJob* jobs, int numJobs,
                    const std::atomic<bool>& stop)
    {
        using L = Lanes<N>;
        using F = typename L::F;
        using I = typename L::I;

        const auto& area = snapshot.area;
        const LaneField field (snapshot);
        LaneNoise<N> noise;
        std::array<const TraceJob*, (size_t) N> laneJobs {};
        std::array<bool, (size_t) N> entered {};
        F x {}, y {}, stepLength {};
        I octaves = I {} + 1, active {};
        int mostOctaves = 1, nextJob = 0;

        const auto startNextLine = [&] (int lane) {
            const TraceJob* job = nextJob < numJobs ? &jobs[nextJob++] : nullptr;
            laneJobs[(size_t) lane] = job;
            active[lane] = job != nullptr ? -1 : 0;

            if (job == nullptr)
            {
                x[lane] = y[lane] = 0.0f;
                return;
            }

            auto& line = lines[(size_t) job->line];
            line.points.reserve ((size_t) job->steps + 1);
            line.points.push_back ({ line.seedX, line.seedY });
            x[lane] = line.seedX;
            y[lane] = line.seedY;
            stepLength[lane] = job->stepLength;
            octaves[lane] = job->octaves;
            entered[(size_t) lane] = area.contains (line.points[0]);
        };

        const auto updateMostOctaves = [&] {
            mostOctaves = 1;

            for (int lane = 0; lane < N; ++lane)
                if (laneJobs[(size_t) lane] != nullptr)
                    mostOctaves = std::max (mostOctaves, (int) octaves[lane]);
        };

        for (int lane = 0; lane < N; ++lane)
            startNextLine (lane);

        updateMostOctaves();

        while (L::any (active))
        {
            const F theta = laneAngles<N> (field, x, y, octaves, mostOctaves, active, noise);
            x = x + stepLength * L::fastCos (theta);
            y = y + stepLength * L::fastSin (theta);
            bool lanesChanged = false;

            for (int lane = 0; lane < N; ++lane)
            {
                const TraceJob* job = laneJobs[(size_t) lane];

                if (job == nullptr)
                    continue;

                auto& line = lines[(size_t) job->line];
                const juce::Point<float> p (x[lane], y[lane]);
                line.points.push_back (p);
                bool done = (int) line.points.size() > job->steps;

                if (area.contains (p))
                    entered[(size_t) lane] = true;
                else if (entered[(size_t) lane])
                    done = true;

                if (! done)
                    continue;

                // A line that has been inside the area is drawn; one that never was is hidden.
                if (! entered[(size_t) lane] || line.points.size() < 2)
                {
                    line.points.clear();
                    line.visible = false;
                }

                if (stop.load (std::memory_order_relaxed))
                    return false;

                startNextLine (lane);
                lanesChanged = true;
            }

            if (lanesChanged)
                updateMostOctaves();
        }

        return true;
    }

    /** traceJobs on eight lanes, compiled for AVX2 with everything it calls built into it, so no
        eight-lane code runs outside it; called only on processors that have AVX2. */
    __attribute__ ((target ("avx2"), flatten)) bool traceJobsOnEightLanes (std::vector<FlowLineRecord>& lines,
                                                                           const FlowSnapshot& snapshot, const TraceJob* jobs,
                                                                           int numJobs, const std::atomic<bool>& stop)
    {
        return traceJobs<8> (lines, snapshot, jobs, numJobs, stop);
    }

    bool hasEightLanes() noexcept
    {
        static const bool available = __builtin_cpu_supports ("avx2") != 0;
        return available;
    }
} // namespace

bool renderLines (std::vector<FlowLineRecord>& lines, const FlowSnapshot& snapshot, const std::atomic<bool>& stop,
                  TracingLanes lanes)
{
    using C = FlowLineParameters;
    const auto& s = snapshot.settings;
    const auto& table = flowLineTable();
    const int count = std::clamp (s.lineCount, 0, maxFlowLines);
    const auto& area = snapshot.area;

    lines.resize ((size_t) count);

    std::array<TraceJob, maxFlowLines> jobs;
    int numJobs = 0;

    for (int t = 0; t < count; ++t)
    {
        if (stop.load (std::memory_order_relaxed))
            return false;

        const auto& row = table[(size_t) t];
        auto& line = lines[(size_t) t];
        const auto look = flowLineLook (s, row);
        const float drift = lerp (s.driftMin, s.driftMax, row[C::drift]);

        line.alpha = look.alpha;
        line.width = look.width;
        line.markerSize = look.markerSize;
        line.markerKind = look.markerKind;

        // The seed sits at its fixed fraction of the area, wobbling slowly with the phase clock and
        // shifted a little by the field's offset and turn, so parameter changes move the seeds too.
        const float T = (float) t;
        const float P = s.seedPosInfluence;
        const float fx = row[C::seedX]
                       + 0.02f * fastSin (snapshot.phase * drift + 0.23f * T)
                       + 0.05f * P * fastSin (0.17f * T + 0.008f * snapshot.offsetX)
                       + 0.02f * snapshot.angle * P * fastSin (0.31f * T);
        const float fy = row[C::seedY]
                       + 0.02f * fastSin (0.9f * drift * snapshot.phase + 0.19f * T + halfPi)
                       + 0.05f * P * fastSin (0.13f * T + 0.008f * snapshot.offsetY + halfPi)
                       + 0.02f * snapshot.angle * P * fastSin (0.29f * T + halfPi);
        line.seedX = area.x + fx * area.width;
        line.seedY = area.y + fy * area.height;

        line.points.clear();
        line.visible = s.markerOnly <= row[C::markerOnly];

        if (line.visible && look.steps >= 1)
            jobs[(size_t) numJobs++] = { t, look.steps, look.octaves, 2.0f + 2.0f * row[C::stepLength] };
    }

    if (lanes == TracingLanes::widest && hasEightLanes())
        return traceJobsOnEightLanes (lines, snapshot, jobs.data(), numJobs, stop);

    return traceJobs<4> (lines, snapshot, jobs.data(), numJobs, stop);
}


} // namespace bo::gui
