// What the audio widgets keep from paint to paint: their background picture and their frame are
// drawn again exactly when what they show changes, and a paint after the first frames allocates
// nothing of its own.
#include <gtest/gtest.h>

#include "tests/support/AllocationCounter.h"
#include "tests/support/Interposition.h"
#include "tests/support/NullGraphicsContext.h"
#include "tests/support/TestSignals.h"
#include "tests/support/UiTestHelpers.h"
#include "ui/FontRegistry.h"
#include "ui/Glow.h"
#include "ui/OpaqueFrame.h"
#include "widgets/WidgetCatalogue.h"
#include "widgets/WidgetServices.h"
#include "widgets/audio/LoudnessWidget.h"
#include "widgets/audio/OscilloscopeWidget.h"
#include "widgets/audio/SpectrumWidget.h"
#include "widgets/audio/StereometerWidget.h"
#include "widgets/audio/VuMeterWidget.h"
#include "widgets/audio/WaveformWidget.h"

#include <cmath>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int frameSamples = 800;

    const char* const audioTypes[] = { "vuMeter", "loudness", "stereometer", "spectrum", "spectrogram", "oscilloscope", "waveform" };

    // The processor's parts a widget is built on, and a steady chord fed a frame at a time.
    struct Rig
    {
        juce::MidiKeyboardState keyboard;
        MetronomeSettings metronome;
        VisualiserTap tap;
        WidgetServices services { keyboard, metronome, tap, [] { return false; }, [] (bool) {}, [] (int) { return 100; } };
        juce::AudioBuffer<float> block { 2, frameSamples };
        juce::int64 position = 0;

        Rig() { tap.setSampleRate (rate); }

        void writeFrame()
        {
            for (int i = 0; i < frameSamples; ++i)
            {
                const double t = (double) (position + i) / rate;
                const double v = 0.4 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                               + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 1760.0 * t);
                block.setSample (0, i, (float) v);
                block.setSample (1, i, (float) (0.7 * v));
            }
            position += frameSamples;
            tap.write (block, frameSamples);
        }

        std::unique_ptr<VizWidget> build (const juce::String& type, int w, int h)
        {
            auto widget = buildCatalogueWidget (type, services);
            if (widget != nullptr)
            {
                widget->setGlow (true, 1.0f);
                widget->setBounds (0, 0, w, h);
            }
            return widget;
        }
    };

    juce::Image paintOf (VizWidget& widget)
    {
        const GlowScope glow (widget.getGlow(), widget.getGlowAmount());
        return uitest::render (widget);
    }

    // The largest difference of any premultiplied channel of any pixel; 256 for other sizes.
    int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return 256;

        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
        int largest = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth() * pa.pixelStride; ++x)
                largest = juce::jmax (largest, std::abs ((int) pa.getLinePointer (y)[x] - (int) pb.getLinePointer (y)[x]));
        return largest;
    }

    // Whether any pixel is neither empty nor opaque.
    bool hasTranslucentPixels (const juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto alpha = pixels.getPixelColour (x, y).getAlpha(); alpha > 0 && alpha < 255)
                    return true;
        return false;
    }

    class AudioWidgetPaintCache : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            FontRegistry::getInstance().loadFonts();
            applyTheme (0, juce::Colour (0xFFFF5B5Bu));
        }

        uitest::LookReset reset;
    };
}

#if HARMOLUX_CAN_INTERPOSE
TEST_F (AudioWidgetPaintCache, aPaintAfterTheFirstFramesAllocatesNothing)
{
    // Painted onto what lies behind, and composed over a flat backdrop the frame hands over.
    for (const auto backdrop : { std::optional<juce::Colour>(), std::optional<juce::Colour> (juce::Colour (0xFF101318)) })
    for (const auto* type : audioTypes)
    {
        SCOPED_TRACE (backdrop.has_value() ? "over a flat backdrop" : "over what lies behind");
        const struct BackdropScope
        {
            explicit BackdropScope (std::optional<juce::Colour> c) { setFlatBackdropContext (c); }
            ~BackdropScope() { setFlatBackdropContext (std::nullopt); }
        } backdropScope (backdrop);
        Rig rig;

        // Large enough for the glow to be blurred at a reduced resolution.
        auto widget = rig.build (type, 1000, 400);
        ASSERT_NE (widget, nullptr) << type;

        NullGraphicsContext context (widget->getLocalBounds(), getInterfaceFont (12.0f, 400));
        const auto frame = [&]
        {
            rig.writeFrame();
            widget->refresh();
        };

        // Half a second of frames: the meters settle and every buffer has its size.
        for (int i = 0; i < 30; ++i)
        {
            frame();
            juce::Graphics g (context);
            const GlowScope glow (true, 1.0f);
            widget->paint (g);
        }

        frame();
        const auto drawnBefore = context.imagesDrawn;
        const auto counts = AllocationCounter::count ([&]
        {
            juce::Graphics g (context);
            const GlowScope glow (true, 1.0f);
            widget->paint (g);
        });

        EXPECT_TRUE (counts.isClean()) << type << ": " << counts.describe();
        EXPECT_GT (context.imagesDrawn, drawnBefore) << type << " drew nothing";
    }
}
#endif

