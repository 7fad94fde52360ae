#include "engine/taps/StereoHistoryRing.h"

#include <algorithm>

void StereoHistoryRing::prepare (double rate, double seconds)
{
    const juce::ScopedLock sl (resizeLock);

    if (rate > 0.0)
        sampleRate = rate;

    if (! std::isfinite (seconds))
        seconds = minSeconds;

    const auto frames = (std::int64_t) std::floor (juce::jlimit (minSeconds, maxSeconds, seconds) * (rate > 0.0 ? rate : 0.0));

    std::int64_t newCapacity = 1;
    while (newCapacity < std::max<std::int64_t> (frames, minCapacity))
        newCapacity <<= 1;

    capacity = (int) newCapacity;
    mask = capacity - 1;
    left.resize ((size_t) capacity, 0.0f);
    right.resize ((size_t) capacity, 0.0f);
    writePosition.store (0, std::memory_order_relaxed);
    totalWritten.store (0, std::memory_order_release);
}

void StereoHistoryRing::push (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (capacity <= 0 || buffer.getNumChannels() <= 0 || numSamples <= 0)
        return;

    numSamples = std::min (numSamples, buffer.getNumSamples());
    const float* srcL = buffer.getReadPointer (0);
    const float* srcR = buffer.getReadPointer (buffer.getNumChannels() >= 2 ? 1 : 0);

    int index = writePosition.load (std::memory_order_relaxed);
    int done = 0;

    while (done < numSamples)
    {
        const int run = std::min (numSamples - done, capacity - index);
        std::copy (srcL + done, srcL + done + run, left.data() + index);
        std::copy (srcR + done, srcR + done + run, right.data() + index);
        done += run;
        index = (index + run) & mask;
    }

    writePosition.store (index, std::memory_order_relaxed);
    // Published after the samples, so a reader that loads the total first only sees written frames.
    totalWritten.fetch_add (numSamples, std::memory_order_release);
}

void StereoHistoryRing::copyOut (std::int64_t firstFrame, float* leftDest, float* rightDest, int numFrames) const noexcept
{
    // The write position always equals the total written modulo the capacity, so a frame's
    // place follows from its count alone.
    int index = (int) (firstFrame & (std::int64_t) mask);
    int done = 0;

    while (done < numFrames)
    {
        const int run = std::min (numFrames - done, capacity - index);
        std::copy (left.data() + index, left.data() + index + run, leftDest + done);
        std::copy (right.data() + index, right.data() + index + run, rightDest + done);
        done += run;
        index = (index + run) & mask;
    }
}

int StereoHistoryRing::readLatest (float* leftDest, float* rightDest, int numSamples) const
{
    const juce::ScopedLock sl (resizeLock);

    if (capacity <= 0 || numSamples <= 0)
        return 0;

    const auto total = totalWritten.load (std::memory_order_acquire);
    const int m = (int) std::min<std::int64_t> ({ (std::int64_t) capacity, total, (std::int64_t) numSamples });
    const int zeros = numSamples - m;

    std::fill (leftDest, leftDest + zeros, 0.0f);
    std::fill (rightDest, rightDest + zeros, 0.0f);
    copyOut (total - m, leftDest + zeros, rightDest + zeros, m);
    return m;
}

int StereoHistoryRing::readFrom (std::int64_t& cursor, float* leftDest, float* rightDest, int numSamples) const
{
    const juce::ScopedLock sl (resizeLock);

    if (capacity <= 0 || numSamples <= 0)
        return 0;

    const auto total = totalWritten.load (std::memory_order_acquire);
    const auto oldestKept = std::max<std::int64_t> (0, total - capacity);

    if (cursor < oldestKept)
        cursor = oldestKept;

    if (cursor >= total)
        return 0;

    const int m = (int) std::min<std::int64_t> (numSamples, total - cursor);
    copyOut (cursor, leftDest, rightDest, m);
    cursor += m;
    return m;
}
