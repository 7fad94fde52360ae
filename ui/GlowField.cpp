#include "ui/GlowField.h"

#include "ui/Blur.h"
#include "ui/Glow.h"
#include "ui/RasterWide.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

#if HARMOLUX_RASTER_AVX2
 #define HARMOLUX_GLOW_AVX2 1
 // The AVX2 twin of a plane loop where `wide` says it may run, else the loop itself.
 #define HARMOLUX_GLOW_LOOP(name) (wide ? name##Wide : name)
#else
 #define HARMOLUX_GLOW_LOOP(name) (name)
#endif

namespace
{
    // Areas up to this many pixels are blurred at full resolution whatever the radius (a small
    // widget costs little either way); above it
    // a half or quarter resolution keeps the cost near that of such an area.
    constexpr double fullResolutionPixels = 128.0 * 128.0;
    constexpr double halfResolutionPixels = 1024.0 * 1024.0;
    constexpr int maxFactor = 16;

    // The variance in pixels² of box passes of these half-widths.
    template <size_t n>
    double passVariance (const std::array<int, n>& passes)
    {
        double v = 0.0;
        for (int k : passes)
            v += (double) k * (double) (k + 1) / 3.0;
        return v;
    }

    double boxVariance (int k) { return (double) k * (double) (k + 1) / 3.0; }

    int largestPowerOfTwoAtMost (double v)
    {
        int p = 1;
        while (p * 2 <= v && p * 2 <= maxFactor)
            p *= 2;
        return p;
    }

    float sample (const CoveragePlane& p, int x, int y) noexcept
    {
        if (x < 0 || y < 0 || x >= p.getWidth() || y >= p.getHeight())
            return 0.0f;
        return p.getRow (y)[x];
    }

    // One box pass of half-width k along a row segment [x0, x1) of values spaced by 1; values
    // outside count as zero; scratch holds the segment's old values.
    void horizontalPass (float* row, int x0, int x1, int k, float* scratch) noexcept
    {
        const int n = x1 - x0;
        if (k <= 0 || n <= 0)
            return;

        std::memcpy (scratch, row + x0, sizeof (float) * (size_t) n);
        const float norm = 1.0f / (float) (2 * k + 1);
        float sum = 0.0f;

        for (int j = 0; j <= juce::jmin (k, n - 1); ++j)
            sum += scratch[j];

        for (int i = 0; i < n; ++i)
        {
            row[x0 + i] = sum * norm;
            if (i + k + 1 < n)
                sum += scratch[i + k + 1];
            if (i - k >= 0)
                sum -= scratch[i - k];
        }
    }

    // The AVX2 loops read eight values from a row buffer's last used place on: room kept past
    // its end so that they stay inside it.
    constexpr size_t wideReadSlack = 8;

    bool useWideInstructions() noexcept
    {
        return RasterWide::useWideInstructions();
    }

    // The loops over a level's planes; the AVX2 twins below give the same values.
    struct PlaneLoops
    {
        // The share of light a layer lets through, multiplied in.
        static inline __attribute__ ((always_inline)) void letThrough (float* out, const float* blurred, float alpha, int n) noexcept
        {
            for (int x = 0; x < n; ++x)
                out[x] *= 1.0f - alpha * juce::jmin (blurred[x], 1.0f);
        }

        static inline __attribute__ ((always_inline)) void invert (float* out, int n) noexcept
        {
            for (int x = 0; x < n; ++x)
                out[x] = 1.0f - out[x];
        }

        // Two coarse rows weighted into one, both present.
        static inline __attribute__ ((always_inline)) void mixRows (float* out, const float* above, const float* below,
                                                                    float wa, float wb, int n) noexcept
        {
            for (int x = 0; x < n; ++x)
                out[x] = above[x] * wa + below[x] * wb;
        }

        // One row of a box pass down the columns: the running sums, scaled and never below 0,
        // stored; then the row entering the box added and the one leaving it taken off (either
        // may be missing at the ends).
        static inline __attribute__ ((always_inline)) void slideDown (float* out, float* sums, float norm, const float* entering,
                                                                      const float* leaving, int n) noexcept
        {
            for (int x = 0; x < n; ++x)
            {
                out[x] = juce::jmax (0.0f, sums[x] * norm);
                if (entering != nullptr)
                    sums[x] += entering[x];
                if (leaving != nullptr)
                    sums[x] -= leaving[x];
            }
        }

        // [t, c, t] along a row, from a copy of it with a zero either side.
        static inline __attribute__ ((always_inline)) void tapAlong (float* row, const float* padded, float c, float t, int n) noexcept
        {
            for (int x = 0; x < n; ++x)
                row[x] = c * padded[x + 1] + t * (padded[x] + padded[x + 2]);
        }

        // [t, c, t] down the columns: `above` holds the row above as it was, and then this one's;
        // no row below (the last one) counts as zeros.
        static inline __attribute__ ((always_inline)) void tapDown (float* row, float* above, const float* below, float c, float t, int n) noexcept
        {
            if (below == nullptr)
            {
                for (int x = 0; x < n; ++x)
                {
                    const float here = row[x];
                    row[x] = c * here + t * (above[x] + 0.0f);
                    above[x] = here;
                }
                return;
            }

            for (int x = 0; x < n; ++x)
            {
                const float here = row[x];
                row[x] = c * here + t * (above[x] + below[x]);
                above[x] = here;
            }
        }

        static inline __attribute__ ((always_inline)) void add (float* sums, const float* in, int n) noexcept
        {
            for (int x = 0; x < n; ++x)
                sums[x] += in[x];
        }
    };

