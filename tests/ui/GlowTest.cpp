/*
 * Checks the shadow and glow drawing by rendering small shapes into offscreen images and reading
 * back alpha values, colours or blur counts. The plain tests drive DropShadow, the box blur split
 * and the edge feather directly. The fixture tests mostly go through ShadowStyle,
 * drawGlowIfEnabled and strokeGlow, whose output also depends on a glow switch and amount: the
 * globals in ThemePalette, unless a GlowScope or setGlowContext overrides them. Blur counts add up
 * over a shadow's lifetime, so the order of the render calls matters wherever a count is checked.
 */
#include <gtest/gtest.h>

#include "tests/support/UiTestHelpers.h"
#include "ui/Glow.h"

#include <cmath>

namespace
{
    class GlowTest : public ::testing::Test
    {
    protected:
        // Tests of this fixture overwrite the static glow values in ThemePalette. GoogleTest
        // builds a new fixture for each test, so this member spans exactly one test body.
        uitest::LookReset reset;
    };

    int alphaAt (const juce::Image& image, int x, int y)
    {
        // JUCE returns transparent black for a position outside the image, so a mistyped
        // coordinate reads as 0 and would satisfy a check for no ink.
        return image.getPixelAt (x, y).getAlpha();
    }

    // A square of side 20 centred in a 100 × 100 image, its shadow drawn at the given pixel scale.
    juce::Image renderSquareShadow (DropShadow& shadow, float scale = 1.0f)
    {
        // The image starts transparent and the square itself is not painted, so the alpha read
        // from it comes from the shadow alone.
        juce::Image image (juce::Image::ARGB, juce::roundToInt (100 * scale), juce::roundToInt (100 * scale), true);
        juce::Graphics g (image);
        // The path keeps its logical units while the pixels follow the scale: at 2 the square's
        // left edge at 40 lands on pixel 80.
        g.addTransform (juce::AffineTransform::scale (scale));
        juce::Path square;
        square.addRectangle (40.0f, 40.0f, 20.0f, 20.0f);
        shadow.render (g, square);
        return image;
    }
}

TEST (Blur, boxPassesAddUpToTheRadius)
{
    // Zero and the radii below three are the edge cases, as there is not enough radius to give
    // each pass a share.
    for (int r : { 0, 1, 2, 3, 4, 5, 17, 96 })
    {
        const auto passes = getBoxBlurPasses (r);
        // Each pass of half-width k carries the alpha k pixels further, so the three together must
        // reach exactly r. For 17 a split of 6, 6 and 5 satisfies both checks.
        EXPECT_EQ (passes[0] + passes[1] + passes[2], r) << r;
        EXPECT_LE (passes[0] - passes[2], 1) << r;
    }
}

TEST (Blur, alphaFallsOffOutwardSymmetricallyAndEndsAtTheReach)
{
    const int radius = 12;
    const int spread = 3;
    // The reach is radius plus spread, 12 + 3 = 15 px beyond the square.
    DropShadow shadow ({ { juce::Colours::white, radius, {}, spread } });
    const auto image = renderSquareShadow (shadow);

    // Inside the square the shadow is full; outward it never rises.
    EXPECT_EQ (alphaAt (image, 50, 50), 255);

    for (int d = 0; d < 30; ++d)
    {
        // The square covers pixels 40 to 59, so d = 0 is the first pixel outside it on each side:
        // 60 to the right and below, 39 to the left.
        const int right = alphaAt (image, 60 + d, 50);
        const int left = alphaAt (image, 39 - d, 50);
        const int below = alphaAt (image, 50, 60 + d);
        EXPECT_NEAR (left, right, 1) << d;
        EXPECT_NEAR (below, right, 1) << d;

        // At d = 0 the neighbour would be pixel 59, which lies inside the square.
        if (d > 0)
        {
            EXPECT_LE (right, alphaAt (image, 60 + d - 1, 50)) << d;
        }

        // Zero is demanded from d = 16 on, which leaves one pixel past the reach of 15 for
        // rounding.
        if (d >= radius + spread + 1)
        {
            EXPECT_EQ (right, 0) << d;
        }
    }

    // Pixel 69 lies halfway into the falloff. Without this check a shadow that stopped dead at the
    // square's edge would pass the loop.
    EXPECT_GT (alphaAt (image, 60 + spread + radius / 2, 50), 0);
}

