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

void renderLines (FlowLineBuffer& buffer, const FlowSnapshot& snapshot,
                  const std::atomic<bool>& stop, std::vector<juce::Point<float>>& points)
{
    using C = FlowLineParameters;
    const auto& s = snapshot.settings;
    const auto& table = flowLineTable();
    const int count = std::clamp (s.lineCount, 0, maxFlowLines);
    const auto& area = snapshot.area;

    buffer.lines.resize ((size_t) count);
    buffer.area = area;

    /** A line still to be traced: its index, steps, octaves and step length. */
    struct Job { int line, steps, octaves; float stepLength; };
    std::array<Job, maxFlowLines> jobs;
    int numJobs = 0, mostSteps = 0;

    for (int t = 0; t < count; ++t)
    {
        if (stop.load (std::memory_order_relaxed))
            return;

        const auto& row = table[(size_t) t];
        auto& line = buffer.lines[(size_t) t];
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

        line.path.clear();
        line.visible = s.markerOnly <= row[C::markerOnly];

        if (line.visible && look.steps >= 1)
        {
            jobs[(size_t) numJobs++] = { t, look.steps, look.octaves, 2.0f + 2.0f * row[C::stepLength] };
            mostSteps = std::max (mostSteps, look.steps);
        }
    }

    // Each step of a line waits for the one before, so one line at a time leaves the processor
    // idle most of the time; a few lines traced side by side, one step each in turn, keep it busy.
    // Every line takes exactly the steps it would take alone.
    struct Lane
    {
        const Job* job = nullptr;
        juce::Point<float>* points = nullptr;
        int numPoints = 0;
        bool entered = false;
        FlowNoiseCache cache;
    };

    constexpr int numLanes = 4;
    const size_t laneCapacity = (size_t) mostSteps + 1;
    points.resize (laneCapacity * numLanes);
    std::array<Lane, numLanes> lanes;
    const bool snapping = ! s.disableSnapping;
    int nextJob = 0;

    const auto startNextLine = [&] (Lane& lane)
    {
        lane.job = nextJob < numJobs ? &jobs[(size_t) nextJob++] : nullptr;

        if (lane.job == nullptr)
            return;

        const auto& line = buffer.lines[(size_t) lane.job->line];
        lane.points[0] = { line.seedX, line.seedY };
        lane.numPoints = 1;
        lane.entered = area.contains (lane.points[0]);
    };

    // A line that has been inside the area becomes its path; one that never was is hidden.
    const auto finishLine = [&] (Lane& lane)
    {
        auto& line = buffer.lines[(size_t) lane.job->line];

        if (! lane.entered || lane.numPoints < 2)
        {
            line.visible = false;
            return;
        }

        line.path.preallocateSpace (3 * lane.numPoints);
        line.path.startNewSubPath (lane.points[0]);

        for (int i = 1; i < lane.numPoints; ++i)
            line.path.lineTo (lane.points[i]);
    };

    for (int i = 0; i < numLanes; ++i)
    {
        lanes[(size_t) i].points = points.data() + (size_t) i * laneCapacity;
        startNextLine (lanes[(size_t) i]);
    }

    for (bool tracing = true; tracing;)
    {
        tracing = false;

        for (auto& lane : lanes)
        {
            if (lane.job == nullptr)
                continue;

            tracing = true;
            const auto p = flowStep (snapshot, lane.points[lane.numPoints - 1], lane.job->stepLength,
                                     lane.job->octaves, snapping, false, lane.cache);
            lane.points[lane.numPoints++] = p;
            bool done = lane.numPoints > lane.job->steps;

            if (area.contains (p))
                lane.entered = true;
            else if (lane.entered)
                done = true;

            if (done)
            {
                finishLine (lane);

                if (stop.load (std::memory_order_relaxed))
                    return;

                startNextLine (lane);
            }
        }
    }

    buffer.completed = true;
}

//==================================================================================================
void PictureTiles::reset (int pictureWidth, int pictureHeight)
{
    width = std::max (0, pictureWidth);
    height = std::max (0, pictureHeight);
    columns = (width + tileSize - 1) / tileSize;
    rows = (height + tileSize - 1) / tileSize;
    marks.assign ((size_t) (columns * rows), 0);
}

void PictureTiles::markArea (juce::Rectangle<int> area) noexcept
{
    area = area.getIntersection ({ width, height });

    if (area.isEmpty())
        return;

    for (int row = area.getY() / tileSize; row <= (area.getBottom() - 1) / tileSize; ++row)
        for (int column = area.getX() / tileSize; column <= (area.getRight() - 1) / tileSize; ++column)
            marks[(size_t) (row * columns + column)] = 1;
}

bool PictureTiles::isEmpty() const noexcept
{
    return std::none_of (marks.begin(), marks.end(), [] (std::uint8_t m) { return m != 0; });
}