    void letThrough (float* out, const float* blurred, float alpha, int n) noexcept { PlaneLoops::letThrough (out, blurred, alpha, n); }
    void invert (float* out, int n) noexcept { PlaneLoops::invert (out, n); }
    void mixRows (float* out, const float* above, const float* below, float wa, float wb, int n) noexcept { PlaneLoops::mixRows (out, above, below, wa, wb, n); }
    void slideDown (float* out, float* sums, float norm, const float* entering, const float* leaving, int n) noexcept { PlaneLoops::slideDown (out, sums, norm, entering, leaving, n); }
    void add (float* sums, const float* in, int n) noexcept { PlaneLoops::add (sums, in, n); }
    void tapAlong (float* row, const float* padded, float c, float t, int n) noexcept { PlaneLoops::tapAlong (row, padded, c, t, n); }
    void tapDown (float* row, float* above, const float* below, float c, float t, int n) noexcept { PlaneLoops::tapDown (row, above, below, c, t, n); }

   #if HARMOLUX_GLOW_AVX2
    // The same loops eight values at a time (the build's optimisation level leaves loops of
    // unknown length scalar), the rest by the loops above: every value is worked out by the
    // same operations in the same order.
    __attribute__ ((target ("avx2")))
    void letThroughWide (float* out, const float* blurred, float alpha, int n) noexcept
    {
        const __m256 one = _mm256_set1_ps (1.0f), a = _mm256_set1_ps (alpha);
        int x = 0;
        for (; x + 8 <= n; x += 8)
        {
            const __m256 through = _mm256_sub_ps (one, _mm256_mul_ps (a, _mm256_min_ps (one, _mm256_loadu_ps (blurred + x))));
            _mm256_storeu_ps (out + x, _mm256_mul_ps (_mm256_loadu_ps (out + x), through));
        }
        PlaneLoops::letThrough (out + x, blurred + x, alpha, n - x);
    }

    __attribute__ ((target ("avx2")))
    void invertWide (float* out, int n) noexcept
    {
        const __m256 one = _mm256_set1_ps (1.0f);
        int x = 0;
        for (; x + 8 <= n; x += 8)
            _mm256_storeu_ps (out + x, _mm256_sub_ps (one, _mm256_loadu_ps (out + x)));
        PlaneLoops::invert (out + x, n - x);
    }

