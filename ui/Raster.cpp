/*
 * Software rasteriser that turns polylines and filled outlines into coverage between 0 and 1 and
 * blends colours through it into juce::Image pixels. Polylines are merged by distance straight
 * into a CoveragePlane; outlines go edge by edge into a CoverageRaster, which is then resolved
 * into a plane or blended directly to the target. Both classes record the rows and blocks of
 * columns they wrote, so that blending and clearing skip the rest. Drawing a plane or a raster
 * also empties it, which leaves it ready for the next shape. Rows of alpha bytes end in
 * Raster::blendScaledRow, which picks AVX2, SSE2 or plain code.
 */
#include "ui/Raster.h"

#include "ui/CpuFeatures.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

#if defined (__x86_64__) || defined (__i386__)
 #include <immintrin.h>
#endif

namespace
{
    // Relaxed ordering is enough for these switches: each stands alone and guards no other data.
    std::atomic<bool> copiesAllowed { true }, avx2Allowed { true };

    // Asked before coordinates are turned into ints, since converting a NaN or an infinity to int
    // is undefined.
    bool isFinite (float a, float b, float c, float d) noexcept
    {
        return std::isfinite (a) && std::isfinite (b) && std::isfinite (c) && std::isfinite (d);
    }

    // The cast takes the row as packed four-byte ARGB pixels, and callers index it by x without
    // looking at the pixel stride, so a target in another format must not get here.
    juce::PixelARGB* pixelRow (juce::Image::BitmapData& target, int y) noexcept
    {
        return reinterpret_cast<juce::PixelARGB*> (target.getLinePointer (y));
    }

    // An empty clip stands for no clip at all. A caller whose own clip came out empty must
    // therefore return by itself: passed on, that clip would open the whole target.
    juce::Rectangle<int> clipTo (const juce::Image::BitmapData& target, juce::Rectangle<int> clip) noexcept
    {
        const juce::Rectangle<int> all (target.width, target.height);
        return clip.isEmpty() ? all : clip.getIntersection (all);
    }

    // The x range of pixel centres within `reach` of the segment's part inside the row's band.
    bool rowSpan (juce::Point<float> a, juce::Point<float> b, float rowCentre, float reach, float& x0, float& x1) noexcept
    {
        const float dy = b.y - a.y;
        float t0 = 0.0f, t1 = 1.0f;

        // A nearly level segment cannot be divided by dy. It lies in the band over its whole
        // length or not at all, so t keeps its full range 0..1.
        if (std::abs (dy) < 1.0e-6f)
        {
            if (std::abs (rowCentre - a.y) > reach)
                return false;
        }
        else
        {
            // The places along the segment where it enters and leaves the band rowCentre ± reach.
            // For a segment from (0, 0) to (10, 10), row centre 5.5 and reach 1 they are 0.45 and
            // 0.65; a segment that runs upwards gives them in reverse, hence the swap.
            float u0 = (rowCentre - reach - a.y) / dy;
            float u1 = (rowCentre + reach - a.y) / dy;
            if (u0 > u1)
                std::swap (u0, u1);
            t0 = juce::jmax (0.0f, u0);
            t1 = juce::jmin (1.0f, u1);
            // The crossings lie wholly before the start or past the end of the segment, so no part
            // of it is in the band.
            if (t0 > t1)
                return false;
        }

        // The x positions of the cut ends; in the example above 4.5 and 6.5, which the reach
        // widens to 3.5 .. 7.5. The span is generous, so the pixels in it still need their exact
        // distance tested.
        const float xa = a.x + (b.x - a.x) * t0;
        const float xb = a.x + (b.x - a.x) * t1;
        x0 = juce::jmin (xa, xb) - reach;
        x1 = juce::jmax (xa, xb) + reach;
        return true;
    }

    // std::floor and std::ceil to int without the library call SSE2 code makes of them, for the
    // values a plane's coordinates take (the rest as before).
    inline int floorToInt (float v) noexcept
    {
        // Written as a negation so that a NaN takes this branch too. The bound keeps the plain
        // conversion below well inside the range of int.
        if (! (v > -1.0e9f && v < 1.0e9f))
            return (int) std::floor (v);
        // The conversion cuts towards zero, which is already the floor for positive values. For
        // -1.5 it gives -1, which is greater than -1.5, so one is taken off to reach -2.
        const int i = (int) v;
        return (float) i > v ? i - 1 : i;
    }

    inline int ceilToInt (float v) noexcept
    {
        if (! (v > -1.0e9f && v < 1.0e9f))
            return (int) std::ceil (v);
        // Cutting towards zero is the ceiling for negative values already; 1.5 gives 1, which is
        // less, so one is added.
        const int i = (int) v;
        return (float) i < v ? i + 1 : i;
    }

    // A segment less than a couple of pixels wide gains little from its span worked out row by
    // row: its box, a hair wider than the spans could round to, serves every row. True when the
    // segment is that narrow, with the rows yFirst .. yLast whose centres lie within reach of its
    // height and the columns xStart .. xEnd (either range may come out empty).
    bool narrowBox (juce::Point<float> a, juce::Point<float> b, float reach, juce::Rectangle<int> area,
                    int& yFirst, int& yLast, int& xStart, int& xEnd) noexcept
    {
        const float left = juce::jmin (a.x, b.x), right = juce::jmax (a.x, b.x);
        // Two pixels is the limit on the segment's own width, before reach is added on both sides.
        // False leaves the four outputs untouched.
        if (! (right - left <= 2.0f))
            return false;

        const float top = juce::jmin (a.y, b.y) - reach, bottom = juce::jmax (a.y, b.y) + reach;
        constexpr float hair = 1.0e-3f;

        // The rounded rows can be one too many at either end, so the loops trim them by their
        // centres. With top 3.7 the first row starts as 3, whose centre 3.5 lies above it, and
        // becomes 4; with bottom 6.2 the last starts as 7 and falls to 5, whose centre is 5.5.
        yFirst = juce::jmax (area.getY(), floorToInt (top));
        yLast = juce::jmin (area.getBottom() - 1, ceilToInt (bottom));
        while (yFirst <= yLast && (float) yFirst + 0.5f < top)
            ++yFirst;
        while (yLast >= yFirst && (float) yLast + 0.5f > bottom)
            --yLast;

        xStart = juce::jmax (area.getX(), floorToInt (left - reach - hair));
        xEnd = juce::jmin (area.getRight() - 1, ceilToInt (right + reach + hair));
        return true;
    }

    // Has to hold before narrowBox or rowSpan is asked, since both feed the coordinates to int
    // conversions. A reach of zero or less covers no pixel.
    bool isDrawable (juce::Point<float> a, juce::Point<float> b, float reach, juce::Rectangle<int> area) noexcept
    {
        return isFinite (a.x, a.y, b.x, b.y) && std::isfinite (reach) && ! area.isEmpty() && reach > 0.0f;
    }

    // Calls f (y, pixel row centre, first x, last x) for every row of pixels that has centres
    // within reach of the segment, with the columns that may.
    template <typename Function>
    void forEachSegmentRow (juce::Point<float> a, juce::Point<float> b, float reach, juce::Rectangle<int> area,
                            Function&& f) noexcept
    {
        if (! isDrawable (a, b, reach, area))
            return;

        // A narrow segment gets the same columns on every row, which spares the division and the
        // span for each row.
        if (int yFirst = 0, yLast = 0, xStart = 0, xEnd = 0; narrowBox (a, b, reach, area, yFirst, yLast, xStart, xEnd))
        {
            if (xStart <= xEnd)
                for (int y = yFirst; y <= yLast; ++y)
                    f (y, (float) y + 0.5f, xStart, xEnd);

            // Leaves even when a range came out empty: narrowBox has answered for the segment, and
            // an empty box means there is nothing to draw.
            return;
        }

        // Rounded outwards, so a row at either end may still lie out of reach; rowSpan turns those
        // down below.
        const int y0 = juce::jmax (area.getY(), (int) std::floor (juce::jmin (a.y, b.y) - reach));
        const int y1 = juce::jmin (area.getBottom() - 1, (int) std::ceil (juce::jmax (a.y, b.y) + reach));

        for (int y = y0; y <= y1; ++y)
        {
            const float py = (float) y + 0.5f;
            float sx0 = 0.0f, sx1 = 0.0f;

            if (! rowSpan (a, b, py, reach, sx0, sx1))
                continue;

            const int xStart = juce::jmax (area.getX(), (int) std::floor (sx0));
            const int xEnd = juce::jmin (area.getRight() - 1, (int) std::ceil (sx1));

            if (xStart <= xEnd)
                f (y, py, xStart, xEnd);
        }
    }

    // The segment as a + d * t, and what its projections need.
    struct Segment
    {
        Segment (juce::Point<float> start, juce::Point<float> end, float reach)
            : a (start), d (end - start), reachSquared (reach * reach)
        {
            const float lengthSquared = d.x * d.x + d.y * d.y;
            // A segment shorter than about a millionth of a pixel gets 0 here, which makes every
            // projection land on its start. That is how a single point becomes a round dot without
            // a division by zero.
            inverseLength = lengthSquared > 1.0e-12f ? 1.0f / lengthSquared : 0.0f;
        }

        // Projects the point on the segment and clamps the projection to its ends, so distances
        // past an end are measured from the end itself and caps come out round. With a at (0, 0),
        // d (10, 0) and the point (13, 4), t is 1.3, clamped to 1, and the result is 3² + 4² = 25.
        float distanceSquared (float px, float py) const noexcept
        {
            const float qx = px - a.x, qy = py - a.y;
            const float t = juce::jlimit (0.0f, 1.0f, (qx * d.x + qy * d.y) * inverseLength);
            const float ex = qx - d.x * t, ey = qy - d.y * t;
            return ex * ex + ey * ey;
        }

        // d runs from a to the end point and is not of unit length; inverseLength is one over its
        // squared length, so that t comes out in 0..1 along the segment.
        juce::Point<float> a, d;
        float reachSquared, inverseLength = 0.0f;
    };

    // Calls f (x, y, squared distance) for every pixel whose centre lies within reach of the segment.
    template <typename Function>
    void forEachSegmentPixel (juce::Point<float> a, juce::Point<float> b, float reach, juce::Rectangle<int> area,
                              Function&& f) noexcept
    {
        const Segment segment (a, b, reach);

        forEachSegmentRow (a, b, reach, area, [&] (int y, float py, int xStart, int xEnd)
        {
            // The test is made on squared distances, so no square root is taken for pixels that
            // drop out. A pixel exactly at reach is left out, since its reach minus distance would
            // be 0 anyway.
            for (int x = xStart; x <= xEnd; ++x)
                if (const float d2 = segment.distanceSquared ((float) x + 0.5f, py); d2 < segment.reachSquared)
                    f (x, y, d2);
        });
    }

