/*
 * Blends a plane's coverage into a bitmap, choosing at each call between an AVX2 path and Raster's
 * own. The wide path needs the build macro, the run-time switch that Raster holds, and four-byte
 * pixels; without one of these the call goes to Raster with its arguments unchanged. Both public
 * blends share one row loop and differ only in how it gets a row's colour.
 */
#include "ui/RasterWide.h"

#include <cstring>

namespace
{
    juce::Rectangle<int> wholeTarget (const juce::Image::BitmapData& target) noexcept
    {
        return { target.width, target.height };
    }

   #if HARMOLUX_RASTER_AVX2
    // One row's coverage [start, end) blended in one colour: eight pixels at a time with the
    // arithmetic of Raster's alpha bytes and blendScaledRow, the rest by Raster itself.
    __attribute__ ((target ("avx2")))
    void blendCoverageRowWide (juce::PixelARGB* row, const float* coverage, int start, int end, juce::PixelARGB colour) noexcept
    {
        const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps (255.0f), half = _mm256_set1_ps (0.5f);
        const __m256i source = RasterWide::unpackColour (colour);
        int x = start;

        for (; x + 8 <= end; x += 8)
        {
            // Clamped to 0..255 first, so that adding a half and truncating rounds to the nearest:
            // a coverage of 0.5 gives 127.5, then 128.
            const __m256 v = _mm256_min_ps (top, _mm256_max_ps (zero, _mm256_mul_ps (_mm256_loadu_ps (coverage + x), top)));
            const __m256i alpha = _mm256_cvttps_epi32 (_mm256_add_ps (v, half));

            // Eight zero alphas would leave the pixels as they are, so the load and the store are
            // spared.
            if (_mm256_testz_si256 (alpha, alpha))
                continue;

            auto* out = reinterpret_cast<__m256i*> (row + x);
            _mm256_storeu_si256 (out, RasterWide::blendEight (_mm256_loadu_si256 (out), alpha, source));
        }

        std::uint8_t alphas[8];
        // At most seven pixels remain, so eight bytes are enough: from 3 to 14 the loop takes 3 to
        // 10 and leaves 11, 12 and 13.
        const int rest = end - x;
        for (int i = 0; i < rest; ++i)
            alphas[i] = (std::uint8_t) Raster::toAlphaByte (coverage[x + i]);

        if (rest > 0)
            Raster::blendScaledRow (row + x, alphas, rest, &colour, false);
    }

    template <typename ColourOfRow>
    __attribute__ ((target ("avx2")))
    void blendPlaneWide (juce::Image::BitmapData& target, CoveragePlane& plane, ColourOfRow&& colourOfRow) noexcept
    {
        // Clipped to the bitmap, so that no line pointer is taken outside it.
        const auto area = plane.getDirty().getIntersection (wholeTarget (target));

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const int start = juce::jmax (area.getX(), plane.getRowStart (y));
            const int end = juce::jmin (area.getRight(), plane.getRowEnd (y));
            if (start < end)
                blendCoverageRowWide (reinterpret_cast<juce::PixelARGB*> (target.getLinePointer (y)), plane.getRow (y),
                                      start, end, colourOfRow (y));
        }

        // Also reached when the clipped area is empty, so coverage lying outside the bitmap does
        // not wait for the next blend.
        plane.clear();
    }
   #endif
}

namespace RasterWide
{
    void allowWideInstructions (bool allowed) noexcept
    {
        // Both switches are set by one call, so the copying one is handed back as it stands.
        Raster::allowShortcuts (Raster::mayCopy(), allowed);
    }

    bool useWideInstructions() noexcept
    {
        return Raster::mayUseAvx2();
    }

    void blendPlane (juce::Image::BitmapData& target, CoveragePlane& plane, juce::PixelARGB colour) noexcept
    {
       #if HARMOLUX_RASTER_AVX2
        if (useWideInstructions() && target.pixelStride == 4)
        {
            blendPlaneWide (target, plane, [colour] (int) { return colour; });
            return;
        }
       #endif

        Raster::blendPlane (target, plane, colour);
    }

    void blendPlaneByRow (juce::Image::BitmapData& target, CoveragePlane& plane, const juce::PixelARGB* rowColours) noexcept
    {
       #if HARMOLUX_RASTER_AVX2
        if (useWideInstructions() && target.pixelStride == 4)
        {
            // Indexed by the bitmap's own y, not from the top of the dirty area, so the array must
            // reach the last row blended.
            blendPlaneWide (target, plane, [rowColours] (int y) { return rowColours[y]; });
            return;
        }
       #endif

        Raster::blendPlaneByRow (target, plane, rowColours);
    }
}