juce::Rectangle<int> PictureTiles::markedSpan (int firstRow, int lastRow) const noexcept
{
    int first = columns, last = -1;

    for (int row = std::max (0, firstRow); row <= std::min (rows - 1, lastRow); ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            if (isMarked (column, row))
            {
                first = std::min (first, column);
                last = std::max (last, column);
            }
        }
    }

    if (last < first)
        return {};

    return tileBounds (first, std::max (0, firstRow)).getUnion (tileBounds (last, std::min (rows - 1, lastRow)));
}

juce::Rectangle<int> PictureTiles::tileBounds (int column, int row) const noexcept
{
    return juce::Rectangle<int> (column * tileSize, row * tileSize, tileSize, tileSize).getIntersection ({ width, height });
}

juce::RectangleList<int> PictureTiles::toRectangles (int joinGap) const
{
    juce::RectangleList<int> list;

    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns;)
        {
            if (! isMarked (column, row))
            {
                ++column;
                continue;
            }

            const int first = column;
            int end = column;   // one past the last marked tile of the run

            // A run goes on over gaps of up to joinGap unmarked tiles.
            while (column < columns && column - end <= joinGap)
            {
                if (isMarked (column, row))
                    end = column + 1;

                ++column;
            }

            column = end;

            list.addWithoutMerging (tileBounds (first, row).getUnion (tileBounds (end - 1, row)));
        }
    }

    list.consolidate();
    return list;
}

namespace
{
/** Writes one colour at a given coverage into an ARGB image, keeping the more opaque of the old
    and the new pixel (all strokes share the colour). */
class CoverageWriter
{
public:
    CoverageWriter (juce::Image& image, PictureTiles& drawnTiles, juce::Colour colour)
        : data (image, juce::Image::BitmapData::readWrite), tiles (drawnTiles),
          width (image.getWidth()), height (image.getHeight()), colourAlpha ((float) colour.getAlpha())
    {
        // The premultiplied pixel of every alpha, so a write is one look-up.
        for (int a = 0; a < 256; ++a)
            pixels[(size_t) a] = colour.withAlpha ((juce::uint8) a).getPixelARGB();
    }

    void put (int x, int y, float coverage) noexcept
    {
        if (! (juce::isPositiveAndBelow (x, width) && juce::isPositiveAndBelow (y, height)))
            return;

        auto* pixel = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
        const auto alpha = juce::jlimit (0, 255, (int) (coverage * colourAlpha + 0.5f));

        if (alpha > (int) pixel->getAlpha())
        {
            *pixel = pixels[(size_t) alpha];
            tiles.markPixel (x, y);
        }
    }

private:
    juce::Image::BitmapData data;
    PictureTiles& tiles;
    int width, height;
    float colourAlpha;
    std::array<juce::PixelARGB, 256> pixels;
};

/** One anti-aliased straight stroke of the given width: along the major axis, each pixel column
    whose centre lies on the segment gets the box-filtered coverage of the stroke's cross-section
    (the width stretched by the slope, so diagonal strokes are as heavy as straight ones). */
void drawSegment (CoverageWriter& mask, juce::Point<float> a, juce::Point<float> b, float width, float alpha) noexcept
{
    const bool steep = std::abs (b.y - a.y) > std::abs (b.x - a.x);

    if (steep)
    {
        a = { a.y, a.x };
        b = { b.y, b.x };
    }

    if (a.x > b.x)
        std::swap (a, b);

    const float length = b.x - a.x;
    const float slope = length > 1.0e-6f ? (b.y - a.y) / length : 0.0f;
    const float half = 0.5f * width * std::sqrt (1.0f + slope * slope);
    const int first = (int) std::ceil (a.x - 0.5f), last = (int) std::floor (b.x - 0.5f);

    for (int column = first; column <= last; ++column)
    {
        const float centre = a.y + slope * ((float) column + 0.5f - a.x);
        const float top = centre - half, bottom = centre + half;

        for (int row = (int) std::floor (top); (float) row < bottom; ++row)
        {
            const float coverage = std::min (bottom, (float) row + 1.0f) - std::max (top, (float) row);

            if (steep)
                mask.put (row, column, coverage * alpha);
            else
                mask.put (column, row, coverage * alpha);
        }
    }
}
} // namespace

