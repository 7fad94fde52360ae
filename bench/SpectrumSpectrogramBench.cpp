#include <benchmark/benchmark.h>

#include "tests/support/TestSignals.h"
#include "widgets/audio/SpectrogramWidget.h"
#include "widgets/audio/SpectrumWidget.h"

namespace
{
// Runs the step once per iteration and reports its mean time in microseconds.
template <typename Step>
void measure (benchmark::State& state, Step&& step)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (auto _ : state)
        step();
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
    state.counters["us_per_refresh"] = 1000.0 * elapsedMs / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
}

std::vector<float> noise (int n)
{
    juce::Random random (1);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = random.nextFloat() - 0.5f;
    return v;
}

// The FFT engine alone at the sizes the two widgets use (range 0 the order): range 1 is 1 for the
// spectrum's magnitudes, 0 for the spectrogram's real transform.
void fftTransform (benchmark::State& state)
{
    const auto order = (int) state.range (0);
    const auto magnitudes = state.range (1) != 0;
    juce::dsp::FFT fft (order);
    const auto input = noise (1 << order);
    std::vector<float> buffer ((size_t) (2 << order), 0.0f);

    measure (state, [&]
    {
        std::copy (input.begin(), input.end(), buffer.begin());
        if (magnitudes)
            fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
        else
            fft.performRealOnlyForwardTransform (buffer.data(), true);
        benchmark::DoNotOptimize (buffer.data());
    });
}

// One spectrum frame at its largest size (order 14, which only a layout can ask for).
void spectrumRefreshLargest (benchmark::State& state)
{
    VisualiserTap tap;
    TestSignals::fillRing (tap, 48000.0, TestSignals::sine (440.0, 48000.0, 0.5f, 0.5f));
    SpectrumWidget widget (tap);
    widget.setSize (1200, 400);
    juce::XmlElement e ("Widget");
    e.setAttribute ("autoFFT", false);
    e.setAttribute ("fftOrder", 14);
    widget.loadSettings (e);

    measure (state, [&] { widget.refresh(); });
}

// One spectrogram column at 16384 points; "Sharp" (twelve transforms) or "Smooth" (one).
void spectrogramRefreshLargest (benchmark::State& state)
{
    VisualiserTap tap;
    TestSignals::fillRing (tap, 48000.0, TestSignals::sine (440.0, 48000.0, 0.5f, 0.5f));
    SpectrogramWidget widget (tap);
    widget.setSize (1200, 600);
    juce::XmlElement e ("Widget");
    e.setAttribute ("reassign", state.range (0) != 0);
    e.setAttribute ("autoFft", false);
    e.setAttribute ("fftOrder", 14);
    widget.loadSettings (e);

    measure (state, [&] { widget.refresh(); });
}
}

BENCHMARK (fftTransform)->ArgsProduct ({ benchmark::CreateDenseRange (10, 14, 1), { 1, 0 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (spectrumRefreshLargest)->Unit (benchmark::kMicrosecond);
BENCHMARK (spectrogramRefreshLargest)->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);
