// The reduced-resolution glow against the full-resolution drop shadow it stands in for: on the
// large areas where it blurs at a half, quarter or lower resolution, its light must fall where
// the full blur puts it, as much of it, within a small tolerance per pixel.
#include <gtest/gtest.h>

#include "tests/support/UiTestHelpers.h"
#include "ui/Glow.h"
#include "ui/GlowField.h"
#include "ui/RasterWide.h"

#include <cmath>
#include <functional>

namespace
{
    struct Light
    {
        double total = 0.0;
        double cx = 0.0, cy = 0.0;
    };

    // Alpha summed over the image without its outermost pixel ring (the cached glow fades it).
    Light measure (const juce::Image& image)
    {
        Light l;
        for (int y = 1; y < image.getHeight() - 1; ++y)
            for (int x = 1; x < image.getWidth() - 1; ++x)
            {
                const double a = image.getPixelAt (x, y).getAlpha();
                l.total += a;
                l.cx += a * x;
                l.cy += a * y;
            }

        if (l.total > 0.0)
        {
            l.cx /= l.total;
            l.cy /= l.total;
        }
        return l;
    }

    struct Case
    {
        const char* name;
        int styleType;
        float size;
        juce::Rectangle<int> area;
        std::function<juce::Path()> shape;
        std::optional<juce::PathStrokeType> stroke;
    };

    juce::Path trace (float width, float height, float cycles)
    {
        juce::Path p;
        for (int i = 0; i <= (int) width * 2; ++i)
        {
            const float x = (float) i * 0.5f;
            const float y = height * 0.5f - height * 0.35f * std::sin (x / width * cycles * juce::MathConstants<float>::twoPi);
            if (i == 0)
                p.startNewSubPath (x, y);
            else
                p.lineTo (x, y);
        }
        return p;
    }
}

TEST (GlowField, largeGlowsPutTheirLightWhereTheFullBlurDoes)
{
    uitest::LookReset reset;

    const Case cases[] = {
        { "oscilloscope trace", 5, 30.0f, { 0, 0, 1200, 400 }, [] { return trace (1200.0f, 400.0f, 3.0f); },
          juce::PathStrokeType (1.5f) },
        { "meter bar", 5, 380.0f, { 0, 0, 800, 500 }, []
          {
              juce::Path p;
              p.addRoundedRectangle (5.0f, 180.0f, 380.0f, 300.0f, 1.0f);
              return p;
          }, std::nullopt },
        { "lit key", 0, 40.0f, { 0, 0, 700, 420 }, []
          {
              juce::Path p;
              p.addRoundedRectangle (300.0f, 100.0f, 40.0f, 200.0f, 4.0f);
              return p;
          }, std::nullopt },
    };

    for (const auto& c : cases)
    {
        const GlowScope glow (true, 1.0f);
        const auto path = c.shape();
        const auto colour = juce::Colour (0xFFFF5B5Bu);

        ShadowStyle style (c.styleType);
        style.setCacheArea (c.area, 1);
        style.configure (colour, c.size);

        juce::Image reduced (juce::Image::ARGB, c.area.getWidth(), c.area.getHeight(), true);
        {
            juce::Graphics g (reduced);
            style.render (g, path, c.stroke);
        }

        // The drop shadow the glow was drawn with before, at full resolution.
        const auto& layers = style.getShadow();
        DropShadow full ({ layers.getLayer (0), layers.getLayer (1), layers.getLayer (2) });
        juce::Image reference (juce::Image::ARGB, c.area.getWidth(), c.area.getHeight(), true);
        {
            juce::Graphics g (reference);
            full.render (g, path, c.stroke);
        }

        // Every case is large enough to be blurred at a reduced resolution.
        ASSERT_GT (GlowField::chooseFactor (1.0f, (double) c.area.getWidth() * c.area.getHeight()), 1) << c.name;

        const auto a = measure (reduced), b = measure (reference);
        ASSERT_GT (b.total, 0.0) << c.name;
        EXPECT_NEAR (a.total / b.total, 1.0, 0.06) << c.name;
        EXPECT_NEAR (a.cx, b.cx, 1.5) << c.name;
        EXPECT_NEAR (a.cy, b.cy, 1.5) << c.name;

        double sumDifference = 0.0;
        int largest = 0, counted = 0;
        for (int y = 1; y < reduced.getHeight() - 1; ++y)
            for (int x = 1; x < reduced.getWidth() - 1; ++x)
            {
                const int d = std::abs ((int) reduced.getPixelAt (x, y).getAlpha() - (int) reference.getPixelAt (x, y).getAlpha());
                largest = juce::jmax (largest, d);
                sumDifference += d;
                ++counted;
            }

        EXPECT_LE (largest, 24) << c.name;
        EXPECT_LE (sumDifference / counted, 1.5) << c.name;
    }
}