    __attribute__ ((target ("avx2")))
    void mixRowsWide (float* out, const float* above, const float* below, float wa, float wb, int n) noexcept
    {
        const __m256 va = _mm256_set1_ps (wa), vb = _mm256_set1_ps (wb);
        int x = 0;
        for (; x + 8 <= n; x += 8)
            _mm256_storeu_ps (out + x, _mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (above + x), va),
                                                      _mm256_mul_ps (_mm256_loadu_ps (below + x), vb)));
        PlaneLoops::mixRows (out + x, above + x, below + x, wa, wb, n - x);
    }

    __attribute__ ((target ("avx2")))
    void slideDownWide (float* out, float* sums, float norm, const float* entering, const float* leaving, int n) noexcept
    {
        const __m256 zero = _mm256_setzero_ps(), scale = _mm256_set1_ps (norm);
        int x = 0;
        for (; x + 8 <= n; x += 8)
        {
            __m256 sum = _mm256_loadu_ps (sums + x);
            _mm256_storeu_ps (out + x, _mm256_max_ps (_mm256_mul_ps (sum, scale), zero));
            if (entering != nullptr)
                sum = _mm256_add_ps (sum, _mm256_loadu_ps (entering + x));
            if (leaving != nullptr)
                sum = _mm256_sub_ps (sum, _mm256_loadu_ps (leaving + x));
            _mm256_storeu_ps (sums + x, sum);
        }
        PlaneLoops::slideDown (out + x, sums + x, norm, entering != nullptr ? entering + x : nullptr,
                               leaving != nullptr ? leaving + x : nullptr, n - x);
    }

    __attribute__ ((target ("avx2")))
    void tapAlongWide (float* row, const float* padded, float c, float t, int n) noexcept
    {
        const __m256 vc = _mm256_set1_ps (c), vt = _mm256_set1_ps (t);
        int x = 0;
        for (; x + 8 <= n; x += 8)
        {
            const __m256 sides = _mm256_add_ps (_mm256_loadu_ps (padded + x), _mm256_loadu_ps (padded + x + 2));
            _mm256_storeu_ps (row + x, _mm256_add_ps (_mm256_mul_ps (vc, _mm256_loadu_ps (padded + x + 1)), _mm256_mul_ps (vt, sides)));
        }
        PlaneLoops::tapAlong (row + x, padded + x, c, t, n - x);
    }

    __attribute__ ((target ("avx2")))
    void tapDownWide (float* row, float* above, const float* below, float c, float t, int n) noexcept
    {
        const __m256 vc = _mm256_set1_ps (c), vt = _mm256_set1_ps (t), zero = _mm256_setzero_ps();
        int x = 0;
        for (; x + 8 <= n; x += 8)
        {
            const __m256 here = _mm256_loadu_ps (row + x);
            const __m256 next = below != nullptr ? _mm256_loadu_ps (below + x) : zero;
            _mm256_storeu_ps (row + x, _mm256_add_ps (_mm256_mul_ps (vc, here), _mm256_mul_ps (vt, _mm256_add_ps (_mm256_loadu_ps (above + x), next))));
            _mm256_storeu_ps (above + x, here);
        }
        PlaneLoops::tapDown (row + x, above + x, below != nullptr ? below + x : nullptr, c, t, n - x);
    }

    // horizontalPass on eight rows at once, each row in a lane of its own: the rows' values are
    // laid out column by column in `lanes` (8 × n floats), summed there with the same additions
    // in the same order as horizontalPass makes them, and the results written back to the rows.
    __attribute__ ((target ("avx2")))
    void horizontalPassesWide (float* const* rows, int x0, int x1, int k, float* lanes) noexcept
    {
        const int n = x1 - x0;
        if (k <= 0 || n <= 0)
            return;

        float* in = lanes;
        float* out = lanes + (size_t) n * 8;

        for (int r = 0; r < 8; ++r)
        {
            const float* row = rows[r] + x0;
            for (int i = 0; i < n; ++i)
                in[(size_t) i * 8 + (size_t) r] = row[i];
        }

        const __m256 norm = _mm256_set1_ps (1.0f / (float) (2 * k + 1));
        __m256 sum = _mm256_setzero_ps();

        for (int j = 0; j <= juce::jmin (k, n - 1); ++j)
            sum = _mm256_add_ps (sum, _mm256_loadu_ps (in + (size_t) j * 8));

        for (int i = 0; i < n; ++i)
        {
            _mm256_storeu_ps (out + (size_t) i * 8, _mm256_mul_ps (sum, norm));
            if (i + k + 1 < n)
                sum = _mm256_add_ps (sum, _mm256_loadu_ps (in + (size_t) (i + k + 1) * 8));
            if (i - k >= 0)
                sum = _mm256_sub_ps (sum, _mm256_loadu_ps (in + (size_t) (i - k) * 8));
        }

        for (int r = 0; r < 8; ++r)
        {
            float* row = rows[r] + x0;
            for (int i = 0; i < n; ++i)
                row[i] = out[(size_t) i * 8 + (size_t) r];
        }
    }

    // What the coarser level lets through at each of a row's columns, from the coarse row
    // (index c + 1 holding coarse column c): 1 - clamp (left + (right - left) * weight), eight at a time.
    __attribute__ ((target ("avx2")))
    int throughCoarserWide (float* out, const float* blended, const int* from, const float* weight, int count) noexcept
    {
        const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps (1.0f);
        int i = 0;

        for (; i + 8 <= count; i += 8)
        {
            // As in blendLevelsWide: the eight columns lie within eight of the first.
            const __m256i c = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (from + i));
            const __m256i offsets = _mm256_sub_epi32 (c, _mm256_set1_epi32 (from[i]));
            const __m256 left = _mm256_permutevar8x32_ps (_mm256_loadu_ps (blended + from[i]), offsets);
            const __m256 right = _mm256_permutevar8x32_ps (_mm256_loadu_ps (blended + from[i] + 1), offsets);
            const __m256 v = _mm256_add_ps (left, _mm256_mul_ps (_mm256_sub_ps (right, left), _mm256_loadu_ps (weight + i)));
            _mm256_storeu_ps (out + i, _mm256_sub_ps (one, _mm256_min_ps (one, _mm256_max_ps (zero, v))));
        }

        return i;
    }

    // Eight pixels at a time of what blendUp's SSE2 loop and Raster::blendScaledRow do four at a
    // time, with the same arithmetic in every lane: the level between two plane columns,
    // truncated, limited to 255 and faded; then the colour scaled by it (255 counting as all of
    // it) and blended as PixelARGB::blend does. Returns how many pixels it did, a multiple of 8.
    __attribute__ ((target ("avx2")))
    int blendLevelsWide (juce::PixelARGB* pixels, const float* values, const int* columns, const float* weights,
                         const int* fades, int count, juce::PixelARGB colour) noexcept
    {
        const __m256 half = _mm256_set1_ps (0.5f);
        const __m256i limit = _mm256_set1_epi32 (255);
        const __m256i source = RasterWide::unpackColour (colour);
        int i = 0;

        for (; i + 8 <= count; i += 8)
        {
            // A pixel's plane column is never more than one past its left neighbour's, so the
            // eight pixels' columns lie within eight of the first: two loads and a shuffle.
            const __m256i c = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (columns + i));
            const __m256i offsets = _mm256_sub_epi32 (c, _mm256_set1_epi32 (columns[i]));
            const __m256 a = _mm256_add_ps (_mm256_permutevar8x32_ps (_mm256_loadu_ps (values + columns[i] + 1), offsets), half);
            const __m256 b = _mm256_add_ps (_mm256_permutevar8x32_ps (_mm256_loadu_ps (values + columns[i] + 2), offsets), half);
            const __m256 mixed = _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), _mm256_loadu_ps (weights + i)));
            const __m256i limited = _mm256_min_epi32 (_mm256_cvttps_epi32 (mixed), limit);
            const __m256i fade = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (fades + i));
            const __m256i alpha = _mm256_srli_epi32 (_mm256_mullo_epi32 (limited, fade), 8);

            if (_mm256_testz_si256 (alpha, alpha))
                continue;

            auto* out = reinterpret_cast<__m256i*> (pixels + i);
            _mm256_storeu_si256 (out, RasterWide::blendEight (_mm256_loadu_si256 (out), alpha, source));
        }

        return i;
    }

    // Sixteen target pixels into eight mask pixels at a time, as addShapeCoverage's SSE2 loop
    // adds them (each mask pixel its even pixel's share, then its odd one's); returns how many
    // target pixels it took, a multiple of 16.
    __attribute__ ((target ("avx2")))
    int halveIntoWide (float* out, const float* in, float share, int count) noexcept
    {
        const __m256 shares = _mm256_set1_ps (share);
        int x = 0;

        for (; x + 16 <= count; x += 16)
        {
            const __m256 first = _mm256_loadu_ps (in + x), second = _mm256_loadu_ps (in + x + 8);
            // Within each half, then the halves' quarters put back in order.
            const __m256 evenMixed = _mm256_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0));
            const __m256 oddMixed = _mm256_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1));
            const __m256 even = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (evenMixed), 0xD8));
            const __m256 odd = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (oddMixed), 0xD8));
            float* o = out + x / 2;
            _mm256_storeu_ps (o, _mm256_add_ps (_mm256_add_ps (_mm256_loadu_ps (o), _mm256_mul_ps (even, shares)), _mm256_mul_ps (odd, shares)));
        }

        return x;
    }

    // The two plane rows around a target row, weighted, into values[first + 1 .. last + 1];
    // returns the largest. The same products and sums as the plain loop.
    __attribute__ ((target ("avx2")))
    float blendRowsWide (float* values, const float* above, const float* below, float wa, float wb, int first, int last) noexcept
    {
        const __m256 va = _mm256_set1_ps (wa), vb = _mm256_set1_ps (wb);
        __m256 largest = _mm256_setzero_ps();
        float any = 0.0f;
        int x = first;

        if (above != nullptr && below != nullptr)
        {
            for (; x + 8 <= last + 1; x += 8)
            {
                const __m256 v = _mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (above + x), va),
                                                _mm256_mul_ps (_mm256_loadu_ps (below + x), vb));
                _mm256_storeu_ps (values + x + 1, v);
                largest = _mm256_max_ps (largest, v);
            }
        }

        alignas (32) float lanes[8];
        _mm256_store_ps (lanes, largest);
        for (float l : lanes)
            any = juce::jmax (any, l);

        for (; x <= last; ++x)
        {
            const float value = (above != nullptr ? above[x] * wa : 0.0f) + (below != nullptr ? below[x] * wb : 0.0f);
            values[x + 1] = value;
            any = juce::jmax (any, value);
        }

        return any;
    }
   #endif
}

