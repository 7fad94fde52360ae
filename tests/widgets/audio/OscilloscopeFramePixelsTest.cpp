// The oscilloscope's frames as they land, pinned pixel for pixel: the trace and its glow are drawn
// with our own raster, blur and blend code, which is tuned for speed, and every faster way of
// drawing them must give exactly these pixels. Each case paints a steady, noisy sound at a size
// that picks one of the glow's resolution plans, in both themes, as a picture and over a flat
// colour handed over by the canvas.
#include <gtest/gtest.h>

#include "tests/support/PinnedFrames.h"
#include "tests/support/UiTestHelpers.h"
#include "ui/CpuFeatures.h"
#include "ui/Glow.h"
#include "ui/OpaqueFrame.h"
#include "ui/RasterWide.h"
#include "widgets/audio/OscilloscopeWidget.h"

#include <cmath>
#include <cstdint>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int frameSamples = 800;

    // A chord with a little noise: the trace gets a real vertex at nearly every column, as music gives it.
    void writeFrame (VisualiserTap& tap, juce::AudioBuffer<float>& block, juce::int64& position, juce::Random& noise)
    {
        for (int i = 0; i < frameSamples; ++i)
        {
            const double t = (double) (position + i) / rate;
            const double v = 0.45 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)
                           + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 1320.0 * t)
                           + 0.1 * (noise.nextDouble() * 2.0 - 1.0);
            block.setSample (0, i, (float) v);
            block.setSample (1, i, (float) (0.8 * v));
        }
        position += frameSamples;
        tap.write (block, frameSamples);
    }

    struct Case
    {
        const char* name;
        int w, h;
        int theme;
        int colorMode;     // OscilloscopeWidget's colour modes: 0 accent, 2 and on a colour map
        float glowAmount;
        bool overFlat;
        std::uint64_t expected;
    };

    // Every case runs on the AVX2 paths (where the processor has them) and on the SSE2 ones.
    class OscilloscopeFramePixels : public ::testing::TestWithParam<bool>
    {
    protected:
        void SetUp() override
        {
            FontRegistry::getInstance().loadFonts();
            RasterWide::allowWideInstructions (GetParam());
        }

        void TearDown() override
        {
            RasterWide::allowWideInstructions (true);
        }

        const char* path() const { return GetParam() && CpuFeatures::hasAvx2() ? "AVX2" : "SSE2"; }

        uitest::LookReset reset;
    };
}

TEST_P (OscilloscopeFramePixels, framesLandExactlyAsPinned)
{
    // 120 × 100 glows at full and half resolution, 1600 × 500 at a half and a quarter (with more
    // glow at a half, quarter and eighth), 2200 × 600 at a quarter only.
    const Case cases[] = {
        { "small, dark, accent",               120, 100, 0, 0, 1.0f, false, 0x36ce43d4d03cc08bull },
        { "small, light, magma, over flat",    120, 100, 1, 2, 1.0f, true,  0xa8855a8b67fdb83cull },
        { "large, dark, accent",              1600, 500, 0, 0, 1.0f, false, 0x85b98567afdd2bfcull },
        { "large, dark, accent, over flat",   1600, 500, 0, 0, 1.0f, true,  0xa68d05254aa076f2ull },
        { "large, light, accent",             1600, 500, 1, 0, 1.0f, false, 0xb88ffb597ffcbaa1ull },
        { "large, light, accent, over flat",  1600, 500, 1, 0, 1.0f, true,  0x7f39f16db419966cull },
        { "large, dark, viridis, over flat",  1600, 500, 0, 3, 1.0f, true,  0x8cdf8048928d7e8dull },
        { "large, light, ice",                1600, 500, 1, 4, 1.0f, false, 0xa9109a7659ce6b48ull },
        { "large, dark, more glow",           1600, 500, 0, 0, 2.0f, false, 0x85d0bf18048ae0eull },
        { "large, light, more glow, flat",    1600, 500, 1, 0, 2.0f, true,  0x919024d20f30c2ecull },
        { "huge, dark, accent, over flat",    2200, 600, 0, 0, 1.0f, true,  0x9291f9cd1582f1d1ull },
        { "huge, light, magma",               2200, 600, 1, 2, 1.0f, false, 0x17f47b85aaecb63aull },
    };

    const juce::Colour flats[] = { juce::Colour (0xFF101216), juce::Colour (0xFFF4F1EA) };

    for (const auto& c : cases)
    {
        applyTheme (c.theme, juce::Colour (0xFFFF5B5Bu));

        VisualiserTap tap;
        tap.setSampleRate (rate);
        juce::AudioBuffer<float> block (2, frameSamples);
        juce::int64 position = 0;
        juce::Random noise (29);

        OscilloscopeWidget widget (tap);
        widget.setColorMode (c.colorMode);
        widget.setGlow (true, c.glowAmount);
        widget.setBounds (0, 0, c.w, c.h);

        juce::Image image (juce::Image::ARGB, c.w, c.h, true);

        // A few frames first, so that the frame drawn into a kept picture is pinned too.
        for (int i = 0; i < 4; ++i)
        {
            writeFrame (tap, block, position, noise);
            widget.refresh();

            pinned::paintFrame (widget, image, c.overFlat ? std::optional<juce::Colour> (flats[c.theme]) : std::nullopt);
        }

        EXPECT_FALSE (uitest::inkBounds (image).isEmpty()) << c.name;
        EXPECT_EQ (pinned::hashPixels (image), c.expected) << c.name << ", " << path() << ": 0x" << std::hex << pinned::hashPixels (image);
    }
}

