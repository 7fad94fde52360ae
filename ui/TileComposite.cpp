/*
 * Sorts a picture's tiles into those a plain fill reproduces exactly and those that must be
 * blended from the picture, so that drawing it again costs less. analyse joins neighbouring tiles
 * of one kind into runs, files flat runs under their colour and stacks blended ones into taller
 * rectangles. draw fills the colours, then draws the picture once, clipped to the blended part.
 * analyse must run again when the pixels change, because draw notices only a change of bounds.
 */
#include "ui/TileComposite.h"

#include "ui/Raster.h"

#if defined (__SSE2__)
 #include <emmintrin.h>
 #define HARMOLUX_TILES_SSE2 1
#else
 #define HARMOLUX_TILES_SSE2 0
#endif

namespace
{
    // Whether every pixel of the tile holds `value`. Most tiles that are not flat differ within
    // their first rows, so each row is checked as a whole before the next is read.
    bool isFlat (const juce::Image::BitmapData& pixels, int x, int y, int w, int h, std::uint32_t value) noexcept
    {
        // A smooth glow changes little from one pixel to the next but differs between corners.
        const auto at = [&pixels] (int px, int py) { return *reinterpret_cast<const std::uint32_t*> (pixels.getPixelPointer (px, py)); };
        // The corner at (x, y) is not probed, since the caller takes `value` from it.
        if (at (x + w - 1, y + h - 1) != value || at (x, y + h - 1) != value || at (x + w - 1, y) != value
            || at (x + w / 2, y + h / 2) != value)
            return false;

       #if HARMOLUX_TILES_SSE2
        const auto wanted = _mm_set1_epi32 ((int) value);
       #endif

        for (int row = y; row < y + h; ++row)
        {
            const auto* p = reinterpret_cast<const std::uint32_t*> (pixels.getLinePointer (row)) + x;
            int i = 0;

           #if HARMOLUX_TILES_SSE2
            // XOR leaves zero where a pixel matches and OR gathers what differs, so a row needs
            // one test at its end and not one for every four pixels.
            auto differences = _mm_setzero_si128();
            for (; i + 4 <= w; i += 4)
                differences = _mm_or_si128 (differences, _mm_xor_si128 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (p + i)), wanted));

            if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (differences, _mm_setzero_si128())) != 0xFFFF)
                return false;
           #endif

            // Takes the pixels the loop above leaves, two in a tile ten wide, or the whole row
            // without SSE2.
            std::uint32_t rest = 0;
            for (; i < w; ++i)
                rest |= p[i] ^ value;

            if (rest != 0)
                return false;
        }

        return true;
    }

    // The unpremultiplied channel value u that premultiplies to `premultiplied` at this alpha, as
    // PixelARGB::premultiply rounds; -1 when none does.
    int unpremultipliedChannel (int premultiplied, int alpha) noexcept
    {
        // Several values can round to the same result, and the lowest is returned: at alpha 128
        // both 2 and 3 give 1, so 1 returns 2. The highest result at that alpha is 127, so 128
        // gives -1.
        for (int u = 0; u < 256; ++u)
            if (((u * alpha + 0x7f) >> 8) == premultiplied)
                return u;

        return -1;
    }
}

bool TileComposite::findColourForPixel (juce::PixelARGB pixel, juce::Colour& colour) noexcept
{
    const int a = pixel.getAlpha();

    if (a == 255)
    {
        colour = juce::Colour (pixel);
        return true;
    }

    if (a == 0)
    {
        colour = juce::Colours::transparentBlack;
        // With no alpha, only the all-zero pixel equals a transparent fill; one with colour bits
        // left in it is refused.
        return pixel.getNativeARGB() == 0;
    }

    const int r = unpremultipliedChannel (pixel.getRed(), a);
    const int g = unpremultipliedChannel (pixel.getGreen(), a);
    const int b = unpremultipliedChannel (pixel.getBlue(), a);

    if (r < 0 || g < 0 || b < 0)
        return false;

    colour = juce::Colour ((juce::uint8) r, (juce::uint8) g, (juce::uint8) b, (juce::uint8) a);
    // The colour is premultiplied again by JUCE itself, so the answer rests on the pixel a fill
    // would really use and not on the formula above.
    return colour.getPixelARGB().getNativeARGB() == pixel.getNativeARGB();
}

