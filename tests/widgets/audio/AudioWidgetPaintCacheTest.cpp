// What the audio widgets keep from paint to paint: their background picture and their frame are
// drawn again exactly when what they show changes, and a paint after the first frames allocates
// nothing of its own.
#include <gtest/gtest.h>

#include "tests/support/AllocationCounter.h"
#include "tests/support/Interposition.h"
#include "tests/support/NullGraphicsContext.h"
#include "tests/support/TestSignals.h"
#include "tests/support/UiTestHelpers.h"
#include "canvas/WidgetPopOut.h"
#include "ui/FontRegistry.h"
#include "ui/Glow.h"
#include "ui/OpaqueFrame.h"
#include "ui/RasterWide.h"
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

        // A widget that has been fed this many frames of the chord.
        std::unique_ptr<VizWidget> buildFed (const juce::String& type, int w, int h, int frames)
        {
            auto widget = build (type, w, h);
            for (int i = 0; i < frames && widget != nullptr; ++i)
            {
                writeFrame();
                widget->refresh();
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

    // A photo-like backdrop picture: a diagonal gradient under speckles of every opacity, a
    // dimmed band, and a band left empty as a fitted picture's bars are.
    juce::Image makeBackdropPicture (int w, int h, juce::Colour from, juce::Colour to, int seed)
    {
        juce::Image picture (juce::Image::ARGB, w, h, true);
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (from, 0.0f, 0.0f, to, (float) w, (float) h, false));
        g.fillRect (0, 0, w, h - h / 6);

        juce::Random random (seed);
        for (int i = 0; i < 600; ++i)
        {
            g.setColour (juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                       (juce::uint8) random.nextInt (256), random.nextFloat()));
            g.fillEllipse (random.nextFloat() * (float) w, random.nextFloat() * (float) h, 3.0f + 20.0f * random.nextFloat(),
                           3.0f + 20.0f * random.nextFloat());
        }

        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRect (w / 3, 0, w / 5, h);
        return picture;
    }

    // The backdrop picture composed over a canvas colour, handed to widgets as their frame hands it.
    struct PictureScope
    {
        PictureScope (const ComposedBackdrop& composed, const juce::Component& origin)
        {
            OpaqueBackdrop backdrop;
            backdrop.picture = composed.getPixels();
            backdrop.origin = &origin;
            setOpaqueBackdropContext (backdrop);
        }

        ~PictureScope() { setOpaqueBackdropContext ({}); }
    };

    // Each audio widget in both themes, fed a third of a second of the chord, handed to `check`
    // with the theme and a name for the failure messages.
    template <typename Check>
    void forEachFedWidget (int w, int h, Check&& check)
    {
        for (const auto theme : { 0, 1 })
        {
            for (const auto* type : audioTypes)
            {
                applyTheme (theme, juce::Colour (0xFFFF5B5Bu));
                Rig rig;
                auto widget = rig.buildFed (type, w, h, 20);
                ASSERT_NE (widget, nullptr) << type;
                check (*widget, theme, juce::String (type) + (theme == 0 ? ", dark" : ", light"));
            }
        }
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
    // Painted onto what lies behind, composed over a flat backdrop the frame hands over, and over
    // a backdrop picture it hands over.
    ComposedBackdrop composed;
    composed.update (makeBackdropPicture (1000, 400, juce::Colour (0xFF203040), juce::Colour (0xFFE0C0A0), 3), juce::Colour (0xFF101318));

    enum class Behind { nothingKnown, flatColour, picture };
    for (const auto behind : { Behind::nothingKnown, Behind::flatColour, Behind::picture })
    for (const auto* type : audioTypes)
    {
        SCOPED_TRACE (behind == Behind::flatColour ? "over a flat backdrop" : behind == Behind::picture ? "over a backdrop picture" : "over what lies behind");
        Rig rig;

        // Large enough for the glow to be blurred at a reduced resolution.
        auto widget = rig.build (type, 1000, 400);
        ASSERT_NE (widget, nullptr) << type;

        const struct BackdropScope
        {
            BackdropScope (Behind b, const ComposedBackdrop& picture, const juce::Component& origin)
            {
                OpaqueBackdrop backdrop;
                if (b == Behind::flatColour)
                    backdrop.colour = juce::Colour (0xFF101318);
                if (b == Behind::picture)
                {
                    backdrop.picture = picture.getPixels();
                    backdrop.origin = &origin;
                }
                setOpaqueBackdropContext (backdrop);
            }
            ~BackdropScope() { setOpaqueBackdropContext ({}); }
        } backdropScope (behind, composed, *widget);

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
    // opaque. On screen that must be exactly what its own picture drawn over the colour gives, in
    // both themes, and again after the colour or the theme changed.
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
            EXPECT_EQ (largestDifference (paintOnto (*widget, c.first, c.first), over (c.first, picture)), 0) << where;

            // The colour composed in is the one handed over, not whatever the target holds: the
            // path is really taken (where the picture is translucent the two must differ).
            if (hasTranslucentPixels (picture))
            {
                EXPECT_GT (largestDifference (paintOnto (*widget, c.second, c.first), over (c.second, picture)), 1) << where;
            }

            // A new colour with nothing else changed is composed anew.
            EXPECT_EQ (largestDifference (paintOnto (*widget, c.second, c.second), over (c.second, picture)), 0) << where;

            // So is a new theme.
            applyTheme (1 - c.theme, juce::Colour (0xFF3D7BFFu));
            const auto themed = pictureOf (*widget);
            EXPECT_EQ (largestDifference (paintOnto (*widget, c.second, c.second), over (c.second, themed)), 0) << where << " after a theme change";
        }
    }
}

