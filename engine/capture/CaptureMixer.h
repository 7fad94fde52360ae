#pragma once

#include "engine/EngineConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

// Mixes audio captured outside the program (desktop playback in slot 1, the audio input in slot 2)
// into the capture mix. Slot 0 is the application's own audio, which the pipeline adds itself.
// Each capture slot is a single-producer, single-consumer ring: a capture thread pushes, the audio
// thread pulls it out resampled to the mix rate, with an adaptive amount of buffering that keeps
// the ring from running dry or filling up.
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
        std::atomic<double> sourceRate { 0.0 };

        int capacity = 1;
        std::atomic<int> readIndex { 0 }, writeIndex { 0 };
        std::vector<float> left, right;
        juce::LagrangeInterpolator leftResampler, rightResampler;

        // Buffering state, audio thread only.
        bool primed = false;
        int targetFill = 0;
        int stableBlocks = 0;

        // A reset asked for by another thread; the audio thread empties the ring when it sees
        // the count move, so no index is rewritten while it is being read.
        std::atomic<unsigned> resetRequests { 0 };
        unsigned resetsDone = 0;
    };

    CaptureMixer();

    // Audio set-up, from prepareToPlay (the audio thread is not pulling then).
    void prepare (double rate, int block);

    // Empties one capture ring (slots 1..7). Safe while the audio thread mixes: the ring is emptied
    // on the audio thread before its next pull of that slot.
    void resetSource (int slot);

    // Producer side, on a capture thread. Frames that do not fit are dropped.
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

    // What a slot holds and aims for, for the options' diagnostics and for tests.
    int getBufferedFrames (int slot) const noexcept;
    int getTargetFill (int slot) const noexcept;
    bool isPrimed (int slot) const noexcept;
    int getCapacity (int slot) const noexcept;
    double getSourceRate (int slot) const noexcept;

private:
    void emptyRing (Slot&) noexcept;
    void mixSlot (Slot&, juce::AudioBuffer<float>& mix, int k) noexcept;

    std::array<Slot, numSlots> slots;
    std::atomic<double> mixRate { EngineConfig::fallbackSampleRate };
    std::atomic<int> mixBlock { 512 };
    std::vector<float> inLeft, inRight, outLeft, outRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureMixer)
};
