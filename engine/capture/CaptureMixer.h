#pragma once

#include "engine/EngineConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// Mixes audio captured outside the program (desktop playback in slot 1, the audio input in slot 2)
// into the capture mix. Slot 0 is the application's own audio, which the pipeline adds itself.
class CaptureMixer
{
public:
    static constexpr int numSlots = 8;
    static constexpr int appSlot = 0;
    static constexpr int desktopSlot = 1;
    static constexpr int inputSlot = 2;

    struct Slot
    {
        std::atomic<bool> active { false };
        std::atomic<float> gain { 1.0f };
    };

    CaptureMixer();

    // Audio set-up, from prepareToPlay.
    void prepare (double rate, int block);

    // Empties one capture ring (slots 1..7).
    void resetSource (int slot);

    // Producer side, on a capture thread. The rings come with the capture sources; until then
    // pushed audio is dropped.
    void push (int slot, const float* const* channels, int numChannels, int numFrames, double sourceRate);

    // Consumer side, on the audio thread: adds the active captured sources to channels 0 and 1.
    void mixInto (juce::AudioBuffer<float>& mix, int numSamples) noexcept;

    bool isActive (int slot) const noexcept;
    void setActive (int slot, bool shouldBeActive) noexcept;
    float getGain (int slot) const noexcept;
    void setGain (int slot, float newGain) noexcept;
    bool isAnyCaptureActive() const noexcept;

    double getMixRate() const noexcept { return mixRate.load (std::memory_order_relaxed); }
    int getMixBlock() const noexcept { return mixBlock.load (std::memory_order_relaxed); }

private:
    std::array<Slot, numSlots> slots;
    std::atomic<double> mixRate { EngineConfig::fallbackSampleRate };
    std::atomic<int> mixBlock { 512 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureMixer)
};
