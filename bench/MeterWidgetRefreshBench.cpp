#include <benchmark/benchmark.h>

#include "engine/taps/VisualiserTap.h"
#include "widgets/audio/LoudnessWidget.h"
#include "widgets/audio/VuMeterWidget.h"

#include <cmath>

namespace
{
    constexpr double sampleRate = 48000.0;
    // One editor frame of audio, as the audio thread writes it between two refreshes.
    constexpr int frameLength = 800;

    juce::AudioBuffer<float> makeFrame()
    {
        juce::AudioBuffer<float> frame (2, frameLength);
        for (int i = 0; i < frameLength; ++i)
        {
            const auto x = (float) std::sin (0.13 * i);
            frame.setSample (0, i, 0.5f * x);
            frame.setSample (1, i, 0.3f * x);
        }
        return frame;
    }

    void reportMicroseconds (benchmark::State& state, double startMs)
    {
        const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - startMs;
        state.counters["us_per_refresh"] = 1000.0 * elapsedMs / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    }

    // Stereo measures both channels over the 50 ms window: the meter's costliest view.
    void vuMeterRefreshStereo (benchmark::State& state)
    {
        VisualiserTap tap;
        tap.setSampleRate (sampleRate);
        const auto frame = makeFrame();
        for (int i = 0; i < 8; ++i)
            tap.write (frame, frameLength);

        VuMeterWidget meter (tap);
        meter.setSize (90, 220);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        for (auto _ : state)
        {
            meter.refresh();
            benchmark::DoNotOptimize (meter.getFirstState().levelDb);
        }
        reportMicroseconds (state, start);
    }

    // Every mode costs the same: the meter filters each new sample once. Each iteration writes
    // one frame of audio to the tap first, as a running engine does.
    void loudnessRefreshOneFrame (benchmark::State& state)
    {
        VisualiserTap tap;
        tap.setSampleRate (sampleRate);
        const auto frame = makeFrame();
        LoudnessWidget widget (tap);
        widget.setMode (LoudnessWidget::lufsShortTerm);
        widget.setSize (220, 130);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        for (auto _ : state)
        {
            tap.write (frame, frameLength);
            widget.refresh();
            benchmark::DoNotOptimize (widget.getValue());
        }
        reportMicroseconds (state, start);
    }
}

BENCHMARK (vuMeterRefreshStereo)->Unit (benchmark::kMicrosecond);
BENCHMARK (loudnessRefreshOneFrame)->Unit (benchmark::kMicrosecond);
