#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

struct RecordedMidiEvent
{
    std::int64_t samplePosition = 0;
    std::uint8_t bytes[3] {};
    std::uint8_t length = 0;
};

// MIDI takes: the audio thread queues the block's messages into a single-producer ring that a
// drain empties. Until the file writer exists a take keeps its drained events in memory only.
class MidiPerformanceRecorder
{
public:
    static constexpr int ringCapacity = 16384;

    MidiPerformanceRecorder();
    ~MidiPerformanceRecorder();

    void start (double bpm, double sampleRate, int numerator, int denominator);

    // Audio thread: keeps messages of 1 to 3 bytes; drops them when the ring is full.
    void pushMessage (std::int64_t samplePosition, const juce::MidiMessage& message) noexcept;
    // The same from a MIDI buffer's raw bytes, so a long message is rejected without a heap copy.
    void pushMessage (std::int64_t samplePosition, const juce::uint8* data, int numBytes) noexcept;

    // Moves the queued messages out of the ring.
    void drain();

    juce::File stopAndSave();
    bool isRecording() const noexcept { return recording.load (std::memory_order_acquire); }

    juce::File getFolder() const;
    void setFolder (const juce::File& newFolder);

    // The messages drained since the take started, in order.
    std::vector<RecordedMidiEvent> getDrainedEvents() const;

private:
    std::vector<RecordedMidiEvent> ring;
    const int capacity = ringCapacity;
    std::atomic<int> readIndex { 0 }, writeIndex { 0 };
    std::atomic<bool> recording { false };
    double bpm = 120.0, sampleRate = 48000.0;
    int numerator = 4, denominator = 4;
    std::vector<RecordedMidiEvent> drained;
    juce::File folder;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPerformanceRecorder)
};
