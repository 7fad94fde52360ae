// Our own raster code against JUCE's renderer, which the widgets used to draw with: the same
// shapes must come out the same to within a level or two of anti-aliasing.
#include <gtest/gtest.h>

#include "tests/support/UiTestHelpers.h"

#include "ui/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
    constexpr int side = 64;

    struct Difference
    {
        int largest = 0;      // the largest alpha difference of any pixel (the shapes are white)
        double inkRatio = 0;  // our total alpha over JUCE's
    };

    Difference compare (const juce::Image& ours, const juce::Image& juces, int fromColumn = 0, int toColumn = side)
    {
        Difference d;
        double ourInk = 0.0, theirInk = 0.0;

        for (int y = 0; y < ours.getHeight(); ++y)
            for (int x = fromColumn; x < toColumn; ++x)
            {
                const auto a = ours.getPixelAt (x, y), b = juces.getPixelAt (x, y);
                d.largest = juce::jmax (d.largest, std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
                ourInk += a.getAlpha();
                theirInk += b.getAlpha();
            }

        d.inkRatio = theirInk > 0.0 ? ourInk / theirInk : (ourInk > 0.0 ? 2.0 : 1.0);
        return d;
    }

    juce::Image blank() { return { juce::Image::ARGB, side, side, true }; }

    // The path with its curves cut finely into straight lines: JUCE's renderer cuts them coarsely
    // (up to 0.6 px off the curve), so its own rendering of the curve itself is no reference.
    juce::Path flattened (const juce::Path& path)
    {
        juce::Path lines;
        for (juce::PathFlatteningIterator it (path, {}, 0.01f); it.next();)
        {
            if (it.subPathIndex == 0 || lines.isEmpty())
                lines.startNewSubPath (it.x1, it.y1);
            lines.lineTo (it.x2, it.y2);
            if (it.closesSubPath)
                lines.closeSubPath();
        }
        return lines;
    }

    juce::Image drawnByJuce (const std::function<void (juce::Graphics&)>& draw)
    {
        auto image = blank();
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        draw (g);
        return image;
    }

    // A path filled into the image through our coverage raster and a plane, in one colour or
    // (perColumn) one colour per column.
    void fillThroughPlane (juce::Image& image, const juce::Path& path, const juce::PixelARGB* colours, bool perColumn)
    {
        CoverageRaster raster;
        CoveragePlane plane;
        raster.setSize (side, side);
        plane.setSize (side, side);
        raster.addPath (path);
        raster.resolveInto (plane);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        if (perColumn)
            Raster::blendPlaneByColumn (pixels, plane, colours);
        else
            Raster::blendPlane (pixels, plane, *colours);
    }

    // A path filled through our coverage raster in white.
    juce::Image filledByUs (const juce::Path& path)
    {
        auto image = blank();
        const auto white = juce::Colours::white.getPixelARGB();
        fillThroughPlane (image, path, &white, false);
        return image;
    }
}

TEST (Raster, filledShapesMatchJucesRendering)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::Path&)> make;
    };

    const Case cases[] = {
        { "rectangle on fractional edges", [] (juce::Path& p) { p.addRectangle (10.3f, 7.6f, 31.45f, 20.2f); } },
        { "rounded rectangle", [] (juce::Path& p) { p.addRoundedRectangle (5.5f, 9.25f, 40.0f, 30.0f, 6.0f); } },
        { "ellipse", [] (juce::Path& p) { p.addEllipse (8.2f, 12.7f, 44.0f, 30.0f); } },
        { "thin sliver", [] (juce::Path& p) { p.addTriangle (2.0f, 2.0f, 60.0f, 4.0f, 3.0f, 5.0f); } },
        { "shape past the left and right edges", [] (juce::Path& p) { p.addTriangle (-30.0f, 10.0f, 90.0f, 30.0f, -10.0f, 55.0f); } },
        { "shape above and below", [] (juce::Path& p) { p.addRectangle (20.0f, -20.0f, 10.5f, 120.0f); } },
        { "curve", [] (juce::Path& p)
          {
              p.startNewSubPath (4.0f, 60.0f);
              p.quadraticTo (30.0f, -20.0f, 60.0f, 60.0f);
              p.closeSubPath();
          } },
    };

    for (const auto& c : cases)
    {
        juce::Path path;
        c.make (path);
        const auto reference = flattened (path);
        const auto d = compare (filledByUs (path), drawnByJuce ([&] (juce::Graphics& g) { g.fillPath (reference); }));

        // JUCE's edges are exact to its 8 bits of sub-pixel position, ours to a float; the two part
        // most at the sharp corners of thin wedges.
        EXPECT_LE (d.largest, 12) << c.name;
        EXPECT_NEAR (d.inkRatio, 1.0, 0.01) << c.name;
    }
}

