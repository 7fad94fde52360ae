/*
 * Lays a frame over what is behind it, row by row, and writes opaque pixels to a separate target.
 * The two public functions check the pixel format, clip the area and describe what lies behind as
 * either a row of pixels or one colour. composeArea then walks the rows, handing each to the AVX2
 * loop where it may run and the rest to composeRow, which goes on with SSE2 and ends pixel by
 * pixel. All three loops must round alike, or the columns where one takes over from another would
 * show.
 */
#include "ui/BackdropCompose.h"

#include "ui/Raster.h"
#include "ui/RasterWide.h"

#if defined (__SSE2__)
 #include <emmintrin.h>
 #define HARMOLUX_COMPOSE_SSE2 1
#else
 #define HARMOLUX_COMPOSE_SSE2 0
#endif

namespace
{
    // What lies behind a row: a row of pixels, or one colour all along.
    struct PixelsBehind
    {
        // Points at the pixel behind the first pixel of the area, not at the start of the
        // backdrop's row, so index i matches out[i] and in[i].
        const std::uint32_t* row;
        std::uint32_t at (int i) const noexcept { return row[i]; }
       #if HARMOLUX_COMPOSE_SSE2
        // An unaligned load, since the area may begin at any column.
        __m128i four (int i) const noexcept { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (row + i)); }
       #endif
    };

    struct ColourBehind
    {
        std::uint32_t colour;
        std::uint32_t at (int) const noexcept { return colour; }
       #if HARMOLUX_COMPOSE_SSE2
        __m128i four (int) const noexcept { return _mm_set1_epi32 ((int) colour); }
       #endif
    };

    // Pixels [from, count) of the source row over what lies behind, into the target row.
    template <typename Behind>
    void composeRow (std::uint32_t* out, const std::uint32_t* in, const Behind& behind, int from, int count) noexcept
    {
        // Starts where the wide loop stopped. A row of 21 pixels is laid as 16 by AVX2, 4 by SSE2
        // and 1 by the last loop.
        int i = from;

       #if HARMOLUX_COMPOSE_SSE2
        const __m128i zero = _mm_setzero_si128();
        const __m128i full = _mm_set1_epi16 (256);
        const __m128i opaque = _mm_set1_epi32 ((int) 0xFF000000u);

        for (; i + 4 <= count; i += 4)
        {
            const __m128i source = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + i));
            auto* at = reinterpret_cast<__m128i*> (out + i);

            // Most of a frame is already opaque.
            if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (_mm_and_si128 (source, opaque), opaque)) == 0xFFFF)
            {
                // Copying equals blending here: alpha 255 keeps 1/256 of what is behind, and 255 *
                // 1 >> 8 is 0.
                _mm_storeu_si128 (at, source);
                continue;
            }

            const __m128i under = behind.four (i);
            // Bytes are widened to 16 bits, two pixels per register, to leave room for the
            // products: the largest, 255 * 256 = 65280, still fits when read as unsigned, which is
            // why the shift below is a logical one.
            const __m128i sourceLow = _mm_unpacklo_epi8 (source, zero);
            const __m128i sourceHigh = _mm_unpackhi_epi8 (source, zero);
            // The shuffles copy each pixel's alpha, its fourth word, over all four of its
            // channels, so every channel is weighted by 256 - alpha.
            const __m128i keepLow = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sourceLow, 0xFF), 0xFF));
            const __m128i keepHigh = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sourceHigh, 0xFF), 0xFF));
            const __m128i underLow = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (under, zero), keepLow), 8);
            const __m128i underHigh = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (under, zero), keepHigh), 8);

            // The source is premultiplied, so it is added unscaled. With alpha 128, source 100 and
            // 200 behind, 200 * 128 >> 8 = 100 and the sum is 200. Alpha 255 behind gives 127 +
            // 128 = 255, so the result stays opaque. Packing clamps sums above 255.
            _mm_storeu_si128 (at, _mm_packus_epi16 (_mm_add_epi16 (underLow, sourceLow), _mm_add_epi16 (underHigh, sourceHigh)));
        }
       #endif

        for (; i < count; ++i)
        {
            if ((in[i] >> 24) == 255)
            {
                out[i] = in[i];
                continue;
            }

            // Blends a copy of the pixel behind, so the backdrop itself is never written.
            auto pixel = Raster::pixelFromNative (behind.at (i));
            pixel.blend (Raster::pixelFromNative (in[i]));
            out[i] = pixel.getNativeARGB();
        }
    }

   #if HARMOLUX_RASTER_AVX2
    // The attribute allows AVX2 in this function alone, so it may be called only after
    // useWideInstructions has agreed.
    __attribute__ ((target ("avx2")))
    inline __m256i eightBehind (const PixelsBehind& behind, int i) noexcept
    {
        return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (behind.row + i));
    }

    __attribute__ ((target ("avx2")))
    inline __m256i eightBehind (const ColourBehind& behind, int) noexcept
    {
        return _mm256_set1_epi32 ((int) behind.colour);
    }

    // The same arithmetic eight pixels at a time; returns how many pixels of the row it laid.
    template <typename Behind>
    __attribute__ ((target ("avx2")))
    int composeRowWide (std::uint32_t* out, const std::uint32_t* in, const Behind& behind, int count) noexcept
    {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i full = _mm256_set1_epi16 (256);
        const __m256i opaque = _mm256_set1_epi32 ((int) 0xFF000000u);
        int i = 0;

        for (; i + 8 <= count; i += 8)
        {
            const __m256i source = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in + i));
            auto* at = reinterpret_cast<__m256i*> (out + i);

            // All 32 mask bits set read as -1 in a signed int.
            if (_mm256_movemask_epi8 (_mm256_cmpeq_epi32 (_mm256_and_si256 (source, opaque), opaque)) == -1)
            {
                _mm256_storeu_si256 (at, source);
                continue;
            }

            const __m256i under = eightBehind (behind, i);
            // Unpacking works within each 128-bit half, and so does the packing at the end, so the
            // pixels come back in their original order without a permute.
            const __m256i sourceLow = _mm256_unpacklo_epi8 (source, zero);
            const __m256i sourceHigh = _mm256_unpackhi_epi8 (source, zero);
            const __m256i keepLow = _mm256_sub_epi16 (full, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sourceLow, 0xFF), 0xFF));
            const __m256i keepHigh = _mm256_sub_epi16 (full, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sourceHigh, 0xFF), 0xFF));
            const __m256i underLow = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (under, zero), keepLow), 8);
            const __m256i underHigh = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (under, zero), keepHigh), 8);

            _mm256_storeu_si256 (at, _mm256_packus_epi16 (_mm256_add_epi16 (underLow, sourceLow), _mm256_add_epi16 (underHigh, sourceHigh)));
        }

        // A multiple of 8, or 0 for a row narrower than that; composeRow must finish the rest.
        return i;
    }
   #endif

    template <typename BehindOfRow>
    void composeArea (juce::Image::BitmapData& target, const juce::Image::BitmapData& source, juce::Rectangle<int> area,
                      BehindOfRow&& behindOfRow) noexcept
    {
       #if HARMOLUX_RASTER_AVX2
        const bool wide = RasterWide::useWideInstructions();
       #endif

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            // Both pointers start at the area's left edge, so the loops count from 0 to the area's
            // width.
            auto* out = reinterpret_cast<std::uint32_t*> (target.getLinePointer (y)) + area.getX();
            const auto* in = reinterpret_cast<const std::uint32_t*> (source.getLinePointer (y)) + area.getX();
            const auto behind = behindOfRow (y);
            int from = 0;

           #if HARMOLUX_RASTER_AVX2
            if (wide)
                from = composeRowWide (out, in, behind, area.getWidth());
           #endif

            composeRow (out, in, behind, from, area.getWidth());
        }
    }

    juce::Rectangle<int> commonArea (const juce::Image::BitmapData& target, const juce::Image::BitmapData& source,
                                     juce::Rectangle<int> area) noexcept
    {
        // Later code reads and writes through raw pointers without bounds checks, so this clipping
        // is what keeps them inside both images.
        return area.getIntersection ({ target.width, target.height }).getIntersection ({ source.width, source.height });
    }
}

