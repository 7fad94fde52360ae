#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

// Our own anti-aliased drawing into premultiplied ARGB images, for the displays that redraw
// large areas on every frame. Shapes become coverage planes (0..1 per pixel) that are then blended
// in one colour or through a colour table, so one shape can serve several uses (a glow mask, a
// fill) and nothing is allocated once the buffers have their sizes.

// A float plane of per-pixel coverage that knows which part of each row has been written since
// it was last cleared, so that clearing and blending only touch that.
class CoveragePlane
{
public:
    // Keeps the memory when the size shrinks; the plane is clear afterwards.
    void setSize (int width, int height);

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    float* getRow (int y) noexcept { return data.data() + (size_t) y * (size_t) width; }
    const float* getRow (int y) const noexcept { return data.data() + (size_t) y * (size_t) width; }

    // The rectangle around everything written (empty when the plane is clear).
    juce::Rectangle<int> getDirty() const noexcept
    {
        return dirtyRight > dirtyLeft ? juce::Rectangle<int>::leftTopRightBottom (dirtyLeft, dirtyTop, dirtyRight, dirtyBottom)
                                      : juce::Rectangle<int>();
    }

    // The written columns [start, end) of a row; start >= end when none.
    int getRowStart (int y) const noexcept { return spanStart[(size_t) y]; }
    int getRowEnd (int y) const noexcept { return spanEnd[(size_t) y]; }

    // Calls f (start, end) for each run of columns [start, end) of the row that may have been
    // written, left to right: the row's written columns in blocks of a few, so that the gaps a
    // curve crossing a row again and again leaves within its span are passed over.
    template <typename Function>
    void forEachWrittenRun (int y, Function&& f) const noexcept
    {
        const int start = getRowStart (y), end = getRowEnd (y);
        if (start >= end)
            return;

        const std::uint64_t* words = blocks.data() + (size_t) y * (size_t) wordsPerRow;
        forEachBlockRun ([words] (int w) { return words[w]; }, start >> blockShift, (end - 1) >> blockShift,
                         [&] (int first, int last)
                         {
                             f (juce::jmax (start, first << blockShift), juce::jmin (end, last << blockShift));
                         });
    }

    // Calls f (firstBlock, endBlock) for each run of set bits among blocks firstBlock ..
    // lastBlock of a row whose 64-block words wordAt (index) gives.
    template <typename Words, typename Function>
    static void forEachBlockRun (Words&& wordAt, int firstBlock, int lastBlock, Function&& f) noexcept
    {
        int b = firstBlock;
        while (b <= lastBlock)
        {
            int w = b >> 6;
            std::uint64_t bits = wordAt (w) & (~std::uint64_t (0) << (b & 63));
            while (bits == 0)
            {
                if ((++w << 6) > lastBlock)
                    return;
                bits = wordAt (w);
            }

            const int runStart = (w << 6) + __builtin_ctzll (bits);
            if (runStart > lastBlock)
                return;

            std::uint64_t gaps = ~wordAt (w) & (~std::uint64_t (0) << (runStart & 63));
            while (gaps == 0 && ((w + 1) << 6) <= lastBlock)
                gaps = ~wordAt (++w);

            const int runEnd = gaps == 0 ? lastBlock + 1 : juce::jmin (lastBlock + 1, (w << 6) + __builtin_ctzll (gaps));
            f (runStart, runEnd);
            b = runEnd;
        }
    }

    static constexpr int blockShift = 4; // blocks of 16 columns

    // The row's block words (for forEachBlockRun).
    const std::uint64_t* getRowBlocks (int y) const noexcept { return blocks.data() + (size_t) y * (size_t) wordsPerRow; }

    void markDirty (juce::Rectangle<int> area) noexcept;
    void markRow (int y, int start, int end) noexcept { markRows (y, y + 1, start, end); }

