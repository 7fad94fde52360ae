// What it costs JUCE's software renderer to lay 1600 × 500 pixels onto a window's ARGB back
// buffer by each route a widget's frame can take: a translucent or opaque picture (an RGB one, or
// ARGB pixels presented as opaque), a translucent or opaque solid colour. The audio widgets' painter picks its routes tile by tile from these.
#include <benchmark/benchmark.h>

#include "engine/taps/VisualiserTap.h"
#include "ui/Glow.h"
#include "ui/OpaqueFrame.h"
#include "ui/TileComposite.h"
#include "widgets/WidgetCatalogue.h"
#include "widgets/WidgetServices.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace
{
    constexpr int width = 1600, height = 500;

    enum class Route { translucentImage, opaqueImage, rgbImage, opaqueView, translucentColour, opaqueColour };

    void composite (benchmark::State& state, Route route)
    {
        juce::Image target (juce::Image::ARGB, width, height, true);
        juce::Image source (route == Route::rgbImage ? juce::Image::RGB : juce::Image::ARGB, width, height, true);
        {
            juce::Graphics s (source);
            s.setColour (juce::Colour (0xFF202830).withAlpha (route == Route::translucentImage ? (juce::uint8) 89 : (juce::uint8) 255));
            s.fillAll();
        }

        // The ARGB pixels themselves, presented to JUCE as opaque.
        if (route == Route::opaqueView)
            source = makeOpaqueView (source);

        juce::Graphics g (target);
        g.fillAll (juce::Colour (0xFF101214));
        const auto colour = juce::Colour (0xFF202830).withAlpha (route == Route::translucentColour ? (juce::uint8) 89 : (juce::uint8) 255);

        for (auto _ : state)
        {
            if (route == Route::translucentColour || route == Route::opaqueColour)
            {
                g.setColour (colour);
                g.fillRect (0, 0, width, height);
            }
            else
            {
                g.drawImageAt (source, 0, 0);
            }

            benchmark::DoNotOptimize (target.getPixelAt (800, 250));
        }
    }

    // What an audio widget of 1600 × 500 with its glow on shows after a second of a chord: the
    // picture its painter lays down each frame.
    juce::Image widgetPicture (const char* typeId)
    {
        juce::MidiKeyboardState keyboard;
        MetronomeSettings metronome;
        VisualiserTap tap;
        tap.setSampleRate (48000.0);
        WidgetServices services { keyboard, metronome, tap, [] { return false; }, [] (bool) {}, [] (int) { return 100; } };

        auto widget = buildCatalogueWidget (typeId, services);
        if (widget == nullptr)
            return {};

        widget->setGlow (true, 1.0f);
        widget->setBounds (0, 0, width, height);
        juce::AudioBuffer<float> block (2, 800);
        juce::Image picture;

        for (int frame = 0; frame < 60; ++frame)
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const double t = (double) (frame * block.getNumSamples() + i) / 48000.0;
                const auto v = (float) (0.35 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                        + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 330.0 * t));
                block.setSample (0, i, v);
                block.setSample (1, i, 0.8f * v);
            }
            tap.write (block, block.getNumSamples());
            widget->refresh();

            picture = juce::Image (juce::Image::ARGB, width, height, true);
            juce::Graphics g (picture);
            const GlowScope glow (true, 1.0f);
            widget->paintEntireComponent (g, false);
        }

        return picture;
    }

    // A widget's picture laid onto a canvas-coloured back buffer whole, or tile by tile (sorting
    // included, as the painter sorts each new frame).
    void widgetComposite (benchmark::State& state, const char* typeId, bool tiled)
    {
        const auto picture = widgetPicture (typeId);
        juce::Image target (juce::Image::ARGB, width, height, true);
        juce::Graphics g (target);
        TileComposite tiles;

        for (auto _ : state)
        {
            g.fillAll (juce::Colour (0xFF14161A));
            if (tiled)
            {
                tiles.analyse (picture);
                tiles.draw (g, picture, 0, 0);
            }
            else
            {
                g.drawImageAt (picture, 0, 0);
            }
            benchmark::DoNotOptimize (target.getPixelAt (800, 250));
        }

        state.counters["blended_pct"] = [&]
        {
            double area = 0.0;
            for (const auto& r : tiles.getBlendedArea())
                area += (double) r.getWidth() * r.getHeight();
            return 100.0 * area / (width * height);
        }();
    }
}

static void BM_WidgetComposite (benchmark::State& s, const char* type, bool tiled) { widgetComposite (s, type, tiled); }
BENCHMARK_CAPTURE (BM_WidgetComposite, vuMeterWhole, "vuMeter", false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_WidgetComposite, vuMeterTiled, "vuMeter", true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_WidgetComposite, oscilloscopeWhole, "oscilloscope", false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_WidgetComposite, oscilloscopeTiled, "oscilloscope", true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_WidgetComposite, stereometerWhole, "stereometer", false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_WidgetComposite, stereometerTiled, "stereometer", true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_WidgetComposite, loudnessWhole, "loudness", false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_WidgetComposite, loudnessTiled, "loudness", true)->Unit (benchmark::kMillisecond);

static void BM_CompositeFrame (benchmark::State& s, Route route) { composite (s, route); }
BENCHMARK_CAPTURE (BM_CompositeFrame, translucentImage, Route::translucentImage)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_CompositeFrame, opaqueImage, Route::opaqueImage)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_CompositeFrame, rgbImage, Route::rgbImage)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_CompositeFrame, opaqueView, Route::opaqueView)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_CompositeFrame, translucentColour, Route::translucentColour)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_CompositeFrame, opaqueColour, Route::opaqueColour)->Unit (benchmark::kMillisecond);
