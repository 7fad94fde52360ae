// processBlock for one 512-sample stereo block at 48 kHz, with 10 held notes and a busy MIDI buffer.
// Prints the time per block and its share of the block's real-time budget (10.67 ms); the target is
// under 1 % of one core.

#include <benchmark/benchmark.h>

#include "engine/PluginProcessor.h"

#include <chrono>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int heldNotes = 10;

    AudioPluginAudioProcessor* makeStandaloneProcessor()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        auto* p = new AudioPluginAudioProcessor();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return p;
    }

    // What a lively performance puts into one block: controller sweeps, pitch bend, pressure and
    // short notes on top of the held chord.
    juce::MidiBuffer busyBlockMidi()
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < 32; ++i)
        {
            const int t = i * (blockSize / 32);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (i * 4) & 127), t);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + i * 64), t);
            midi.addEvent (juce::MidiMessage::channelPressureChange (1, i * 3), t);
        }
        for (int i = 0; i < 8; ++i)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 84 + i, (juce::uint8) 80), i * 60);
            midi.addEvent (juce::MidiMessage::noteOff (1, 84 + i), i * 60 + 30);
        }
        return midi;
    }
}

static void BM_ProcessBlock (benchmark::State& state)
{
    std::unique_ptr<AudioPluginAudioProcessor> p (makeStandaloneProcessor());
    p->sustainEnabled = true;
    p->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);

    // Strike the chord that stays held for the whole run.
    for (int i = 0; i < heldNotes; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + i * 3, (juce::uint8) 100), 0);
    buffer.clear();
    p->processBlock (buffer, midi);

    const auto busy = busyBlockMidi();
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        midi.clear();
        midi.addEvents (busy, 0, -1, 0);
        buffer.clear();
        p->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    const double microsPerBlock = elapsed.count() / (double) state.iterations();
    const double budgetMicros = blockSize / sampleRate * 1.0e6;

    state.counters["us_per_block"] = microsPerBlock;
    state.counters["budget_percent"] = 100.0 * microsPerBlock / budgetMicros;
    state.counters["held_notes"] = (double) p->getHeldNotes().size();
    state.SetLabel ("512 samples stereo @ 48 kHz, budget " + std::to_string ((int) budgetMicros) + " us");
}

BENCHMARK (BM_ProcessBlock)->Unit (benchmark::kMicrosecond);