    // As markRow for each row top .. bottom - 1, with the same columns.
    void markRows (int top, int bottom, int start, int end) noexcept
    {
        top = juce::jmax (0, top);
        bottom = juce::jmin (height, bottom);
        start = juce::jmax (0, start);
        end = juce::jmin (width, end);
        if (top >= bottom || start >= end)
            return;

        const int from = start >> blockShift, to = (end - 1) >> blockShift;
        const int w0 = from >> 6, w1 = to >> 6;
        const auto firstBits = ~std::uint64_t (0) << (from & 63);
        const auto lastBits = ~std::uint64_t (0) >> (63 - (to & 63));

        int* starts = spanStart.data();
        int* ends = spanEnd.data();
        std::uint64_t* rowWords = blocks.data();
        const auto wordsInRow = (size_t) wordsPerRow;

        for (int y = top; y < bottom; ++y)
        {
            starts[y] = juce::jmin (starts[y], start);
            ends[y] = juce::jmax (ends[y], end);

            auto* words = rowWords + (size_t) y * wordsInRow;
            if (w0 == w1)
            {
                words[w0] |= firstBits & lastBits;
            }
            else
            {
                words[w0] |= firstBits;
                for (int w = w0 + 1; w < w1; ++w)
                    words[w] = ~std::uint64_t (0);
                words[w1] |= lastBits;
            }
        }

        if (dirtyRight <= dirtyLeft)
        {
            dirtyLeft = start;
            dirtyRight = end;
            dirtyTop = top;
            dirtyBottom = bottom;
            return;
        }

        dirtyLeft = juce::jmin (dirtyLeft, start);
        dirtyRight = juce::jmax (dirtyRight, end);
        dirtyTop = juce::jmin (dirtyTop, top);
        dirtyBottom = juce::jmax (dirtyBottom, bottom);
    }

    // Zeroes what was written.
    void clear() noexcept;

    // Coverage at least c over a rectangle of pixels (c in 0..1).
    void fillRect (juce::Rectangle<int> area, float c) noexcept;

private:
    std::vector<float> data;
    std::vector<int> spanStart, spanEnd;
    std::vector<std::uint64_t> blocks; // per row, a bit for each block of columns written to
    int width = 0, height = 0, wordsPerRow = 0;

    // The written rectangle as its edges (empty while right <= left), cheap to grow row by row.
    int dirtyLeft = 0, dirtyTop = 0, dirtyRight = 0, dirtyBottom = 0;
};

// Exact area coverage of filled polygons (non-zero winding for shapes that do not overlap
// themselves), by accumulating signed areas along each row and summing them up afterwards.
class CoverageRaster
{
public:
    void setSize (int width, int height);

    // One edge of a closed outline; coordinates are pixels of the plane.
    void addLine (float x0, float y0, float x1, float y1) noexcept;

    // Closed outlines, each subpath closed on its own, through the transform.
    void addPath (const juce::Path& path, const juce::AffineTransform& transform = {}) noexcept;
    void addRectangle (juce::Rectangle<float> r) noexcept;
    void addRoundedRectangle (juce::Rectangle<float> r, float cornerRadius) noexcept;
    void addEllipse (juce::Rectangle<float> r) noexcept;

    // Resolves what was added into the plane (each pixel keeps the larger coverage) and starts over.
    void resolveInto (CoveragePlane& plane) noexcept;

    // Resolves what was added straight into the image as a blend of one colour (or, perPixel, of
    // one colour per column), and starts over: what resolveInto an empty plane and blending the
    // plane give, without writing, reading and clearing the plane on the way.
    void blendInto (juce::Image::BitmapData& target, const juce::PixelARGB* colours, bool perPixel) noexcept;

    // The same, except that a wholly covered pixel at or below row copyFromRow[x] of its column is
    // taken from `filled` (as large as the target) instead of blended: where the target still
    // shows the picture that `filled` holds with the colours blended over it whole, the same
    // pixels for a copy.
    void blendInto (juce::Image::BitmapData& target, const juce::PixelARGB* colours, bool perPixel,
                    const juce::Image::BitmapData& filled, const int* copyFromRow) noexcept;

private:
    void blendRows (juce::Image::BitmapData& target, const juce::PixelARGB* colours, bool perPixel,
                    const juce::Image::BitmapData* filled, const int* copyFromRow) noexcept;
    void addClippedLine (float x0, float y0, float x1, float y1) noexcept;
    // The first cell from x on (before end) in a block an edge wrote to, or end.
    int nextTouchedCell (const std::uint64_t* rowWords, int x, int end) const noexcept;
    void clearTouchedBlocks (int y) noexcept;
    void accumulate (float x0, float y0, float x1, float y1) noexcept;

    std::vector<float> acc;          // (width + 2) per row
    std::vector<int> rowMin, rowMax; // touched cells per row
    std::vector<std::uint64_t> touchedBlocks; // per row, a bit for each block of 16 cells an edge wrote to
    std::vector<int> copyBlockRows;  // per block of 16 columns, the largest copyFromRow of its columns
    int width = 0, height = 0, stride = 0, blockWords = 0;
    int firstRow = 0, lastRow = -1;
};