//==============================================================================
double GlowField::BlurPlan::getVariance() const noexcept
{
    return passVariance (boxes) + 2.0 * (double) tap;
}

GlowField::BlurPlan GlowField::getPlanForVariance (double wanted)
{
    // Near-equal box passes as wide as fit, an extra box for much of the rest, a short tap for
    // what is left: the spread comes out within a small part of a pixel².
    BlurPlan best;
    double bestLeft = wanted;

    int largest = 0;
    while (largest < 3 * 1024 && passVariance (getBoxBlurPasses (largest + 1)) <= wanted)
        ++largest;

    for (int r = largest; r >= juce::jmax (0, largest - 3); --r)
    {
        const auto three = getBoxBlurPasses (r);
        const double left = wanted - passVariance (three);
        int extra = 0;
        while (boxVariance (extra + 1) <= left)
            ++extra;

        const double rest = left - boxVariance (extra);
        if (rest < bestLeft)
        {
            best.boxes = { three[0], three[1], three[2], extra };
            bestLeft = rest;
        }
    }

    best.tap = (float) juce::jlimit (0.0, 1.0 / 3.0, bestLeft * 0.5);
    if (best.tap < 0.01f)
        best.tap = 0.0f;

    return best;
}

double GlowField::getReducedVariance (float radius, int factor)
{
    const auto full = getBoxBlurPasses (juce::jmax (0, juce::roundToInt (radius)));

    if (factor <= 1)
        return passVariance (full);

    // What averaging the mask down and interpolating it back up spread on their own, in plane pixels.
    const double f = (double) factor;
    const double resampling = ((f * f - 1.0) / 12.0 + f * f / 6.0) / (f * f);
    return juce::jmax (0.0, passVariance (full) / (f * f) - resampling);
}

GlowField::BlurPlan GlowField::getReducedPlan (float radius, int factor)
{
    if (factor <= 1)
    {
        const auto passes = getBoxBlurPasses (juce::jmax (0, juce::roundToInt (radius)));
        BlurPlan plan;
        plan.boxes = { passes[0], passes[1], passes[2], 0 };
        return plan;
    }

    return getPlanForVariance (getReducedVariance (radius, factor));
}

int GlowField::chooseFactor (float radius, double areaPixels)
{
    // Small areas: full resolution, or lower only for radii wide enough to lose nothing by it.
    if (areaPixels <= fullResolutionPixels)
        return largestPowerOfTwoAtMost ((double) radius / 4.0);

    // Large ones: at least a half or a quarter, and as low as keeps two plane pixels of radius.
    const int floorFactor = areaPixels <= halfResolutionPixels ? 2 : 4;
    return juce::jmax (floorFactor, largestPowerOfTwoAtMost ((double) radius / 2.0));
}

void GlowField::begin (juce::Rectangle<int> glowArea, const std::array<Layer, 3>& layers)
{
    layerSpecs = layers;
    area = glowArea;

    const double areaPixels = (double) juce::jmax (0, area.getWidth()) * (double) juce::jmax (0, area.getHeight());
    float widest = 0.0f;

    for (size_t i = 0; i < layers.size(); ++i)
    {
        layerFactors[i] = chooseFactor (layers[i].radius, areaPixels);
        widest = juce::jmax (widest, layers[i].radius);
    }

    // Distinct steps, finest first.
    std::array<int, 3> steps = layerFactors;
    std::sort (steps.begin(), steps.end());
    numLevels = 0;
    for (int s : steps)
        if (numLevels == 0 || levels[(size_t) numLevels - 1].factor != s)
            levels[(size_t) numLevels++].factor = s;

    // Room around the area for the shape's glow that reaches into it from outside, in whole
    // pixels of the coarsest step so that every step's grid starts at the same target pixel.
    const int coarsest = levels[(size_t) numLevels - 1].factor;
    const int pad = ((juce::roundToInt (widest) + 2 + coarsest - 1) / coarsest) * coarsest;
    origin = area.getPosition() - juce::Point<int> (pad, pad);

    for (int i = 0; i < numLevels; ++i)
        prepareLevel (levels[(size_t) i], levels[(size_t) i].factor);

    raster.setSize (levels[0].plane.getWidth(), levels[0].plane.getHeight());
}

void GlowField::prepareLevel (Level& level, int factor)
{
    const int pad = area.getX() - origin.x;
    const int w = (juce::jmax (0, area.getWidth()) + 2 * pad + factor - 1) / factor;
    const int h = (juce::jmax (0, area.getHeight()) + 2 * pad + factor - 1) / factor;
    level.plane.setSize (w, h);
    level.combined.setSize (w, h);
}