TEST (Blur, sameInputsDoNotBlurAgainAndAColourOnlyRetints)
{
    // With a single layer, each change that needs a new blur raises the count by exactly one.
    DropShadow shadow ({ { juce::Colours::red, 6, {}, 0 } });

    auto first = renderSquareShadow (shadow);
    EXPECT_EQ (shadow.getBlurCount(), 1);

    renderSquareShadow (shadow);
    EXPECT_EQ (shadow.getBlurCount(), 1);

    // The radius is set to the value it already has, which must not discard the blurred mask. The
    // new colour is applied to that same mask.
    shadow.setColour (0, juce::Colours::blue);
    shadow.setRadius (0, 6);
    auto retinted = renderSquareShadow (shadow);
    EXPECT_EQ (shadow.getBlurCount(), 1);
    EXPECT_GT (retinted.getPixelAt (63, 50).getBlue(), 0);
    EXPECT_EQ (retinted.getPixelAt (63, 50).getRed(), 0);
    // Equal alpha at a pixel 3 px outside the square shows that only the tint changed, not the
    // falloff.
    EXPECT_EQ (retinted.getPixelAt (63, 50).getAlpha(), first.getPixelAt (63, 50).getAlpha());

    shadow.setRadius (0, 8);
    renderSquareShadow (shadow);
    EXPECT_EQ (shadow.getBlurCount(), 2);

    shadow.setSpread (0, 2);
    renderSquareShadow (shadow);
    EXPECT_EQ (shadow.getBlurCount(), 3);

    // The mask is made in device pixels, so a new scale needs a new blur even though shape and
    // radius are unchanged.
    renderSquareShadow (shadow, 2.0f);
    EXPECT_EQ (shadow.getBlurCount(), 4);

    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    juce::Path other;
    other.addEllipse (10.0f, 10.0f, 30.0f, 30.0f);
    shadow.render (g, other);
    EXPECT_EQ (shadow.getBlurCount(), 5);
    // The outline of a path is a different shape from its fill, so the stroke takes part in the
    // comparison too.
    shadow.render (g, other, juce::PathStrokeType (2.0f));
    EXPECT_EQ (shadow.getBlurCount(), 6);
}

