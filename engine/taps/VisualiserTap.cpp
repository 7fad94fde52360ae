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
    totalWritten.store (totalWritten.load (std::memory_order_relaxed) + (juce::uint64) numSamples, std::memory_order_release);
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

    copyOut ((writeIndex.load (std::memory_order_acquire) - numSamples) & ringMask, leftDest, rightDest, numSamples);
}

void VisualiserTap::copyOut (int startIndex, float* leftDest, float* rightDest, int numSamples) const noexcept
{
    int index = startIndex & ringMask;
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

void VisualiserTap::readLatestWithMid (std::vector<float>& leftDest, std::vector<float>& rightDest,
                                       std::vector<float>& midDest, int numSamples) const
{
    const auto n = (size_t) juce::jlimit (0, ringSize, numSamples);
    leftDest.resize (n);
    rightDest.resize (n);
    midDest.resize (n);

    if (n == 0)
        return;

    readLatest (leftDest.data(), rightDest.data(), (int) n);

    for (size_t i = 0; i < n; ++i)
        midDest[i] = 0.5f * (leftDest[i] + rightDest[i]);
}

int VisualiserTap::readSince (juce::uint64& readerPosition, float* leftDest, float* rightDest, int maxSamples) const noexcept
{
    // The writer moves its index before its count, and both after the samples: the frames up to
    // `total` are in the ring and end at total's place in it.
    const auto total = totalWritten.load (std::memory_order_acquire);
    const auto pending = total - juce::jmin (readerPosition, total);
    const auto n = (int) juce::jmin (pending, (juce::uint64) juce::jlimit (0, ringSize, maxSamples));
    readerPosition = total;

    if (n > 0)
        copyOut (((int) (total & (juce::uint64) ringMask) - n) & ringMask, leftDest, rightDest, n);

    return n;
}

void VisualiserTap::setSampleRate (double rate) noexcept
{
    if (rate > 0.0)
        sampleRate.store (rate, std::memory_order_relaxed);
}