void GlowField::addShapeCoverage (const CoveragePlane& coverage)
{
    // Each target pixel adds its share to the mask pixel it falls in: a box average down.
    auto& mask = levels[0].plane;
    const int f = levels[0].factor;
    const float share = 1.0f / (float) (f * f);
    const auto dirty = coverage.getDirty();

    for (int y = dirty.getY(); y < dirty.getBottom(); ++y)
    {
        const int v = (y - origin.y) / f;
        if (y < origin.y || v >= mask.getHeight())
            continue;

        const float* in = coverage.getRow (y);
        float* out = mask.getRow (v);
        const int start = juce::jmax (coverage.getRowStart (y), origin.x);
        const int end = juce::jmin (coverage.getRowEnd (y), origin.x + mask.getWidth() * f);

        int shift = 0;
        while ((1 << shift) < f)
            ++shift;

        int x = start;

       #if defined (__SSE2__)
        // At half resolution, eight target pixels into four mask pixels at a time: each mask
        // pixel gets its even pixel's share, then its odd one's, as the plain loop adds them.
        if (f == 2)
        {
            if (((x - origin.x) & 1) != 0 && x < end)
            {
                out[(x - origin.x) >> 1] += in[x] * share;
                ++x;
            }

           #if HARMOLUX_GLOW_AVX2
            if (useWideInstructions())
                x += halveIntoWide (out + ((x - origin.x) >> 1), in + x, share, end - x);
           #endif

            const __m128 shares = _mm_set1_ps (share);
            for (; x + 8 <= end; x += 8)
            {
                const __m128 first = _mm_loadu_ps (in + x), second = _mm_loadu_ps (in + x + 4);
                const __m128 even = _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0));
                const __m128 odd = _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1));
                float* o = out + ((x - origin.x) >> 1);
                _mm_storeu_ps (o, _mm_add_ps (_mm_add_ps (_mm_loadu_ps (o), _mm_mul_ps (even, shares)), _mm_mul_ps (odd, shares)));
            }
        }
       #endif

        for (; x < end; ++x)
            out[(x - origin.x) >> shift] += in[x] * share;

        if (start < end)
            mask.markRow (v, (start - origin.x) / f, (end - 1 - origin.x) / f + 1);
    }
}

juce::AffineTransform GlowField::getShapeTransform() const noexcept
{
    const float s = 1.0f / (float) levels[0].factor;
    return juce::AffineTransform::translation ((float) -origin.x, (float) -origin.y).scaled (s);
}

void GlowField::downsample (const Level& from, Level& to)
{
    const int s = to.factor / from.factor;
    const auto dirty = from.plane.getDirty();

    if (dirty.isEmpty() || s < 1)
        return;

    const auto target = juce::Rectangle<int>::leftTopRightBottom (dirty.getX() / s, dirty.getY() / s,
                                                                  (dirty.getRight() + s - 1) / s,
                                                                  (dirty.getBottom() + s - 1) / s)
                            .getIntersection ({ to.plane.getWidth(), to.plane.getHeight() });
    const float norm = 1.0f / (float) (s * s);

    for (int y = target.getY(); y < target.getBottom(); ++y)
    {
        auto* out = to.plane.getRow (y);
        int x = target.getX();

       #if defined (__SSE2__)
        // Halving, four at a time where both source rows and all eight columns lie inside the
        // plane: the same four additions in the same order as the loop below.
        if (s == 2 && 2 * y + 1 < from.plane.getHeight())
        {
            const float* top = from.plane.getRow (2 * y);
            const float* bottom = from.plane.getRow (2 * y + 1);
            const __m128 zero = _mm_setzero_ps(), scale = _mm_set1_ps (norm);

            for (; x + 4 <= target.getRight() && 2 * x + 8 <= from.plane.getWidth(); x += 4)
            {
                const __m128 t0 = _mm_loadu_ps (top + 2 * x), t1 = _mm_loadu_ps (top + 2 * x + 4);
                const __m128 b0 = _mm_loadu_ps (bottom + 2 * x), b1 = _mm_loadu_ps (bottom + 2 * x + 4);
                __m128 sum = _mm_add_ps (zero, _mm_shuffle_ps (t0, t1, _MM_SHUFFLE (2, 0, 2, 0)));
                sum = _mm_add_ps (sum, _mm_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 1, 3, 1)));
                sum = _mm_add_ps (sum, _mm_shuffle_ps (b0, b1, _MM_SHUFFLE (2, 0, 2, 0)));
                sum = _mm_add_ps (sum, _mm_shuffle_ps (b0, b1, _MM_SHUFFLE (3, 1, 3, 1)));
                _mm_storeu_ps (out + x, _mm_mul_ps (sum, scale));
            }
        }
       #endif

        for (; x < target.getRight(); ++x)
        {
            float sum = 0.0f;
            for (int dy = 0; dy < s; ++dy)
                for (int dx = 0; dx < s; ++dx)
                    sum += sample (from.plane, x * s + dx, y * s + dy);
            out[x] = sum * norm;
        }
    }

    to.plane.markDirty (target);
}