void TileComposite::analyse (const juce::Image& picture)
{
    blended.clear();
    blendedOutline.clear();
    runs.clear();
    openRuns.clear();
    nextOpenRuns.clear();
    // Only the areas are emptied; the old colours stay in their slots but are not read, as
    // numColours goes back to 0.
    for (auto& flat : flats)
        flat.area.clear();
    numColours = 0;
    analysedBounds = picture.getBounds();

    if (! picture.isValid())
        return;

    if (picture.getFormat() != juce::Image::ARGB)
    {
        // The tile tests read 32-bit ARGB pixels, so a picture in another format is blended whole.
        blended.add (analysedBounds);
        blendedOutline.addRectangle (analysedBounds);
        return;
    }

    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);

    // Colours that no fill gives exactly stay blended from the picture.
    std::array<std::uint32_t, maxColours + 4> refused {};
    // The list only spares repeated tests: once it is full, a further refused colour is tried
    // again at each tile, with the same result.
    int numRefused = 0;

    for (int y = 0; y < pixels.height; y += tileSize)
    {
        const int h = juce::jmin (tileSize, pixels.height - y);

        // Neighbouring tiles of one kind become one rectangle.
        int runStart = 0, runKind = -2;
        // Files the run that ends before `end`. A kind of -2 means no run has begun, -1 a blended
        // run, and 0 or more the index of its colour in `flats`.
        const auto closeRun = [&] (int end)
        {
            if (runKind == -2 || end <= runStart)
                return;

            const juce::Rectangle<int> run (runStart, y, end - runStart, h);
            if (runKind == -1)
            {
                // A blended run with the same left edge and width as one in the tile row just
                // above makes that one taller. openRuns holds indices and not pointers, since runs
                // may move its elements as it grows.
                const auto above = std::find_if (openRuns.begin(), openRuns.end(), [&] (size_t i)
                {
                    return runs[i].getX() == run.getX() && runs[i].getWidth() == run.getWidth();
                });

                if (above != openRuns.end())
                {
                    runs[*above].setHeight (runs[*above].getHeight() + h);
                    nextOpenRuns.push_back (*above);
                }
                else
                {
                    // The index is taken before the push, when the size is still the new run's
                    // place.
                    nextOpenRuns.push_back (runs.size());
                    runs.push_back (run);
                }
            }
            else
                flats[(size_t) runKind].area.addWithoutMerging (run);
        };

        for (int x = 0; x < pixels.width; x += tileSize)
        {
            const int w = juce::jmin (tileSize, pixels.width - x);
            const auto first = *reinterpret_cast<const std::uint32_t*> (pixels.getPixelPointer (x, y));
            int kind = -1;

            // A translucent fill blends nearly as slowly as the picture does, so only empty and
            // opaque tiles are worth the look.
            const auto alpha = first >> 24;
            if ((alpha == 0 || alpha == 255) && isFlat (pixels, x, y, w, h, first))
            {
                for (int i = 0; i < numColours && kind < 0; ++i)
                    if (flats[(size_t) i].pixel.getNativeARGB() == first)
                        kind = i;

                const bool isRefused = std::find (refused.begin(), refused.begin() + numRefused, first) != refused.begin() + numRefused;

                // When the colour slots are used up, a flat tile in a new colour keeps kind -1: it
                // is blended from the picture and looks the same.
                if (kind < 0 && numColours < maxColours && ! isRefused)
                {
                    const auto pixel = Raster::pixelFromNative (first);
                    auto& flat = flats[(size_t) numColours];

                    // The colour is written straight into the next free slot, which counts as
                    // taken only once numColours goes up; after a refusal the next colour reuses
                    // it.
                    if (findColourForPixel (pixel, flat.colour))
                    {
                        flat.pixel = pixel;
                        kind = numColours++;
                    }
                    else if (numRefused < (int) refused.size())
                    {
                        refused[(size_t) numRefused++] = first;
                    }
                }
            }

            if (kind != runKind)
            {
                // Must come before the two assignments, because closeRun reads the old start and
                // kind.
                closeRun (x);
                runStart = x;
                runKind = kind;
            }
        }

        // No change of kind ends the last run of a row, so it is closed at the picture's edge.
        closeRun (pixels.width);
        // Only the runs of this tile row can be continued by the next, so a rectangle stops
        // growing at the first row that does not match it.
        std::swap (openRuns, nextOpenRuns);
        nextOpenRuns.clear();
    }

    // Left until the runs have their final heights, since the lists take copies.
    for (const auto& run : runs)
    {
        blended.addWithoutMerging (run);
        blendedOutline.addRectangle (run);
    }
}

void TileComposite::draw (juce::Graphics& g, const juce::Image& picture, int x, int y) const
{
    if (! picture.isValid())
        return;

    // A picture that changed size since it was sorted is drawn whole.
    if (picture.getBounds() != analysedBounds)
    {
        g.saveState();
        g.setOpacity (1.0f);
        g.drawImageAt (picture, x, y);
        g.restoreState();
        return;
    }

    g.saveState();
    // The stored rectangles count from the picture's corner, so the origin is moved there and they
    // are used as they are.
    g.setOrigin (x, y);

    for (int i = 0; i < numColours; ++i)
    {
        const auto& flat = flats[(size_t) i];
        // Empty tiles were sorted like a colour, but there is nothing to paint for them.
        if (flat.pixel.getNativeARGB() == 0)
            continue;

        g.setColour (flat.colour);
        for (const auto& r : flat.area)
            g.fillRect (r);
    }

    // When nothing could be filled, the picture is drawn without the cost of a clip.
    if (blended.getNumRectangles() == 1 && blended.getRectangle (0) == analysedBounds)
    {
        g.setOpacity (1.0f);
        g.drawImageAt (picture, 0, 0);
    }
    else if (! blended.isEmpty() && g.reduceClipRegion (blendedOutline))
    {
        // The fills above changed the current colour, and its alpha would otherwise apply to the
        // picture.
        g.setOpacity (1.0f);
        g.drawImageAt (picture, 0, 0);
    }

    g.restoreState();
}