TEST (Blur, wideRadiiAndShapesAreBlurredAtReducedResolution)
{
    // At scale 2 the radius of 1000 becomes 2000 px and the 6000 wide shape 12000 px, far more
    // than the 400 × 100 image being drawn to.
    DropShadow shadow ({ { juce::Colours::white, 1000, {}, 0 } });
    juce::Image image (juce::Image::ARGB, 400, 100, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    juce::Path wide;
    wide.addRectangle (0.0f, 0.0f, 6000.0f, 40.0f);
    shadow.render (g, wide);

    const auto size = shadow.getMaskSize (0);
    EXPECT_LE (size.x, BlurLimits::maxMaskSide + 2);
    EXPECT_LE (size.y, BlurLimits::maxMaskSide + 2);
    // An empty mask would meet both upper limits, so the size and one drawn pixel inside the shape
    // are checked as well.
    EXPECT_GT (size.x, 0);
    EXPECT_GT (image.getPixelAt (100, 20).getAlpha(), 0);
}

TEST (Feather, rowsFollowTheSmoothstepFormula)
{
    // A feather of 20 on a 30 px-high image fades only 15 rows at each edge.
    juce::Image image (juce::Image::ARGB, 60, 30, true);
    image.clear (image.getBounds(), juce::Colours::white);
    featherImageEdges (image, 20);

    // The fade is cut to half the height, 30 / 2 = 15, so that the fades from top and bottom meet
    // without overlapping.
    const int n = 15;
    for (int y = 0; y < 30; ++y)
    {
        const int d = std::min (y, 29 - y);
        int expected = 255;
        if (d < n)
        {
            // Row 5 gives u = 1/3 and s = 0.259, so the factor is 1 + 66 = 67 and the alpha (255 *
            // 67) >> 8 = 66. Row 0 gives 255 >> 8 = 0. The added 1 lets a full weight of 255 keep
            // alpha 255.
            const double u = (double) d / n;
            const double s = (3.0 - 2.0 * u) * u * u;
            expected = (255 * (1 + (int) std::floor (255.0 * s))) >> 8;
        }
        EXPECT_EQ (image.getPixelAt (30, y).getAlpha(), expected) << y;
    }

    // Columns fade the same way, and the corner takes the smaller distance.
    EXPECT_EQ (image.getPixelAt (0, 15).getAlpha(), 0);
    // Pixel (3, 1) is 3 from the left and 1 from the top. It takes the fade for 1 alone;
    // multiplying both fades would make it darker than the middle of row 1.
    EXPECT_EQ (image.getPixelAt (3, 1).getAlpha(), image.getPixelAt (30, 1).getAlpha());
}

TEST_F (GlowTest, glowRadiusIsRoundedMadeEvenAndAtLeastOne)
{
    ThemePalette::globalGlowAmount = 1.0f;
    // 0.65 * 20 = 13 is brought down to the even 12. The minimum of 1 is the one odd result, as
    // for 0.1 * 5 = 0.5 below.
    EXPECT_EQ (getGlowRadius (0.65f, 20.0f), 12);
    EXPECT_EQ (getGlowRadius (0.6f, 10.0f), 6);
    EXPECT_EQ (getGlowRadius (0.1f, 5.0f), 1);

    ThemePalette::globalGlowAmount = 0.05f;
    EXPECT_EQ (getGlowRadius (0.65f, 20.0f), 1);

    ThemePalette::globalGlowAmount = 0.0f;
    EXPECT_EQ (getGlowRadius (1.25f, 100.0f), 1);

    // A NaN amount has no defined integer value, so it must end at the minimum as well.
    ThemePalette::globalGlowAmount = std::nanf ("");
    EXPECT_EQ (getGlowRadius (1.25f, 100.0f), 1);
}

TEST_F (GlowTest, scopesNestAndRestore)
{
    ThemePalette::globalGlowEnabled = true;
    ThemePalette::globalGlowAmount = 1.5f;
    EXPECT_TRUE (isGlowEnabled());

    {
        GlowScope outer (false, 0.5f);
        EXPECT_FALSE (isGlowEnabled());
        EXPECT_FLOAT_EQ (getCurrentGlowAmount(), 0.5f);
        {
            GlowScope inner (true, 2.0f);
            EXPECT_TRUE (isGlowEnabled());
            EXPECT_FLOAT_EQ (getCurrentGlowAmount(), 2.0f);
        }
        // Leaving the inner scope brings back the outer scope's values, not the globals.
        EXPECT_FALSE (isGlowEnabled());
        EXPECT_FLOAT_EQ (getCurrentGlowAmount(), 0.5f);
    }

    EXPECT_TRUE (isGlowEnabled());
    EXPECT_FLOAT_EQ (getCurrentGlowAmount(), 1.5f);

    // Unlike a scope, this override stays until clearGlowContext is called, after which the
    // globals count again.
    setGlowContext (false, 0.0f);
    EXPECT_FALSE (isGlowEnabled());
    clearGlowContext();
    EXPECT_TRUE (isGlowEnabled());
}

TEST_F (GlowTest, configureSetsTheTypesLayersFromColourAndSize)
{
    ShadowStyle style (1);
    style.configure (juce::Colour (0xFF336699u), 20.0f);

    const auto& shadow = style.getShadow();
    ASSERT_EQ (shadow.getNumLayers(), 3);
    EXPECT_EQ (shadow.getLayer (0).radius, 12);
    EXPECT_EQ (shadow.getLayer (1).radius, 8);
    EXPECT_EQ (shadow.getLayer (2).radius, 4);
    EXPECT_EQ (shadow.getLayer (0).colour.getAlpha(), juce::Colour (0xFF336699u).withAlpha (0.20f).getAlpha());
    EXPECT_EQ (shadow.getLayer (2).colour.getRed(), 0x33);

    // Repeated configures with the same values blur only once per layer.
    juce::Image image (juce::Image::ARGB, 80, 80, true);
    juce::Graphics g (image);
    juce::Path p;
    p.addRectangle (30.0f, 30.0f, 20.0f, 20.0f);
    // Three layers blurred once make 3; blurring again in each frame would make 9.
    for (int frame = 0; frame < 3; ++frame)
    {
        style.configure (juce::Colour (0xFF336699u), 20.0f);
        style.render (g, p);
    }
    EXPECT_EQ (style.getShadow().getBlurCount(), 3);

    // An unknown type uses the default row.
    EXPECT_FLOAT_EQ (ShadowStyle::getLayerStyles (9)[0].radiusFactor, 0.60f);
    EXPECT_FLOAT_EQ (ShadowStyle::getLayerStyles (0)[0].radiusFactor, 1.25f);
    EXPECT_FLOAT_EQ (ShadowStyle::getLayerStyles (5)[2].alpha, 0.80f);
}

TEST_F (GlowTest, drawGlowIfEnabledObeysTheCurrentSwitch)
{
    juce::Path p;
    p.addRectangle (30.0f, 30.0f, 20.0f, 20.0f);

    const auto draw = [&] (float size, const juce::Path& path)
    {
        // A new style for each call keeps a glow cached by an earlier call from hiding a wrong
        // result.
        ShadowStyle style (3);
        juce::Image image (juce::Image::ARGB, 80, 80, true);
        juce::Graphics g (image);
        drawGlowIfEnabled (style, g, path, juce::Colours::white, size);
        return uitest::inkBounds (image);
    };

    ThemePalette::globalGlowEnabled = true;
    EXPECT_FALSE (draw (20.0f, p).isEmpty());
    EXPECT_TRUE (draw (0.0f, p).isEmpty());
    EXPECT_TRUE (draw (20.0f, juce::Path()).isEmpty());

    {
        GlowScope off (false, 1.0f);
        EXPECT_TRUE (draw (20.0f, p).isEmpty());
    }

    // The scope must win in both directions: off over an enabled global above, on over a disabled
    // one here.
    ThemePalette::globalGlowEnabled = false;
    EXPECT_TRUE (draw (20.0f, p).isEmpty());
    {
        GlowScope on (true, 1.0f);
        EXPECT_FALSE (draw (20.0f, p).isEmpty());
    }
}

TEST_F (GlowTest, cachedRenderingFadesTheAreaEdgesAndAnEmptyAreaDrawsDirectly)
{
    juce::Path p;
    p.addRectangle (10.0f, 20.0f, 60.0f, 20.0f);

    const auto render = [&] (juce::Rectangle<int> area, int feather, float scale)
    {
        ShadowStyle style (3);
        style.setCacheArea (area, feather);
        juce::Image image (juce::Image::ARGB, juce::roundToInt (80 * scale), juce::roundToInt (60 * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        style.configure (juce::Colours::white, 20.0f);
        style.render (g, p);
        return image;
    };

    // The three renderings separate the two effects: featherless against direct tests the caching
    // alone, cached adds the edge fade.
    const auto direct = render ({}, 10, 1.0f);
    const auto featherless = render ({ 0, 0, 80, 60 }, 0, 1.0f);
    const auto cached = render ({ 0, 0, 80, 60 }, 10, 1.0f);

    // Away from the edges the cached image matches the direct rendering.
    EXPECT_NEAR (alphaAt (cached, 40, 45), alphaAt (direct, 40, 45), 2);
    EXPECT_EQ (alphaAt (featherless, 40, 45), alphaAt (direct, 40, 45));

    // At the edge of the cache area the glow is faded out.
    EXPECT_GT (alphaAt (direct, 5, 30), 0);
    EXPECT_LT (alphaAt (cached, 0, 30), 2);
    // Column 5 lies within the 10 px fade, whereas the point (40, 45) is 14 px from the bottom
    // edge and so untouched by it.
    EXPECT_LT (alphaAt (cached, 5, 30), alphaAt (direct, 5, 30));

    // The offscreen image follows the pixel scale.
    const auto hiDpi = render ({ 0, 0, 80, 60 }, 10, 2.0f);
    EXPECT_NEAR (alphaAt (hiDpi, 80, 90), alphaAt (cached, 40, 45), 6);
}

TEST_F (GlowTest, strokeGlowDrawsFiveTranslucentPassesUnderTheLine)
{
    juce::Path line;
    line.startNewSubPath (10.0f, 30.0f);
    line.lineTo (90.0f, 30.0f);

    const auto draw = [&] (float strength)
    {
        juce::Image image (juce::Image::ARGB, 100, 60, true);
        juce::Graphics g (image);
        strokeGlow (g, line, juce::Colours::white, 2.0f, strength);
        return image;
    };

    ThemePalette::globalGlowAmount = 1.0f;
    const auto image = draw (1.0f);

    // Under the line all five passes overlap; at 5 px only the widest (12 px) one remains.
    const float a = 0.04f, b = 0.06f, c = 0.085f, d = 0.115f, e = 0.15f;
    // Each pass covers its share of what still shows through, so the remainders multiply: about
    // 0.62 is left and the alpha comes to roughly 0.38.
    const float centre = 1.0f - (1 - a) * (1 - b) * (1 - c) * (1 - d) * (1 - e);
    EXPECT_NEAR (alphaAt (image, 50, 30) / 255.0f, centre, 0.03f);
    EXPECT_NEAR (alphaAt (image, 50, 35) / 255.0f, a, 0.02f);
    // The widest pass reaches 6 px either side of y = 30, so row 35 is still covered and row 38 is
    // not.
    EXPECT_EQ (alphaAt (image, 50, 38), 0);

    // Butt ends: nothing beyond the line's ends.
    EXPECT_EQ (alphaAt (image, 8, 30), 0);

    EXPECT_TRUE (uitest::inkBounds (draw (0.0f)).isEmpty());

    ThemePalette::globalGlowAmount = 0.0f;
    EXPECT_TRUE (uitest::inkBounds (draw (1.0f)).isEmpty());

    // The amount goes back to 1 so that the scope's switch is the only thing left to suppress the
    // glow.
    ThemePalette::globalGlowAmount = 1.0f;
    {
        GlowScope off (false, 1.0f);
        EXPECT_TRUE (uitest::inkBounds (draw (1.0f)).isEmpty());
    }
}

TEST_F (GlowTest, glowIsNotDimmedByTheCallersCurrentColour)
{
    juce::Path p;
    p.addRectangle (30.0f, 30.0f, 20.0f, 20.0f);

    const auto render = [&] (juce::Rectangle<int> area, juce::Colour callerColour)
    {
        ShadowStyle style (3);
        style.setCacheArea (area, 8);
        juce::Image image (juce::Image::ARGB, 80, 80, true);
        juce::Graphics g (image);
        // JUCE draws images with the opacity of the current colour. Alpha 0x16 is about 9 %, so a
        // glow that did not set its own opacity would almost vanish.
        g.setColour (callerColour);
        drawGlowIfEnabled (style, g, p, juce::Colours::white, 20.0f);
        return image.getPixelAt (28, 40).getAlpha();
    };

    // The empty area takes the direct path and the other the cached one; both must ignore the
    // caller's colour.
    for (auto area : { juce::Rectangle<int>(), juce::Rectangle<int> (0, 0, 80, 80) })
    {
        const int reference = render (area, juce::Colours::black);
        EXPECT_GT (reference, 60);
        EXPECT_EQ (render (area, juce::Colour (0x16FFFFFFu)), reference);
    }
}

TEST_F (GlowTest, absurdShapesAndAreasNeverBuildHugeImages)
{
    juce::Image image (juce::Image::ARGB, 50, 50, true);
    juce::Graphics g (image);

    // Far away: nothing drawn, nothing allocated.
    DropShadow far ({ { juce::Colours::white, 8, {}, 0 } });
    juce::Path distant;
    // 3.0e9 exceeds the largest 32-bit int, 2147483647, so these bounds cannot be converted to
    // integer pixels as they stand.
    distant.addRectangle (3.0e9f, 3.0e9f, 10.0f, 10.0f);
    far.render (g, distant);
    EXPECT_EQ (far.getMaskSize (0), juce::Point<int>());

    // A cache area of a million pixels square is rendered at a reduced resolution.
    ShadowStyle style (5);
    // At full resolution this would take 10^12 pixels of 4 bytes each. The test asks only that the
    // call returns.
    style.setCacheArea ({ 0, 0, 1000000, 1000000 }, 10);
    juce::Path p;
    p.addRectangle (10.0f, 10.0f, 20.0f, 20.0f);
    drawGlowIfEnabled (style, g, p, juce::Colours::white, 10.0f);
    SUCCEED();
}
