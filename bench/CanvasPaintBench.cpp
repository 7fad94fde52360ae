// What painting costs where it is heaviest: each audio widget large with its glow on, the canvas
// in edit mode with every widget type on it, and a canvas holding the most widgets a layout may
// have, in live and in edit mode. Every frame feeds the visualiser tap a frame of sound first.
#include <benchmark/benchmark.h>

#include "canvas/WidgetTypeRegistry.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "layouts/FactoryLayouts.h"
#include "layouts/LayoutFiles.h"
#include "ui/Glow.h"
#include "ui/OpaqueFrame.h"
#include "widgets/WidgetCatalogue.h"
#include "widgets/WidgetServices.h"

#include <cmath>
#include <functional>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int frameSamples = 800; // 1/60 s

    // A sine chord under some noise, so that every display has something to show.
    class SoundFeeder
    {
    public:
        explicit SoundFeeder (VisualiserTap& t) : tap (t), block (2, frameSamples) { tap.setSampleRate (sampleRate); }

        void writeFrame()
        {
            for (int i = 0; i < frameSamples; ++i)
            {
                const double t = (double) (position + i) / sampleRate;
                const double tone = 0.35 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                  + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 330.0 * t)
                                  + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 2640.0 * t);
                block.setSample (0, i, (float) (tone + 0.05 * (random.nextFloat() - 0.5f)));
                block.setSample (1, i, (float) (0.8 * tone + 0.05 * (random.nextFloat() - 0.5f)));
            }

            position += frameSamples;
            tap.write (block, frameSamples);
        }

    private:
        VisualiserTap& tap;
        juce::AudioBuffer<float> block;
        juce::Random random { 7 };
        juce::int64 position = 0;
    };

    void reportFrames (benchmark::State& state, double startMs, double budgetMs)
    {
        const auto frameMs = (juce::Time::getMillisecondCounterHiRes() - startMs)
                             / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
        state.counters["frame_ms"] = frameMs;
        state.counters["budget_pct"] = 100.0 * frameMs / budgetMs;
    }

    //==============================================================================
    // One audio widget of 1600 × 500 with its glow on: a refresh with a new frame of sound, then a
    // full paint.
    // What the canvas hands a widget as the pixels behind it.
    enum class Behind { nothingKnown, flatColour, picture };

    // A photo-like backdrop picture: a gradient that fades out under speckles of every opacity.
    juce::Image makeBackdropPicture (int w, int h)
    {
        juce::Image picture (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (picture);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3050A0), 0.0f, 0.0f, juce::Colour (0x20E0A040), (float) w, (float) h, false));
            g.fillAll();
            juce::Random random (11);
            for (int i = 0; i < 400; ++i)
            {
                g.setColour (juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                           (juce::uint8) random.nextInt (256), random.nextFloat()));
                g.fillEllipse (random.nextFloat() * (float) w, random.nextFloat() * (float) h, 4.0f + 30.0f * random.nextFloat(),
                               4.0f + 30.0f * random.nextFloat());
            }
        }

        return picture;
    }

    // One audio widget's frame (new sound, analysis, paint) at 1600 x 500 with glow, painted as the
    // canvas has it painted with nothing known behind it, with the flat canvas colour behind it,
    // or with a backdrop picture over that colour behind it.
    void audioWidgetFrame (benchmark::State& state, const char* typeId, Behind behind)
    {
        juce::MidiKeyboardState keyboard;
        MetronomeSettings metronome;
        VisualiserTap tap;
        WidgetServices services { keyboard, metronome, tap, [] { return false; }, [] (bool) {}, [] (int) { return 100; } };
        SoundFeeder sound (tap);

        auto widget = buildCatalogueWidget (typeId, services);
        if (widget == nullptr)
        {
            state.SkipWithError ("no such widget");
            return;
        }

        widget->setGlow (true, 1.0f);
        widget->setBounds (0, 0, 1600, 500);
        juce::Image image (juce::Image::ARGB, 1600, 500, true);

        const auto canvasColour = juce::Colour (0xFF101216);
        OpaqueBackdrop backdrop;
        ComposedBackdrop composed;
        if (behind == Behind::flatColour)
            backdrop.colour = canvasColour;

        if (behind == Behind::picture)
        {
            composed.update (makeBackdropPicture (1600, 500), canvasColour);
            backdrop.picture = composed.getPixels();
            backdrop.origin = widget.get();
            image = backdrop.picture.createCopy();
        }

        const auto frame = [&]
        {
            sound.writeFrame();
            widget->refresh();
            juce::Graphics g (image);
            const GlowScope glow (widget->getGlow(), widget->getGlowAmount());
            setOpaqueBackdropContext (backdrop);
            widget->paintEntireComponent (g, false);
            setOpaqueBackdropContext ({});
        };

        // Two seconds of frames first: the caches are built and the displays have settled into
        // what they show of a steady sound (a spectrum's curve sits on the noise's peaks).
        for (int i = 0; i < 120; ++i)
            frame();

        const auto start = juce::Time::getMillisecondCounterHiRes();
        for (auto _ : state)
        {
            frame();
            benchmark::DoNotOptimize (image.getPixelAt (800, 250));
        }

        reportFrames (state, start, 4.0);
        state.SetLabel (juce::String (typeId).toStdString() + " 1600x500, glow on"
                        + (behind == Behind::flatColour ? ", over a flat backdrop" : behind == Behind::picture ? ", over a backdrop picture" : ""));
    }

    //==============================================================================
    // A layout document of `count` widgets cycling through every type, tidied into a grid.
    std::unique_ptr<juce::XmlElement> makeLayout (int count)
    {
        const auto& types = getWidgetTypes();
        auto root = std::make_unique<juce::XmlElement> (LayoutKeys::rootTag);
        const int perRow = juce::jmax (1, (int) std::ceil (std::sqrt ((double) count)));
        const float cell = 12.0f / (float) perRow;

        for (int i = 0; i < count; ++i)
        {
            LayoutWidgetEntry entry;
            entry.type = types[(size_t) i % types.size()].typeId;
            entry.rect = { (float) (i % perRow) * cell, (float) (i / perRow) * cell * 8.0f / 12.0f,
                           cell * 0.85f, cell * 0.85f * 8.0f / 12.0f };
            writeWidgetEntry (*root->createNewChildElement (LayoutKeys::widgetTag), entry);
        }

        return root;
    }

    // What a window's peer would repaint: every area the editor's tree asked to repaint since the
    // last paint, kept as the list of rectangles the peer clips its paint to.
    class DirtyRegion : public juce::CachedComponentImage
    {
    public:
        juce::RectangleList<int> areas;

        void paint (juce::Graphics&) override {}
        // False: the window's own repaint machinery is left out, the benchmark paints instead.
        bool invalidateAll() override { areas.add (everything); return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return false; }
        void releaseResources() override {}

        juce::Rectangle<int> everything;
    };

    struct EditorRig
    {
        AudioPluginAudioProcessor processor;
        std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
        std::unique_ptr<SoundFeeder> sound;

        explicit EditorRig (const juce::XmlElement* layout, const juce::String& preset = {})
        {
            processor.prepareToPlay (sampleRate, 512);
            editor = std::make_unique<AudioPluginAudioProcessorEditor> (processor);
            sound = std::make_unique<SoundFeeder> (processor.visualiserTap);

            if (layout != nullptr)
                editor->getCanvas()->readLayoutXml (*layout, false);

            if (preset.isNotEmpty())
            {
                seedFactoryPresets();
                editor->getCanvas()->loadPreset (preset);
            }

            // On screen, as in a window: the frame timer refreshes only widgets that are showing.
            editor->setVisible (true);
            editor->addToDesktop (0);

            holdChord();
        }

        ~EditorRig()
        {
            editor->setCachedComponentImage (nullptr);
            editor.reset();
            processor.releaseResources();

            // Later benchmarks open the layout of a first start.
            getLayoutFile().deleteFile();
        }

        void holdChord()
        {
            juce::MidiBuffer midi;
            for (int note : { 48, 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            juce::AudioBuffer<float> buffer (2, 512);
            buffer.clear();
            processor.processBlock (buffer, midi);
        }

        // Records what the editor's tree asks to repaint from now on.
        DirtyRegion& watchRepaints()
        {
            auto* region = new DirtyRegion();
            region->everything = editor->getLocalBounds();
            editor->setCachedComponentImage (region);
            dirty = region;
            return *region;
        }

        // One tick of the frame timer with a new frame of sound, then a paint of what a window would
        // repaint: the areas asked for since the last paint, else the whole editor.
        void frame (juce::Image& image)
        {
            sound->writeFrame();
            editor->timerCallback();
            paintDirty (image);
        }

        void paintDirty (juce::Image& image)
        {
            juce::RectangleList<int> clip (editor->getLocalBounds());
            if (dirty != nullptr)
            {
                clip = dirty->areas;
                dirty->areas.clear();
            }

            if (clip.isEmpty())
                return;

            juce::LowLevelGraphicsSoftwareRenderer context (image, {}, clip);
            juce::Graphics g (context);
            editor->paintEntireComponent (g, false);
        }

        DirtyRegion* dirty = nullptr;
    };

    // fullPaint: every frame paints the whole editor (as when everything changed); otherwise only
    // what the frame asked to repaint, as a window does.
    // Edit mode with the widgets tidied into a grid, as a user arranges a new layout.
    WidgetCanvas& tidyInEditMode (EditorRig& rig)
    {
        auto& canvas = *rig.editor->getCanvas();
        canvas.setEditMode (true);
        canvas.tidyUp();
        return canvas;
    }

    void measureEditorFrames (benchmark::State& state, EditorRig& rig, double budgetMs, bool fullPaint = false)
    {
        juce::Image image (juce::Image::ARGB, rig.editor->getWidth(), rig.editor->getHeight(), true);
        if (! fullPaint)
            rig.watchRepaints();

        for (int i = 0; i < 3; ++i)
            rig.frame (image);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        for (auto _ : state)
        {
            rig.frame (image);
            benchmark::DoNotOptimize (image.getPixelAt (10, 10));
        }

        reportFrames (state, start, budgetMs);
        state.counters["widgets"] = (double) rig.editor->getCanvas()->frames.size();
    }
}

//==============================================================================
// One editor frame with a chord held and sound playing, on the layout a first start opens (no
// preset) and on each factory layout: a tick of the frame timer and a paint of the whole editor.
static void BM_EditorFramePlaying (benchmark::State& s, const char* preset)
{
    EditorRig rig (nullptr, preset);
    measureEditorFrames (s, rig, 4.0, true);
}
BENCHMARK_CAPTURE (BM_EditorFramePlaying, FirstStart, "")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_EditorFramePlaying, WideLayout, "Wide Layout")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_EditorFramePlaying, MeterLayout, "Meter Layout")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_EditorFramePlaying, MobileLayout, "Mobile Layout")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_EditorFramePlaying, TeachingLayout, "Teaching Layout")->Unit (benchmark::kMillisecond);

