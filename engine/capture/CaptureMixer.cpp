/*
 * Carries captured stereo audio from capture threads to the audio thread through one ring per
 * slot, resamples it and adds it to the mix. push copies frames in and then publishes writeIndex;
 * mixInto carries out pending resets, skips inactive slots and hands the others to mixSlot, which
 * waits for a cushion, corrects drift, resamples and publishes readIndex. While audio runs each
 * index has a single writer, and that is what lets the two sides work without a lock. prepare sets
 * the sizes first: until then push drops its frames and mixInto adds nothing.
 */
#include "engine/capture/CaptureMixer.h"

#include <cmath>
#include <cstring>

namespace
{
    bool isSlot (int slot) noexcept { return slot >= 0 && slot < CaptureMixer::numSlots; }
    bool isCaptureSlot (int slot) noexcept { return slot >= 1 && slot < CaptureMixer::numSlots; }

    constexpr int minimumCapacity = 16384;
    // Frames the resampler may read beyond its exact share of a block.
    constexpr int resamplerMargin = 4;
    // Each pull copies at most this many blocks of source frames (plus a few) into the scratch.
    constexpr int scratchBlocks = 8;
    constexpr int scratchExtra = 8;

    // Rounds up to a power of two that holds at least one second at the mix rate: 48000 gives
    // 65536, while 8000 is first lifted to 16384 and stays there.
    int ringCapacityFor (double rate) noexcept
    {
        const int wanted = juce::jmax ((int) rate, minimumCapacity);
        int capacity = 1;
        while (capacity < wanted)
            capacity <<= 1;
        return capacity;
    }

    // The second addition and modulo cover a write index that has wrapped: write 10, read 16380
    // and capacity 16384 give 14. Equal indices mean empty, so a ring holds at most capacity - 1
    // frames.
    int framesHeld (int write, int read, int capacity) noexcept
    {
        return ((write - read) % capacity + capacity) % capacity;
    }
}

CaptureMixer::CaptureMixer()
{
    slots[(size_t) appSlot].active.store (true);
}

void CaptureMixer::prepare (double rate, int block)
{
    // mixSlot divides by this rate, so zero, negative and non-finite values are replaced here.
    const double newRate = rate > 0.0 && std::isfinite (rate) ? rate : EngineConfig::fallbackSampleRate;
    const int newBlock = block < 2 ? 1 : block;
    mixRate.store (newRate, std::memory_order_relaxed);
    mixBlock.store (newBlock, std::memory_order_relaxed);

    const int capacity = ringCapacityFor (newRate);

    for (auto& slot : slots)
    {
        slot.capacity = capacity;
        slot.left.assign ((size_t) capacity, 0.0f);
        slot.right.assign ((size_t) capacity, 0.0f);
        slot.readIndex.store (0, std::memory_order_relaxed);
        slot.writeIndex.store (0, std::memory_order_relaxed);
        // Requests made so far are met by the emptying below; marking them done keeps the next
        // mixInto from emptying the ring again.
        slot.resetsDone = slot.resetRequests.load (std::memory_order_relaxed);
        emptyRing (slot);
    }

    // A block of 512 gives 4104 frames, enough for a source running at eight times the mix rate
    // (4096 frames plus the margin of 4).
    const auto scratchSize = (size_t) (scratchBlocks * newBlock + scratchExtra);
    inLeft.assign (scratchSize, 0.0f);
    inRight.assign (scratchSize, 0.0f);
    outLeft.assign ((size_t) newBlock, 0.0f);
    outRight.assign ((size_t) newBlock, 0.0f);
}

void CaptureMixer::emptyRing (Slot& slot) noexcept
{
    // Only the consumer moves the read index: catching up with the writer empties the ring
    // without touching the producer's side.
    slot.readIndex.store (slot.writeIndex.load (std::memory_order_acquire), std::memory_order_release);
    // The resamplers remember recent input for interpolation; without a reset, old audio would
    // leak into the first new samples. A targetFill of 0 makes mixSlot start again from its lowest
    // cushion.
    slot.leftResampler.reset();
    slot.rightResampler.reset();
    slot.primed = false;
    slot.targetFill = 0;
    slot.stableBlocks = 0;
}

void CaptureMixer::resetSource (int slot)
{
    if (isCaptureSlot (slot))
        slots[(size_t) slot].resetRequests.fetch_add (1, std::memory_order_release);
}

