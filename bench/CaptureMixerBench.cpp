// CaptureMixer::mixInto with two capture slots resampling 44.1 kHz and 96 kHz sources into a 48 kHz,
// 512-frame block, the producers keeping pace. Prints the time per block and its share of the
// block's real-time budget (10.67 ms); the target is at most 0.5 %.

#include <benchmark/benchmark.h>

#include "engine/capture/CaptureMixer.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
    constexpr double mixRate = 48000.0;
    constexpr int blockSize = 512;

    struct Producer
    {
        Producer (int slotToFeed, double rateToPush) : slot (slotToFeed), rate (rateToPush)
        {
            const auto most = (size_t) std::ceil (rate / mixRate * blockSize) + 2;
            left.resize (most);
            right.resize (most);
            for (size_t i = 0; i < most; ++i)
            {
                left[i] = 0.3f * (float) std::sin (0.05 * (double) i);
                right[i] = -left[i];
            }
        }

        // One block's worth of source frames, carrying the fraction over as a real clock would.
        void pushOneBlock (CaptureMixer& mixer)
        {
            owed += rate / mixRate * blockSize;
            const int frames = (int) owed;
            owed -= frames;
            const float* ch[] = { left.data(), right.data() };
            mixer.push (slot, ch, 2, frames, rate);
        }

        int slot;
        double rate, owed = 0.0;
        std::vector<float> left, right;
    };
}

static void BM_CaptureMixerTwoSlots (benchmark::State& state)
{
    CaptureMixer mixer;
    mixer.prepare (mixRate, blockSize);
    mixer.setActive (CaptureMixer::desktopSlot, true);
    mixer.setActive (CaptureMixer::inputSlot, true);

    Producer desktop (CaptureMixer::desktopSlot, 44100.0), input (CaptureMixer::inputSlot, 96000.0);
    juce::AudioBuffer<float> mix (2, blockSize);

    // Fill both rings to their targets first, so every measured block mixes both slots.
    for (int b = 0; b < 8; ++b)
    {
        desktop.pushOneBlock (mixer);
        input.pushOneBlock (mixer);
    }

    for (int b = 0; b < 16; ++b)
    {
        desktop.pushOneBlock (mixer);
        input.pushOneBlock (mixer);
        mix.clear();
        mixer.mixInto (mix, blockSize);
    }

    double mixingSeconds = 0.0;

    for (auto _ : state)
    {
        desktop.pushOneBlock (mixer);
        input.pushOneBlock (mixer);
        mix.clear();

        const auto start = std::chrono::steady_clock::now();
        mixer.mixInto (mix, blockSize);
        mixingSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        benchmark::DoNotOptimize (mix.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const double microsPerBlock = 1.0e6 * mixingSeconds / (double) state.iterations();
    const double budgetMicros = blockSize / mixRate * 1.0e6;

    state.counters["us_per_block"] = microsPerBlock;
    state.counters["budget_percent"] = 100.0 * microsPerBlock / budgetMicros;
    state.counters["both_slots_primed"] = mixer.isPrimed (CaptureMixer::desktopSlot) && mixer.isPrimed (CaptureMixer::inputSlot) ? 1.0 : 0.0;
    state.SetLabel ("44.1 kHz + 96 kHz into 512 frames @ 48 kHz, budget " + std::to_string ((int) budgetMicros) + " us");
}

BENCHMARK (BM_CaptureMixerTwoSlots)->Unit (benchmark::kMicrosecond);
