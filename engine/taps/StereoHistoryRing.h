#pragma once

#include "engine/EngineConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

// The last seconds of the capture mix. The audio thread is the only writer and never waits;
// readers copy, bounded by the count of frames written, so they never see stale frames.
class StereoHistoryRing
{
public:
    static constexpr double minSeconds = 1.0;
    static constexpr double maxSeconds = 600.0;
    static constexpr int minCapacity = 32768;

    StereoHistoryRing() = default;

    // From prepareToPlay, never while push runs.
    void prepare (double rate, double seconds);

    // Audio thread.
    void push (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    // The newest frames, right-aligned in the n-frame destinations (zeros before them); returns how many.
    int readLatest (float* leftDest, float* rightDest, int numSamples) const;

    // Frames from the cursor on (a position in the count of frames written); advances the cursor.
    int readFrom (std::int64_t& cursor, float* leftDest, float* rightDest, int numSamples) const;

    int getCapacity() const noexcept { return capacity; }
    int getMask() const noexcept { return mask; }
    int getWritePosition() const noexcept { return writePosition.load (std::memory_order_relaxed); }
    std::int64_t getTotalWritten() const noexcept { return totalWritten.load (std::memory_order_acquire); }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    void copyOut (std::int64_t firstFrame, float* leftDest, float* rightDest, int numFrames) const noexcept;

    int capacity = 0;
    int mask = 0;
    std::vector<float> left, right;
    std::atomic<int> writePosition { 0 };
    std::atomic<std::int64_t> totalWritten { 0 };
    double sampleRate = EngineConfig::fallbackSampleRate;

    // Keeps a reader from copying while prepare resizes the vectors; push never takes it.
    juce::CriticalSection resizeLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoHistoryRing)
};