void GlowField::blur (CoveragePlane& plane, const BlurPlan& plan)
{
    const int reach = plan.getReach();
    const auto region = plane.getDirty().expanded (reach).getIntersection ({ plane.getWidth(), plane.getHeight() });
    if (region.isEmpty() || reach == 0)
        return;

    plane.markDirty (region);
    const int w = region.getWidth(), h = region.getHeight();
    scratch.resize ((size_t) w * (size_t) h + (size_t) w);
    sums.resize ((size_t) w);

    for (int k : plan.boxes)
    {
        if (k <= 0)
            continue;

        int row = region.getY();

       #if HARMOLUX_GLOW_AVX2
        if (useWideInstructions())
        {
            lanes.resize ((size_t) w * 16);
            for (; row + 8 <= region.getBottom(); row += 8)
            {
                float* rows[8];
                for (int r = 0; r < 8; ++r)
                    rows[r] = plane.getRow (row + r);
                horizontalPassesWide (rows, region.getX(), region.getRight(), k, lanes.data());
            }
        }
       #endif

        for (; row < region.getBottom(); ++row)
            horizontalPass (plane.getRow (row), region.getX(), region.getRight(), k, scratch.data());

        // Down the columns, all at once and row by row, so that memory is read in order.
        for (int y = 0; y < h; ++y)
            std::memcpy (scratch.data() + (size_t) y * (size_t) w, plane.getRow (region.getY() + y) + region.getX(),
                         sizeof (float) * (size_t) w);

        std::fill (sums.begin(), sums.end(), 0.0f);
        const float norm = 1.0f / (float) (2 * k + 1);

        for (int y = 0; y <= juce::jmin (k, h - 1); ++y)
            add (sums.data(), scratch.data() + (size_t) y * (size_t) w, w);

        [[maybe_unused]] const bool wide = useWideInstructions();
        for (int y = 0; y < h; ++y)
        {
            float* out = plane.getRow (region.getY() + y) + region.getX();
            const float* entering = y + k + 1 < h ? scratch.data() + (size_t) (y + k + 1) * (size_t) w : nullptr;
            const float* leaving = y - k >= 0 ? scratch.data() + (size_t) (y - k) * (size_t) w : nullptr;

            HARMOLUX_GLOW_LOOP (slideDown) (out, sums.data(), norm, entering, leaving, w);
        }
    }

    if (plan.tap > 0.0f)
    {
        // [t, 1 - 2t, t] along the rows, then down the columns; outside counts as zero.
        const float t = plan.tap, c = 1.0f - 2.0f * plan.tap;

        // Each row from a copy with a zero either side, so that every pixel is worked out alike.
        [[maybe_unused]] const bool wide = useWideInstructions();
        lanes.resize (juce::jmax (lanes.size(), (size_t) w + 2));
        float* padded = lanes.data();
        padded[0] = 0.0f;
        padded[w + 1] = 0.0f;

        for (int y = region.getY(); y < region.getBottom(); ++y)
        {
            float* row = plane.getRow (y) + region.getX();
            std::memcpy (padded + 1, row, sizeof (float) * (size_t) w);
            HARMOLUX_GLOW_LOOP (tapAlong) (row, padded, c, t, w);
        }

        std::fill (sums.begin(), sums.end(), 0.0f); // the row above, as it was
        for (int y = region.getY(); y < region.getBottom(); ++y)
        {
            float* row = plane.getRow (y) + region.getX();
            const float* below = y + 1 < region.getBottom() ? plane.getRow (y + 1) + region.getX() : nullptr;
            HARMOLUX_GLOW_LOOP (tapDown) (row, sums.data(), below, c, t, w);
        }
    }
}