TEST (Raster, strokesAndRectanglesMatchJucesRendering)
{
    // A sine trace the way the oscilloscope draws it: two points per pixel, 1.5 px wide.
    std::vector<juce::Point<float>> trace;
    juce::Path tracePath;
    for (int i = 0; i < 2 * side; ++i)
    {
        const juce::Point<float> p ((float) i * 0.5f, 32.0f + 20.0f * std::sin ((float) i * 0.09f));
        trace.push_back (p);
        if (i == 0)
            tracePath.startNewSubPath (p);
        else
            tracePath.lineTo (p);
    }

    auto ours = blank();
    {
        CoveragePlane plane;
        plane.setSize (side, side);
        Raster::strokePolyline (plane, trace.data(), (int) trace.size(), 0.75f);
        juce::Image::BitmapData pixels (ours, juce::Image::BitmapData::readWrite);
        Raster::blendPlane (pixels, plane, juce::Colours::white.getPixelARGB());
    }

    const auto juces = drawnByJuce ([&] (juce::Graphics& g) { g.strokePath (tracePath, juce::PathStrokeType (1.5f)); });

    // Away from the ends (round here, square in JUCE's stroke) a distance-based edge is not
    // JUCE's exact area, but the same line to the eye: the same ink, no pixel far off.
    const auto stroke = compare (ours, juces, 2, side - 2);
    EXPECT_LE (stroke.largest, 64);
    EXPECT_NEAR (stroke.inkRatio, 1.0, 0.04);

    // Rectangles with fractional edges, opaque and translucent, as the meters' bars and columns.
    for (const auto colour : { juce::Colour (0xFFFF5B5Bu), juce::Colour (0x80336699u) })
    {
        const juce::Rectangle<float> r (3.3f, 10.8f, 41.4f, 17.5f);
        auto rect = blank();
        {
            juce::Image::BitmapData pixels (rect, juce::Image::BitmapData::readWrite);
            Raster::blendRect (pixels, r, colour.getPixelARGB());
        }
        const auto reference = drawnByJuce ([&] (juce::Graphics& g) { g.setColour (colour); g.fillRect (r); });
        EXPECT_LE (compare (rect, reference).largest, 2) << colour.toDisplayString (true);
    }
}

TEST (Raster, blendsOnlyInsideTheClipAndClearsWhatItBlended)
{
    CoveragePlane plane;
    plane.setSize (side, side);
    plane.fillRect ({ 0, 0, side, side }, 1.0f);

    auto image = blank();
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        Raster::blendPlane (pixels, plane, juce::Colours::white.getPixelARGB(), { 10, 10, 20, 20 });
    }

    EXPECT_EQ (image.getPixelAt (15, 15).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (5, 15).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (35, 15).getAlpha(), 0);

    // Blending consumes the plane: nothing is left to blend a second time.
    EXPECT_TRUE (plane.getDirty().isEmpty());
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            ASSERT_EQ (plane.getRow (y)[x], 0.0f) << x << ", " << y;
}