// Every blend below draws only inside `clip` (target pixels; an empty clip means the whole target).
namespace Raster
{
    // Coverage of a round-capped polyline of the given half width, overlapping segments counting
    // once. The plane must be clear around the line.
    void strokePolyline (CoveragePlane& plane, const juce::Point<float>* points, int numPoints, float halfWidth) noexcept;

    // How close each pixel lies to the polyline, as reach minus its distance (0 at `reach` and
    // beyond): one pass that serves strokes of any width up to reach - 0.5 around the same line.
    // The plane must be clear around the line.
    void closenessToPolyline (CoveragePlane& plane, const juce::Point<float>* points, int numPoints, float reach) noexcept;

    // A segment's coverage in one colour blended straight into the image: overlapping segments
    // each draw over the last, as separate lines do.
    void blendSegment (juce::Image::BitmapData& target, juce::Point<float> a, juce::Point<float> b,
                       float halfWidth, juce::PixelARGB colour, juce::Rectangle<int> clip = {}) noexcept;

    // An axis-aligned rectangle with fractional edges blended in one colour.
    void blendRect (juce::Image::BitmapData& target, juce::Rectangle<float> r, juce::PixelARGB colour,
                    juce::Rectangle<int> clip = {}) noexcept;

    // A disc of radius r blended in one colour.
    void blendDisc (juce::Image::BitmapData& target, juce::Point<float> centre, float r, juce::PixelARGB colour,
                    juce::Rectangle<int> clip = {}) noexcept;

    // The plane's written area blended in one colour, then the plane cleared.
    void blendPlane (juce::Image::BitmapData& target, CoveragePlane& plane, juce::PixelARGB colour,
                     juce::Rectangle<int> clip = {}) noexcept;

    // The same with one colour per column (x) or per row (y) of the image, each premultiplied.
    void blendPlaneByColumn (juce::Image::BitmapData& target, CoveragePlane& plane, const juce::PixelARGB* columnColours,
                             juce::Rectangle<int> clip = {}) noexcept;
    void blendPlaneByRow (juce::Image::BitmapData& target, CoveragePlane& plane, const juce::PixelARGB* rowColours,
                          juce::Rectangle<int> clip = {}) noexcept;

    // A plane of coverage at 1/factor of the target's resolution (its pixel (u, v) covering target
    // pixels u * factor .. (u + 1) * factor), brought up by bilinear interpolation and blended in
    // one colour; then the plane is cleared.
    void blendUpsampled (juce::Image::BitmapData& target, CoveragePlane& plane, int factor, juce::PixelARGB colour,
                         juce::Rectangle<int> clip = {}) noexcept;

    // A premultiplied ARGB image drawn over the target with its top-left at (x, y).
    void blendImage (juce::Image::BitmapData& target, const juce::Image& source, int x, int y,
                     juce::Rectangle<int> clip = {}) noexcept;

    // The source's pixels copied over the target (both the same size and ARGB).
    void copyImage (juce::Image::BitmapData& target, const juce::Image& source) noexcept;

    // Blends a row of pixels, each colour (one per pixel, or the first for all) scaled by its
    // alpha byte (255 meaning the whole colour); pixels of alpha 0 are left alone.
    void blendScaledRow (juce::PixelARGB* row, const std::uint8_t* alphas, int count, const juce::PixelARGB* colours,
                         bool perPixel) noexcept;

    // The colours (one per column, or the first for all) blended whole over an area, as
    // blendScaledRow blends them at alpha 255.
    void blendWhole (juce::Image::BitmapData& target, const juce::PixelARGB* colours, bool perPixel,
                     juce::Rectangle<int> clip = {}) noexcept;

    // Whether the exact shortcuts may be taken: copies of pixels blended already in place of their
    // blends, and AVX2 where the processor has it. Both are on; tests turn them off to compare the
    // pictures with those of the plain SSE2 blends.
    void allowShortcuts (bool copies, bool avx2) noexcept;
    bool mayCopy() noexcept;
    bool mayUseAvx2() noexcept;

    // The pixel whose native value (0xAARRGGBB) is `value`.
    inline juce::PixelARGB pixelFromNative (std::uint32_t value) noexcept
    {
        return { (juce::uint8) (value >> 24), (juce::uint8) (value >> 16), (juce::uint8) (value >> 8), (juce::uint8) value };
    }

    // 0..255 from a coverage of 0..1.
    inline juce::uint32 toAlphaByte (float c) noexcept
    {
        return c <= 0.0f ? 0u : c >= 1.0f ? 255u : (juce::uint32) (c * 255.0f + 0.5f);
    }
}
