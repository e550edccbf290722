#include "gui/art/FlowPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace bo::gui
{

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

void PictureTiles::markAll() noexcept
{
    std::fill (marks.begin(), marks.end(), (std::uint8_t) 1);
}

void PictureTiles::add (const PictureTiles& other) noexcept
{
    jassert (other.marks.size() == marks.size());

    for (size_t i = 0; i < std::min (marks.size(), other.marks.size()); ++i)
        marks[i] |= other.marks[i];
}

bool PictureTiles::anyMarkedIn (juce::Rectangle<int> area) const noexcept
{
    area = area.getIntersection ({ width, height });

    if (area.isEmpty())
        return false;

    for (int row = area.getY() / tileSize; row <= (area.getBottom() - 1) / tileSize; ++row)
        for (int column = area.getX() / tileSize; column <= (area.getRight() - 1) / tileSize; ++column)
            if (isMarked (column, row))
                return true;

    return false;
}

bool PictureTiles::allMarkedIn (juce::Rectangle<int> area) const noexcept
{
    area = area.getIntersection ({ width, height });

    for (int row = area.getY() / tileSize; ! area.isEmpty() && row <= (area.getBottom() - 1) / tileSize; ++row)
        for (int column = area.getX() / tileSize; column <= (area.getRight() - 1) / tileSize; ++column)
            if (! isMarked (column, row))
                return false;

    return true;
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
    /** Collects the pixels of one line's strokes with the alpha each gets: the coverage times the
        line's alpha and the colour's alpha, rounded to the 8-bit alpha the picture stores. Pixels
        outside the picture and pixels the stroke leaves empty are left out. */
    class StrokeRecorder
    {
    public:
        StrokeRecorder (LineRaster& rasterToFill, int pictureWidth, int pictureHeight, float colourAlphaToUse) noexcept
            : raster (rasterToFill), width (pictureWidth), height (pictureHeight), colourAlpha (colourAlphaToUse)
        {
        }

        int getWidth() const noexcept { return width; }
        int getHeight() const noexcept { return height; }

        /** A pixel inside the picture (0 <= x < width, 0 <= y < height). */
        void put (int x, int y, float coverage)
        {
            const auto alpha = juce::jlimit (0, 255, (int) (coverage * colourAlpha + 0.5f));

            if (alpha > 0)
                raster.pixels.push_back ({ x, y, (std::uint8_t) alpha });
        }

    private:
        LineRaster& raster;
        int width, height;
        float colourAlpha;
    };

    /** The pixel columns of a stroke along its major axis (x, or y for a steep stroke): each column
        whose centre lies on the segment gets the box-filtered coverage of the stroke's cross-section
        in the pixels across it. Columns and rows outside the picture are skipped. */
    template <bool steep>
    void drawColumns (StrokeRecorder& sink, juce::Point<float> a, float slope, float half, int first, int last, float alpha)
    {
        const int columns = steep ? sink.getHeight() : sink.getWidth();
        const int rows = steep ? sink.getWidth() : sink.getHeight();

        for (int column = std::max (first, 0); column <= std::min (last, columns - 1); ++column)
        {
            const float centre = a.y + slope * ((float) column + 0.5f - a.x);
            const float top = centre - half, bottom = centre + half;

            for (int row = std::max ((int) std::floor (top), 0); row < rows && (float) row < bottom; ++row)
            {
                const float coverage = std::min (bottom, (float) row + 1.0f) - std::max (top, (float) row);

                if constexpr (steep)
                    sink.put (row, column, coverage * alpha);
                else
                    sink.put (column, row, coverage * alpha);
            }
        }
    }

    /** One anti-aliased straight stroke of the given width: along the major axis, each pixel column
        whose centre lies on the segment gets the box-filtered coverage of the stroke's cross-section
        (the width stretched by the slope, so diagonal strokes are as heavy as straight ones). */
    void drawSegment (StrokeRecorder& sink, juce::Point<float> a, juce::Point<float> b, float width, float alpha)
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

        if (steep)
            drawColumns<true> (sink, a, slope, half, first, last, alpha);
        else
            drawColumns<false> (sink, a, slope, half, first, last, alpha);
    }

    /** How far a stroke of the given width (in device pixels) reaches beyond its points: half its
        width stretched by at most the diagonal slope, and a pixel of anti-aliasing. */
    float strokeReach (float width) noexcept
    {
        return 0.75f * width + 1.5f;
    }

    /** The device pixels a marker of the line covers: its shape, its outline and a pixel of
        anti-aliasing around them. */
    juce::Rectangle<int> markerArea (const FlowLineRecord& line, float pixelScale) noexcept
    {
        const float reach = line.markerSize + line.width + 1.0f;
        return (juce::Rectangle<float> (line.seedX - reach, line.seedY - reach, 2.0f * reach, 2.0f * reach) * pixelScale)
            .getSmallestIntegerContainer()
            .expanded (1);
    }

    float drawnAlpha (float alpha, float alphaScale) noexcept
    {
        return juce::jlimit (0.0f, 1.0f, alpha * alphaScale);
    }
} // namespace