TEST_F (AudioWidgetPaintCache, anUnchangedWidgetOnlyDrawsItsFrameAgain)
{
    // A repaint that comes from elsewhere (a frame's outline, a moved neighbour) finds the widget
    // as it was: its picture is drawn, not made again.
    for (const auto* type : { "vuMeter", "loudness", "stereometer", "spectrum", "oscilloscope", "waveform" })
    {
        Rig rig;
        auto widget = rig.build (type, 600, 300);
        rig.writeFrame();
        widget->refresh();

        const auto first = paintOf (*widget);
        const auto rendersOf = [&]
        {
            if (auto* w = dynamic_cast<VuMeterWidget*> (widget.get())) return w->getPainter().getFrameRenderCount();
            if (auto* w = dynamic_cast<LoudnessWidget*> (widget.get())) return w->getPainter().getFrameRenderCount();
            if (auto* w = dynamic_cast<StereometerWidget*> (widget.get())) return w->getPainter().getFrameRenderCount();
            if (auto* w = dynamic_cast<SpectrumWidget*> (widget.get())) return w->getPainter().getFrameRenderCount();
            if (auto* w = dynamic_cast<OscilloscopeWidget*> (widget.get())) return w->getPainter().getFrameRenderCount();
            if (auto* w = dynamic_cast<WaveformWidget*> (widget.get())) return w->getPainter().getFrameRenderCount();
            return -1;
        };

        const int afterFirst = rendersOf();
        const auto second = paintOf (*widget);
        EXPECT_EQ (rendersOf(), afterFirst) << type;
        EXPECT_EQ (largestDifference (first, second), 0) << type;

        // New sound is drawn as soon as it changes what the widget shows (the loudness figure
        // waits for its first 100 ms block).
        for (int i = 0; i < 10 && rendersOf() == afterFirst; ++i)
        {
            rig.writeFrame();
            widget->refresh();
            paintOf (*widget);
        }
        EXPECT_EQ (rendersOf(), afterFirst + 1) << type;
    }
}

TEST_F (AudioWidgetPaintCache, aChangedSizeThemeOrSettingIsDrawnAsAFreshWidgetDrawsIt)
{
    // Two widgets fed the same sound: the first has painted before the change and kept its
    // pictures, the second paints for the first time after it. Their paints must be the same,
    // and must differ from the first widget's paint before the change.
    struct Change
    {
        const char* name;
        std::function<void (VizWidget&)> apply;
    };

    const auto setting = [] (const char* key, juce::var value)
    {
        return [key, value] (VizWidget& w)
        {
            juce::XmlElement e ("Widget");
            w.saveSettings (e);
            e.setAttribute (key, value.toString());
            w.loadSettings (e);
        };
    };

    struct Case
    {
        const char* type;
        std::vector<Change> changes;
    };

    const auto resize = [] (VizWidget& w) { w.setSize (w.getWidth() - 60, w.getHeight() + 30); };
    const auto lightTheme = [] (VizWidget&) { applyTheme (1, juce::Colour (0xFF3D7BFFu)); };
    const auto lessGlow = [] (VizWidget& w) { w.setGlow (true, 0.4f); };

    const Case cases[] = {
        { "vuMeter", { { "size", resize }, { "theme", lightTheme }, { "glow amount", lessGlow }, { "channel", setting ("channel", 3) },
                       { "colour map", setting ("colorMap", 2) } } },
        { "loudness", { { "size", resize }, { "theme", lightTheme }, { "glow amount", lessGlow }, { "mode", setting ("mode", 2) } } },
        { "stereometer", { { "size", resize }, { "theme", lightTheme }, { "mode", setting ("mode", 1) }, { "style", setting ("style", 1) } } },
        { "spectrum", { { "size", resize }, { "theme", lightTheme }, { "glow amount", lessGlow }, { "scale", setting ("scale", 2) },
                        { "colour map", setting ("colorMap", 0) } } },
        { "oscilloscope", { { "size", resize }, { "theme", lightTheme }, { "glow amount", lessGlow }, { "colour", setting ("colorMode", 3) } } },
        { "waveform", { { "size", resize }, { "theme", lightTheme }, { "glow amount", lessGlow }, { "colour", setting ("colorMode", 0) } } },
    };

    for (const auto& c : cases)
    {
        for (const auto& change : c.changes)
        {
            applyTheme (0, juce::Colour (0xFFFF5B5Bu));
            Rig rig;
            auto kept = rig.build (c.type, 480, 240);
            auto fresh = rig.build (c.type, 480, 240);

            juce::Image before;
            for (int i = 0; i < 12; ++i)
            {
                rig.writeFrame();
                kept->refresh();
                fresh->refresh();
                before = paintOf (*kept);
            }

            change.apply (*kept);
            change.apply (*fresh);

            const auto afterChange = paintOf (*kept);
            const auto firstPaint = paintOf (*fresh);

            EXPECT_EQ (largestDifference (afterChange, firstPaint), 0) << c.type << " after a new " << change.name;
            EXPECT_GT (largestDifference (before, afterChange), 0) << c.type << " did not show the new " << change.name;
        }
    }
}