    // Coverage 0..1 to alpha bytes, rounded.
    void toAlphaBytes (const float* coverage, std::uint8_t* alphas, int n) noexcept
    {
        int i = 0;

       #if defined (__SSE2__)
        const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps (255.0f), half = _mm_set1_ps (0.5f);
        for (; i + 4 <= n; i += 4)
        {
            // Clamped after scaling, so coverage above 1 gives 255 and below 0 gives 0. Adding a
            // half before the cut rounds to nearest: 0.5 becomes 127.5, then 128.
            const __m128 v = _mm_min_ps (top, _mm_max_ps (zero, _mm_mul_ps (_mm_loadu_ps (coverage + i), top)));
            const __m128i bytes32 = _mm_cvttps_epi32 (_mm_add_ps (v, half));
            // The two packs narrow 32 bits to 16 and then to 8. The four results sit in the lowest
            // 32 bits, which are written as one int.
            const __m128i bytes16 = _mm_packs_epi32 (bytes32, bytes32);
            const int four = _mm_cvtsi128_si32 (_mm_packus_epi16 (bytes16, bytes16));
            std::memcpy (alphas + i, &four, 4);
        }
       #endif

        // Takes what the vectors left over, at most three values where SSE2 is there and all of
        // them where it is not.
        for (; i < n; ++i)
            alphas[i] = (std::uint8_t) Raster::toAlphaByte (coverage[i]);
    }

   #if defined (__x86_64__) || defined (__i386__)
    // Raster::blendScaledRow eight pixels at a time, the same arithmetic on each lane; returns how
    // many pixels it did (a multiple of eight), the rest being left to the SSE2 loop.
    __attribute__ ((target ("avx2")))
    int blendScaledRowAvx2 (juce::PixelARGB* row, const std::uint8_t* alphas, int count, const juce::PixelARGB* colours,
                            bool perPixel) noexcept
    {
        const __m256i zero = _mm256_setzero_si256();
        // 256 and not 255, because the blend divides by 256 with a shift of eight.
        const __m256i full = _mm256_set1_epi16 (256);
        const __m256i all = _mm256_set1_epi32 (255);
        const __m256i one = _mm256_set1_epi32 (1);
        // The first colour is read even when perPixel is set, so colours must hold at least one
        // entry.
        const __m256i constant = _mm256_set1_epi32 ((int) colours[0].getNativeARGB());

        // Each pixel's 32-bit scale spread over its four 16-bit channels, for the pixels that
        // unpacklo (0, 1 of each half) and unpackhi (2, 3) bring out.
        const __m256i spreadLow = _mm256_setr_epi8 (0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5,
                                                    0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
        const __m256i spreadHigh = _mm256_setr_epi8 (8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13,
                                                     8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
        int i = 0;

        for (; i + 8 <= count; i += 8)
        {
            // Eight alphas at a glance: where all are zero the pixels keep what they hold and the
            // group is passed over without reading them.
            std::uint64_t eight = 0;
            std::memcpy (&eight, alphas + i, 8);
            if (eight == 0)
                continue;

            const __m256i source = perPixel ? _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (colours + i)) : constant;

            __m256i a = _mm256_cvtepu8_epi32 (_mm_cvtsi64_si128 ((long long) eight));
            // Raises an alpha of 255 to 256 so that the shift by eight returns the colour
            // unchanged; with 255 a channel of 255 would come out as 255 * 255 / 256 = 254. The
            // comparison gives all ones where equal, and the mask turns that into 1.
            a = _mm256_add_epi32 (a, _mm256_and_si256 (_mm256_cmpeq_epi32 (a, all), one));
            const __m256i scaleLow = _mm256_shuffle_epi8 (a, spreadLow);
            const __m256i scaleHigh = _mm256_shuffle_epi8 (a, spreadHigh);

            // Largest product 255 * 256 = 65280, which still fits an unsigned 16-bit lane; hence
            // the logical shift and not the arithmetic one.
            const __m256i sourceLow = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (source, zero), scaleLow), 8);
            const __m256i sourceHigh = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (source, zero), scaleHigh), 8);
            // Shuffle code 0xFF copies the fourth channel of each pixel, its alpha, over all four
            // lanes. What remains of the destination is thus 256 minus the alpha of the scaled
            // source, not of the original colour.
            const __m256i keepLow = _mm256_sub_epi16 (full, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sourceLow, 0xFF), 0xFF));
            const __m256i keepHigh = _mm256_sub_epi16 (full, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sourceHigh, 0xFF), 0xFF));

            const __m256i dest = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (row + i));
            const __m256i destLow = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (dest, zero), keepLow), 8);
            const __m256i destHigh = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (dest, zero), keepHigh), 8);

            // Unpacking and packing both work within each 128-bit half, so the pixels come back in
            // their own order. The pack also stops sums at 255.
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (row + i),
                                 _mm256_packus_epi16 (_mm256_add_epi16 (destLow, sourceLow), _mm256_add_epi16 (destHigh, sourceHigh)));
        }

        // The caller carries on from this index, so it has to be the first pixel not dealt with,
        // even when groups were skipped.
        return i;
    }
   #endif

    // The first column from x on (up to end) whose copyFromRow lies below row y, or end; blockRows
    // holds the largest copyFromRow of each block of 16 columns, so that free blocks go whole.
    int firstBlockedColumn (const int* copyFromRow, const int* blockRows, int x, int end, int y) noexcept
    {
        while (x < end)
        {
            // A block is skipped only from its first column and only when it ends before `end`.
            // From 16 to 40, the block 16 .. 31 can go in one step, while 32 .. 39 are looked at
            // one by one.
            if ((x & 15) == 0 && x + 16 <= end && blockRows[x >> 4] <= y)
                x += 16;
            else if (copyFromRow[x] <= y)
                ++x;
            else
                break;
        }
        return x;
    }

    // The first column from x on (up to end) whose copyFromRow lets row y through, or end.
    int firstFreeColumn (const int* copyFromRow, int x, int end, int y) noexcept
    {
        while (x < end && copyFromRow[x] > y)
            ++x;
        return x;
    }

    // A run of pixels that all take the same alpha, blended in chunks (255 meaning the whole colour).
    void blendRun (juce::PixelARGB* out, int n, std::uint8_t alpha, const juce::PixelARGB* colours, bool perPixel) noexcept
    {
        constexpr int chunk = 256;
        // Built once, on the first call, and shared read-only afterwards, so wholly covered runs
        // need no memset.
        static const auto whole = []
        {
            std::array<std::uint8_t, chunk> a;
            a.fill (255);
            return a;
        }();
        std::uint8_t alphas[chunk];
        const std::uint8_t* run = whole.data();

        if (alpha != 255)
        {
            // No call below reads more than the smaller of n and chunk, so the rest of the array
            // may stay unset.
            std::memset (alphas, alpha, (size_t) juce::jmin (n, chunk));
            run = alphas;
        }

        // Colours given per pixel have to move along with the output; a single colour stays at its
        // place.
        for (int x = 0; x < n; x += chunk)
            Raster::blendScaledRow (out + x, run, juce::jmin (chunk, n - x), perPixel ? colours + x : colours, perPixel);
    }

    // A run of wholly covered pixels: copied from `filled` (which holds them blended already) where
    // copyFromRow lets row y through, blended elsewhere; without `filled`, blended all along.
    void fillCoveredRun (juce::PixelARGB* out, int start, int end, const juce::PixelARGB* colours, bool perPixel,
                         const juce::PixelARGB* filled, const int* copyFromRow, const int* blockRows, int y) noexcept
    {
        // Without a ready-made row everything is blended, which also means copyFromRow and
        // blockRows are not looked at and may be null or stale.
        if (filled == nullptr)
        {
            blendRun (out + start, end - start, 255, perPixel ? colours + start : colours, perPixel);
            return;
        }

        // Alternates between copying and blending stretches. With copyFromRow 0, 0, 9, 9, 0 and y
        // = 5, columns 0 and 1 are copied, 2 and 3 blended and 4 copied. Each turn moves x on: if
        // no column could be copied, the one at x is blocked and is passed by the blend.
        for (int x = start; x < end;)
        {
            const int blocked = firstBlockedColumn (copyFromRow, blockRows, x, end, y);
            if (blocked > x)
                std::memcpy (out + x, filled + x, (size_t) (blocked - x) * sizeof (juce::PixelARGB));

            x = firstFreeColumn (copyFromRow, blocked, end, y);
            if (x > blocked)
                blendRun (out + blocked, x - blocked, 255, perPixel ? colours + blocked : colours, perPixel);
        }
    }

    // Blends the plane's written area, row by row in chunks of alpha bytes; colours gives a row's
    // colours (one per pixel when perPixel, else one for the row).
    template <typename RowColours>
    void blendPlaneWith (juce::Image::BitmapData& target, CoveragePlane& plane, juce::Rectangle<int> clip,
                         bool perPixel, RowColours&& coloursOfRow) noexcept
    {
        // The clip is in target pixels, which here are the plane's own pixels as well: row and
        // column of the two are the same.
        const auto area = plane.getDirty().getIntersection (clipTo (target, clip));
        constexpr int chunk = 256;
        std::uint8_t alphas[chunk];

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const float* c = plane.getRow (y);
            auto* out = pixelRow (target, y);
            const juce::PixelARGB* colours = coloursOfRow (y);

            plane.forEachWrittenRun (y, [&] (int runStart, int runEnd)
            {
                // Runs follow whole blocks of columns and know nothing of the clip, so both ends
                // are cut to the area.
                const int start = juce::jmax (area.getX(), runStart);
                const int end = juce::jmin (area.getRight(), runEnd);

                for (int x = start; x < end; x += chunk)
                {
                    const int n = juce::jmin (chunk, end - x);
                    toAlphaBytes (c + x, alphas, n);
                    Raster::blendScaledRow (out + x, alphas, n, perPixel ? colours + x : colours, perPixel);
                }
            });
        }

        // The whole plane is emptied, including what lay outside the clip. Drawing one shape
        // through several clips in turn would find nothing left after the first.
        plane.clear();
    }
}

//==============================================================================
void CoveragePlane::setSize (int w, int h)
{
    w = juce::jmax (0, w);
    h = juce::jmax (0, h);

    // A change of either side moves where rows begin in the storage, so old contents cannot be
    // kept and everything starts over.
    if (w != width || h != height)
    {
        width = w;
        height = h;
        const auto needed = (size_t) w * (size_t) h;
        // The cells' storage grows but does not shrink, so the vector can be longer than the
        // plane; its size says nothing about width and height.
        if (data.size() < needed)
            data.resize (needed);
        std::fill (data.begin(), data.begin() + (std::ptrdiff_t) needed, 0.0f);
        // An unwritten row has its start above its end. The largest int as start and 0 as end let
        // the first mark set both with a plain minimum and maximum.
        spanStart.assign ((size_t) h, std::numeric_limits<int>::max());
        spanEnd.assign ((size_t) h, 0);
        // Columns rounded up to blocks, then blocks rounded up to 64-bit words with one bit each;
        // 100 blocks would take 2 words.
        wordsPerRow = (((w + (1 << blockShift) - 1) >> blockShift) + 63) / 64;
        blocks.assign ((size_t) wordsPerRow * (size_t) h, 0);
        dirtyLeft = dirtyTop = dirtyRight = dirtyBottom = 0;
        return;
    }

    // At the same size only the cells marked as written are zeroed, which is far less work for a
    // small shape on a large plane.
    clear();
}