TEST (GlowField, resolutionFollowsTheAreaAndTheRadius)
{
    struct Case
    {
        float radius;
        double areaPixels;
        int factor;
    };

    // Small areas stay at full resolution unless the radius is wide; large ones drop to half or a
    // quarter, and wide radii lower still (keeping two plane pixels of radius), never beyond a
    // sixteenth.
    const Case cases[] = {
        { 2.0f, 120.0 * 100.0, 1 },   { 60.0f, 120.0 * 100.0, 8 },   { 2.0f, 400.0 * 130.0, 2 },
        { 2.0f, 1600.0 * 500.0, 2 },  { 8.0f, 1600.0 * 500.0, 4 },  { 240.0f, 1600.0 * 500.0, 16 },
        { 2.0f, 3000.0 * 2000.0, 4 }, { 1000.0f, 3000.0 * 2000.0, 16 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (GlowField::chooseFactor (c.radius, c.areaPixels), c.factor) << c.radius << " over " << c.areaPixels;
}

TEST (GlowField, reducedPassesKeepTheSpreadOfTheFullBlur)
{
    const auto variance = [] (const std::array<int, 3>& passes)
    {
        double v = 0.0;
        for (int k : passes)
            v += k * (k + 1) / 3.0;
        return v;
    };

    // The spread left by averaging down and interpolating back up, in full-resolution pixels².
    const auto resampling = [] (double f) { return (f * f - 1.0) / 12.0 + f * f / 6.0; };

    for (const float radius : { 8.0f, 24.0f, 64.0f, 240.0f })
        for (const int factor : { 2, 4, 8 })
        {
            if (radius / (float) factor < 2.0f)
                continue;

            const double full = variance (getBoxBlurPasses ((int) radius));
            const double f = factor;
            const double reduced = GlowField::getReducedPlan (radius, factor).getVariance() * f * f + resampling (f);

            EXPECT_NEAR (reduced / full, 1.0, 0.05) << radius << " at 1/" << factor;
        }
}

TEST (GlowField, aCachedGlowIsDrawnAgainOnlyWhenItsShapeOrLookChanges)
{
    uitest::LookReset reset;
    const GlowScope glow (true, 1.0f);
    ShadowStyle style (3);
    style.setCacheArea ({ 0, 0, 200, 120 }, 10);
    juce::Image image (juce::Image::ARGB, 200, 120, true);
    juce::Graphics g (image);

    juce::Path shape;
    shape.addRectangle (40.0f, 40.0f, 60.0f, 30.0f);
    const auto draw = [&] (const juce::Path& p, juce::Colour colour)
    {
        drawGlowIfEnabled (style, g, p, colour, 20.0f);
        return style.getCachedImageRenderCount();
    };

    EXPECT_EQ (draw (shape, juce::Colours::white), 1);
    EXPECT_EQ (draw (shape, juce::Colours::white), 1);

    // An equal path built anew is the same shape.
    juce::Path same;
    same.addRectangle (40.0f, 40.0f, 60.0f, 30.0f);
    EXPECT_EQ (draw (same, juce::Colours::white), 1);

    EXPECT_EQ (draw (shape, juce::Colours::red), 2);

    juce::Path moved;
    moved.addRectangle (41.0f, 40.0f, 60.0f, 30.0f);
    EXPECT_EQ (draw (moved, juce::Colours::red), 3);

    style.setCacheArea ({ 0, 0, 200, 120 }, 4);
    EXPECT_EQ (draw (moved, juce::Colours::red), 4);
}

TEST (GlowField, theAvx2PathsDrawTheSamePixelsAsTheSse2Ones)
{
    // Odd sizes leave every remainder of eight columns and rows to the plain loops, and the
    // areas take each resolution plan; the shape reaches past the area's edges.
    uitest::LookReset reset;
    const GlowScope glow (true, 1.0f);

    struct Area { int w, h; float size; };
    const Area areas[] = { { 37, 29, 30.0f }, { 131, 77, 30.0f }, { 257, 300, 45.0f }, { 1031, 1029, 30.0f }, { 903, 211, 80.0f } };

    const auto render = [] (const Area& a, bool wide)
    {
        RasterWide::allowWideInstructions (wide);
        juce::Path shape;
        shape.addEllipse (-10.0f, (float) a.h * 0.2f, (float) a.w * 0.4f, (float) a.h * 0.5f);
        shape.addStar ({ (float) a.w * 0.7f, (float) a.h * 0.6f }, 7, 3.0f, (float) a.h * 0.45f, 0.3f);

        juce::Image image (juce::Image::ARGB, a.w, a.h, true);
        juce::Graphics g (image);
        ShadowStyle style (5);
        style.setCacheArea ({ 0, 0, a.w, a.h }, 7);
        drawGlowIfEnabled (style, g, shape, juce::Colour (0xFF3D7BFFu), a.size);
        RasterWide::allowWideInstructions (true);
        return image;
    };

    for (const auto& a : areas)
    {
        const auto wide = render (a, true), plain = render (a, false);
        EXPECT_FALSE (uitest::inkBounds (plain).isEmpty()) << a.w << " x " << a.h;
        EXPECT_EQ (uitest::countDifferentPixels (wide, plain), 0) << a.w << " x " << a.h;
    }
}