void CaptureMixer::push (int slotIndex, const float* const* channels, int numChannels, int numFrames, double sourceRate)
{
    if (! isCaptureSlot (slotIndex) || channels == nullptr || numChannels < 1 || numFrames < 1)
        return;

    auto& slot = slots[(size_t) slotIndex];

    if (sourceRate > 0.0 && std::isfinite (sourceRate))
        slot.sourceRate.store (sourceRate, std::memory_order_relaxed);

    const float* left = channels[0];
    const float* right = numChannels >= 2 ? channels[1] : channels[0];
    if (left == nullptr)
        return;
    if (right == nullptr)
        right = left;

    // Before prepare the capacity is 1 and the vectors are empty, so frames are dropped here.
    const int capacity = slot.capacity;
    if (capacity < 2 || (int) slot.left.size() != capacity)
        return;

    // Acquiring readIndex ensures that the consumer has finished copying frames before their room
    // is overwritten.
    const int write = slot.writeIndex.load (std::memory_order_relaxed);
    const int read = slot.readIndex.load (std::memory_order_acquire);
    const int space = capacity - 1 - framesHeld (write, read, capacity);
    const int n = juce::jmin (space, numFrames);
    if (n <= 0)
        return;

    // A write that crosses the end is split: at index 16300 of 16384, 200 frames become 84 here
    // and 116 at the start of the ring.
    const int first = juce::jmin (n, capacity - write);
    std::memcpy (slot.left.data() + write, left, sizeof (float) * (size_t) first);
    std::memcpy (slot.right.data() + write, right, sizeof (float) * (size_t) first);

    if (n > first)
    {
        std::memcpy (slot.left.data(), left + first, sizeof (float) * (size_t) (n - first));
        std::memcpy (slot.right.data(), right + first, sizeof (float) * (size_t) (n - first));
    }

    // Published last, so a consumer that sees the new index also sees the samples behind it.
    slot.writeIndex.store ((write + n) % capacity, std::memory_order_release);
}

void CaptureMixer::mixInto (juce::AudioBuffer<float>& mix, int numSamples) noexcept
{
    const int k = juce::jmin (numSamples, (int) outLeft.size(), mix.getNumSamples());
    if (k <= 0 || mix.getNumChannels() < 2)
        return;

    for (int s = 1; s < numSlots; ++s)
    {
        auto& slot = slots[(size_t) s];

        const auto requests = slot.resetRequests.load (std::memory_order_acquire);
        // Handled before the active test, so an inactive slot is emptied too. Several requests
        // since the last block collapse into one emptying.
        if (requests != slot.resetsDone)
        {
            slot.resetsDone = requests;
            emptyRing (slot);
        }

        if (! slot.active.load (std::memory_order_relaxed))
        {
            // The ring is not drained while inactive. Once active again, the slot has to rebuild
            // its cushion, and mixSlot drops any surplus of old frames.
            slot.primed = false;
            continue;
        }

        mixSlot (slot, mix, k);
    }
}