// Cells written through getRow have to be marked: the blends and clear() go by the marks, so
// unmarked cells would not be drawn and would stay behind for the next shape.
void CoveragePlane::markDirty (juce::Rectangle<int> area) noexcept
{
    markRows (area.getY(), area.getBottom(), area.getX(), area.getRight());
}

void CoveragePlane::clear() noexcept
{
    // An empty dirty area ends the loop at once, whatever the rows say.
    for (int y = dirtyTop; y < dirtyBottom && dirtyRight > dirtyLeft; ++y)
    {
        auto& start = spanStart[(size_t) y];
        auto& end = spanEnd[(size_t) y];
        // Rows between the dirty top and bottom need not have been written themselves; those still
        // have start above end.
        if (start < end)
        {
            float* row = getRow (y);
            // Has to come before the block bits are wiped, since the walk finds the written cells
            // by those bits.
            forEachWrittenRun (y, [row] (int from, int to) { std::fill (row + from, row + to, 0.0f); });
            auto* words = blocks.data() + (size_t) y * (size_t) wordsPerRow;
            // Shifting a block's number by six gives its word. Only the words from the first to
            // the last written column are reset; (end - 1) is used because end is one past the
            // last column.
            std::fill (words + ((start >> blockShift) >> 6), words + (((end - 1) >> blockShift) >> 6) + 1, std::uint64_t (0));
        }
        start = std::numeric_limits<int>::max();
        end = 0;
    }

    dirtyLeft = dirtyTop = dirtyRight = dirtyBottom = 0;
}

void CoveragePlane::fillRect (juce::Rectangle<int> area, float c) noexcept
{
    area = area.getIntersection ({ width, height });
    // The negated comparison turns away a NaN along with zero and negative coverage.
    if (area.isEmpty() || ! (c > 0.0f))
        return;

    c = juce::jmin (c, 1.0f);
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        auto* row = getRow (y);
        // The larger value wins instead of the sum, so overlapping rectangles do not add up: 0.4
        // laid over 0.7 leaves 0.7.
        for (int x = area.getX(); x < area.getRight(); ++x)
            row[x] = juce::jmax (row[x], c);
    }
    markDirty (area);
}

//==============================================================================
void CoverageRaster::setSize (int w, int h)
{
    w = juce::jmax (0, w);
    h = juce::jmax (0, h);

    // Unlike the plane's setSize, the same size keeps edges that were added and not yet drawn.
    if (w == width && h == height)
        return;

    width = w;
    height = h;
    // Two cells more than pixels. An edge at the right side x = w writes to cell w and, with its
    // second share, to cell w + 1; both must exist although neither is a pixel.
    stride = w + 2;
    acc.assign ((size_t) stride * (size_t) h, 0.0f);
    // One bit for every 16 cells, in 64-bit words per row. A width of 1000 has 1002 cells, so 63
    // blocks and 1 word.
    blockWords = (((stride + 15) >> 4) + 63) / 64;
    touchedBlocks.assign ((size_t) blockWords * (size_t) h, 0);
    copyBlockRows.assign ((size_t) ((w + 15) >> 4), 0);
    rowMin.assign ((size_t) h, std::numeric_limits<int>::max());
    rowMax.assign ((size_t) h, -1);
    // lastRow below firstRow is the sign that no row has been touched.
    firstRow = 0;
    lastRow = -1;
}

// Adds one directed edge of an outline. Level edges are dropped because coverage comes from the
// height an edge passes through, and accumulate would divide by that height. The edge is cut at
// the plane's sides first, so that accumulate gets x within 0 .. width; the rows above and below
// are cut there.
void CoverageRaster::addLine (float x0, float y0, float x1, float y1) noexcept
{
    if (! isFinite (x0, y0, x1, y1) || width <= 0 || height <= 0 || y0 == y1)
        return;

    // Far beyond the plane a coordinate stops meaning anything; such lines are dropped.
    constexpr float limit = 1.0e6f;
    if (std::abs (x0) > limit || std::abs (x1) > limit || std::abs (y0) > limit || std::abs (y1) > limit)
        return;

    const auto w = (float) width;

    // Parts left of the plane still count, as a vertical edge at its left side; parts right of
    // it change no pixel of it.
    const auto splitAt = [&] (float edge, float& xa, float& ya, float xb, float yb)
    {
        // Returns the edge's x itself rather than a computed one. The pieces then end exactly on
        // the side, the strict comparisons below do not hold for them again, and the recursion
        // ends.
        const float t = (edge - xa) / (xb - xa);
        const float y = ya + (yb - ya) * t;
        return std::pair<float, float> { edge, y };
    };

    // Splits where the edge crosses the left side. From (-5, 0) to (5, 10) it is cut at (0, 5):
    // the first piece becomes a vertical edge at x = 0, the second goes in as it is. Without the
    // cut, clamping the end to 0 would bend the slope of the visible part.
    if ((x0 < 0.0f && x1 > 0.0f) || (x0 > 0.0f && x1 < 0.0f))
    {
        const auto [ex, ey] = splitAt (0.0f, x0, y0, x1, y1);
        addLine (x0, y0, ex, ey);
        addLine (ex, ey, x1, y1);
        return;
    }

    if ((x0 > w && x1 < w) || (x0 < w && x1 > w))
    {
        const auto [ex, ey] = splitAt (w, x0, y0, x1, y1);
        addLine (x0, y0, ex, ey);
        addLine (ex, ey, x1, y1);
        return;
    }

    addClippedLine (x0, y0, x1, y1);
}

void CoverageRaster::addClippedLine (float x0, float y0, float x1, float y1) noexcept
{
    const auto w = (float) width;

    // An edge beyond the right side would only change the sum for pixels further right, none of
    // which exist.
    if (x0 > w && x1 > w)
        return;

    // Keeps the height of the edge and moves it to x = 0, because the running sum goes from left
    // to right and each pixel of those rows needs this edge's share.
    if (x0 <= 0.0f && x1 <= 0.0f)
        x0 = x1 = 0.0f;

    // A piece with one end on the right side and the other beyond it is pressed onto the side,
    // where it writes to cells that are not drawn.
    accumulate (juce::jlimit (0.0f, w, x0), y0, juce::jlimit (0.0f, w, x1), y1);
}

// Stores, for each row the edge passes, how much the coverage changes from one pixel to the next,
// so that a running sum along the row later gives the coverage itself. The shares in one row add
// up to the height the edge covers there, with the sign of its direction; the opposite edge of a
// closed outline takes the same amount away again.
void CoverageRaster::accumulate (float x0, float y0, float x1, float y1) noexcept
{
    float dir = 1.0f;
    // The edge is walked downwards; dir remembers which way it really went. y0 and y1 differ,
    // since addLine turned level edges away.
    if (y0 > y1)
    {
        std::swap (x0, x1);
        std::swap (y0, y1);
        dir = -1.0f;
    }

    const float dxdy = (x1 - x0) / (y1 - y0);
    float x = x0;
    // Starts above the plane: x is moved to where the edge meets y = 0, the top of the first row
    // walked.
    if (y0 < 0.0f)
        x -= y0 * dxdy;

    // Rows are cut to the plane here, so an edge wholly above or below it leaves yStart >= yEnd
    // and writes nothing.
    const int yStart = juce::jmax (0, (int) std::floor (y0));
    const int yEnd = juce::jmin (height, (int) std::ceil (y1));

    for (int y = yStart; y < yEnd; ++y)
    {
        float* row = acc.data() + (size_t) y * (size_t) stride;
        // The height of the edge inside this row: 1 for rows in the middle, less at the two ends.
        const float dy = juce::jmin ((float) (y + 1), y1) - juce::jmax ((float) y, y0);
        // Steps from row to row gather rounding errors; the clamp keeps the cell numbers taken
        // from xNext inside the row.
        const float xNext = juce::jlimit (0.0f, (float) width, x + dxdy * dy);
        const float d = dy * dir;
        const float xa = juce::jmin (x, xNext), xb = juce::jmax (x, xNext);
        const float xaFloor = std::floor (xa);
        const int xai = (int) xaFloor;
        const float xbCeil = std::ceil (xb);
        const int xbi = (int) xbCeil;

        // The edge stays within one column of pixels in this row. A vertical edge at x = 2.25 over
        // a full row has xmf 0.25, so cell 2 gets 0.75 and cell 3 gets 0.25: the running sum is
        // 0.75 in pixel 2, whose right three quarters are covered, and 1 from pixel 3 on.
        if (xbi <= xai + 1)
        {
            const float xmf = 0.5f * (x + xNext) - xaFloor;
            row[xai] += d - d * xmf;
            row[xai + 1] += d * xmf;
        }
        else
        {
            // The edge crosses several columns, and s is the part of its height spent per column.
            // From x = 0.5 to 2.5 with d = 1, s is 0.5, a0 and am are both 0.0625, and cells 0 ..
            // 3 get 0.0625, 0.4375, 0.4375 and 0.0625. Their running sum is 0.0625, 0.5, 0.9375,
            // 1.
            const float s = 1.0f / (xb - xa);
            const float xaf = xa - xaFloor;
            const float a0 = 0.5f * s * (1.0f - xaf) * (1.0f - xaf);
            const float xbf = xb - xbCeil + 1.0f;
            const float am = 0.5f * s * xbf * xbf;
            row[xai] += d * a0;

            // With two columns crossed, the middle cell takes whatever the outer two leave, so the
            // shares still add up to d.
            if (xbi == xai + 2)
            {
                row[xai + 1] += d * (1.0f - a0 - am);
            }
            else
            {
                // The coverage reached in the second column, as a share of d; what the first cell
                // already gave is taken off before it is stored.
                const float a1 = s * (1.5f - xaf);
                row[xai + 1] += d * (a1 - a0);
                for (int xi = xai + 2; xi < xbi - 1; ++xi)
                    row[xi] += d * s;
                // The coverage reached just before the last column crossed, after the cells
                // between have added s each. The last but one cell is then given the remainder,
                // less the share am kept for the one after it.
                const float a2 = a1 + (float) (xbi - xai - 3) * s;
                row[xbi - 1] += d * (1.0f - a2 - am);
            }

            row[xbi] += d * am;
        }

        rowMin[(size_t) y] = juce::jmin (rowMin[(size_t) y], xai);
        // One more than xbi because an edge exactly on a column boundary has xbi equal to xai and
        // still writes to cell xai + 1. The range may be wider than what was written but must not
        // be narrower, or cells would be left for the next shape.
        rowMax[(size_t) y] = juce::jmax (rowMax[(size_t) y], juce::jmin (xbi + 1, stride - 1));

        {
            // Marks each block of 16 cells from the first to the last one written. blendRows takes
            // unmarked blocks as empty without reading them, so a missed mark would lose an edge
            // and leave its cells behind.
            auto* words = touchedBlocks.data() + (size_t) y * (size_t) blockWords;
            const int lastCell = juce::jmin (juce::jmax (xai + 1, xbi), stride - 1);
            for (int b = xai >> 4; b <= lastCell >> 4; ++b)
                words[b >> 6] |= std::uint64_t (1) << (b & 63);
        }
        x = xNext;
    }

    if (yStart < yEnd)
    {
        // The first rows since the last drawing set the range; the old values are only the sign
        // for empty and must not be mixed in.
        if (lastRow < firstRow)
        {
            firstRow = yStart;
            lastRow = yEnd - 1;
        }
        else
        {
            firstRow = juce::jmin (firstRow, yStart);
            lastRow = juce::jmax (lastRow, yEnd - 1);
        }
    }
}