TEST_F (AudioWidgetPaintCache, aFrameComposedOverABackdropPictureShowsWhatItsPictureOverThosePixelsShows)
{
    // The canvas hands its widgets the backdrop picture composed over its colour; a widget lying on
    // it whole lays its frame down opaque. On screen that must be exactly what its own picture drawn
    // over those pixels gives, in both themes, on both the AVX2 and the SSE2 paths, and again after
    // the picture, the widget's place on it or the theme changed.
    constexpr int w = 900, h = 360;
    juce::Component canvas;  // the picture's origin, as the canvas is
    canvas.setSize (w + 80, h + 50);
    const juce::Point<int> at (37, 21), movedTo (52, 9);

    ComposedBackdrop first, second;
    first.update (makeBackdropPicture (canvas.getWidth(), canvas.getHeight(), juce::Colour (0xFF203040), juce::Colour (0xFFE0C0A0), 3),
                  juce::Colour (0xFF0E1014));
    second.update (makeBackdropPicture (canvas.getWidth(), canvas.getHeight(), juce::Colour (0x80F0E0D0), juce::Colour (0xFF102050), 5),
                   juce::Colour (0xFFF4F1EA));

    const auto over = [] (const ComposedBackdrop& behind, const juce::Image& picture, juce::Point<int> where)
    {
        auto image = behind.getPixels().createCopy();
        juce::Graphics (image).drawImageAt (picture, where.x, where.y);
        return image;
    };

    // The canvas painted over `onScreen` while `handedOver` is said to lie behind it.
    const auto paintOnto = [&canvas] (const ComposedBackdrop& onScreen, const ComposedBackdrop& handedOver)
    {
        auto image = onScreen.getPixels().createCopy();
        juce::Graphics g (image);
        const GlowScope glow (true, 1.0f);
        const PictureScope scope (handedOver, canvas);
        canvas.paintEntireComponent (g, false);
        return image;
    };

    forEachFedWidget (w, h, [&] (VizWidget& widget, int theme, const juce::String& where)
    {
        widget.setTopLeftPosition (at);
        canvas.addAndMakeVisible (widget);

        const auto picture = paintOf (widget);
        for (const bool wide : { true, false })
        {
            RasterWide::allowWideInstructions (wide);
            paintOnto (first, second);  // another picture first, so that the frame is composed anew on this path
            EXPECT_EQ (largestDifference (paintOnto (first, first), over (first, picture, at)), 0)
                << where << (wide ? "" : ", SSE2");
        }
        RasterWide::allowWideInstructions (true);

        // The pixels composed in are those handed over, not whatever the target holds: the
        // path is really taken (where the picture is translucent the two must differ).
        if (hasTranslucentPixels (picture))
        {
            EXPECT_GT (largestDifference (paintOnto (second, first), over (second, picture, at)), 0) << where;
        }

        // Another picture with nothing else changed is composed anew, and so is another place.
        EXPECT_EQ (largestDifference (paintOnto (second, second), over (second, picture, at)), 0) << where;
        widget.setTopLeftPosition (movedTo);
        EXPECT_EQ (largestDifference (paintOnto (second, second), over (second, picture, movedTo)), 0) << where << " moved";

        // So is a new theme.
        applyTheme (1 - theme, juce::Colour (0xFF3D7BFFu));
        const auto themed = paintOf (widget);
        EXPECT_EQ (largestDifference (paintOnto (second, second), over (second, themed, movedTo)), 0) << where << " after a theme change";

        canvas.removeChildComponent (&widget);
    });
}