void drawLinePicture (FlowLineBuffer& buffer, int artWidth, int artHeight, juce::Colour colour, float alphaScale,
                      float pixelScale)
{
    pixelScale = juce::jlimit (0.25f, 8.0f, pixelScale);
    const int width = juce::roundToInt ((float) artWidth * pixelScale);
    const int height = juce::roundToInt ((float) artHeight * pixelScale);

    if (! buffer.picture.isValid() || buffer.picture.getWidth() != width || buffer.picture.getHeight() != height)
        buffer.picture = juce::Image (juce::Image::ARGB, width, height, true);

    buffer.pictureScale = pixelScale;
    buffer.colour = colour;

    PictureTiles everything;
    everything.reset (width, height);
    everything.markAll();
    redrawTiles (buffer, everything, alphaScale);
}

namespace
{
    /** Brings the line's stroke pixels up to its points from the given point on: the segments
        before it keep their pixels, the ones from it on are worked out again, for a picture of the
        given size and pixel scale in the colour, with the line's alpha multiplied by alphaScale. */
    void rasterizeLine (LineRaster& raster, const FlowLineRecord& line, size_t fromPoint, const juce::Image& picture,
                        float scale, juce::Colour colour, float alphaScale)
    {
        // The segment ending at fromPoint is the first one that changes.
        const size_t keep = std::min (fromPoint > 0 ? fromPoint - 1 : 0, raster.segmentStarts.size());
        raster.pixels.resize (keep < raster.segmentStarts.size() ? raster.segmentStarts[keep] : raster.pixels.size());
        raster.segmentStarts.resize (keep);

        if (! line.visible || line.points.size() < 2)
        {
            raster.pixels.clear();
            raster.segmentStarts.clear();
            return;
        }

        StrokeRecorder recorder (raster, picture.getWidth(), picture.getHeight(), (float) colour.getAlpha());
        const float width = line.width * scale;
        const float alpha = drawnAlpha (line.alpha, alphaScale);

        for (size_t j = keep; j + 1 < line.points.size(); ++j)
        {
            raster.segmentStarts.push_back ((std::uint32_t) raster.pixels.size());
            drawSegment (recorder, line.points[j] * scale, line.points[j + 1] * scale, width, alpha);
        }
    }

    /** Draws the buffer's picture again inside the marked tiles from its lines' stroke pixels (which
        must be up to date with the lines) and their markers, with the markers' alphas multiplied by
        alphaScale. */
    void composeTiles (FlowLineBuffer& buffer, const PictureTiles& tilesToDraw, float alphaScale)
    {
        auto& picture = buffer.picture;
        auto& drawn = buffer.drawnTiles;
        const float scale = buffer.pictureScale;
        const auto colour = buffer.colour;

        if (drawn.getColumns() != tilesToDraw.getColumns() || drawn.getRows() != tilesToDraw.getRows())
            drawn.reset (picture.getWidth(), picture.getHeight());

        if (tilesToDraw.isEmpty())
            return;

        const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readWrite);

        // Clear the tiles and forget what was drawn into them.
        for (int row = 0; row < tilesToDraw.getRows(); ++row)
        {
            for (int column = 0; column < tilesToDraw.getColumns(); ++column)
            {
                if (! tilesToDraw.isMarked (column, row))
                    continue;

                const auto tile = tilesToDraw.tileBounds (column, row);
                drawn.unmark (column, row);

                for (int y = tile.getY(); y < tile.getBottom(); ++y)
                    std::memset (data.getPixelPointer (tile.getX(), y), 0, (size_t) (tile.getWidth() * data.pixelStride));
            }
        }

        // A segment's pixels are drawn when its stroke can reach a tile being drawn. Segments are short
        // next to a tile, so one look-up settles most of them: a stroke that starts in a tile with no
        // tile being drawn next to it cannot reach one. Each pixel keeps the more opaque of the strokes
        // that cover it (all strokes share the colour, so their order does not matter).
        PictureTiles near;
        near.reset (picture.getWidth(), picture.getHeight());