// The same on the Meter Layout with a backdrop picture (fitted, dimmed) behind the canvas; arg 0
// paints it with the pixels behind the frames not handed over (every frame blended by JUCE over
// the colour and the picture), as before they were.
static void BM_EditorFramePlayingOverPicture (benchmark::State& s)
{
    allowOpaqueBackdrops (s.range (0) != 0);
    const auto file = juce::File::createTempFile (".png");
    {
        juce::FileOutputStream out (file);
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (makeBackdropPicture (1280, 800), out))
        {
            allowOpaqueBackdrops (true);
            s.SkipWithError ("could not write the picture");
            return;
        }
    }

    {
        EditorRig rig (nullptr, "Meter Layout");
        rig.processor.canvasBgImage = file.getFullPathName();
        rig.processor.canvasBgFit = 1;
        measureEditorFrames (s, rig, 4.0, true);
    }
    file.deleteFile();
    allowOpaqueBackdrops (true);
}
BENCHMARK (BM_EditorFramePlayingOverPicture)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);

//==============================================================================
static void BM_AudioWidgetPaint (benchmark::State& s, const char* type, Behind behind) { audioWidgetFrame (s, type, behind); }
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, vuMeter, "vuMeter", Behind::nothingKnown)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, vuMeterOverFlat, "vuMeter", Behind::flatColour)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, vuMeterOverPicture, "vuMeter", Behind::picture)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, loudness, "loudness", Behind::nothingKnown)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, loudnessOverFlat, "loudness", Behind::flatColour)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, loudnessOverPicture, "loudness", Behind::picture)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, stereometer, "stereometer", Behind::nothingKnown)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, stereometerOverFlat, "stereometer", Behind::flatColour)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, stereometerOverPicture, "stereometer", Behind::picture)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, spectrum, "spectrum", Behind::nothingKnown)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, spectrumOverFlat, "spectrum", Behind::flatColour)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, spectrumOverPicture, "spectrum", Behind::picture)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, spectrogram, "spectrogram", Behind::nothingKnown)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, spectrogramOverFlat, "spectrogram", Behind::flatColour)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, spectrogramOverPicture, "spectrogram", Behind::picture)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, oscilloscope, "oscilloscope", Behind::nothingKnown)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, oscilloscopeOverFlat, "oscilloscope", Behind::flatColour)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, oscilloscopeOverPicture, "oscilloscope", Behind::picture)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, waveform, "waveform", Behind::nothingKnown)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, waveformOverFlat, "waveform", Behind::flatColour)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AudioWidgetPaint, waveformOverPicture, "waveform", Behind::picture)->Unit (benchmark::kMillisecond);

