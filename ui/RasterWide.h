#pragma once

#include "ui/Raster.h"

#if defined (__x86_64__) || defined (__i386__)
 #include <immintrin.h>
 #define HARMOLUX_RASTER_AVX2 1
#endif

// AVX2 twins of a few of Raster's blends, eight pixels at a time where the processor has AVX2
// (and the SSE2 ones elsewhere): every pixel comes out exactly as Raster's own gives it.
namespace RasterWide
{
    // Whether the AVX2 paths (these, GlowField's and Raster's own) may run where the processor has
    // them: the one switch Raster::allowShortcuts also sets. Tests switch it off to compare.
    void allowWideInstructions (bool allowed) noexcept;
    bool useWideInstructions() noexcept;

    // As Raster::blendPlane and Raster::blendPlaneByRow.
    void blendPlane (juce::Image::BitmapData& target, CoveragePlane& plane, juce::PixelARGB colour) noexcept;
    void blendPlaneByRow (juce::Image::BitmapData& target, CoveragePlane& plane, const juce::PixelARGB* rowColours) noexcept;

   #if HARMOLUX_RASTER_AVX2
    // Eight pixels of one colour blended as Raster::blendScaledRow blends them: the colour (its
    // channels unpacked to 16 bits in every 64-bit half) scaled by each pixel's alpha (0..255
    // in its 32-bit lane, 255 meaning all of it), then laid over dest as PixelARGB::blend does.
    __attribute__ ((target ("avx2")))
    inline __m256i blendEight (__m256i dest, __m256i alpha, __m256i unpackedColour) noexcept
    {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i full = _mm256_set1_epi16 (256);

        // Each pixel's 32-bit scale spread over its four 16-bit channels, for the pixels that
        // unpacklo (0, 1 of each half) and unpackhi (2, 3) bring out.
        const __m256i spreadLow = _mm256_setr_epi8 (0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5,
                                                    0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
        const __m256i spreadHigh = _mm256_setr_epi8 (8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13,
                                                     8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);

        const __m256i scale = _mm256_add_epi32 (alpha, _mm256_and_si256 (_mm256_cmpeq_epi32 (alpha, _mm256_set1_epi32 (255)),
                                                                         _mm256_set1_epi32 (1)));
        const __m256i scaleLow = _mm256_shuffle_epi8 (scale, spreadLow);
        const __m256i scaleHigh = _mm256_shuffle_epi8 (scale, spreadHigh);

        const __m256i sourceLow = _mm256_srli_epi16 (_mm256_mullo_epi16 (unpackedColour, scaleLow), 8);
        const __m256i sourceHigh = _mm256_srli_epi16 (_mm256_mullo_epi16 (unpackedColour, scaleHigh), 8);
        const __m256i keepLow = _mm256_sub_epi16 (full, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sourceLow, 0xFF), 0xFF));
        const __m256i keepHigh = _mm256_sub_epi16 (full, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sourceHigh, 0xFF), 0xFF));

        const __m256i destLow = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (dest, zero), keepLow), 8);
        const __m256i destHigh = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (dest, zero), keepHigh), 8);

        return _mm256_packus_epi16 (_mm256_add_epi16 (destLow, sourceLow), _mm256_add_epi16 (destHigh, sourceHigh));
    }

    // A colour's channels unpacked to 16 bits, as blendEight takes it.
    __attribute__ ((target ("avx2")))
    inline __m256i unpackColour (juce::PixelARGB colour) noexcept
    {
        return _mm256_unpacklo_epi8 (_mm256_set1_epi32 ((int) colour.getNativeARGB()), _mm256_setzero_si256());
    }
   #endif
}