void drawLinePicture (FlowLineBuffer& buffer, int artWidth, int artHeight, juce::Colour colour, float alphaScale,
                      float pixelScale)
{
    pixelScale = juce::jlimit (0.25f, 8.0f, pixelScale);
    const int width = juce::roundToInt ((float) artWidth * pixelScale);
    const int height = juce::roundToInt ((float) artHeight * pixelScale);
    auto& picture = buffer.picture;

    auto& tiles = buffer.drawnTiles;

    if (! picture.isValid() || picture.getWidth() != width || picture.getHeight() != height)
    {
        picture = juce::Image (juce::Image::ARGB, width, height, true);
    }
    else
    {
        // Everything the previous picture drew lies in its drawn tiles.
        const juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);

        for (int row = 0; row < tiles.getRows(); ++row)
        {
            for (int column = 0; column < tiles.getColumns(); ++column)
            {
                if (! tiles.isMarked (column, row))
                    continue;

                const auto tile = tiles.tileBounds (column, row);

                for (int y = tile.getY(); y < tile.getBottom(); ++y)
                    std::memset (data.getPixelPointer (tile.getX(), y), 0, (size_t) (tile.getWidth() * data.pixelStride));
            }
        }
    }

    buffer.pictureScale = pixelScale;
    tiles.reset (width, height);

    {
        CoverageWriter writer (picture, tiles, colour);

        for (const auto& line : buffer.lines)
        {
            if (! line.visible || line.path.isEmpty())
                continue;

            const float alpha = juce::jlimit (0.0f, 1.0f, line.alpha * alphaScale);
            juce::Path::Iterator it (line.path);
            juce::Point<float> previous;

            while (it.next())
            {
                const juce::Point<float> p (it.x1 * pixelScale, it.y1 * pixelScale);

                if (it.elementType == juce::Path::Iterator::lineTo)
                    drawSegment (writer, previous, p, line.width * pixelScale, alpha);

                previous = p;
            }
        }
    }

    juce::Graphics g (picture);
    g.addTransform (juce::AffineTransform::scale (pixelScale));

    for (const auto& line : buffer.lines)
    {
        if (line.markerKind <= 0)
            continue;

        g.setColour (colour.withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, line.alpha * alphaScale)));
        drawLineMarker (g, line.seedX, line.seedY, line.markerSize, line.width, line.markerKind);

        // The marker's shape, its outline and a pixel of anti-aliasing around them.
        const float reach = line.markerSize + line.width + 1.0f;
        tiles.markArea ((juce::Rectangle<float> (line.seedX - reach, line.seedY - reach, 2.0f * reach, 2.0f * reach) * pixelScale)
                            .getSmallestIntegerContainer().expanded (1));
    }
}

juce::RectangleList<int> changedArea (const FlowLineBuffer& now, const FlowLineBuffer& before)
{
    const auto& a = now.picture;
    const auto& b = before.picture;

    if (! a.isValid())
        return {};

    const float scale = now.pictureScale;
    const auto toArt = [scale] (juce::Rectangle<int> r)
    {
        return (r.toFloat() / scale).getSmallestIntegerContainer();
    };

    if (! b.isValid() || a.getBounds() != b.getBounds() || scale != before.pictureScale)
        return toArt (a.getBounds());

    // A tile neither picture drew into is clear in both.
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    PictureTiles changed;
    changed.reset (a.getWidth(), a.getHeight());
    const auto& tilesA = now.drawnTiles;
    const auto& tilesB = before.drawnTiles;

    for (int row = 0; row < tilesA.getRows(); ++row)
    {
        for (int column = 0; column < tilesA.getColumns(); ++column)
        {
            if (! (tilesA.isMarked (column, row) || tilesB.isMarked (column, row)))
                continue;

            const auto tile = tilesA.tileBounds (column, row);
            const auto bytes = (size_t) (tile.getWidth() * da.pixelStride);

            for (int y = tile.getY(); y < tile.getBottom(); ++y)
            {
                if (std::memcmp (da.getPixelPointer (tile.getX(), y), db.getPixelPointer (tile.getX(), y), bytes) != 0)
                {
                    changed.markArea (tile);
                    break;
                }
            }
        }
    }

    juce::RectangleList<int> area;

    // Each rectangle costs the repaint a blit and the renderer some clipping work: a gap of up to
    // four unchanged tiles is cheaper to repaint along with its neighbours.
    constexpr int joinGap = 4;

    for (const auto& r : changed.toRectangles (joinGap))
        area.add (toArt (r));

    return area;
}

void drawLineMarker (juce::Graphics& g, float x, float y, float r, float lineWidth, int kind)
{
    const juce::Rectangle<float> box (x - r, y - r, 2.0f * r, 2.0f * r);

    const auto diamond = [&]
    {
        juce::Path d;
        d.startNewSubPath (x, y - r);
        d.lineTo (x + r, y);
        d.lineTo (x, y + r);
        d.lineTo (x - r, y);
        d.closeSubPath();
        return d;
    };

    switch (kind)
    {
        case 1: g.fillEllipse (box); break;
        case 2: g.drawEllipse (box, lineWidth); break;
        case 3: g.fillRect (box); break;
        case 4: g.drawRect (box, lineWidth); break;
        case 5: g.fillPath (diamond()); break;
        case 6: g.strokePath (diamond(), juce::PathStrokeType (lineWidth)); break;
        case 7:
            g.strokePath (diamond(), juce::PathStrokeType (lineWidth));
            g.fillEllipse (x - r / 4.0f, y - r / 4.0f, r / 2.0f, r / 2.0f);
            break;
        default: break;
    }
}

} // namespace bo::gui
