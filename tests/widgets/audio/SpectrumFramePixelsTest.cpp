// The spectrum's frames as they land, pinned pixel for pixel: the curve, its fill, the peak line
// and the glow are drawn with our own raster and blend code, which is tuned for speed, and every
// faster way of drawing them must give exactly these pixels. Each case paints a steady, noisy
// chord for a few frames, in both themes, in the accent colour and through colour maps, with the
// glow at half and at full resolution, as a picture and over a flat colour handed over by the canvas.
#include <gtest/gtest.h>

#include "tests/support/PinnedFrames.h"
#include "tests/support/UiTestHelpers.h"
#include "ui/CpuFeatures.h"
#include "ui/Glow.h"
#include "ui/OpaqueFrame.h"
#include "ui/Raster.h"
#include "widgets/audio/SpectrumWidget.h"

#include <cmath>
#include <cstdint>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int frameSamples = 800;

    // A chord under some noise, so that the curve has a vertex at nearly every column and the fill
    // reaches from the floor to well up the plot.
    void writeFrame (VisualiserTap& tap, juce::AudioBuffer<float>& block, juce::int64& position, juce::Random& noise)
    {
        for (int i = 0; i < frameSamples; ++i)
        {
            const double t = (double) (position + i) / rate;
            const double tone = 0.35 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                              + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 330.0 * t)
                              + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 2640.0 * t);
            block.setSample (0, i, (float) (tone + 0.05 * (noise.nextDouble() - 0.5)));
            block.setSample (1, i, (float) (0.8 * tone + 0.05 * (noise.nextDouble() - 0.5)));
        }
        position += frameSamples;
        tap.write (block, frameSamples);
    }

    struct Case
    {
        const char* name;
        int w, h;
        int theme;
        int colorMap;   // 0 the accent colour, else a colour map
        int scale;      // SpectrumWidget::Scale
        bool glow;
        bool overFlat;
        std::uint64_t expected;
    };

    // Every case runs with the raster's shortcuts (copies of pixels blended already, AVX2 where the
    // processor has it) and with the plain SSE2 blends.
    class SpectrumFramePixels : public ::testing::TestWithParam<bool>
    {
    protected:
        void SetUp() override
        {
            FontRegistry::getInstance().loadFonts();
            Raster::allowShortcuts (GetParam(), GetParam());
        }

        void TearDown() override
        {
            Raster::allowShortcuts (true, true);
        }

        const char* path() const { return GetParam() ? (CpuFeatures::hasAvx2() ? "shortcuts, AVX2" : "shortcuts, SSE2") : "plain"; }

        uitest::LookReset reset;
    };
}

TEST_P (SpectrumFramePixels, framesLandExactlyAsPinned)
{
    const Case cases[] = {
        { "large, dark, accent",                 1600, 500, 0, 0, SpectrumWidget::scaleLog,    true,  false, 0xd21c3d1e246d14a0ull },
        { "large, dark, accent, over flat",      1600, 500, 0, 0, SpectrumWidget::scaleLog,    true,  true,  0x3dab4ca94af3c3e4ull },
        { "large, light, magma",                 1600, 500, 1, 1, SpectrumWidget::scaleLog,    true,  false, 0x0cf2c59e38596939ull },
        { "large, light, magma, over flat",      1600, 500, 1, 1, SpectrumWidget::scaleLog,    true,  true,  0xcf57672a4352c18cull },
        { "large, dark, viridis, mel, over flat", 1600, 500, 0, 3, SpectrumWidget::scaleMel,   true,  true,  0x90c34d14a8d93d21ull },
        { "large, light, linear, no glow",       1600, 500, 1, 1, SpectrumWidget::scaleLinear, false, false, 0xd0b2cb0ee51c8875ull },
        { "medium, dark, magma, over flat",       900, 300, 0, 1, SpectrumWidget::scaleLog,    true,  true,  0x483a56e0c1b9c07cull },
        { "small, light, accent",                 250, 120, 1, 0, SpectrumWidget::scaleLog,    true,  false, 0x2a29df04221f8777ull },
        { "small, dark, magma, over flat",        250, 120, 0, 1, SpectrumWidget::scaleLog,    true,  true,  0xcd1f0b7c755321d0ull },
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

        SpectrumWidget widget (tap);
        auto settings = std::make_unique<juce::XmlElement> ("widget");
        widget.saveSettings (*settings);
        settings->setAttribute ("colorMap", c.colorMap);
        settings->setAttribute ("scale", c.scale);
        widget.loadSettings (*settings);
        widget.setGlow (c.glow, 1.0f);
        widget.setBounds (0, 0, c.w, c.h);

        juce::Image image (juce::Image::ARGB, c.w, c.h, true);

        // Several frames, so that the frame drawn into kept pictures (the background, the filled
        // background) is pinned too, with the curve moving between them.
        for (int i = 0; i < 6; ++i)
        {
            writeFrame (tap, block, position, noise);
            widget.refresh();

            pinned::paintFrame (widget, image, c.overFlat ? std::optional<juce::Colour> (flats[c.theme]) : std::nullopt);
        }

        EXPECT_FALSE (uitest::inkBounds (image).isEmpty()) << c.name;
        EXPECT_EQ (pinned::hashPixels (image), c.expected) << c.name << ", " << path() << ": 0x" << std::hex << pinned::hashPixels (image);
    }
}

INSTANTIATE_TEST_SUITE_P (BothPaths, SpectrumFramePixels, ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& p) { return p.param ? "shortcuts" : "plain"; });