        for (int row = 0; row < tilesToDraw.getRows(); ++row)
            for (int column = 0; column < tilesToDraw.getColumns(); ++column)
                if (tilesToDraw.isMarked (column, row))
                    near.markArea (tilesToDraw.tileBounds (column, row).expanded (PictureTiles::tileSize));

        {
            // The premultiplied pixel of every alpha, so a write is one look-up.
            std::array<juce::PixelARGB, 256> pixelOfAlpha;

            for (int a = 0; a < 256; ++a)
                pixelOfAlpha[(size_t) a] = colour.withAlpha ((juce::uint8) a).getPixelARGB();

            const auto lastX = (float) (picture.getWidth() - 1), lastY = (float) (picture.getHeight() - 1);

            for (size_t i = 0; i < buffer.lines.size(); ++i)
            {
                const auto& line = buffer.lines[i];
                const auto& raster = buffer.rasters[i];

                if (! line.visible || line.points.size() < 2)
                    continue;

                jassert (raster.segmentStarts.size() + 1 == line.points.size());
                const float reach = std::ceil (strokeReach (line.width * scale));
                auto previous = line.points[0] * scale;

                for (size_t j = 0; j + 1 < line.points.size(); ++j)
                {
                    const auto p = line.points[j + 1] * scale;
                    const bool shortStroke = std::abs (p.x - previous.x) + reach < (float) PictureTiles::tileSize
                                             && std::abs (p.y - previous.y) + reach < (float) PictureTiles::tileSize;

                    if ((! shortStroke || near.isMarkedAt ((int) juce::jlimit (0.0f, lastX, previous.x), (int) juce::jlimit (0.0f, lastY, previous.y)))
                        && tilesToDraw.anyMarkedInPixels ((int) std::floor (std::min (previous.x, p.x) - reach),
                                                          (int) std::floor (std::min (previous.y, p.y) - reach),
                                                          (int) std::ceil (std::max (previous.x, p.x) + reach),
                                                          (int) std::ceil (std::max (previous.y, p.y) + reach)))
                    {
                        const auto end = j + 1 < raster.segmentStarts.size() ? raster.segmentStarts[j + 1] : raster.pixels.size();

                        for (auto k = (size_t) raster.segmentStarts[j]; k < end; ++k)
                        {
                            const auto& px = raster.pixels[k];

                            if (! tilesToDraw.isMarkedAt (px.x, px.y))
                                continue;

                            auto* pixel = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (px.x, px.y));

                            if (px.alpha > pixel->getAlpha())
                            {
                                *pixel = pixelOfAlpha[px.alpha];
                                drawn.markPixel (px.x, px.y);
                            }
                        }
                    }

                    previous = p;
                }
            }
        }

        // Markers go over the strokes in line order. The renderer's anti-aliasing at the edge of a clip
        // region can differ from its unclipped result, so each marker that reaches a tile being drawn
        // is drawn unclipped, exactly as in a picture drawn whole, and the pixels it covers outside
        // those tiles are put back as they were.
        std::optional<juce::Graphics> g;
        std::vector<juce::PixelARGB> saved;

        for (const auto& line : buffer.lines)
        {
            if (line.markerKind <= 0)
                continue;

            const auto area = markerArea (line, scale).getIntersection (picture.getBounds());

            if (! tilesToDraw.anyMarkedIn (area))
                continue;

            if (! g.has_value())
            {
                g.emplace (picture);
                g->addTransform (juce::AffineTransform::scale (scale));
            }

            const bool keepOutside = ! tilesToDraw.allMarkedIn (area);

            if (keepOutside)
                saved.resize ((size_t) (area.getWidth() * area.getHeight()));

            if (keepOutside)
                for (int y = 0; y < area.getHeight(); ++y)
                    for (int x = 0; x < area.getWidth(); ++x)
                        saved[(size_t) (y * area.getWidth() + x)] = *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (area.getX() + x, area.getY() + y));

            g->setColour (colour.withMultipliedAlpha (drawnAlpha (line.alpha, alphaScale)));
            drawLineMarker (*g, line.seedX, line.seedY, line.markerSize, line.width, line.markerKind);
            drawn.markArea (area);

            if (keepOutside)
                for (int y = 0; y < area.getHeight(); ++y)
                    for (int x = 0; x < area.getWidth(); ++x)
                        if (! tilesToDraw.isMarkedAt (area.getX() + x, area.getY() + y))
                            *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (area.getX() + x, area.getY() + y)) = saved[(size_t) (y * area.getWidth() + x)];
        }
    }
} // namespace