TEST_P (OscilloscopeFramePixels, cachedGlowsOfOtherShapesLandExactlyAsPinned)
{
    // The same glow drawn through a cached picture, as the other widgets draw theirs: filled and
    // stroked shapes over areas that take every resolution plan, in light that spreads from
    // outside the area too.
    struct Shape
    {
        const char* name;
        int styleType;
        float size;
        juce::Rectangle<int> area;
        bool stroked;
        std::uint64_t expected;
    };

    const Shape cases[] = {
        { "small filled",        5, 30.0f, { 0, 0, 110, 90 },    false, 0x83c7485e9f51292dull },
        { "medium stroked",      5, 30.0f, { 0, 0, 700, 300 },   true,  0xba9576515dec8f5bull },
        { "large filled, wide",  0, 60.0f, { 0, 0, 1600, 500 },  false, 0xdb5200af03c1417eull },
        { "huge stroked",        3, 40.0f, { 0, 0, 2000, 700 },  true,  0xdca2fac4d29c3c7ull },
    };

    for (const auto& c : cases)
    {
        const auto bounds = c.area.toFloat();
        juce::Path shape;
        shape.addRoundedRectangle (bounds.reduced (bounds.getWidth() * 0.3f, bounds.getHeight() * 0.3f), 9.0f);
        shape.addEllipse (bounds.getRight() - 60.0f, bounds.getY() - 20.0f, 90.0f, 70.0f);
        for (int i = 0; i <= 40; ++i)
        {
            const float x = bounds.getX() + bounds.getWidth() * (float) i / 40.0f;
            const float y = bounds.getCentreY() + bounds.getHeight() * 0.3f * std::sin ((float) i * 0.7f);
            if (i == 0)
                shape.startNewSubPath (x, y);
            else
                shape.lineTo (x, y);
        }

        juce::Image image (juce::Image::ARGB, c.area.getWidth(), c.area.getHeight(), true);
        {
            juce::Graphics g (image);
            const GlowScope glow (true, 1.0f);
            ShadowStyle style (c.styleType);
            style.setCacheArea (c.area, 12);
            style.configure (juce::Colour (0xFF3D7BFFu), c.size);
            if (c.stroked)
                style.render (g, shape, juce::PathStrokeType (3.0f));
            else
                style.render (g, shape);
        }

        EXPECT_FALSE (uitest::inkBounds (image).isEmpty()) << c.name;
        EXPECT_EQ (pinned::hashPixels (image), c.expected) << c.name << ", " << path() << ": 0x" << std::hex << pinned::hashPixels (image);
    }
}

INSTANTIATE_TEST_SUITE_P (BothPaths, OscilloscopeFramePixels, ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& p) { return p.param ? "wide" : "sse2"; });
