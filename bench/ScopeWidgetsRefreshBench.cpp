#include <benchmark/benchmark.h>

#include "engine/taps/VisualiserTap.h"
#include "widgets/audio/OscilloscopeWidget.h"
#include "widgets/audio/StereometerWidget.h"
#include "widgets/audio/WaveformWidget.h"

#include <chrono>
#include <cmath>
#include <string>

// One refresh of the stereometer, oscilloscope and waveform at their heaviest settings (band
// colours on every sample, the longest window, the fastest scroll), on a widget 600 px wide.
namespace
{
    constexpr int frameSamples = 800; // a 60 Hz frame at 48 kHz

    // A block of a two-tone stereo signal, the right channel a little behind.
    juce::AudioBuffer<float> makeBlock (int numSamples, double rate, juce::int64 offset = 0)
    {
        juce::AudioBuffer<float> block (2, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = (double) (offset + i) / rate;
            const double v = 0.4 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)
                           + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 3300.0 * t);
            block.setSample (0, i, (float) v);
            block.setSample (1, i, (float) (0.9 * v + 0.05 * std::sin (t * 977.0)));
        }
        return block;
    }

    void fillTap (VisualiserTap& tap, double rate)
    {
        tap.setSampleRate (rate);
        const auto block = makeBlock (VisualiserTap::ringSize, rate);
        tap.write (block, VisualiserTap::ringSize);
    }

    template <typename Body>
    void timeRefreshes (benchmark::State& state, Body&& body)
    {
        const auto start = std::chrono::steady_clock::now();

        for (auto _ : state)
        {
            body();
            benchmark::ClobberMemory();
        }

        const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        state.counters["us_per_refresh"] = elapsed.count() / (double) state.iterations();
    }

    void StereometerRefreshRgbDots (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        VisualiserTap tap;
        fillTap (tap, rate);
        StereometerWidget widget (tap);
        widget.setSize (600, 300);
        widget.setDotMode (StereometerWidget::dotRgb);
        widget.refresh();

        timeRefreshes (state, [&] { widget.refresh(); });
        state.counters["window"] = (double) widget.getWindowLength();
        state.SetLabel ("RGB dots, 50 ms at " + std::to_string ((int) rate) + " Hz");
    }

    void OscilloscopeRefreshMultiBand100ms (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        VisualiserTap tap;
        fillTap (tap, rate);
        OscilloscopeWidget widget (tap);
        widget.setSize (600, 300);
        widget.setTimeMs (100.0f);
        widget.setColorMode (OscilloscopeWidget::colourMultiBand);
        widget.refresh();

        timeRefreshes (state, [&] { widget.refresh(); });
        state.counters["read"] = (double) widget.getMid().size();
        state.SetLabel ("Multi-band, 100 ms at " + std::to_string ((int) rate) + " Hz");
    }

    void WaveformRefreshMultiBandSpeed4 (benchmark::State& state)
    {
        VisualiserTap tap;
        fillTap (tap, 48000.0);
        WaveformWidget widget (tap);
        widget.setSize (600, 300);
        widget.setSpeed (4.0f);
        widget.setColorMode (WaveformWidget::colourMultiBand);
        const auto block = makeBlock (frameSamples, 48000.0);

        // Each refresh gets one frame of new audio, as it does while the mix plays; writing it
        // into the tap is a plain copy of 800 frames and is counted in.
        timeRefreshes (state, [&] { tap.write (block, frameSamples); widget.refresh(); });
        state.SetLabel ("Multi-band, 4x, 800 new samples per refresh");
    }
}

BENCHMARK (StereometerRefreshRgbDots)->Arg (48000)->Arg (192000)->Unit (benchmark::kMicrosecond);
BENCHMARK (OscilloscopeRefreshMultiBand100ms)->Arg (48000)->Arg (192000)->Unit (benchmark::kMicrosecond);
BENCHMARK (WaveformRefreshMultiBandSpeed4)->Unit (benchmark::kMicrosecond);