void GlowField::composite (juce::Image::BitmapData& target, juce::Colour colour, int featherPixels)
{
    lastTouched = {};

    if (numLevels == 0 || levels[0].plane.getDirty().isEmpty())
    {
        for (int i = 0; i < numLevels; ++i)
            levels[(size_t) i].plane.clear();
        return;
    }

    for (int i = 1; i < numLevels; ++i)
        downsample (levels[(size_t) i - 1], levels[(size_t) i]);

    [[maybe_unused]] const bool wide = useWideInstructions();

    // Coarsest first: each level's combined plane holds its own layers over everything coarser,
    // as the layers drawn one over another in one colour would give. It is built as the product
    // of what each layer lets through, then turned into alpha.
    for (int li = numLevels - 1; li >= 0; --li)
    {
        auto& level = levels[(size_t) li];
        auto& combined = level.combined;
        const auto bounds = juce::Rectangle<int> (combined.getWidth(), combined.getHeight());
        const Level* coarser = li + 1 < numLevels ? &levels[(size_t) li + 1] : nullptr;
        const auto maskDirty = level.plane.getDirty();

        // The layers of this level from the narrowest out: each one's blur goes on from the last,
        // as blurs add up (their variances do), so the level's mask is blurred once in all.
        std::array<size_t, 3> order {};
        int numHere = 0;
        for (size_t i = 0; i < layerSpecs.size(); ++i)
            if (layerFactors[i] == level.factor && layerSpecs[i].alpha > 0.0f && ! maskDirty.isEmpty())
                order[(size_t) numHere++] = i;

        for (int a = 1; a < numHere; ++a)
            for (int b = a; b > 0 && layerSpecs[order[(size_t) b]].radius < layerSpecs[order[(size_t) b - 1]].radius; --b)
                std::swap (order[(size_t) b], order[(size_t) b - 1]);

        std::array<BlurPlan, 3> passes {};
        std::array<juce::Rectangle<int>, 3> regions {};
        juce::Rectangle<int> all;

        const auto include = [&all] (juce::Rectangle<int> r)
        {
            if (! r.isEmpty())
                all = all.isEmpty() ? r : all.getUnion (r);
        };

        {
            const auto exact = level.factor <= 1;
            double blurredSoFar = 0.0;
            int reach = 0;

            for (int n = 0; n < numHere; ++n)
            {
                const auto i = order[(size_t) n];

                // At full resolution (small areas) every layer is blurred from the mask with the
                // passes a drop shadow of its radius has; reduced, each goes on from the last.
                if (exact)
                {
                    passes[i] = getReducedPlan (layerSpecs[i].radius, 1);
                    reach = passes[i].getReach();
                }
                else
                {
                    passes[i] = getPlanForVariance (getReducedVariance (layerSpecs[i].radius, level.factor) - blurredSoFar);
                    blurredSoFar += passes[i].getVariance();
                    reach += passes[i].getReach();
                }

                regions[i] = maskDirty.expanded (reach).getIntersection (bounds);
                include (regions[i]);
            }
        }

        juce::Rectangle<int> fromCoarser;
        const int s = coarser != nullptr ? coarser->factor / level.factor : 1;

        if (coarser != nullptr && ! coarser->combined.getDirty().isEmpty())
        {
            const auto cd = coarser->combined.getDirty();
            fromCoarser = juce::Rectangle<int> (cd.getX() * s - s, cd.getY() * s - s, cd.getWidth() * s + 2 * s,
                                                cd.getHeight() * s + 2 * s).getIntersection (bounds);
            include (fromCoarser);
        }

        // What the coarser levels let through, brought up to this level's step; 1 elsewhere.
        for (int y = all.getY(); y < all.getBottom(); ++y)
            std::fill (combined.getRow (y) + all.getX(), combined.getRow (y) + all.getRight(), 1.0f);

        if (! fromCoarser.isEmpty())
        {
            const auto& c = coarser->combined;
            rowBuffer.resize ((size_t) c.getWidth() + 2 + wideReadSlack);

            // Where each column falls between the coarse ones is the same on every row.
            const int columns = fromCoarser.getWidth();
            coarseColumn.resize ((size_t) columns);
            coarseWeight.resize ((size_t) columns);
            for (int i = 0; i < columns; ++i)
            {
                const float u = ((float) (fromCoarser.getX() + i) + 0.5f) / (float) s - 0.5f;
                const int x0 = juce::jlimit (-1, c.getWidth() - 1, (int) std::floor (u));
                coarseColumn[(size_t) i] = x0 + 1;
                coarseWeight[(size_t) i] = u - (float) x0;
            }

            for (int y = fromCoarser.getY(); y < fromCoarser.getBottom(); ++y)
            {
                const float v = ((float) y + 0.5f) / (float) s - 0.5f;
                const int y0 = (int) std::floor (v);
                const float ty = v - (float) y0;
                const float* above = y0 >= 0 && y0 < c.getHeight() ? c.getRow (y0) : nullptr;
                const float* below = y0 + 1 >= 0 && y0 + 1 < c.getHeight() ? c.getRow (y0 + 1) : nullptr;

                // Index i + 1 of the buffer is coarse column i, the columns beyond it being 0.
                float* blended = rowBuffer.data();
                blended[0] = 0.0f;
                blended[c.getWidth() + 1] = 0.0f;

                if (above != nullptr && below != nullptr)
                {
                    HARMOLUX_GLOW_LOOP (mixRows) (blended + 1, above, below, 1.0f - ty, ty, c.getWidth());
                }
                else
                {
                    for (int x = 0; x < c.getWidth(); ++x)
                        blended[x + 1] = (above != nullptr ? above[x] * (1.0f - ty) : 0.0f) + (below != nullptr ? below[x] * ty : 0.0f);
                }

                auto* out = combined.getRow (y) + fromCoarser.getX();
                const int* from = coarseColumn.data();
                const float* weight = coarseWeight.data();
                int i = 0;

               #if HARMOLUX_GLOW_AVX2
                if (wide)
                    i = throughCoarserWide (out, blended, from, weight, columns);
               #endif

                for (; i < columns; ++i)
                {
                    const float left = blended[from[i]], right = blended[from[i] + 1];
                    out[i] = 1.0f - juce::jlimit (0.0f, 1.0f, left + (right - left) * weight[i]);
                }
            }
        }

        const auto copyMask = [&]
        {
            blurred.setSize (combined.getWidth(), combined.getHeight());
            for (int y = maskDirty.getY(); y < maskDirty.getBottom(); ++y)
                std::memcpy (blurred.getRow (y) + maskDirty.getX(), level.plane.getRow (y) + maskDirty.getX(),
                             sizeof (float) * (size_t) maskDirty.getWidth());
            blurred.markDirty (maskDirty);
        };

        for (int n = 0; n < numHere; ++n)
        {
            const auto i = order[(size_t) n];
            const auto region = regions[i];

            if (n == 0 || level.factor <= 1)
                copyMask();

            blur (blurred, passes[i]);

            if (region.isEmpty())
                continue;

            const float alpha = juce::jlimit (0.0f, 1.0f, layerSpecs[i].alpha);
            for (int y = region.getY(); y < region.getBottom(); ++y)
            {
                const float* b = blurred.getRow (y) + region.getX();
                auto* out = combined.getRow (y) + region.getX();
                HARMOLUX_GLOW_LOOP (letThrough) (out, b, alpha, region.getWidth());
            }
        }

        if (numHere > 0)
            blurred.clear();

        for (int y = all.getY(); y < all.getBottom(); ++y)
            HARMOLUX_GLOW_LOOP (invert) (combined.getRow (y) + all.getX(), all.getWidth());

        combined.markDirty (all);

        if (coarser != nullptr)
            levels[(size_t) li + 1].combined.clear();
    }

    for (int i = 0; i < numLevels; ++i)
        levels[(size_t) i].plane.clear();

    blendUp (target, levels[0], colour, featherPixels);
    levels[0].combined.clear();
}