// Transforms each point first and then cuts the curves, so the number of pieces follows the size
// on the plane and not that in the path. Every sub-path is closed, whether the path says so or
// not.
void CoverageRaster::addPath (const juce::Path& path, const juce::AffineTransform& transform) noexcept
{
    // Curves are cut into straight pieces about a pixel long: plenty for shapes that are this small
    // or are blurred afterwards.
    juce::Path::Iterator it (path);
    juce::Point<float> start, last;
    bool open = false;

    const auto lineTo = [&] (juce::Point<float> p)
    {
        addLine (last.x, last.y, p.x, p.y);
        last = p;
    };

    // A gap in an outline would leave the running sum off zero to the right of the shape. Clearing
    // `open` keeps a sub-path that was closed explicitly from being closed again when the next one
    // starts.
    const auto close = [&]
    {
        if (open && last != start)
            addLine (last.x, last.y, start.x, start.y);
        open = false;
    };

    // The length handed in is that of the control points' line, which is never shorter than the
    // curve. A curve of 300 pixels still gets 64 pieces.
    const auto pieces = [] (float length) { return juce::jlimit (1, 64, (int) std::ceil (length)); };

    while (it.next())
    {
        juce::Point<float> p1 (it.x1, it.y1), p2 (it.x2, it.y2), p3 (it.x3, it.y3);
        p1.applyTransform (transform);
        p2.applyTransform (transform);
        p3.applyTransform (transform);

        switch (it.elementType)
        {
            // Closes the sub-path before it, which may have ended without a closePath.
            case juce::Path::Iterator::startNewSubPath:
                close();
                start = last = p1;
                open = true;
                break;

            case juce::Path::Iterator::lineTo:
                lineTo (p1);
                break;

            case juce::Path::Iterator::quadraticTo:
            {
                // Kept as a copy, since every lineTo moves `last` on while the formula needs the
                // curve's start throughout.
                const auto from = last;
                const int n = pieces (from.getDistanceFrom (p1) + p1.getDistanceFrom (p2));
                for (int i = 1; i <= n; ++i)
                {
                    // At i = n, t is exactly 1 and u is 0, so the last piece ends on the curve's
                    // end point and the next element joins without a gap.
                    const float t = (float) i / (float) n, u = 1.0f - t;
                    lineTo (from * (u * u) + p1 * (2.0f * u * t) + p2 * (t * t));
                }
                break;
            }

            case juce::Path::Iterator::cubicTo:
            {
                const auto from = last;
                // The three legs of the control points bound the cubic's length from above, as the
                // two legs do for the quadratic.
                const int n = pieces (from.getDistanceFrom (p1) + p1.getDistanceFrom (p2) + p2.getDistanceFrom (p3));
                for (int i = 1; i <= n; ++i)
                {
                    const float t = (float) i / (float) n, u = 1.0f - t;
                    lineTo (from * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t));
                }
                break;
            }

            case juce::Path::Iterator::closePath:
                close();
                break;

            default:
                break;
        }
    }

    // The last sub-path has no following start to close it.
    close();
}

// Goes round clockwise on the screen, as the rounded rectangle and the ellipse do. Shapes added
// together before drawing thus add up where they overlap and are cut off at 1; one going the other
// way would be taken away instead. The two level sides are dropped by addLine.
void CoverageRaster::addRectangle (juce::Rectangle<float> r) noexcept
{
    addLine (r.getX(), r.getY(), r.getRight(), r.getY());
    addLine (r.getRight(), r.getY(), r.getRight(), r.getBottom());
    addLine (r.getRight(), r.getBottom(), r.getX(), r.getBottom());
    addLine (r.getX(), r.getBottom(), r.getX(), r.getY());
}

void CoverageRaster::addRoundedRectangle (juce::Rectangle<float> r, float cornerRadius) noexcept
{
    // No larger than half of either side, so that neighbouring corners meet at most and do not
    // cross.
    const float radius = juce::jmin (cornerRadius, r.getWidth() * 0.5f, r.getHeight() * 0.5f);

    // Square corners, and also a radius that is negative or not a number.
    if (! (radius > 0.0f))
    {
        addRectangle (r);
        return;
    }

    // Each corner as a few straight pieces, the way round, starting at the top edge.
    constexpr int piecesPerCorner = 6;
    // In the order the corners are visited: top right, bottom right, bottom left, top left.
    const juce::Point<float> centres[] = { { r.getRight() - radius, r.getY() + radius },
                                           { r.getRight() - radius, r.getBottom() - radius },
                                           { r.getX() + radius, r.getBottom() - radius },
                                           { r.getX() + radius, r.getY() + radius } };
    juce::Point<float> first, last;
    bool started = false;

    for (int corner = 0; corner < 4; ++corner)
    {
        for (int i = 0; i <= piecesPerCorner; ++i)
        {
            // Each corner turns a quarter, starting straight up. Corner 0 goes from -90 to 0
            // degrees; corner 1 at its middle point, i = 3, is at 45 degrees.
            const float angle = juce::MathConstants<float>::halfPi * ((float) corner + (float) i / (float) piecesPerCorner)
                                - juce::MathConstants<float>::halfPi;
            const juce::Point<float> p (centres[corner].x + radius * std::cos (angle),
                                        centres[corner].y + radius * std::sin (angle));
            if (! started)
            {
                first = last = p;
                started = true;
                continue;
            }
            // From the last point of one corner to the first of the next this line is the straight
            // side between them.
            addLine (last.x, last.y, p.x, p.y);
            last = p;
        }
    }

    // Joins the end of the top left corner to the very first point and so closes the outline along
    // the top.
    addLine (last.x, last.y, first.x, first.y);
}

void CoverageRaster::addEllipse (juce::Rectangle<float> r) noexcept
{
    const auto c = r.getCentre();
    const float rx = r.getWidth() * 0.5f, ry = r.getHeight() * 0.5f;
    // Pieces grow with the size: a circle of radius 10 gets 40 of them, each about a pixel and a
    // half long. Small ellipses still get 8 and large ones stop at 256.
    const int n = juce::jlimit (8, 256, (int) std::ceil ((rx + ry) * 2.0f));
    juce::Point<float> last (c.x + rx, c.y);

    for (int i = 1; i <= n; ++i)
    {
        const float angle = juce::MathConstants<float>::twoPi * (float) i / (float) n;
        const juce::Point<float> p (c.x + rx * std::cos (angle), c.y + ry * std::sin (angle));
        addLine (last.x, last.y, p.x, p.y);
        last = p;
    }
}

// Sums the stored changes along each touched row into coverage and keeps the larger of that and
// what the plane holds, so several shapes can be gathered in one plane. The cells are zeroed while
// they are read, which leaves the raster ready for new edges.
void CoverageRaster::resolveInto (CoveragePlane& plane) noexcept
{
    jassert (plane.getWidth() == width && plane.getHeight() == height);

    if (lastRow < firstRow || plane.getWidth() != width || plane.getHeight() != height)
    {
        firstRow = 0;
        lastRow = -1;
        return;
    }

    for (int y = firstRow; y <= lastRow; ++y)
    {
        auto& lo = rowMin[(size_t) y];
        auto& hi = rowMax[(size_t) y];

        // The range of rows may include some that no edge touched, such as those between two
        // shapes.
        if (lo > hi)
            continue;

        float* row = acc.data() + (size_t) y * (size_t) stride;
        float* out = plane.getRow (y);
        float sum = 0.0f;

        // Nothing is written right of hi: past the last edge the changes of a closed outline add
        // up to zero.
        for (int x = lo; x <= hi; ++x)
        {
            sum += row[x];
            row[x] = 0.0f;

            // The absolute value makes outlines of either direction count the same, and the
            // minimum cuts off overlaps that sum to more than 1. Cells at width and beyond are
            // summed and cleared but are not pixels.
            if (x < width)
                out[x] = juce::jmax (out[x], juce::jmin (std::abs (sum), 1.0f));
        }

        // Marks the row before lo and hi are reset below, since it needs them.
        plane.markRow (y, lo, hi + 1);
        clearTouchedBlocks (y);
        lo = std::numeric_limits<int>::max();
        hi = -1;
    }

    firstRow = 0;
    lastRow = -1;
}

void CoverageRaster::blendInto (juce::Image::BitmapData& target, const juce::PixelARGB* colours, bool perPixel) noexcept
{
    blendRows (target, colours, perPixel, nullptr, nullptr);
}

void CoverageRaster::blendInto (juce::Image::BitmapData& target, const juce::PixelARGB* colours, bool perPixel,
                                const juce::Image::BitmapData& filled, const int* copyFromRow) noexcept
{
    // The copy goes by the same row and column in both images, so `filled` has to be at least as
    // large as the target and both need four bytes a pixel. If anything is missing, the shape is
    // blended throughout.
    const bool usable = filled.width >= target.width && filled.height >= target.height && filled.pixelStride == 4
                        && target.pixelStride == 4 && copyFromRow != nullptr && Raster::mayCopy();
    blendRows (target, colours, perPixel, usable ? &filled : nullptr, copyFromRow);
}