// Edit mode with one widget of each of the 17 types, tidied up: a frame of the editor, and a
// click that selects another frame followed by the frame that shows it.
static void BM_EditModeFrameAllTypes (benchmark::State& state)
{
    const auto layout = makeLayout ((int) getWidgetTypes().size());
    EditorRig rig (layout.get());
    tidyInEditMode (rig);
    measureEditorFrames (state, rig, 4.0);
}
BENCHMARK (BM_EditModeFrameAllTypes)->Unit (benchmark::kMillisecond);

// A click in edit mode that selects another frame, as a mouse-down and mouse-up without a drag
// deliver it, and the frame that follows: what the user waits for (arg: how many widgets, all 17
// types tidied up, or the layout cap).
static void BM_EditModeClick (benchmark::State& state)
{
    const auto layout = makeLayout ((int) state.range (0));
    EditorRig rig (layout.get());
    auto& canvas = tidyInEditMode (rig);
    juce::Image image (juce::Image::ARGB, rig.editor->getWidth(), rig.editor->getHeight(), true);
    rig.watchRepaints();
    rig.frame (image);

    int next = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (auto _ : state)
    {
        auto* frame = canvas.frames[next];
        next = (next + 5) % canvas.frames.size();
        canvas.selectFrame (frame, {});
        canvas.handleFrameClick (frame);
        rig.frame (image);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }

    reportFrames (state, start, 50.0);
}
BENCHMARK (BM_EditModeClick)->Arg (17)->Arg (LayoutRanges::maxWidgets)->Unit (benchmark::kMillisecond);

