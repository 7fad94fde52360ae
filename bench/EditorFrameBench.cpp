// One editor frame as the user sees it: the frame timer's tick plus painting the whole editor,
// with the factory layout open and a C major chord held.
#include <benchmark/benchmark.h>

#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"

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

static void BM_EditorFrame (benchmark::State& state)
{
    AudioPluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    AudioPluginAudioProcessorEditor editor (processor);

    // Without the layout files of a first start the built-in pair of note widgets stands in.
    if (auto* canvas = editor.getCanvas(); canvas != nullptr && canvas->frames.isEmpty())
    {
        canvas->addWidget ("chordName", 0, 0, 6, 3, {});
        canvas->addWidget ("keyboard", 0, 3, 12, 5, {});
        canvas->layoutFrames();
    }

    holdChord (processor);
    editor.timerCallback();

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (auto _ : state)
    {
        editor.timerCallback();
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }

    const auto frameMs = (juce::Time::getMillisecondCounterHiRes() - start) / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    state.counters["frame_ms"] = frameMs;
    state.counters["budget_pct"] = 100.0 * frameMs / frameBudgetMs;
    state.counters["widgets"] = (double) (editor.getCanvas() != nullptr ? editor.getCanvas()->frames.size() : 0);

    processor.releaseResources();
}
BENCHMARK (BM_EditorFrame)->Unit (benchmark::kMillisecond);