TEST_F (AudioWidgetPaintCache, aFrameLaidDownTileByTileLandsAsItsPictureDrawnWholeWould)
{
    // Over a backdrop with no flat area, in both themes and at a size where the glow is blurred at
    // a reduced resolution: the widget's paint must leave exactly the pixels its own picture
    // (the same frame, painted onto nothing) gives when drawn whole.
    juce::Image backdrop (juce::Image::ARGB, 900, 360, true);
    {
        juce::Graphics g (backdrop);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF203040), 0.0f, 0.0f, juce::Colour (0xFFE0C0A0), 900.0f, 360.0f, false));
        g.fillAll();
    }

    for (const auto& theme : { 0, 1 })
    {
        for (const auto* type : audioTypes)
        {
            applyTheme (theme, juce::Colour (0xFFFF5B5Bu));
            Rig rig;
            auto widget = rig.build (type, 900, 360);
            ASSERT_NE (widget, nullptr) << type;

            for (int i = 0; i < 20; ++i)
            {
                rig.writeFrame();
                widget->refresh();
            }

            juce::Image picture (juce::Image::ARGB, 900, 360, true);
            {
                juce::Graphics g (picture);
                const GlowScope glow (true, 1.0f);
                widget->paintEntireComponent (g, false);
            }

            auto expected = backdrop.createCopy();
            juce::Graphics (expected).drawImageAt (picture, 0, 0);

            auto painted = backdrop.createCopy();
            {
                juce::Graphics g (painted);
                const GlowScope glow (true, 1.0f);
                widget->paintEntireComponent (g, false);
            }

            EXPECT_EQ (largestDifference (painted, expected), 0) << type << (theme == 0 ? ", dark" : ", light");
        }
    }
}

TEST_F (AudioWidgetPaintCache, aFrameComposedOverItsFlatBackdropShowsWhatItsPictureOverThatColourShows)
{
    // The frame hands the widget the colour behind it; the widget then lays its frame down
    // opaque. On screen that must look as its own picture drawn over the colour does, within a
    // level of rounding, in both themes, and again after the colour or the theme changed.
    constexpr int w = 900, h = 360;

    const auto over = [] (juce::Colour colour, const juce::Image& picture)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (colour);
        g.drawImageAt (picture, 0, 0);
        return image;
    };

    const auto pictureOf = [] (VizWidget& widget)
    {
        juce::Image picture (juce::Image::ARGB, w, h, true);
        juce::Graphics g (picture);
        const GlowScope glow (true, 1.0f);
        widget.paintEntireComponent (g, false);
        return picture;
    };

    // Paints over `onScreen` while the frame says `handedOver` lies behind.
    const auto paintOnto = [] (VizWidget& widget, juce::Colour onScreen, juce::Colour handedOver)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (onScreen);
        const GlowScope glow (true, 1.0f);
        setFlatBackdropContext (handedOver);
        widget.paintEntireComponent (g, false);
        setFlatBackdropContext (std::nullopt);
        return image;
    };

    struct Backdrops { int theme; juce::Colour first, second; };
    const Backdrops cases[] = {
        { 0, juce::Colour (0xFF0E1014), juce::Colour (0xFF3A2030) },
        { 1, juce::Colour (0xFFF4F1EA), juce::Colour (0xFFD8E4F0) },
    };

    for (const auto& c : cases)
    {
        for (const auto* type : audioTypes)
        {
            const auto where = juce::String (type) + (c.theme == 0 ? ", dark" : ", light");
            applyTheme (c.theme, juce::Colour (0xFFFF5B5Bu));
            Rig rig;
            auto widget = rig.build (type, w, h);
            ASSERT_NE (widget, nullptr) << type;

            for (int i = 0; i < 20; ++i)
            {
                rig.writeFrame();
                widget->refresh();
            }

            const auto picture = pictureOf (*widget);
            EXPECT_LE (largestDifference (paintOnto (*widget, c.first, c.first), over (c.first, picture)), 1) << where;

            // The colour composed in is the one handed over, not whatever the target holds: the
            // path is really taken (where the picture is translucent the two must differ).
            if (hasTranslucentPixels (picture))
            {
                EXPECT_GT (largestDifference (paintOnto (*widget, c.second, c.first), over (c.second, picture)), 1) << where;
            }

            // A new colour with nothing else changed is composed anew.
            EXPECT_LE (largestDifference (paintOnto (*widget, c.second, c.second), over (c.second, picture)), 1) << where;

            // So is a new theme.
            applyTheme (1 - c.theme, juce::Colour (0xFF3D7BFFu));
            const auto themed = pictureOf (*widget);
            EXPECT_LE (largestDifference (paintOnto (*widget, c.second, c.second), over (c.second, themed)), 1) << where << " after a theme change";
        }
    }
}