TEST (Raster, scaledRowBlendsAsJucePixelsDo)
{
    // The eight- and four-at-a-time blends against PixelARGB::blend, over every kind of alpha.
    juce::Random random (3);
    constexpr int count = 67; // not a multiple of four or eight
    std::vector<juce::PixelARGB> ours ((size_t) count), reference ((size_t) count), colours ((size_t) count);
    std::vector<std::uint8_t> alphas ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        const auto dest = juce::Colour ((juce::uint32) random.nextInt()).getPixelARGB();
        ours[(size_t) i] = reference[(size_t) i] = dest;
        colours[(size_t) i] = juce::Colour ((juce::uint32) random.nextInt()).getPixelARGB();
        alphas[(size_t) i] = (std::uint8_t) (i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : random.nextInt (256));
    }

    for (bool wide : { true, false })
        for (bool perPixel : { true, false })
        {
            auto a = ours, b = reference;
            Raster::allowShortcuts (true, wide);
            Raster::blendScaledRow (a.data(), alphas.data(), count, colours.data(), perPixel);
            Raster::allowShortcuts (true, true);

            for (int i = 0; i < count; ++i)
            {
                const auto& c = perPixel ? colours[(size_t) i] : colours[0];
                if (alphas[(size_t) i] == 255)
                    b[(size_t) i].blend (c);
                else if (alphas[(size_t) i] > 0)
                    b[(size_t) i].blend (c, alphas[(size_t) i]);

                EXPECT_EQ (a[(size_t) i].getNativeARGB(), b[(size_t) i].getNativeARGB())
                    << i << (perPixel ? " per pixel" : " one colour") << (wide ? ", AVX2" : ", SSE2");
            }
        }
}

TEST (Raster, aFillBlendedStraightIntoTheImageLeavesWhatOneResolvedThroughAPlaneLeaves)
{
    // The area under a jagged curve as a spectrum fills it, and shapes that leave the image on
    // each side; in one translucent colour and in one colour per column, over a picture that is
    // not empty, twice in a row (the raster must start over cleanly).
    struct Case
    {
        const char* name;
        std::function<void (juce::Path&)> make;
    };

    const Case cases[] = {
        { "area under a curve", [] (juce::Path& p)
          {
              p.startNewSubPath (1.5f, 40.0f);
              for (int i = 1; i < 30; ++i)
                  p.lineTo (1.5f + (float) i * 2.0f, 40.0f - 30.0f * std::abs (std::sin ((float) i * 0.7f)));
              p.lineTo (59.5f, 60.0f);
              p.lineTo (1.5f, 60.0f);
              p.closeSubPath();
          } },
        { "past the left and right edges", [] (juce::Path& p) { p.addTriangle (-30.0f, 10.0f, 90.0f, 30.0f, -10.0f, 55.0f); } },
        { "above and below", [] (juce::Path& p) { p.addRectangle (20.0f, -20.0f, 10.5f, 120.0f); } },
        { "two overlapping outlines", [] (juce::Path& p)
          {
              p.addEllipse (8.2f, 12.7f, 44.0f, 30.0f);
              p.addRectangle (30.3f, 20.6f, 25.0f, 30.0f);
          } },
    };

    std::vector<juce::PixelARGB> columns;
    for (int x = 0; x < side; ++x)
        columns.push_back (juce::Colour::fromHSV ((float) x / side, 0.7f, 0.9f, 0.45f).getPixelARGB());
    const auto single = juce::Colour (0x4C3D7BFFu).getPixelARGB();

    const auto backdrop = []
    {
        auto image = blank();
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF203040), 0.0f, 0.0f, juce::Colour (0x80E0C0A0), (float) side, (float) side, false));
        g.fillAll();
        return image;
    }();

    for (const auto& c : cases)
    {
        juce::Path path;
        c.make (path);

        for (const bool perColumn : { false, true })
        {
            const auto* colours = perColumn ? columns.data() : &single;

            auto expected = backdrop.createCopy();
            fillThroughPlane (expected, path, colours, perColumn);

            CoverageRaster raster;
            raster.setSize (side, side);

            for (int round = 0; round < 2; ++round)
            {
                auto ours = backdrop.createCopy();
                {
                    juce::Image::BitmapData pixels (ours, juce::Image::BitmapData::readWrite);
                    raster.addPath (path);
                    raster.blendInto (pixels, colours, perColumn);
                }

                int largest = 0;
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                    {
                        const auto a = ours.getPixelAt (x, y), b = expected.getPixelAt (x, y);
                        largest = std::max ({ largest, std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                                              std::abs ((int) a.getBlue() - (int) b.getBlue()), std::abs ((int) a.getAlpha() - (int) b.getAlpha()) });
                    }

                EXPECT_EQ (largest, 0) << c.name << (perColumn ? ", per column" : ", one colour") << ", round " << round;
            }
        }
    }
}