// Draws without a plane between: each touched row is summed and blended in one pass, and its
// cells, marks and range are reset on the way. Pixels of a run that shares one coverage are
// handled together, the others in chunks of up to 64.
void CoverageRaster::blendRows (juce::Image::BitmapData& target, const juce::PixelARGB* colours, bool perPixel,
                                const juce::Image::BitmapData* filledImage, const int* copyFromRow) noexcept
{
    const int w = juce::jmin (width, target.width);
    const int last = juce::jmin (lastRow, target.height - 1);
    constexpr int chunk = 64;
    // isEmptyRun looks at exactly eight cells in its SSE2 form, two loads of four, so this number
    // cannot be changed alone.
    constexpr int minRun = 8;
    float coverage[chunk];
    std::uint8_t alphas[chunk];

    const auto isEmptyRun = [] (const float* cells)
    {
       #if defined (__SSE2__)
        const __m128 zero = _mm_setzero_ps();
        return _mm_movemask_ps (_mm_or_ps (_mm_cmpneq_ps (_mm_loadu_ps (cells), zero),
                                           _mm_cmpneq_ps (_mm_loadu_ps (cells + 4), zero))) == 0;
       #else
        for (int i = 0; i < minRun; ++i)
            if (cells[i] != 0.0f)
                return false;
        return true;
       #endif
    };

    // Worked out anew on each call, since copyFromRow belongs to the caller and may have changed.
    // The number kept is the highest row of the block: at or below y it means that all its columns
    // may be copied.
    if (filledImage != nullptr)
        for (int b = 0; b < (int) copyBlockRows.size(); ++b)
        {
            int most = std::numeric_limits<int>::min();
            for (int x = b << 4; x < juce::jmin (w, (b + 1) << 4); ++x)
                most = juce::jmax (most, copyFromRow[x]);
            copyBlockRows[(size_t) b] = most;
        }

    for (int y = juce::jmax (0, firstRow); y <= last; ++y)
    {
        auto& lo = rowMin[(size_t) y];
        auto& hi = rowMax[(size_t) y];

        if (lo > hi)
            continue;

        float* row = acc.data() + (size_t) y * (size_t) stride;
        const std::uint64_t* words = touchedBlocks.data() + (size_t) y * (size_t) blockWords;
        auto* out = pixelRow (target, y);
        const auto* filled = filledImage != nullptr ? reinterpret_cast<const juce::PixelARGB*> (filledImage->getLinePointer (y))
                                                    : nullptr;
        // One past the last pixel to draw. Cells beyond the image are left to the loop after the
        // drawing.
        const int end = juce::jmin (hi + 1, w);
        float sum = 0.0f;
        int x = lo;

        // Empty cells leave the sum as it is (adding zero changes no float), so a row goes as runs
        // of one coverage between the few cells edges went through: runs outside the shape are
        // passed over, runs inside it copied or blended whole, and only the edges' cells are
        // summed and blended pixel by pixel.
        while (x < end)
        {
            // Blocks no edge wrote to are passed over whole; inside the others, cell by cell.
            int runEnd = x;
            // Finds the next cell that holds a change. Marked blocks can still be zero throughout
            // or in part, because edges may cancel and marks cover whole blocks, so after each
            // marked block without a find the search goes on to the next one.
            for (;;)
            {
                runEnd = nextTouchedCell (words, runEnd, end);
                const int blockEnd = juce::jmin (end, ((runEnd >> 4) + 1) << 4);
                while (runEnd < blockEnd && row[runEnd] == 0.0f)
                    ++runEnd;
                // Stops at a cell that is not zero, or at the end of the row's part to draw.
                if (runEnd < blockEnd || runEnd >= end)
                    break;
            }

            // A short run between edges is cheaper taken along with them.
            if (runEnd - x >= minRun || (runEnd > x && runEnd == end))
            {
                // One alpha serves the whole run, as the sum does not change over empty cells. At
                // 0 nothing is drawn, which covers the space between separate parts of a shape.
                const auto alpha = (std::uint8_t) Raster::toAlphaByte (juce::jmin (std::abs (sum), 1.0f));
                if (alpha == 255)
                    fillCoveredRun (out, x, runEnd, colours, perPixel, filled, copyFromRow, copyBlockRows.data(), y);
                else if (alpha > 0)
                    blendRun (out + x, runEnd - x, alpha, perPixel ? colours + x : colours, perPixel);
                x = runEnd;
                continue;
            }

            // The cells edges went through, pixel by pixel up to the next long run of empty ones.
            int n = 0;
            // This loop takes at least one cell: a run that is long or reaches the end was dealt
            // with above, so here a change lies within the next eight cells. That is what makes
            // the outer loop end.
            while (x + n < end && n < chunk)
            {
                // The cheap look at a single cell comes first. Near the end of the row eight cells
                // may no longer fit, and the rest is then taken pixel by pixel.
                if (row[x + n] == 0.0f && x + n + minRun <= end && isEmptyRun (row + x + n))
                    break;

                // The cell is zeroed as soon as its change is in the sum. The sum itself is
                // carried on to the next chunk or run.
                sum += row[x + n];
                row[x + n] = 0.0f;
                coverage[n] = juce::jmin (std::abs (sum), 1.0f);
                ++n;
            }

            if (n > 0)
            {
                toAlphaBytes (coverage, alphas, n);
                Raster::blendScaledRow (out + x, alphas, n, perPixel ? colours + x : colours, perPixel);
                x += n;
            }
        }

        // Cells past the image's edge hold nothing to draw but must not carry over.
        for (; x <= hi; ++x)
            row[x] = 0.0f;

        // After the loops, because the search for the next change reads these marks.
        clearTouchedBlocks (y);

        lo = std::numeric_limits<int>::max();
        hi = -1;
    }

    // Rows below the image are started over too.
    for (int y = juce::jmax (0, last + 1); y <= lastRow && y < height; ++y)
    {
        // These rows had no drawing to clear them cell by cell, so they are zeroed over their full
        // stride, extra cells included.
        std::fill (acc.begin() + (std::ptrdiff_t) ((size_t) y * (size_t) stride),
                   acc.begin() + (std::ptrdiff_t) ((size_t) (y + 1) * (size_t) stride), 0.0f);
        rowMin[(size_t) y] = std::numeric_limits<int>::max();
        rowMax[(size_t) y] = -1;
        clearTouchedBlocks (y);
    }

    firstRow = 0;
    lastRow = -1;
}

// Returns x itself when its block is marked, else the first cell of the next marked block, or end.
// With only block 3 marked, x = 20 and a larger end give 48. The cell returned can still be zero.
int CoverageRaster::nextTouchedCell (const std::uint64_t* words, int x, int end) const noexcept
{
    if (x >= end)
        return end;

    int b = x >> 4;
    const int lastBlock = (end - 1) >> 4;
    int w = b >> 6;
    // Masks off the blocks before the one x lies in, so that marks already passed are not found
    // again.
    std::uint64_t bits = words[w] & (~std::uint64_t (0) << (b & 63));

    while (bits == 0)
    {
        // The first block of the next word lies past the last one wanted; this also keeps w inside
        // the row's own words.
        if ((++w << 6) > lastBlock)
            return end;
        bits = words[w];
    }

    // The lowest set bit is the leftmost marked block of this word.
    b = (w << 6) + __builtin_ctzll (bits);
    return b > lastBlock ? end : juce::jmax (x, b << 4);
}

// For use once the row's cells are zero again: a block without its mark counts as empty and is not
// read.
void CoverageRaster::clearTouchedBlocks (int y) noexcept
{
    std::fill (touchedBlocks.begin() + (std::ptrdiff_t) ((size_t) y * (size_t) blockWords),
               touchedBlocks.begin() + (std::ptrdiff_t) ((size_t) (y + 1) * (size_t) blockWords), std::uint64_t (0));
}

namespace
{
    // Keeps in row pixels x .. xEnd of a segment's row at py the larger of their value and reach²
    // minus their squared distance; returns where it stopped. Pixels past xEnd, up to the row's
    // width, may be taken along in the vectors: they lie farther than reach and keep what they hold.
    int mergeRowSse2 (float* row, int x, int xEnd, int width, const Segment& segment, float py) noexcept
    {
       #if defined (__SSE2__)
        // The arguments run from the highest lane to the lowest, so lane 0 gets x + 0 and lane 3
        // gets x + 3.
        const __m128i steps = _mm_set_epi32 (3, 2, 1, 0);
        const __m128 dx = _mm_set1_ps (segment.d.x), dy = _mm_set1_ps (segment.d.y), ax = _mm_set1_ps (segment.a.x);
        // The row's vertical offset is the same for all its pixels, so its part of the projection
        // is worked out once.
        const float qy = py - segment.a.y;
        const __m128 qyv = _mm_set1_ps (qy), qyDy = _mm_set1_ps (qy * segment.d.y), inv = _mm_set1_ps (segment.inverseLength);
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), reach2 = _mm_set1_ps (segment.reachSquared);

