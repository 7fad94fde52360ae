#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/sources/HarmoluxSynth.h"

// Twelve sounding voices rendering one 512-sample block at 48 kHz; the counters show the
// share of the block's real-time budget that one core spends on it.
static void BM_HarmoluxSynthTwelveVoices (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    HarmoluxSynth synth;
    synth.setCurrentPlaybackSampleRate (rate);
    juce::AudioBuffer<float> buffer (2, block);

    juce::MidiBuffer notes;
    for (int i = 0; i < HarmoluxSynth::numVoices; ++i)
        notes.addEvent (juce::MidiMessage::noteOn (1, 36 + 4 * i, 0.8f), 0);

    buffer.clear();
    synth.renderNextBlock (buffer, notes, 0, block);

    juce::MidiBuffer empty;
    int renderedBlocks = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // Restart the chord now and then so every voice stays inside its decay.
        const bool restart = ++renderedBlocks % 64 == 0;
        buffer.clear();
        synth.renderNextBlock (buffer, restart ? notes : empty, 0, block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    const double perBlock = state.iterations() > 0 ? seconds / (double) state.iterations() : 0.0;
    const double budgetSeconds = block / rate;
    const double share = 100.0 * perBlock / budgetSeconds;
    state.counters["budget_share_percent"] = share;
    state.SetLabel (juce::String (perBlock * 1.0e6, 1).toStdString() + " us per block, "
                    + juce::String (share, 2).toStdString() + " % of one core's real-time budget");
}
BENCHMARK (BM_HarmoluxSynthTwelveVoices)->Unit (benchmark::kMicrosecond);
