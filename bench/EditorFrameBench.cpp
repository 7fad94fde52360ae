// One editor frame as the user sees it: the frame timer's tick plus painting the whole editor,
// with the factory layout open and a C major chord held.
#include <benchmark/benchmark.h>

#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "layouts/LayoutFiles.h"

#include <cmath>
#include <functional>

namespace
{
    constexpr double frameBudgetMs = 16.0;

    void holdChord (AudioPluginAudioProcessor& p)
    {
        juce::MidiBuffer midi;
        for (int note : { 60, 64, 67 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        p.processBlock (buffer, midi);
    }
}

namespace
{
    // Ticks and paints the editor as its window would, and reports the time of one frame.
    void measureFrames (benchmark::State& state, AudioPluginAudioProcessor& processor,
                        AudioPluginAudioProcessorEditor& editor, const std::function<void()>& beforeFrame = {})
    {
        holdChord (processor);
        editor.timerCallback();

        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (auto _ : state)
        {
            if (beforeFrame)
                beforeFrame();

            editor.timerCallback();
            juce::Graphics g (image);
            editor.paintEntireComponent (g, false);
            benchmark::DoNotOptimize (image.getPixelAt (10, 10));
        }

        const auto frameMs = (juce::Time::getMillisecondCounterHiRes() - start) / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
        state.counters["frame_ms"] = frameMs;
        state.counters["budget_pct"] = 100.0 * frameMs / frameBudgetMs;
        state.counters["widgets"] = (double) (editor.getCanvas() != nullptr ? editor.getCanvas()->frames.size() : 0);
    }
}

// The layout a first start opens.
static void BM_EditorFrame (benchmark::State& state)
{
    AudioPluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    AudioPluginAudioProcessorEditor editor (processor);

    measureFrames (state, processor, editor);
    processor.releaseResources();
}
BENCHMARK (BM_EditorFrame)->Unit (benchmark::kMillisecond);

// The factory layout with the most theory widgets: keyboard, circle of fifths, chord name,
// staff and note pills.
static void BM_EditorFrameTeachingLayout (benchmark::State& state)
{
    AudioPluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    AudioPluginAudioProcessorEditor editor (processor);
    seedFactoryPresets();

    if (auto* canvas = editor.getCanvas())
        canvas->loadPreset ("Teaching Layout");

    measureFrames (state, processor, editor);
    processor.releaseResources();
}
BENCHMARK (BM_EditorFrameTeachingLayout)->Unit (benchmark::kMillisecond);

// The factory meter layout (keyboard, spectrum, oscilloscope, spectrogram, stereometer) with a
// frame's worth of a sine written to the tap before every tick, as while the program plays.
static void BM_EditorFrameMeterLayout (benchmark::State& state)
{
    AudioPluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.visualiserTap.setSampleRate (48000.0);
    AudioPluginAudioProcessorEditor editor (processor);
    seedFactoryPresets();

    if (auto* canvas = editor.getCanvas())
        canvas->loadPreset ("Meter Layout");

    constexpr int frameSamples = 800; // 1/60 s at 48 kHz
    juce::AudioBuffer<float> audio (2, frameSamples);
    double phase = 0.0;

    const auto writeFrameOfAudio = [&]
    {
        for (int i = 0; i < frameSamples; ++i)
        {
            const auto v = (float) (0.5 * std::sin (phase));
            audio.setSample (0, i, v);
            audio.setSample (1, i, 0.8f * v);
            phase += juce::MathConstants<double>::twoPi * 440.0 / 48000.0;
        }

        processor.visualiserTap.write (audio, frameSamples);
    };

    measureFrames (state, processor, editor, writeFrameOfAudio);
    processor.releaseResources();
}
BENCHMARK (BM_EditorFrameMeterLayout)->Unit (benchmark::kMillisecond);