// The canvas in edit mode painted whole (dot grid, frames, outlines and widgets), as a repaint
// of all of it runs, with the 17 widget types on it.
static void BM_EditModeCanvasPaintAllTypes (benchmark::State& state)
{
    const auto layout = makeLayout ((int) getWidgetTypes().size());
    EditorRig rig (layout.get());
    auto& canvas = tidyInEditMode (rig);
    juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (auto _ : state)
    {
        juce::Graphics g (image);
        canvas.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }

    reportFrames (state, start, 4.0);
}
BENCHMARK (BM_EditModeCanvasPaintAllTypes)->Unit (benchmark::kMillisecond);

// The layout cap: LayoutRanges::maxWidgets widgets of every type, live and in edit mode, painting
// what a frame asks to repaint (arg 0) or the whole editor (arg 1).
static void maxWidgetsFrame (benchmark::State& state, bool editMode)
{
    const auto layout = makeLayout (LayoutRanges::maxWidgets);
    EditorRig rig (layout.get());
    rig.editor->getCanvas()->setEditMode (editMode);
    measureEditorFrames (state, rig, 16.0, state.range (0) != 0);
}
static void BM_EditorFrameMaxWidgetsLive (benchmark::State& state) { maxWidgetsFrame (state, false); }
static void BM_EditorFrameMaxWidgetsEdit (benchmark::State& state) { maxWidgetsFrame (state, true); }
BENCHMARK (BM_EditorFrameMaxWidgetsLive)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorFrameMaxWidgetsEdit)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