        // The second condition keeps the load and the store inside the row, as a group may run
        // past xEnd.
        for (; x <= xEnd && x + 4 <= width; x += 4)
        {
            const __m128 px = _mm_add_ps (_mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (x), steps)), _mm_set1_ps (0.5f));
            const __m128 qx = _mm_sub_ps (px, ax);
            const __m128 t = _mm_min_ps (one, _mm_max_ps (zero, _mm_mul_ps (_mm_add_ps (_mm_mul_ps (qx, dx), qyDy), inv)));
            const __m128 ex = _mm_sub_ps (qx, _mm_mul_ps (dx, t));
            const __m128 ey = _mm_sub_ps (qyv, _mm_mul_ps (dy, t));
            // With reach 2 a pixel at distance 1 gets 4 - 1 = 3. Beyond reach the value is
            // negative, so the maximum leaves the zero or larger value already there.
            const __m128 nearness = _mm_sub_ps (reach2, _mm_add_ps (_mm_mul_ps (ex, ex), _mm_mul_ps (ey, ey)));
            _mm_storeu_ps (row + x, _mm_max_ps (_mm_loadu_ps (row + x), nearness));
        }
       #else
        juce::ignoreUnused (row, xEnd, width, segment, py);
       #endif

        // The first pixel not merged yet, for the plain loop to go on from; without SSE2 that is
        // the x passed in.
        return x;
    }

   #if defined (__x86_64__) || defined (__i386__)
    // The same eight at a time, the same operations on each lane (no fused multiply-adds), so the
    // same values.
    __attribute__ ((target ("avx2")))
    int mergeRowAvx2 (float* row, int x, int xEnd, int width, const Segment& segment, float py) noexcept
    {
        const __m256i steps = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
        const __m256 dx = _mm256_set1_ps (segment.d.x), dy = _mm256_set1_ps (segment.d.y), ax = _mm256_set1_ps (segment.a.x);
        const float qy = py - segment.a.y;
        const __m256 qyv = _mm256_set1_ps (qy), qyDy = _mm256_set1_ps (qy * segment.d.y), inv = _mm256_set1_ps (segment.inverseLength);
        const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps (1.0f), reach2 = _mm256_set1_ps (segment.reachSquared);

        // Stops when eight no longer fit in the row; mergeRow passes the rest to the four-wide and
        // then to the single-pixel code.
        for (; x <= xEnd && x + 8 <= width; x += 8)
        {
            const __m256 px = _mm256_add_ps (_mm256_cvtepi32_ps (_mm256_add_epi32 (_mm256_set1_epi32 (x), steps)), _mm256_set1_ps (0.5f));
            const __m256 qx = _mm256_sub_ps (px, ax);
            const __m256 t = _mm256_min_ps (one, _mm256_max_ps (zero, _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (qx, dx), qyDy), inv)));
            const __m256 ex = _mm256_sub_ps (qx, _mm256_mul_ps (dx, t));
            const __m256 ey = _mm256_sub_ps (qyv, _mm256_mul_ps (dy, t));
            const __m256 nearness = _mm256_sub_ps (reach2, _mm256_add_ps (_mm256_mul_ps (ex, ex), _mm256_mul_ps (ey, ey)));
            _mm256_storeu_ps (row + x, _mm256_max_ps (_mm256_loadu_ps (row + x), nearness));
        }

        return x;
    }
   #endif

   #if defined (__x86_64__) || defined (__i386__)
    // mergeRowAvx2 over the rows yFirst .. yLast of a narrow segment's box, whose columns xStart ..
    // xEnd the vectors take in `vectors` steps of eight: what depends on the column alone is
    // worked out once, with the same operations, so the values are the same.
    __attribute__ ((target ("avx2")))
    void mergeBoxAvx2 (CoveragePlane& plane, int yFirst, int yLast, int xStart, int vectors, const Segment& segment) noexcept
    {
        const __m256i steps = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
        const __m256 dx = _mm256_set1_ps (segment.d.x), dy = _mm256_set1_ps (segment.d.y), ax = _mm256_set1_ps (segment.a.x);
        const __m256 inv = _mm256_set1_ps (segment.inverseLength);
        const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps (1.0f), reach2 = _mm256_set1_ps (segment.reachSquared);

        // Goes down the rows for one group of eight columns before taking the next, because qx and
        // qx * dx depend on the column alone. The caller has made sure that the last group ends
        // inside the plane's width.
        for (int v = 0; v < vectors; ++v)
        {
            const int x = xStart + 8 * v;
            const __m256 px = _mm256_add_ps (_mm256_cvtepi32_ps (_mm256_add_epi32 (_mm256_set1_epi32 (x), steps)), _mm256_set1_ps (0.5f));
            const __m256 qx = _mm256_sub_ps (px, ax);
            const __m256 qxDx = _mm256_mul_ps (qx, dx);

            for (int y = yFirst; y <= yLast; ++y)
            {
                // Adds the half first and then takes off a.y, in the order the row version does,
                // so that both round alike.
                const float qy = ((float) y + 0.5f) - segment.a.y;
                const __m256 qyv = _mm256_set1_ps (qy), qyDy = _mm256_set1_ps (qy * segment.d.y);
                const __m256 t = _mm256_min_ps (one, _mm256_max_ps (zero, _mm256_mul_ps (_mm256_add_ps (qxDx, qyDy), inv)));
                const __m256 ex = _mm256_sub_ps (qx, _mm256_mul_ps (dx, t));
                const __m256 ey = _mm256_sub_ps (qyv, _mm256_mul_ps (dy, t));
                const __m256 nearness = _mm256_sub_ps (reach2, _mm256_add_ps (_mm256_mul_ps (ex, ex), _mm256_mul_ps (ey, ey)));
                float* row = plane.getRow (y) + x;
                _mm256_storeu_ps (row, _mm256_max_ps (_mm256_loadu_ps (row), nearness));
            }
        }
    }
   #endif

    // Keeps in every pixel within reach of the segment the larger of its value and reach² minus
    // the pixel's squared distance to the segment.
    void mergeSegment (CoveragePlane& plane, juce::Point<float> a, juce::Point<float> b, float reach,
                       juce::Rectangle<int> area, bool avx2) noexcept
    {
        const Segment segment (a, b, reach);
        const int width = plane.getWidth();

        // Runs the three widths one after another, each starting where the one before stopped. It
        // does not mark the plane, so its callers do.
        const auto mergeRow = [&] (int y, float py, int xStart, int xEnd)
        {
            float* row = plane.getRow (y);
            int x = xStart;

           #if defined (__x86_64__) || defined (__i386__)
            if (avx2)
                x = mergeRowAvx2 (row, x, xEnd, width, segment, py);
           #endif

            x = mergeRowSse2 (row, x, xEnd, width, segment, py);

            // Pixels out of reach give a negative number here and keep what they hold, as in the
            // vectors.
            for (; x <= xEnd; ++x)
                row[x] = juce::jmax (row[x], segment.reachSquared - segment.distanceSquared ((float) x + 0.5f, py));
        };

        // Most segments of a curve with a vertex at every column are narrow and often tall: their
        // rows are marked at once and, where the vectors fit inside the plane, merged in one loop.
        if (! isDrawable (a, b, reach, area))
            return;

        if (int yFirst = 0, yLast = 0, xStart = 0, xEnd = 0; narrowBox (a, b, reach, area, yFirst, yLast, xStart, xEnd))
        {
            if (xStart > xEnd || yFirst > yLast)
                return;

            // Marks only the box. What the vectors touch beyond xEnd is stored back unchanged and
            // needs no mark.
            plane.markRows (yFirst, yLast + 1, xStart, xEnd + 1);

           #if defined (__x86_64__) || defined (__i386__)
            // Columns 3 .. 12 need (12 - 3) / 8 + 1 = 2 groups, which cover 3 .. 18, so the plane
            // has to be at least 19 wide. Closer to the right side the row by row way below is
            // taken.
            if (const int vectors = (xEnd - xStart) / 8 + 1; avx2 && xStart + 8 * vectors <= width)
            {
                mergeBoxAvx2 (plane, yFirst, yLast, xStart, vectors, segment);
                return;
            }
           #endif

            for (int y = yFirst; y <= yLast; ++y)
                mergeRow (y, (float) y + 0.5f, xStart, xEnd);

            return;
        }

        // Wider segments get their own columns for each row, which keeps a long slanting line from
        // visiting its whole bounding box.
        forEachSegmentRow (a, b, reach, area, [&] (int y, float py, int xStart, int xEnd)
        {
            plane.markRow (y, xStart, xEnd + 1);
            mergeRow (y, py, xStart, xEnd);
        });
    }

    // Keeps, for every pixel within reach of the polyline, reach² minus its squared distance (the
    // larger the nearer), then turns what was written into value (reach - distance); the square
    // roots are taken once per pixel instead of once per segment near it.
    // (reach - distance) from what mergeSegment kept, at most 1 when clampToOne, for the pixels
    // x .. end - 1 of a row; pixels holding nothing stay as they are.
    template <bool clampToOne>
    void closenessFromNearness (float* row, int x, int end, float reach, float reachSquared) noexcept
    {
       #if defined (__SSE2__)
        // Four at a time: SSE2's square root is rounded as std::sqrt's is, so the values are the same.
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
        const __m128 reachV = _mm_set1_ps (reach), reach2 = _mm_set1_ps (reachSquared);

        for (; x + 4 <= end; x += 4)
        {
            const __m128 v = _mm_loadu_ps (row + x);
            const __m128 written = _mm_cmpgt_ps (v, zero);
            // Runs are rounded to blocks, so groups in them that hold nothing are common.
            if (_mm_movemask_ps (written) == 0)
                continue;

            // Takes the kept value back to the squared distance and then to the distance: with
            // reach 2 and 3 kept, 4 - 3 = 1, so the result is 2 - 1 = 1. The maximum guards the
            // root against a difference that rounding made slightly negative.
            __m128 c = _mm_sub_ps (reachV, _mm_sqrt_ps (_mm_max_ps (zero, _mm_sub_ps (reach2, v))));
            if constexpr (clampToOne)
                c = _mm_min_ps (c, one);
            // Takes the new value in the lanes that held something and the old one in the others.
            // Without the mask, empty pixels would go through the formula as well.
            _mm_storeu_ps (row + x, _mm_or_ps (_mm_and_ps (written, c), _mm_andnot_ps (written, v)));
        }
       #endif

        // The same for the last few pixels, or for the whole run without SSE2.
        for (; x < end; ++x)
            if (row[x] > 0.0f)
            {
                const float c = reach - std::sqrt (juce::jmax (0.0f, reachSquared - row[x]));
                row[x] = clampToOne ? juce::jmin (c, 1.0f) : c;
            }
    }

    template <bool clampToOne>
    void mergePolyline (CoveragePlane& plane, const juce::Point<float>* points, int numPoints, float reach) noexcept
    {
        // The points are not tested here; a segment with an end that is not finite is dropped by
        // mergeSegment, and the others are still drawn.
        if (points == nullptr || numPoints < 1 || plane.getWidth() <= 0 || plane.getHeight() <= 0 || ! (reach > 0.0f))
            return;

        const juce::Rectangle<int> all (plane.getWidth(), plane.getHeight());
        const float reachSquared = reach * reach;

        // The plane must be clear where the line goes: anything there would be read as nearness.
        const bool avx2 = Raster::mayUseAvx2();

        // The same point twice makes a segment of no length, which comes out as a round dot. The
        // loop below does not run for a single point.
        if (numPoints == 1)
            mergeSegment (plane, points[0], points[0], reach, all, avx2);

        // Neighbouring segments both reach the pixels around their shared point, and the larger
        // nearness wins. Joints are therefore round and do not get darker than the rest of the
        // line.
        for (int i = 1; i < numPoints; ++i)
            mergeSegment (plane, points[i - 1], points[i], reach, all, avx2);

        // Only after the last segment: until then the plane holds squared values that further
        // segments are compared with, so a conversion in between would mix two scales.
        const auto touched = plane.getDirty();

        for (int y = touched.getY(); y < touched.getBottom(); ++y)
        {
            float* row = plane.getRow (y);
            plane.forEachWrittenRun (y, [&] (int start, int end)
            {
                closenessFromNearness<clampToOne> (row, start, end, reach, reachSquared);
            });
        }
    }
}

//==============================================================================
namespace Raster
{
    // The extra half pixel makes the edge a ramp one pixel wide, centred on the true outline. With
    // halfWidth 1 the coverage is 1 up to distance 0.5, a half at distance 1 and 0 from 1.5 on.
    void strokePolyline (CoveragePlane& plane, const juce::Point<float>* points, int numPoints, float halfWidth) noexcept
    {
        mergePolyline<true> (plane, points, numPoints, halfWidth + 0.5f);
    }

    // Not cut off at 1: the values are distances in pixels, up to reach on the line itself, for a
    // caller that shapes its own falloff.
    void closenessToPolyline (CoveragePlane& plane, const juce::Point<float>* points, int numPoints, float reach) noexcept
    {
        mergePolyline<false> (plane, points, numPoints, reach);
    }

    // Goes straight to the image without a plane. Where two segments drawn this way overlap, the
    // pixels are blended twice, so a translucent line of several pieces is a matter for
    // strokePolyline.
    void blendSegment (juce::Image::BitmapData& target, juce::Point<float> a, juce::Point<float> b,
                       float halfWidth, juce::PixelARGB colour, juce::Rectangle<int> clip) noexcept
    {
        const float reach = halfWidth + 0.5f;
        forEachSegmentPixel (a, b, reach, clipTo (target, clip), [&] (int x, int y, float distanceSquared)
        {
            pixelRow (target, y)[x].blend (colour, toAlphaByte (reach - std::sqrt (distanceSquared)));
        });
    }