TEST (Raster, anUpsampledPlaneBlendsWithinALevelOfItsBilinearInterpolation)
{
    // A glow plane at 1/factor of the image, written in a band that reaches the plane's edges,
    // brought up and blended: each pixel within one level of the bilinear interpolation of the
    // plane (zero outside it) at the pixel's centre, blended as JUCE blends a scaled colour.
    const auto colour = juce::Colour (0xFFFF5B5Bu).getPixelARGB();

    for (const int factor : { 1, 2, 3 })
    {
        for (const auto clip : { juce::Rectangle<int>(), juce::Rectangle<int> (7, 5, 40, 33) })
        {
            const int planeW = (side + factor - 1) / factor, planeH = (side + factor - 1) / factor;
            CoveragePlane plane;
            plane.setSize (planeW, planeH);
            std::vector<float> values ((size_t) (planeW * planeH), 0.0f);

            for (int v = 0; v < planeH; ++v)
            {
                const int from = v % 3 == 0 ? 0 : juce::jmax (0, planeW / 4 - v), to = v % 5 == 0 ? planeW : planeW - v / 2;
                plane.markRow (v, from, to);
                for (int u = from; u < to; ++u)
                    values[(size_t) (v * planeW + u)] = plane.getRow (v)[u] = 0.5f + 0.5f * std::sin ((float) (u * 7 + v * 3) * 0.37f);
            }

            const auto backdrop = juce::Colour (0xFF102030);
            auto image = blank();
            image.clear (image.getBounds(), backdrop);
            {
                juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
                Raster::blendUpsampled (pixels, plane, factor, colour, clip);
            }

            const auto at = [&] (int u, int v)
            {
                return u < 0 || v < 0 || u >= planeW || v >= planeH ? 0.0f : values[(size_t) (v * planeW + u)];
            };

            int largest = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                {
                    juce::PixelARGB expected = backdrop.getPixelARGB();
                    if (clip.isEmpty() || clip.contains (x, y))
                    {
                        const double u = (x + 0.5) / factor - 0.5, v = (y + 0.5) / factor - 0.5;
                        const int u0 = (int) std::floor (u), v0 = (int) std::floor (v);
                        const double tu = u - u0, tv = v - v0;
                        const double c = (at (u0, v0) * (1 - tu) + at (u0 + 1, v0) * tu) * (1 - tv)
                                       + (at (u0, v0 + 1) * (1 - tu) + at (u0 + 1, v0 + 1) * tu) * tv;
                        const auto alpha = (juce::uint8) juce::jlimit (0, 255, (int) (c * 255.0 + 0.5));
                        if (alpha == 255)
                            expected.blend (colour);
                        else if (alpha > 0)
                            expected.blend (colour, alpha);
                    }

                    const auto got = image.getPixelAt (x, y).getPixelARGB();
                    largest = std::max ({ largest, std::abs ((int) got.getRed() - (int) expected.getRed()),
                                          std::abs ((int) got.getGreen() - (int) expected.getGreen()),
                                          std::abs ((int) got.getBlue() - (int) expected.getBlue()) });
                }

            EXPECT_LE (largest, 1) << "factor " << factor << (clip.isEmpty() ? "" : ", clipped");
            EXPECT_TRUE (plane.getDirty().isEmpty()) << "the plane is left clear";
        }
    }
}