void CaptureMixer::mixSlot (Slot& slot, juce::AudioBuffer<float>& mix, int k) noexcept
{
    const double sourceRate = slot.sourceRate.load (std::memory_order_relaxed);
    const int capacity = slot.capacity;
    if (sourceRate <= 0.0 || capacity < 2)
        return;

    const double rate = mixRate.load (std::memory_order_relaxed);
    const int block = mixBlock.load (std::memory_order_relaxed);
    const double ratio = sourceRate / rate;

    int read = slot.readIndex.load (std::memory_order_relaxed);
    int available = framesHeld (slot.writeIndex.load (std::memory_order_acquire), read, capacity);

    // With both rates at 48000 and blocks of 512: need is 516, low 512, high 7200, step 256, and
    // stableLimit 375 blocks, about four seconds.
    const int need = (int) std::ceil (ratio * k) + resamplerMargin;
    const int low = juce::jmax (block, (int) std::floor (0.008 * sourceRate));
    const int high = juce::jmax (4 * block, (int) std::floor (0.15 * sourceRate));
    const int step = juce::jmax (block / 2, (int) std::floor (0.004 * sourceRate));
    const int stableLimit = juce::jmax (64, (int) std::floor (rate * 4.0 / juce::jmax (k, 1)));

    if (slot.targetFill <= 0)
        slot.targetFill = low;
    slot.targetFill = juce::jlimit (low, high, slot.targetFill);

    // A slot stays silent until it holds the cushion plus one block's need, 1028 frames in the
    // example above, so that it does not run dry again at once.
    if (! slot.primed)
    {
        if (available < slot.targetFill + need)
            return;

        slot.primed = true;
        slot.stableBlocks = 0;
    }

    if (available < need)
    {
        // Ran dry: wait until a larger cushion has built up.
        slot.targetFill = juce::jmin (slot.targetFill + step, high);
        slot.primed = false;
        slot.stableBlocks = 0;
        return;
    }

    if (available > slot.targetFill + block + need)
    {
        // The producer runs fast: drop the oldest frames in one step, back to the target.
        read = (read + available - slot.targetFill - need) % capacity;
        slot.readIndex.store (read, std::memory_order_release);
        available = slot.targetFill + need;
        slot.stableBlocks = 0;
    }
    else if (++slot.stableBlocks >= stableLimit)
    {
        // After a long run without a correction the cushion shrinks by one step, which wins back
        // the delay that earlier dropouts added.
        slot.targetFill = juce::jmax (low, slot.targetFill - step);
        slot.stableBlocks = 0;
    }

    const int taken = juce::jmin ((int) inLeft.size(), available);
    const int first = juce::jmin (taken, capacity - read);
    std::memcpy (inLeft.data(), slot.left.data() + read, sizeof (float) * (size_t) first);
    std::memcpy (inRight.data(), slot.right.data() + read, sizeof (float) * (size_t) first);

    if (taken > first)
    {
        std::memcpy (inLeft.data() + first, slot.left.data(), sizeof (float) * (size_t) (taken - first));
        std::memcpy (inRight.data() + first, slot.right.data(), sizeof (float) * (size_t) (taken - first));
    }

    // The resampler is told how much input there is: at extreme rate ratios a block needs more
    // source frames than the scratch holds, and it then reads zeros instead of past the scratch.
    const int used = slot.leftResampler.process (ratio, inLeft.data(), outLeft.data(), k, taken, 0);
    slot.rightResampler.process (ratio, inRight.data(), outRight.data(), k, taken, 0);

    // Releases just the frames the resampler consumed, so the margin is read again next time. Both
    // channels run with the same ratio and counts, so the left result serves for both, and the cap
    // keeps the read index from passing the writer.
    slot.readIndex.store ((read + juce::jmin (taken, used)) % capacity, std::memory_order_release);

    const float gain = slot.gain.load (std::memory_order_relaxed);
    juce::FloatVectorOperations::addWithMultiply (mix.getWritePointer (0), outLeft.data(), gain, k);
    juce::FloatVectorOperations::addWithMultiply (mix.getWritePointer (1), outRight.data(), gain, k);
}

bool CaptureMixer::isActive (int slot) const noexcept
{
    return isSlot (slot) && slots[(size_t) slot].active.load (std::memory_order_relaxed);
}

void CaptureMixer::setActive (int slot, bool shouldBeActive) noexcept
{
    if (isSlot (slot))
        slots[(size_t) slot].active.store (shouldBeActive, std::memory_order_relaxed);
}

float CaptureMixer::getGain (int slot) const noexcept
{
    return isSlot (slot) ? slots[(size_t) slot].gain.load (std::memory_order_relaxed) : 1.0f;
}

void CaptureMixer::setGain (int slot, float newGain) noexcept
{
    // A non-finite gain is ignored, because it would spoil every sample it is multiplied into.
    if (isSlot (slot) && std::isfinite (newGain))
        slots[(size_t) slot].gain.store (newGain, std::memory_order_relaxed);
}

bool CaptureMixer::isAnyCaptureActive() const noexcept
{
    for (int slot = 1; slot < numSlots; ++slot)
        if (isActive (slot))
            return true;

    return false;
}

int CaptureMixer::getBufferedFrames (int slot) const noexcept
{
    if (! isSlot (slot))
        return 0;

    const auto& s = slots[(size_t) slot];
    return framesHeld (s.writeIndex.load (std::memory_order_acquire), s.readIndex.load (std::memory_order_acquire),
                       juce::jmax (1, s.capacity));
}

int CaptureMixer::getTargetFill (int slot) const noexcept
{
    return isSlot (slot) ? slots[(size_t) slot].targetFill : 0;
}

bool CaptureMixer::isPrimed (int slot) const noexcept
{
    return isSlot (slot) && slots[(size_t) slot].primed;
}

int CaptureMixer::getCapacity (int slot) const noexcept
{
    return isSlot (slot) ? slots[(size_t) slot].capacity : 0;
}

double CaptureMixer::getSourceRate (int slot) const noexcept
{
    return isSlot (slot) ? slots[(size_t) slot].sourceRate.load (std::memory_order_relaxed) : 0.0;
}