void redrawTiles (FlowLineBuffer& buffer, const PictureTiles& tilesToDraw, float alphaScale)
{
    buffer.rasters.resize (buffer.lines.size());

    for (size_t i = 0; i < buffer.lines.size(); ++i)
        rasterizeLine (buffer.rasters[i], buffer.lines[i], 0, buffer.picture, buffer.pictureScale, buffer.colour, alphaScale);

    composeTiles (buffer, tilesToDraw, alphaScale);
}

void markLineTiles (PictureTiles& tiles, const FlowLineRecord& line, float pixelScale, size_t fromPoint) noexcept
{
    if (fromPoint == 0 && line.markerKind > 0)
        tiles.markArea (markerArea (line, pixelScale));

    if (! line.visible || line.points.size() < 2)
        return;

    const int reach = (int) std::ceil (strokeReach (line.width * pixelScale));

    for (size_t i = std::max ((size_t) 1, fromPoint); i < line.points.size(); ++i)
        tiles.markArea (juce::Rectangle<float> (line.points[i - 1] * pixelScale, line.points[i] * pixelScale)
                            .getSmallestIntegerContainer().expanded (reach));
}

int firstVisibleChange (const FlowLineRecord& drawn, const FlowLineRecord& traced, float tracedAlpha,
                        float pixelScale, juce::Colour colour, float tolerance) noexcept
{
    if (drawn.visible != traced.visible || drawn.width != traced.width || drawn.markerKind != traced.markerKind
        || drawn.markerSize != traced.markerSize)
        return 0;

    if (std::abs (drawn.alpha - tracedAlpha) * (float) colour.getAlpha() > tolerance)
        return 0;

    // Distances in art pixels, squared, against the tolerance in device pixels.
    const float limit = tolerance / pixelScale;
    const float limitSquared = limit * limit;
    const auto movedTooFar = [limitSquared] (juce::Point<float> a, juce::Point<float> b)
    {
        const float dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy > limitSquared;
    };

    if (movedTooFar ({ drawn.seedX, drawn.seedY }, { traced.seedX, traced.seedY }))
        return 0;

    const size_t common = std::min (drawn.points.size(), traced.points.size());

    for (size_t i = 0; i < common; ++i)
        if (movedTooFar (drawn.points[i], traced.points[i]))
            return (int) i;

    return drawn.points.size() == traced.points.size() ? -1 : (int) common;
}

void FlowPictures::adopt (FlowLineRecord& into, const FlowLineRecord& traced, float alphaScale) const
{
    into = traced;   // the vector keeps its storage when it is large enough
    into.alpha = drawnAlpha (traced.alpha, alphaScale);
}

namespace
{
    bool samePixels (const juce::Image::BitmapData& a, const juce::Image::BitmapData& b, juce::Rectangle<int> area) noexcept
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (std::memcmp (a.getPixelPointer (area.getX(), y), b.getPixelPointer (area.getX(), y),
                             (size_t) (area.getWidth() * a.pixelStride))
                != 0)
                return false;

        return true;
    }
} // namespace

