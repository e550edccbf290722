#pragma once

#include "gui/art/FlowField.h"

#include <juce_graphics/juce_graphics.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace bo::gui
{

/** A mark for every square tile of a picture: the tiles something was drawn into, or the tiles a
    picture has to be redrawn in. The lines cover a few percent of the art, so clearing, drawing
    and repainting only marked tiles saves most of the work. */
class PictureTiles
{
public:
    static constexpr int tileSize = 16;

    /** Clears every mark, for a picture of the given size in pixels. */
    void reset (int pictureWidth, int pictureHeight);

    void markPixel (int x, int y) noexcept
    {
        marks[(size_t) ((y / tileSize) * columns + x / tileSize)] = 1;
    }

    /** Marks every tile the area touches; the part outside the picture is ignored. */
    void markArea (juce::Rectangle<int> area) noexcept;
    void markAll() noexcept;
    void unmark (int column, int row) noexcept { marks[(size_t) (row * columns + column)] = 0; }

    /** Adds the marks of other tiles of a picture of the same size. */
    void add (const PictureTiles& other) noexcept;

    bool isMarked (int column, int row) const noexcept { return marks[(size_t) (row * columns + column)] != 0; }
    bool isMarkedAt (int x, int y) const noexcept      { return isMarked (x / tileSize, y / tileSize); }

    /** Whether any (or every) tile the area touches inside the picture is marked. */
    bool anyMarkedIn (juce::Rectangle<int> area) const noexcept;
    bool allMarkedIn (juce::Rectangle<int> area) const noexcept;

    /** anyMarkedIn for the pixels from (left, top) to (right, bottom), both included, with no
        rectangle arithmetic: the quick test for a short stroke. */
    bool anyMarkedInPixels (int left, int top, int right, int bottom) const noexcept
    {
        left = std::max (left, 0);
        top = std::max (top, 0);
        right = std::min (right, width - 1);
        bottom = std::min (bottom, height - 1);

        for (int row = top / tileSize; row <= bottom / tileSize && left <= right; ++row)
            for (int column = left / tileSize; column <= right / tileSize; ++column)
                if (isMarked (column, row))
                    return true;

        return false;
    }

    bool isEmpty() const noexcept;
    int getColumns() const noexcept { return columns; }
    int getRows() const noexcept    { return rows; }

    /** The pixels from the first to the last marked column over the given rows (empty when none
        is marked), in full tile rows cut to the picture. */
    juce::Rectangle<int> markedSpan (int firstRow, int lastRow) const noexcept;

    /** The pixels of a tile, cut to the picture. */
    juce::Rectangle<int> tileBounds (int column, int row) const noexcept;

    /** The marked tiles as pixel rectangles cut to the picture, each run of marked tiles in a row
        as one rectangle; runs with at most joinGap unmarked tiles between them count as one. */
    juce::RectangleList<int> toRectangles (int joinGap = 0) const;

private:
    int width = 0, height = 0, columns = 0, rows = 0;
    std::vector<std::uint8_t> marks;
};

/** One line's stroke as the pixels it covers in a picture, each with the alpha the stroke gives
    it there, in the order of its segments: segmentStarts[j] is where the pixels of the segment
    from point j to point j + 1 begin. Drawing a stroke again from these costs a fraction of
    working out its coverage, and a line that changes from some point on keeps the pixels of
    the segments before it. */
struct LineRaster
{
    struct Pixel
    {
        std::int32_t x, y;
        std::uint8_t alpha;
    };

    std::vector<Pixel> pixels;
    std::vector<std::uint32_t> segmentStarts;
};

/** One picture of flow lines: the lines it shows (and each one's stroke pixels), the area they
    were traced for, the image they are drawn into (which paint only copies), its pixels per art
    pixel and colour, and the tiles anything was drawn into. */
struct FlowLineBuffer
{
    std::vector<FlowLineRecord> lines;
    std::vector<LineRaster> rasters;
    FlowArea area;
    juce::Image picture;
    float pictureScale = 1.0f;
    juce::Colour colour;
    PictureTiles drawnTiles;
    bool completed = false;
};

/** Draws every line of the buffer into its picture, an ARGB image of the art's size (width x
    height) times pixelScale, cleared first, in the colour with its alpha multiplied by the line's
    alpha and by alphaScale: each visible line as an anti-aliased stroke of its width, then every
    line's marker. Overlapping strokes keep the larger coverage, so the joints between a line's
    steps show no seams. At the display's pixel scale the lines stay as sharp as drawn strokes. */
void drawLinePicture (FlowLineBuffer& buffer, int width, int height, juce::Colour colour, float alphaScale,
                      float pixelScale = 1.0f);

/** Draws the buffer's picture again inside the marked tiles only, from the buffer's lines, with
    their alphas multiplied by alphaScale: the tiles come out exactly as drawLinePicture draws
    them, and every other pixel stays as it was. */
void redrawTiles (FlowLineBuffer& buffer, const PictureTiles& tiles, float alphaScale);

/** Marks the tiles a line's stroke from the given point on reaches in a picture of the given
    pixel scale, and, from point 0, its marker. */
void markLineTiles (PictureTiles& tiles, const FlowLineRecord& line, float pixelScale, size_t fromPoint = 0) noexcept;

/** Where a traced line starts to look different from the same line as drawn: -1 when it does
    not; 0 when it is shown or hidden, changes its width or marker, its seed moves further than
    tolerance device pixels, or its alpha (already scaled by the signal level) moves further than
    tolerance steps of the 8-bit alpha the picture stores for the colour; otherwise the first
    point that moves further than tolerance device pixels, or where the shorter of the two ends.
    With a tolerance of 0 any change counts. */
int firstVisibleChange (const FlowLineRecord& drawn, const FlowLineRecord& traced, float tracedAlpha,
                        float pixelScale, juce::Colour colour, float tolerance) noexcept;

/** The two pictures the render worker alternates between: it brings the back one up to date while
    paint shows the front one, then swaps them.

    Keeping frames cheap: a line is drawn again only from the first point at which it would look
    different from how the front picture shows it (firstVisibleChange, with the tolerance given,
    half a device pixel for the art); the points before it and all other lines keep their last
    drawing. So every drawn point stays within the tolerance of where full-rate drawing puts it,
    while lines at rest are not drawn again from frame to frame. The back picture is redrawn only
    in the tiles the changed strokes reach, before and after, and takes the tiles the last swap
    changed from the front picture. A change of the picture's size, pixel scale or colour redraws
    everything. With a tolerance of 0 every line that moved at all is redrawn from its first moved
    point, which gives the pictures of full-rate drawing. */
class FlowPictures
{
public:
    /** What the pictures are drawn for: the art's size in its pixels, the device pixels per art
        pixel, the art colour and the alpha scale of the signal level. */
    struct Style
    {
        int width = 0, height = 0;
        float pixelScale = 1.0f;
        juce::Colour colour;
        float alphaScale = 1.0f;
    };

    /** Brings the back picture to the traced lines (their alphas not yet scaled). Returns false,
        changing nothing, when no line would look different from the front picture; otherwise the
        area whose pixels changed (in art pixels, whole tiles; it may be empty when the moved lines
        left every pixel as it was) is added to changed and the back picture is ready to be
        swapped in. The front picture is only read. */
    bool update (const std::vector<FlowLineRecord>& traced, const FlowArea& area, const Style& style, float tolerance,
                 juce::RectangleList<int>& changed);

    /** Makes the back picture the front one. */
    void swap() noexcept { frontIndex = 1 - frontIndex; }

    const FlowLineBuffer& front() const noexcept { return buffers[(size_t) frontIndex]; }

    /** Lines drawn again (wholly or in part) by the last update that returned true (test and
        benchmark seam). */
    int getLinesRedrawn() const noexcept { return (int) changes.size(); }

private:
    struct Change { int line, fromPoint; };

    FlowLineBuffer& back() noexcept { return buffers[(size_t) (1 - frontIndex)]; }
    void adopt (FlowLineRecord& into, const FlowLineRecord& traced, float alphaScale) const;
    void copyTilesFromFront (const PictureTiles& tiles);

    std::array<FlowLineBuffer, 2> buffers;
    int frontIndex = 0;
    PictureTiles dirty, redraw, staleInBack;   // staleInBack: where the back picture differs from the front
    std::vector<Change> changes;
    std::vector<int> staleLines;               // lines in which the back picture differs from the front
};

/** Draws a flow-line marker: 0 none, 1 filled circle, 2 circle outline, 3 filled square, 4 square
    outline, 5 filled diamond, 6 diamond outline, 7 diamond outline with a dot; size r around (x, y). */
void drawLineMarker (juce::Graphics& g, float x, float y, float r, float lineWidth, int kind);

} // namespace bo::gui