TEST_F (AudioWidgetPaintCache, aBackdropPictureIsLeftAsideWhereTheWidgetCannotBeComposedOverIt)
{
    // Where the picture handed over cannot be laid under the widget pixel for pixel, the widget
    // paints as it does over what lies behind: the target must hold exactly what it holds when
    // nothing is handed over (here the picture handed over is not the one on screen, so a widget
    // that took it would show).
    constexpr int w = 480, h = 240;
    ComposedBackdrop handed, onScreen;
    handed.update (makeBackdropPicture (w + 40, h + 40, juce::Colour (0xFF203040), juce::Colour (0xFFE0C0A0), 3), juce::Colour (0xFF0E1014));
    onScreen.update (makeBackdropPicture (w + 40, h + 40, juce::Colour (0xFF402010), juce::Colour (0xFF80C0E0), 7), juce::Colour (0xFF303030));

    struct Case
    {
        const char* name;
        float scale;
        juce::Point<int> at;
        bool transformed, elsewhere;
    };

    const Case cases[] = {
        { "at two pixels a unit", 2.0f, { 10, 10 }, false, false },
        { "moved by a transform", 1.0f, { 10, 10 }, true, false },
        { "not on the picture's component", 1.0f, { 10, 10 }, false, true },
        { "hanging over the picture's edge", 1.0f, { 70, 10 }, false, false },
    };

    for (const auto& c : cases)
    {
        for (const auto* type : { "vuMeter", "spectrum", "oscilloscope", "waveform" })
        {
            Rig rig;
            juce::Component canvas, other;
            canvas.setSize (w + 40 + 100, h + 40);
            auto widget = rig.buildFed (type, w, h, 10);
            widget->setTopLeftPosition (c.at);
            if (c.transformed)
                widget->setTransform (juce::AffineTransform::translation (3.0f, 0.0f));
            canvas.addAndMakeVisible (*widget);

            const auto paint = [&] (bool handOver)
            {
                juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) canvas.getWidth() * c.scale),
                                   juce::roundToInt ((float) canvas.getHeight() * c.scale), true);
                juce::Graphics g (image);
                g.drawImageAt (onScreen.getPixels(), 0, 0);
                g.addTransform (juce::AffineTransform::scale (c.scale));
                const GlowScope glow (true, 1.0f);
                std::optional<PictureScope> scope;
                if (handOver)
                    scope.emplace (handed, c.elsewhere ? other : canvas);
                canvas.paintEntireComponent (g, false);
                return image;
            };

            const auto plain = paint (false);
            EXPECT_EQ (largestDifference (paint (true), plain), 0) << type << ", " << c.name;
            canvas.removeChildComponent (widget.get());
        }
    }
}

TEST_F (AudioWidgetPaintCache, aFrameInAPopOutWindowShowsWhatItsPictureOverTheWindowsColourShows)
{
    // The pop-out window hands its widget the flat colour it fills behind it; what the window
    // shows must be exactly its colour with the widget's own picture drawn over it, and what it
    // shows with the frame blended by JUCE. The window is a real one: this runs under Xvfb.
    constexpr int w = 700, h = 300;

    forEachFedWidget (w, h, [] (VizWidget& widget, int, const juce::String& where)
    {
        WidgetPopOut window (where, &widget, w, h);
        auto& holder = window.getHolder();
        const auto paintWindow = [&holder]
        {
            juce::Image image (juce::Image::ARGB, holder.getWidth(), holder.getHeight(), true);
            juce::Graphics g (image);
            holder.paintEntireComponent (g, false);
            return image;
        };

        const auto handedOver = paintWindow();

        allowOpaqueBackdrops (false);
        const auto blended = paintWindow();
        allowOpaqueBackdrops (true);

        juce::Image expected (juce::Image::ARGB, holder.getWidth(), holder.getHeight(), true);
        {
            juce::Graphics g (expected);
            g.fillAll (ThemePalette::appBackground);
            g.drawImageAt (paintOf (widget), widget.getX(), widget.getY());
        }

        EXPECT_EQ (largestDifference (handedOver, blended), 0) << where;
        EXPECT_EQ (largestDifference (handedOver, expected), 0) << where;
        window.releaseHosted();
    });
}
