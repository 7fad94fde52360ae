#include "engine/taps/VisualiserTap.h"

#include <cstdint>

namespace
{
    constexpr size_t alignment = 32;

    float* alignUp (float* p) noexcept
    {
        const auto address = reinterpret_cast<std::uintptr_t> (p);
        return reinterpret_cast<float*> ((address + alignment - 1) & ~(std::uintptr_t) (alignment - 1));
    }
}

VisualiserTap::VisualiserTap()
{
    // One block for both rings, with room to place each on a 32-byte boundary for vector copies.
    const size_t padding = alignment / sizeof (float);
    storage.calloc ((size_t) ringSize * 2 + padding * 2);
    left = alignUp (storage.get());
    right = alignUp (left + ringSize);
}

void VisualiserTap::write (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (buffer.getNumChannels() <= 0 || numSamples <= 0)
        return;

    numSamples = juce::jmin (numSamples, buffer.getNumSamples());
    const float* srcL = buffer.getReadPointer (0);
    const float* srcR = buffer.getReadPointer (buffer.getNumChannels() >= 2 ? 1 : 0);

    int index = writeIndex.load (std::memory_order_relaxed);
    int done = 0;

    // Copy in at most two runs: up to the end of the ring, then from its start.
    while (done < numSamples)
    {
        const int run = juce::jmin (numSamples - done, ringSize - index);
        juce::FloatVectorOperations::copy (left + index, srcL + done, run);
        juce::FloatVectorOperations::copy (right + index, srcR + done, run);
        done += run;
        index = (index + run) & ringMask;
    }

    writeIndex.store (index, std::memory_order_release);
    active.store (true, std::memory_order_release);
}

void VisualiserTap::readLatest (float* leftDest, float* rightDest, int numSamples) const noexcept
{
    if (numSamples <= 0)
        return;

    numSamples = juce::jmin (numSamples, ringSize);

    if (! isActive())
    {
        juce::FloatVectorOperations::clear (leftDest, numSamples);
        juce::FloatVectorOperations::clear (rightDest, numSamples);
        return;
    }

    int index = (writeIndex.load (std::memory_order_acquire) - numSamples) & ringMask;
    int done = 0;

    while (done < numSamples)
    {
        const int run = juce::jmin (numSamples - done, ringSize - index);
        juce::FloatVectorOperations::copy (leftDest + done, left + index, run);
        juce::FloatVectorOperations::copy (rightDest + done, right + index, run);
        done += run;
        index = (index + run) & ringMask;
    }
}

void VisualiserTap::setSampleRate (double rate) noexcept
{
    if (rate > 0.0)
        sampleRate.store (rate, std::memory_order_relaxed);
}
