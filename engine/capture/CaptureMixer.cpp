#include "engine/capture/CaptureMixer.h"

namespace
{
    bool isSlot (int slot) noexcept { return slot >= 0 && slot < CaptureMixer::numSlots; }
}

CaptureMixer::CaptureMixer()
{
    slots[(size_t) appSlot].active.store (true);
}

void CaptureMixer::prepare (double rate, int block)
{
    mixRate.store (rate > 0.0 ? rate : EngineConfig::fallbackSampleRate, std::memory_order_relaxed);
    mixBlock.store (block < 2 ? 1 : block, std::memory_order_relaxed);
}

void CaptureMixer::resetSource (int) {}

void CaptureMixer::push (int, const float* const*, int, int, double) {}

void CaptureMixer::mixInto (juce::AudioBuffer<float>&, int) noexcept {}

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