namespace
{
    // Every float of a plane's rows, for exact comparisons.
    std::vector<float> planeValues (const CoveragePlane& plane)
    {
        std::vector<float> values;
        for (int y = 0; y < plane.getHeight(); ++y)
            values.insert (values.end(), plane.getRow (y), plane.getRow (y) + plane.getWidth());
        return values;
    }

    juce::Image noisyPicture (int w, int h, int seed)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Random random (seed);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) random.nextInt (256)));
        return image;
    }
}

TEST (Raster, distancesWithAndWithoutTheShortcutsAreTheSame)
{
    // The distance rows (AVX2 where the processor has it, SSE2 otherwise) for lines of every
    // kind: a noisy curve with a point a pixel, steep spikes, a long flat line, lines leaving the
    // plane on each side, a single point; strokes and closeness, plane values compared exactly.
    struct Case { const char* name; std::vector<juce::Point<float>> points; };
    std::vector<Case> cases;
    {
        juce::Random random (11);
        Case noisy { "noisy", {} }, spikes { "spikes", {} };
        for (int x = 0; x < 120; ++x)
            noisy.points.push_back ({ (float) x + 0.37f, 30.0f + random.nextFloat() * 20.0f });
        for (int i = 0; i < 40; ++i)
            spikes.points.push_back ({ 3.0f + (float) i * 2.9f, i % 2 == 0 ? 58.0f : 4.0f + random.nextFloat() });
        cases.push_back (noisy);
        cases.push_back (spikes);
        cases.push_back ({ "flat", { { -5.0f, 20.25f }, { 130.0f, 21.0f } } });
        cases.push_back ({ "edges", { { -3.0f, -2.0f }, { 60.0f, 30.0f }, { 127.5f, 63.9f }, { 140.0f, 70.0f } } });
        cases.push_back ({ "point", { { 64.4f, 31.6f } } });
    }

    for (const auto& c : cases)
        for (const float reach : { 1.0f, 1.25f, 2.75f, 6.0f })
            for (const bool stroke : { true, false })
            {
                std::vector<float> values[2];
                for (const bool shortcuts : { true, false })
                {
                    Raster::allowShortcuts (true, shortcuts);
                    CoveragePlane plane;
                    plane.setSize (128, 64);
                    if (stroke)
                        Raster::strokePolyline (plane, c.points.data(), (int) c.points.size(), reach - 0.5f);
                    else
                        Raster::closenessToPolyline (plane, c.points.data(), (int) c.points.size(), reach);
                    values[shortcuts ? 0 : 1] = planeValues (plane);
                }
                Raster::allowShortcuts (true, true);

                EXPECT_TRUE (values[0] == values[1]) << c.name << ", reach " << reach << (stroke ? ", stroke" : ", closeness");
                EXPECT_GT (*std::max_element (values[0].begin(), values[0].end()), 0.0f) << c.name;
            }
}