void FlowPictures::copyTilesFromFront (const PictureTiles& tiles)
{
    const auto& from = front();
    auto& to = back();
    const juce::Image::BitmapData source (from.picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData target (to.picture, juce::Image::BitmapData::writeOnly);

    for (int row = 0; row < tiles.getRows(); ++row)
    {
        for (int column = 0; column < tiles.getColumns(); ++column)
        {
            if (! tiles.isMarked (column, row))
                continue;

            const auto tile = tiles.tileBounds (column, row);

            for (int y = tile.getY(); y < tile.getBottom(); ++y)
                std::memcpy (target.getPixelPointer (tile.getX(), y), source.getPixelPointer (tile.getX(), y),
                             (size_t) (tile.getWidth() * target.pixelStride));

            if (from.drawnTiles.isMarked (column, row))
                to.drawnTiles.markArea (tile);
            else
                to.drawnTiles.unmark (column, row);
        }
    }
}

bool FlowPictures::update (const std::vector<FlowLineRecord>& traced, const FlowArea& area, const Style& style,
                           float tolerance, juce::RectangleList<int>& changed)
{
    const float scale = juce::jlimit (0.25f, 8.0f, style.pixelScale);
    const int width = juce::roundToInt ((float) style.width * scale);
    const int height = juce::roundToInt ((float) style.height * scale);
    const auto& shown = front();
    auto& next = back();

    const bool whole = ! shown.completed || shown.picture.getWidth() != width || shown.picture.getHeight() != height
                       || shown.pictureScale != scale || shown.colour != style.colour || shown.lines.size() != traced.size();

    changes.clear();

    if (whole)
    {
        for (size_t i = 0; i < traced.size(); ++i)
            changes.push_back ({ (int) i, 0 });
    }
    else
    {
        for (size_t i = 0; i < traced.size(); ++i)
        {
            const int from = firstVisibleChange (shown.lines[i], traced[i], drawnAlpha (traced[i].alpha, style.alphaScale),
                                                 scale, style.colour, tolerance);

            if (from >= 0)
                changes.push_back ({ (int) i, from });
        }

        if (changes.empty())
            return false;
    }

    dirty.reset (width, height);

    // The back picture is the one shown before the front: it takes the front's lines where the
    // last update changed them, or all of them when it was drawn for another size or colour.
    const bool backMatches = ! whole && next.completed && next.lines.size() == traced.size() && next.picture.getWidth() == width
                             && next.picture.getHeight() == height && next.pictureScale == scale && next.colour == style.colour;

    if (! next.picture.isValid() || next.picture.getWidth() != width || next.picture.getHeight() != height)
        next.picture = juce::Image (juce::Image::ARGB, width, height, true);

    redraw.reset (width, height);

    if (whole)
    {
        next.lines.resize (traced.size());
        next.rasters.resize (traced.size());
        dirty.markAll();
        redraw.markAll();
    }
    else if (! backMatches)
    {
        next.lines = shown.lines;
        next.rasters = shown.rasters;
        redraw.markAll();
    }
    else
    {
        for (int i : staleLines)
        {
            next.lines[(size_t) i] = shown.lines[(size_t) i];
            next.rasters[(size_t) i] = shown.rasters[(size_t) i];
        }
    }

    // A changed line keeps the points that stay within the tolerance and takes the traced ones
    // from its first visibly moved point on; the tiles its old and new strokes from there reach
    // are drawn again.
    staleLines.clear();

    for (const auto& c : changes)
    {
        auto& line = next.lines[(size_t) c.line];
        const auto& source = traced[(size_t) c.line];
        const auto from = (size_t) c.fromPoint;

        if (! whole)
            markLineTiles (dirty, line, scale, from);

        if (from == 0)
        {
            adopt (line, source, style.alphaScale);
        }
        else
        {
            line.points.resize (from);
            line.points.insert (line.points.end(), source.points.begin() + (std::ptrdiff_t) from, source.points.end());
        }

        if (! whole)
            markLineTiles (dirty, line, scale, from);

        rasterizeLine (next.rasters[(size_t) c.line], line, from, next.picture, scale, style.colour, 1.0f);
        staleLines.push_back (c.line);
    }

    // Tiles the last swap changed and this update leaves alone are copied from the front picture.
    if (backMatches)
    {
        for (int row = 0; row < dirty.getRows(); ++row)
            for (int column = 0; column < dirty.getColumns(); ++column)
                if (dirty.isMarked (column, row))
                    staleInBack.unmark (column, row);

        copyTilesFromFront (staleInBack);
        redraw.add (dirty);
    }

    next.area = area;
    next.pictureScale = scale;
    next.colour = style.colour;
    composeTiles (next, redraw, 1.0f);
    next.completed = true;

    // A line that moved visibly often leaves its tiles as they were: it runs along other lines
    // that cover the same pixels, or its pixels round to the same alphas. Only the tiles whose
    // pixels differ from the front picture count as changed.
    if (! whole)
    {
        const juce::Image::BitmapData before (shown.picture, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData after (next.picture, juce::Image::BitmapData::readOnly);

        for (int row = 0; row < dirty.getRows(); ++row)
            for (int column = 0; column < dirty.getColumns(); ++column)
                if (dirty.isMarked (column, row) && samePixels (before, after, dirty.tileBounds (column, row)))
                    dirty.unmark (column, row);
    }

    staleInBack = dirty;

    // Each rectangle costs the repaint a blit and the renderer some clipping work: a gap of up to
    // four unchanged tiles is cheaper to repaint along with its neighbours.
    constexpr int joinGap = 4;

    for (const auto& r : dirty.toRectangles (joinGap))
        changed.add ((r.toFloat() / scale).getSmallestIntegerContainer());

    return true;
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