    void blendRect (juce::Image::BitmapData& target, juce::Rectangle<float> r, juce::PixelARGB colour,
                    juce::Rectangle<int> clip) noexcept
    {
        if (! isFinite (r.getX(), r.getY(), r.getWidth(), r.getHeight()) || r.isEmpty())
            return;

        const auto area = clipTo (target, clip);
        // The limits at a million keep the conversion to int in range for very large rectangles;
        // the clip narrows the result afterwards.
        const int x0 = juce::jmax (area.getX(), (int) std::floor (juce::jmax (r.getX(), -1.0e6f)));
        const int x1 = juce::jmin (area.getRight(), (int) std::ceil (juce::jmin (r.getRight(), 1.0e6f)));
        const int y0 = juce::jmax (area.getY(), (int) std::floor (juce::jmax (r.getY(), -1.0e6f)));
        const int y1 = juce::jmin (area.getBottom(), (int) std::ceil (juce::jmin (r.getBottom(), 1.0e6f)));

        // The covered part of a pixel is the product of the covered parts of its column and row;
        // fully covered pixels of an opaque colour are simply set.
        const auto overlap = [] (int p, float from, float to)
        {
            // The length that pixel p shares with the stretch from .. to. For pixel 2 and a
            // rectangle from 2.25 to 8 it is 0.75.
            return juce::jmax (0.0f, juce::jmin ((float) (p + 1), to) - juce::jmax ((float) p, from));
        };

        const bool opaque = colour.getAlpha() == 255;
        // The columns covered over their whole width. A rectangle from 2.25 to 2.75 has none: both
        // ends come out as 3, and pixel 2 is drawn once, by the first edge loop, with an overlap
        // of 0.5.
        const int fullX0 = juce::jlimit (x0, x1, (int) std::ceil (r.getX()));
        const int fullX1 = juce::jlimit (fullX0, x1, (int) std::floor (r.getRight()));

        for (int y = y0; y < y1; ++y)
        {
            const float cy = overlap (y, r.getY(), r.getBottom());
            auto* out = pixelRow (target, y);
            // Top and bottom rows that are covered in part cannot be set outright, even when the
            // colour is opaque.
            const bool fullRow = cy >= 1.0f;

            const auto edgePixel = [&] (int x)
            {
                if (const auto alpha = toAlphaByte (cy * overlap (x, r.getX(), r.getRight())); alpha > 0)
                    out[x].blend (colour, alpha);
            };

            // The left edge, the covered middle and the right edge share their limits, so each
            // pixel of the row is blended once.
            for (int x = x0; x < fullX0; ++x)
                edgePixel (x);

            if (fullRow && opaque)
                std::fill (out + fullX0, out + fullX1, colour);
            else if (fullRow)
                for (int x = fullX0; x < fullX1; ++x)
                    out[x].blend (colour);
            else if (const auto alpha = toAlphaByte (cy); alpha > 0)
                for (int x = fullX0; x < fullX1; ++x)
                    out[x].blend (colour, alpha);

            for (int x = fullX1; x < x1; ++x)
                edgePixel (x);
        }
    }

    // A segment of no length whose reach comes out as exactly r. The coverage is r minus the
    // distance, so the soft edge lies inside the radius: full up to r - 1 and gone at r.
    void blendDisc (juce::Image::BitmapData& target, juce::Point<float> centre, float r, juce::PixelARGB colour,
                    juce::Rectangle<int> clip) noexcept
    {
        blendSegment (target, centre, centre, r - 0.5f, colour, clip);
    }

    void blendPlane (juce::Image::BitmapData& target, CoveragePlane& plane, juce::PixelARGB colour, juce::Rectangle<int> clip) noexcept
    {
        blendPlaneWith (target, plane, clip, false, [&colour] (int) { return &colour; });
    }

    // The colours are indexed by the target's own x, not from the clip's left side, so the array
    // has to reach as far as the last column drawn.
    void blendPlaneByColumn (juce::Image::BitmapData& target, CoveragePlane& plane, const juce::PixelARGB* columnColours,
                             juce::Rectangle<int> clip) noexcept
    {
        blendPlaneWith (target, plane, clip, true, [columnColours] (int) { return columnColours; });
    }

    // Indexed by the target's own y in the same way; each row takes a single colour.
    void blendPlaneByRow (juce::Image::BitmapData& target, CoveragePlane& plane, const juce::PixelARGB* rowColours,
                          juce::Rectangle<int> clip) noexcept
    {
        blendPlaneWith (target, plane, clip, false, [rowColours] (int y) { return rowColours + y; });
    }