TEST (Raster, aFillCopiedFromItsPictureFilledWholeLeavesWhatTheBlendLeaves)
{
    // Wholly covered pixels at or below each column's row are copied from the picture with the
    // fill blended over it whole; the result must be the plain blend's, pixel for pixel, in one
    // colour and one per column, while pixels above a column's row (drawn over since the
    // picture was taken) are blended as they are.
    constexpr int w = 61, h = 40; // a width that is no multiple of four
    const auto background = noisyPicture (w, h, 5);

    juce::Random random (9);
    std::vector<juce::PixelARGB> colours ((size_t) w);
    for (auto& colour : colours)
        colour = juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) (40 + random.nextInt (200))).getPixelARGB();

    std::vector<int> copyFromRow ((size_t) w);
    for (int x = 0; x < w; ++x)
        copyFromRow[(size_t) x] = x < 20 ? 0 : x < 41 ? 12 + x % 7 : h; // all, some and none of the column

    for (const bool perPixel : { false, true })
    {
        auto filled = background.createCopy();
        {
            juce::Image::BitmapData pixels (filled, juce::Image::BitmapData::readWrite);
            Raster::blendWhole (pixels, colours.data(), perPixel);
        }

        // Twice with one raster, which must start over cleanly.
        CoverageRaster raster;
        raster.setSize (w, h);

        for (int pass = 0; pass < 2; ++pass)
        {
            // What was drawn over the picture before the fill, where the copy must not reach.
            auto plain = background.createCopy(), copied = background.createCopy();
            for (auto* image : { &plain, &copied })
            {
                juce::Image::BitmapData pixels (*image, juce::Image::BitmapData::readWrite);
                for (int x = 20; x < 41; ++x)
                    for (int y = 0; y < copyFromRow[(size_t) x]; ++y)
                        pixels.setPixelColour (x, y, juce::Colour (0xC0306090));
            }

            for (auto* image : { &plain, &copied })
            {
                // A jagged top from a little above the image down to its last rows, and a bottom
                // edge between rows.
                juce::Point<float> last (-2.0f, 3.0f);
                for (int i = 1; i <= 16; ++i)
                {
                    const juce::Point<float> next ((float) i * 4.2f - 2.0f, i % 3 == 0 ? -1.5f : 2.0f + (float) (i % 5) * 3.3f);
                    raster.addLine (last.x, last.y, next.x, next.y);
                    last = next;
                }
                raster.addLine (last.x, last.y, last.x, 37.6f);
                raster.addLine (last.x, 37.6f, -2.0f, 37.6f);
                raster.addLine (-2.0f, 37.6f, -2.0f, 3.0f);

                juce::Image::BitmapData pixels (*image, juce::Image::BitmapData::readWrite);
                if (image == &plain)
                {
                    raster.blendInto (pixels, colours.data(), perPixel);
                }
                else
                {
                    raster.blendInto (pixels, colours.data(), perPixel,
                                      juce::Image::BitmapData (filled, juce::Image::BitmapData::readOnly), copyFromRow.data());
                }
            }

            EXPECT_TRUE (uitest::samePixelBytes (plain, copied)) << (perPixel ? "per column" : "one colour") << ", pass " << pass;
        }
    }
}

TEST (Raster, aPlaneKeepsTheRunsOfColumnsWrittenAndClearsThemAll)
{
    // Marked ranges far apart in one row come back as separate runs inside the row's span, each
    // covering what was marked; near ones merge; clearing zeroes them and leaves no runs.
    CoveragePlane plane;
    plane.setSize (300, 4);

    struct Mark { int start, end; };
    const Mark marks[] = { { 3, 5 }, { 130, 131 }, { 140, 170 }, { 250, 300 }, { 299, 310 } };
    for (const auto& m : marks)
    {
        plane.markRow (1, m.start, m.end);
        for (int x = m.start; x < juce::jmin (m.end, 300); ++x)
            plane.getRow (1)[x] = 0.5f;
    }

    std::vector<std::pair<int, int>> runs;
    plane.forEachWrittenRun (1, [&] (int start, int end) { runs.push_back ({ start, end }); });

    ASSERT_EQ (runs.size(), 3u);
    EXPECT_EQ (runs.front().first, 3);
    EXPECT_EQ (runs.back().second, 300);
    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_GT (runs[i].first, runs[i - 1].second);

    for (int x = 0; x < 300; ++x)
    {
        const bool covered = std::any_of (runs.begin(), runs.end(), [x] (auto r) { return x >= r.first && x < r.second; });
        if (plane.getRow (1)[x] > 0.0f)
        {
            EXPECT_TRUE (covered) << x;
        }
    }
    EXPECT_LT (runs[0].second, 100); // the gap between 5 and 130 is passed over

    int otherRows = 0;
    for (const int y : { 0, 2, 3 })
        plane.forEachWrittenRun (y, [&] (int, int) { ++otherRows; });
    EXPECT_EQ (otherRows, 0);

    plane.clear();
    const auto values = planeValues (plane);
    EXPECT_TRUE (std::all_of (values.begin(), values.end(), [] (float v) { return v == 0.0f; }));
    plane.forEachWrittenRun (1, [&] (int, int) { ADD_FAILURE() << "a run after clearing"; });
}