void GlowField::blendUp (juce::Image::BitmapData& target, const Level& level, juce::Colour colour, int featherPixels)
{
    const auto& plane = level.combined;
    const auto dirty = plane.getDirty();
    if (dirty.isEmpty())
        return;

    const int f = level.factor;
    const auto reached = juce::Rectangle<int> (origin.x + (dirty.getX() - 1) * f, origin.y + (dirty.getY() - 1) * f,
                                               (dirty.getWidth() + 2) * f, (dirty.getHeight() + 2) * f);
    const auto out = reached.getIntersection (area).getIntersection ({ target.width, target.height });
    if (out.isEmpty())
        return;

    lastTouched = out;

    const auto opaque = colour.withAlpha ((juce::uint8) 255).getPixelARGB();

    // The edge fade of the area, as featherImageEdges gives an image of the area's size.
    const int n = juce::jmin (featherPixels, area.getWidth() / 2, area.getHeight() / 2);
    const auto fade = [&] (int distance) { return n > 0 ? featherPixel (distance, n) : 256; };

    const int w = out.getWidth();
    const int pw = plane.getWidth();
    columnIndex.resize ((size_t) w);
    columnWeight.resize ((size_t) w);
    columnFade.resize ((size_t) w);
    alphaRow.resize ((size_t) w);

    for (int i = 0; i < w; ++i)
    {
        const int X = out.getX() + i;
        const float u = ((float) (X - origin.x) + 0.5f) / (float) f - 0.5f;
        const int x0 = juce::jlimit (-1, pw, (int) std::floor (u));
        columnIndex[(size_t) i] = x0;
        columnWeight[(size_t) i] = juce::jlimit (0.0f, 1.0f, u - (float) x0);
        columnFade[(size_t) i] = fade (juce::jmin (X - area.getX(), area.getRight() - 1 - X));
    }

    // Index j + 1 holds plane column j, for j from -1 to pw, the columns beyond the plane being 0.
    rowBuffer.assign ((size_t) pw + 3 + wideReadSlack, 0.0f);
    const int firstColumn = juce::jmax (0, columnIndex.front());
    const int lastColumn = juce::jmin (pw - 1, columnIndex.back() + 1);
    [[maybe_unused]] const bool wide = useWideInstructions();

    for (int Y = out.getY(); Y < out.getBottom(); ++Y)
    {
        const float v = ((float) (Y - origin.y) + 0.5f) / (float) f - 0.5f;
        const int y0 = (int) std::floor (v);
        const float ty = v - (float) y0;
        const int rowFade = fade (juce::jmin (Y - area.getY(), area.getBottom() - 1 - Y));

        // The two plane rows around this one, blended and scaled to alpha bytes with the row's fade.
        const float* above = y0 >= 0 && y0 < plane.getHeight() ? plane.getRow (y0) : nullptr;
        const float* below = y0 + 1 >= 0 && y0 + 1 < plane.getHeight() ? plane.getRow (y0 + 1) : nullptr;
        const float toBytes = 255.0f * (float) rowFade / 256.0f;
        const float wa = (1.0f - ty) * toBytes, wb = ty * toBytes;
        float any = 0.0f;

       #if HARMOLUX_GLOW_AVX2
        if (wide)
        {
            any = blendRowsWide (rowBuffer.data(), above, below, wa, wb, firstColumn, lastColumn);
        }
        else
       #endif
        {
            for (int x = firstColumn; x <= lastColumn; ++x)
            {
                const float value = (above != nullptr ? above[x] * wa : 0.0f) + (below != nullptr ? below[x] * wb : 0.0f);
                rowBuffer[(size_t) x + 1] = value;
                any = juce::jmax (any, value);
            }
        }

        if (any < 0.5f)
            continue;

        auto* pixels = reinterpret_cast<juce::PixelARGB*> (target.getLinePointer (Y)) + out.getX();

        // First the row's alpha bytes, then the blends.
        std::uint8_t* alphas = alphaRow.data();
        const float* weights = columnWeight.data();
        const int* fades = columnFade.data();
        const int* columns = columnIndex.data();
        const float* values = rowBuffer.data();

        // Each pixel's level lies between those of its two plane columns: a + (b - a) * weight,
        // truncated, limited to 255 and faded.
        const auto levelAt = [&] (int k)
        {
            const float a = values[columns[k] + 1] + 0.5f;
            const float d = values[columns[k] + 2] + 0.5f - a;
            return (std::uint8_t) ((juce::jmin (255, (int) (a + d * weights[k])) * fades[k]) >> 8);
        };

        int i = 0;

       #if HARMOLUX_GLOW_AVX2
        // Eight at a time, blended as they are made; the rest as below.
        if (wide)
            i = blendLevelsWide (pixels, values, columns, weights, fades, w, opaque);

        const int blendedAlready = i;
       #else
        const int blendedAlready = 0;
       #endif

       #if defined (__SSE2__)
        // Four at a time, with the same arithmetic as levelAt.
        const __m128 half = _mm_set1_ps (0.5f);
        const __m128i limit = _mm_set1_epi16 (255);

        for (; i + 4 <= w; i += 4)
        {
            const int* c = columns + i;
            const __m128 a = _mm_add_ps (_mm_setr_ps (values[c[0] + 1], values[c[1] + 1], values[c[2] + 1], values[c[3] + 1]), half);
            const __m128 b = _mm_add_ps (_mm_setr_ps (values[c[0] + 2], values[c[1] + 2], values[c[2] + 2], values[c[3] + 2]), half);
            const __m128 mixed = _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), _mm_loadu_ps (weights + i)));
            const __m128i whole = _mm_cvttps_epi32 (mixed);
            const __m128i limited = _mm_min_epi16 (_mm_packs_epi32 (whole, whole), limit);
            const __m128i fade16 = _mm_packs_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (fades + i)), _mm_setzero_si128());
            const __m128i faded = _mm_srli_epi16 (_mm_mullo_epi16 (limited, fade16), 8);
            const auto four = (std::uint32_t) _mm_cvtsi128_si32 (_mm_packus_epi16 (faded, faded));
            std::memcpy (alphas + i, &four, 4);
        }
       #endif

        for (; i < w; ++i)
            alphas[i] = levelAt (i);

        Raster::blendScaledRow (pixels + blendedAlready, alphas + blendedAlready, w - blendedAlready, &opaque, false);
    }
}