namespace BackdropCompose
{
    void composeOverPixels (juce::Image::BitmapData& target, const juce::Image::BitmapData& source,
                            const juce::Image::BitmapData& backdrop, juce::Point<int> offset,
                            juce::Rectangle<int> area) noexcept
    {
        // Rows are read as 32-bit values, so any other pixel size is turned away and the target
        // stays untouched.
        if (target.pixelStride != 4 || source.pixelStride != 4 || backdrop.pixelStride != 4)
            return;

        // Moves the backdrop's bounds into source coordinates. A backdrop 100 wide with offset.x
        // 30 lies behind source columns -30 to 69.
        area = commonArea (target, source, area).getIntersection (juce::Rectangle<int> (backdrop.width, backdrop.height) - offset);
        if (area.isEmpty())
            return;

        composeArea (target, source, area, [&backdrop, offset, area] (int y)
        {
            return PixelsBehind { reinterpret_cast<const std::uint32_t*> (backdrop.getLinePointer (y + offset.y)) + area.getX() + offset.x };
        });
    }

    void composeOverColour (juce::Image::BitmapData& target, const juce::Image::BitmapData& source,
                            juce::PixelARGB opaqueColour, juce::Rectangle<int> area) noexcept
    {
        if (target.pixelStride != 4 || source.pixelStride != 4)
            return;

        area = commonArea (target, source, area);
        if (area.isEmpty())
            return;

        // Forces alpha to 255, on which the target's opacity depends.
        const ColourBehind behind { opaqueColour.getNativeARGB() | 0xFF000000u };
        composeArea (target, source, area, [behind] (int) { return behind; });
    }
}