    // Stretches a smaller plane over the target with bilinear interpolation. Each target row mixes
    // the two plane rows around it, then walks the runs of columns either of them wrote, in
    // chunks: the plane's columns are mixed first, then interpolated sideways to alpha bytes and
    // blended. Finally the plane is cleared.
    void blendUpsampled (juce::Image::BitmapData& target, CoveragePlane& plane, int factor, juce::PixelARGB colour,
                         juce::Rectangle<int> clip) noexcept
    {
        const auto dirty = plane.getDirty();
        factor = juce::jmax (1, factor);

        if (dirty.isEmpty())
            return;

        // One plane pixel more on each side, since interpolation lets a written pixel fade out
        // into its empty neighbours.
        const auto out = juce::Rectangle<int> ((dirty.getX() - 1) * factor, (dirty.getY() - 1) * factor,
                                               (dirty.getWidth() + 2) * factor, (dirty.getHeight() + 2) * factor)
                             .getIntersection (clipTo (target, clip));
        const float f = (float) factor;
        // Outside the plane counts as zero coverage, so a shape at its border fades out instead of
        // being repeated.
        const auto sample = [&plane] (int x, int y)
        {
            return x < 0 || y < 0 || x >= plane.getWidth() || y >= plane.getHeight() ? 0.0f : plane.getRow (y)[x];
        };

        constexpr int chunk = 256;
        // At most chunk + 2 columns are filled; the spare entries let the half resolution code
        // load four values at the end.
        float row[chunk + 4];
        std::uint8_t alphas[chunk];

        for (int Y = out.getY(); Y < out.getBottom(); ++Y)
        {
            // Pixel centres are matched, not corners. With factor 2, row 0 gives 0.5 / 2 - 0.5 =
            // -0.25, so it lies between plane row -1, which counts as empty, and row 0, of which
            // it takes 0.75.
            const float v = ((float) Y + 0.5f) / f - 0.5f;
            const int y0 = (int) std::floor (v);
            const float ty = v - (float) y0;
            auto* pixels = pixelRow (target, Y);

            // Only the columns where either of the two rows was written, and a pixel around.
            int spanStart = std::numeric_limits<int>::max(), spanEnd = 0;
            for (const int y : { y0, y0 + 1 })
                if (y >= 0 && y < plane.getHeight() && plane.getRowStart (y) < plane.getRowEnd (y))
                {
                    spanStart = juce::jmin (spanStart, plane.getRowStart (y));
                    spanEnd = juce::jmax (spanEnd, plane.getRowEnd (y));
                }

            if (spanStart >= spanEnd)
                continue;

            // Runs of the blocks either row wrote, a plane pixel wider on each side; the gaps
            // between runs are wider than that, so no pixel is blended twice.
            const auto* upperBlocks = y0 >= 0 && y0 < plane.getHeight() ? plane.getRowBlocks (y0) : nullptr;
            const auto* lowerBlocks = y0 + 1 >= 0 && y0 + 1 < plane.getHeight() ? plane.getRowBlocks (y0 + 1) : nullptr;
            // A block counts as written if either row wrote it, and a row outside the plane adds
            // nothing.
            const auto wordAt = [upperBlocks, lowerBlocks] (int w)
            {
                return (upperBlocks != nullptr ? upperBlocks[w] : 0) | (lowerBlocks != nullptr ? lowerBlocks[w] : 0);
            };

            CoveragePlane::forEachBlockRun (wordAt, spanStart >> CoveragePlane::blockShift,
                                            (spanEnd - 1) >> CoveragePlane::blockShift, [&] (int firstBlock, int endBlock)
            {
                // Blocks are wider than the written columns may be, so the run is cut to the span
                // before it is widened by a pixel.
                const int runStart = juce::jmax (spanStart, firstBlock << CoveragePlane::blockShift);
                const int runEnd = juce::jmin (spanEnd, endBlock << CoveragePlane::blockShift);
                const int left = juce::jmax (out.getX(), (runStart - 1) * factor);
                const int right = juce::jmin (out.getRight(), (runEnd + 1) * factor);

                for (int X0 = left; X0 < right; X0 += chunk)
                {
                    const int n = juce::jmin (chunk, right - X0);
                    const int first = (int) std::floor (((float) X0 + 0.5f) / f - 0.5f);
                    // The last pixel's left column, less the first one, plus one for the count and
                    // one for the right neighbour. With factor 4, X0 = 8 and n = 8, the first
                    // pixel lies at 1.625 and the last at 3.375, so columns 1 .. 4 are needed.
                    const int count = (int) std::floor (((float) (X0 + n - 1) + 0.5f) / f - 0.5f) - first + 2;
                    float any = 0.0f;

                    // The plane's columns this chunk needs, blended between the two rows.
                    const int columns = juce::jmin (count, chunk + 2);
                    int i = 0;

                   #if defined (__SSE2__)
                    // Four columns at a time where all four lie inside the plane and both rows exist.
                    if (y0 >= 0 && y0 + 1 < plane.getHeight())
                    {
                        const float* upper = plane.getRow (y0);
                        const float* lower = plane.getRow (y0 + 1);
                        const __m128 keep = _mm_set1_ps (1.0f - ty), take = _mm_set1_ps (ty);
                        __m128 most = _mm_setzero_ps();

                        // The columns left of the plane go one by one, because a load of four
                        // there would start before the row.
                        for (; i < columns && first + i < 0; ++i)
                        {
                            row[i] = sample (first + i, y0) * (1.0f - ty) + sample (first + i, y0 + 1) * ty;
                            any = juce::jmax (any, row[i]);
                        }

                        for (; i + 4 <= columns && first + i + 4 <= plane.getWidth(); i += 4)
                        {
                            const __m128 value = _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (upper + first + i), keep),
                                                             _mm_mul_ps (_mm_loadu_ps (lower + first + i), take));
                            _mm_storeu_ps (row + i, value);
                            most = _mm_max_ps (most, value);
                        }

                        // Gathers the largest of the four lanes into `any`, which then speaks for
                        // vector and plain columns alike.
                        alignas (16) float lanes[4];
                        _mm_store_ps (lanes, most);
                        any = juce::jmax (any, lanes[0], lanes[1], juce::jmax (lanes[2], lanes[3]));
                    }
                   #endif

                    // The columns past the plane's right side or too few for a vector, and all of
                    // them where one of the two rows lies outside the plane.
                    for (; i < columns; ++i)
                    {
                        const float value = sample (first + i, y0) * (1.0f - ty) + sample (first + i, y0 + 1) * ty;
                        row[i] = value;
                        any = juce::jmax (any, value);
                    }

                    // An interpolated value cannot exceed the largest of its columns, so the chunk
                    // would draw nothing.
                    if (any <= 0.0f)
                        continue;

                    // From here on i counts target pixels within the chunk and no longer plane
                    // columns.
                    i = 0;

                   #if defined (__SSE2__)
                    // Four pixels at a time, each pixel's place in the plane worked out on its own.
                    {
                        const __m128 inverse = _mm_set1_ps (1.0f / f), halfPixel = _mm_set1_ps (0.5f);
                        const __m128 top = _mm_set1_ps (255.0f), zero = _mm_setzero_ps();
                        const __m128i firstColumn = _mm_set1_epi32 (first);

                        // Clamps and rounds as toAlphaBytes does, for four values at a time.
                        const auto toAlphas = [&] (__m128 c, int at)
                        {
                            const __m128 scaled = _mm_min_ps (top, _mm_max_ps (zero, _mm_mul_ps (c, top)));
                            const __m128i bytes32 = _mm_cvttps_epi32 (_mm_add_ps (scaled, halfPixel));
                            const __m128i bytes16 = _mm_packs_epi32 (bytes32, bytes32);
                            const int four = _mm_cvtsi128_si32 (_mm_packus_epi16 (bytes16, bytes16));
                            std::memcpy (alphas + at, &four, 4);
                        };

                        // At half resolution the places repeat every two pixels: pixel 2m lies three
                        // quarters past plane column m - 1 and pixel 2m + 1 a quarter past m (exactly,
                        // in floats too), so four pixels take their columns from one load.
                        if (factor == 2)
                        {
                            row[columns] = 0.0f; // read along with the last columns, never used
                            // Parity is fixed once for the chunk, as steps of four do not change
                            // it.
                            const bool even = ((X0 + i) & 1) == 0;
                            const __m128 t = even ? _mm_setr_ps (0.75f, 0.25f, 0.75f, 0.25f) : _mm_setr_ps (0.25f, 0.75f, 0.25f, 0.75f);

                            for (; i + 4 <= n; i += 4)
                            {
                                // Loads from the left column of the first pixel. Starting at an
                                // even pixel 2m that is column m - 1, and the four left columns
                                // are then entries 0, 1, 1, 2; starting at an odd pixel it is
                                // column m, and they are 0, 0, 1, 1. The right neighbours are one
                                // entry further each.
                                const __m128 p = _mm_loadu_ps (row + ((X0 + i - 1) >> 1) - first);
                                const __m128 before = even ? _mm_shuffle_ps (p, p, _MM_SHUFFLE (2, 1, 1, 0))
                                                           : _mm_shuffle_ps (p, p, _MM_SHUFFLE (1, 1, 0, 0));
                                const __m128 after = even ? _mm_shuffle_ps (p, p, _MM_SHUFFLE (3, 2, 2, 1))
                                                          : _mm_shuffle_ps (p, p, _MM_SHUFFLE (2, 2, 1, 1));
                                toAlphas (_mm_add_ps (before, _mm_mul_ps (_mm_sub_ps (after, before), t)), i);
                            }
                        }

                        for (; i + 4 <= n; i += 4)
                        {
                            const __m128 X = _mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (X0 + i), _mm_setr_epi32 (0, 1, 2, 3)));
                            const __m128 u = _mm_sub_ps (_mm_mul_ps (_mm_add_ps (X, halfPixel), inverse), halfPixel);

                            // floor for the u >= -0.5 found here: truncation, less one below zero.
                            __m128i whole = _mm_cvttps_epi32 (u);
                            __m128 wholeF = _mm_cvtepi32_ps (whole);
                            const __m128 above = _mm_cmpgt_ps (wholeF, u);
                            // The comparison mask is -1 as an integer, so adding it takes one off
                            // where the cut went up, as it does for -0.25: 0 becomes -1.
                            whole = _mm_add_epi32 (whole, _mm_castps_si128 (above));
                            wholeF = _mm_sub_ps (wholeF, _mm_and_ps (above, _mm_set1_ps (1.0f)));
                            const __m128 t = _mm_sub_ps (u, wholeF);

                            alignas (16) std::int32_t k[4];
                            _mm_store_si128 (reinterpret_cast<__m128i*> (k), _mm_sub_epi32 (whole, firstColumn));
                            // Rounding could put a place one column off; the clamp keeps both the
                            // index and the one after it inside the row buffer.
                            for (auto& index : k)
                                index = juce::jlimit (0, chunk, index);

                            const __m128 before = _mm_setr_ps (row[k[0]], row[k[1]], row[k[2]], row[k[3]]);
                            const __m128 after = _mm_setr_ps (row[k[0] + 1], row[k[1] + 1], row[k[2] + 1], row[k[3] + 1]);
                            toAlphas (_mm_add_ps (before, _mm_mul_ps (_mm_sub_ps (after, before), t)), i);
                        }
                    }
                   #endif

                    // Walked along: u moves by 1 / factor a pixel, crossing a plane column now and then.
                    float u = ((float) (X0 + i) + 0.5f) / f - 0.5f;
                    // Starts over from the exact position of the first pixel left, so the error of
                    // repeated adding does not pass from chunk to chunk.
                    int x0 = (int) std::floor (u);
                    float t = u - (float) x0;
                    const float step = 1.0f / f;

                    for (; i < n; ++i)
                    {
                        const int k = juce::jlimit (0, chunk, x0 - first);
                        alphas[i] = (std::uint8_t) toAlphaByte (row[k] + (row[k + 1] - row[k]) * t);

                        t += step;
                        // One test is enough: the step is at most 1, so no more than one column is
                        // crossed per pixel. With factor 4, t goes from 0.625 to 0.875 and then to
                        // 1.125, which becomes 0.125 in the next column.
                        if (t >= 1.0f)
                        {
                            t -= 1.0f;
                            ++x0;
                        }
                    }

                    blendScaledRow (pixels + X0, alphas, n, &colour, false);
                }
            });
        }

        // Empties the plane even where the clip kept parts of it from being drawn.
        plane.clear();
    }

    // The source is read as four-byte ARGB pixels like the target; x and y say where its top left
    // corner goes and may be negative.
    void blendImage (juce::Image::BitmapData& target, const juce::Image& source, int x, int y, juce::Rectangle<int> clip) noexcept
    {
        if (! source.isValid())
            return;

        const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
        const auto area = juce::Rectangle<int> (x, y, src.width, src.height).getIntersection (clipTo (target, clip));

        for (int row = area.getY(); row < area.getBottom(); ++row)
        {
            // The area lies inside the placed source, so row - y and col - x stay within its rows
            // and columns.
            const auto* in = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (row - y));
            auto* out = pixelRow (target, row);

            // A pixel with no alpha is skipped, and the target keeps its value there.
            for (int col = area.getX(); col < area.getRight(); ++col)
                if (const auto& p = in[col - x]; p.getAlpha() > 0)
                    out[col].blend (p);
        }
    }

    // Replaces pixels, alpha included, instead of blending them. Both images are aligned at their
    // top left corners, and only the part they share is copied.
    void copyImage (juce::Image::BitmapData& target, const juce::Image& source) noexcept
    {
        if (! source.isValid())
            return;

        const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
        const int w = juce::jmin (src.width, target.width);
        const int h = juce::jmin (src.height, target.height);

        // Lines are copied as raw bytes, so both sides need four bytes a pixel; otherwise the
        // target is left as it was.
        if (src.pixelStride != 4 || target.pixelStride != 4)
            return;

        for (int y = 0; y < h; ++y)
            std::memcpy (target.getLinePointer (y), src.getLinePointer (y), (size_t) w * 4);
    }

    // Applies to the whole process and every thread, from the next time the switches are read.
    void allowShortcuts (bool copies, bool avx2) noexcept
    {
        copiesAllowed.store (copies, std::memory_order_relaxed);
        avx2Allowed.store (avx2, std::memory_order_relaxed);
    }

    bool mayCopy() noexcept { return copiesAllowed.load (std::memory_order_relaxed); }
    // Needs the switch and the processor both. The AVX2 functions are compiled for those
    // instructions whatever the rest is built for, so running them on a processor without AVX2
    // would stop on an illegal instruction.
    bool mayUseAvx2() noexcept { return avx2Allowed.load (std::memory_order_relaxed) && CpuFeatures::hasAvx2(); }

    // Full coverage over the whole area. Colours given per pixel are indexed by the target's own
    // x, as in blendPlaneByColumn.
    void blendWhole (juce::Image::BitmapData& target, const juce::PixelARGB* colours, bool perPixel,
                     juce::Rectangle<int> clip) noexcept
    {
        const auto area = clipTo (target, clip);
        constexpr int chunk = 256;
        std::uint8_t whole[chunk];
        std::memset (whole, 255, sizeof (whole));

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); x += chunk)
                blendScaledRow (pixelRow (target, y) + x, whole, juce::jmin (chunk, area.getRight() - x),
                                perPixel ? colours + x : colours, perPixel);
    }

    // Scales each colour by its alpha and lays it over the row; the colours are premultiplied.
    // With alpha 128, a channel of 200 in an opaque colour becomes 100 and the colour's alpha 127,
    // so 256 - 127 = 129 parts of the destination stay: 80 * 129 / 256 is 40, and the result is
    // 140.
    void blendScaledRow (juce::PixelARGB* row, const std::uint8_t* alphas, int count, const juce::PixelARGB* colours,
                         bool perPixel) noexcept
    {
        int i = 0;

       #if defined (__x86_64__) || defined (__i386__)
        // Whatever AVX2 leaves, fewer than eight pixels, goes on to the loops below from i; short
        // rows skip the attempt.
        if (count >= 8 && mayUseAvx2())
            i = blendScaledRowAvx2 (row, alphas, count, colours, perPixel);
       #endif

       #if defined (__SSE2__)
        // Four pixels at a time: each colour scaled by its alpha (255 meaning all of it), then
        // blended as PixelARGB::blend does: dest * (256 - source alpha) / 256 + source.
        const __m128i zero = _mm_setzero_si128();
        const __m128i full = _mm_set1_epi16 (256);
        const __m128i all = _mm_set1_epi16 (255);
        const __m128i one = _mm_set1_epi16 (1);
        // Reads the first colour whatever perPixel says, so the array must not be empty.
        const __m128i constant = _mm_set1_epi32 ((int) colours[0].getNativeARGB());

        for (; i + 4 <= count; i += 4)
        {
            std::uint32_t four = 0;
            std::memcpy (&four, alphas + i, 4);
            if (four == 0)
                continue;

            const __m128i source = perPixel ? _mm_loadu_si128 (reinterpret_cast<const __m128i*> (colours + i)) : constant;

            __m128i a = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) four), zero);
            // Makes 255 count as 256, as in the AVX2 version, so that full coverage leaves the
            // colour exact.
            a = _mm_add_epi16 (a, _mm_and_si128 (_mm_cmpeq_epi16 (a, all), one));
            // Doubling the alphas twice, first as 16 and then as 32 bits, puts each one over the
            // four channels of its pixel: two pixels in scaleLow and two in scaleHigh.
            const __m128i pairs = _mm_unpacklo_epi16 (a, a);
            const __m128i scaleLow = _mm_unpacklo_epi32 (pairs, pairs);
            const __m128i scaleHigh = _mm_unpackhi_epi32 (pairs, pairs);

            const __m128i sourceLow = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (source, zero), scaleLow), 8);
            const __m128i sourceHigh = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (source, zero), scaleHigh), 8);
            // The alpha of the scaled source spread over its pixel's four lanes, taken from 256.
            // An opaque pixel keeps 1 part in 256 of the destination, which the shift turns into
            // 0.
            const __m128i keepLow = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sourceLow, 0xFF), 0xFF));
            const __m128i keepHigh = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sourceHigh, 0xFF), 0xFF));

            const __m128i dest = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (row + i));
            const __m128i destLow = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (dest, zero), keepLow), 8);
            const __m128i destHigh = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (dest, zero), keepHigh), 8);

            // Packs both halves back to bytes in pixel order and holds sums at 255.
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (row + i),
                              _mm_packus_epi16 (_mm_add_epi16 (destLow, sourceLow), _mm_add_epi16 (destHigh, sourceHigh)));
        }
       #endif

        // The last pixels, or the whole row without SSE2. Full alpha has its own branch for the
        // same reason as above: the two-argument blend would scale by 255 in place of 256 and
        // darken the colour slightly.
        for (; i < count; ++i)
        {
            const auto& colour = perPixel ? colours[i] : colours[0];

            if (const auto alpha = alphas[i]; alpha == 255)
                row[i].blend (colour);
            else if (alpha > 0)
                row[i].blend (colour, alpha);
        }
    }
}
