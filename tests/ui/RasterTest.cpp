// Our own raster code against JUCE's renderer, which the widgets used to draw with: the same
// shapes must come out the same to within a level or two of anti-aliasing.
#include <gtest/gtest.h>

#include "ui/Raster.h"

#include <algorithm>
#include <cmath>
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
    // The four-at-a-time blend against PixelARGB::blend, over every kind of alpha.
    juce::Random random (3);
    constexpr int count = 67; // not a multiple of four
    std::vector<juce::PixelARGB> ours ((size_t) count), reference ((size_t) count), colours ((size_t) count);
    std::vector<std::uint8_t> alphas ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        const auto dest = juce::Colour ((juce::uint32) random.nextInt()).getPixelARGB();
        ours[(size_t) i] = reference[(size_t) i] = dest;
        colours[(size_t) i] = juce::Colour ((juce::uint32) random.nextInt()).getPixelARGB();
        alphas[(size_t) i] = (std::uint8_t) (i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : random.nextInt (256));
    }

    for (bool perPixel : { true, false })
    {
        auto a = ours, b = reference;
        Raster::blendScaledRow (a.data(), alphas.data(), count, colours.data(), perPixel);

        for (int i = 0; i < count; ++i)
        {
            const auto& c = perPixel ? colours[(size_t) i] : colours[0];
            if (alphas[(size_t) i] == 255)
                b[(size_t) i].blend (c);
            else if (alphas[(size_t) i] > 0)
                b[(size_t) i].blend (c, alphas[(size_t) i]);

            EXPECT_EQ (a[(size_t) i].getNativeARGB(), b[(size_t) i].getNativeARGB()) << i << (perPixel ? " per pixel" : " one colour");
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
