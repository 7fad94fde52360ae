#include "engine/recording/MidiPerformanceRecorder.h"
#include "engine/recording/AudioRecorder.h"

MidiPerformanceRecorder::MidiPerformanceRecorder()
    : ring ((size_t) ringCapacity), folder (getDefaultRecordingsFolder())
{
}

MidiPerformanceRecorder::~MidiPerformanceRecorder() = default;

void MidiPerformanceRecorder::start (double newBpm, double newSampleRate, int newNumerator, int newDenominator)
{
    if (isRecording())
        return;

    {
        const juce::ScopedLock sl (lock);
        drained.clear();
    }

    readIndex.store (0);
    writeIndex.store (0);
    bpm = newBpm > 0.0 ? newBpm : 120.0;
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    numerator = newNumerator > 0 ? newNumerator : 4;
    denominator = newDenominator > 0 ? newDenominator : 4;
    recording.store (true, std::memory_order_release);
}

void MidiPerformanceRecorder::pushMessage (std::int64_t samplePosition, const juce::MidiMessage& message) noexcept
{
    pushMessage (samplePosition, message.getRawData(), message.getRawDataSize());
}

void MidiPerformanceRecorder::pushMessage (std::int64_t samplePosition, const juce::uint8* data, int size) noexcept
{
    if (data == nullptr || size < 1 || size > 3)
        return;

    const int write = writeIndex.load (std::memory_order_relaxed);
    const int next = (write + 1) % capacity;
    if (next == readIndex.load (std::memory_order_acquire))
        return;

    auto& slot = ring[(size_t) write];
    slot.samplePosition = samplePosition;
    slot.length = (std::uint8_t) size;
    for (int i = 0; i < 3; ++i)
        slot.bytes[i] = i < size ? data[i] : 0;

    writeIndex.store (next, std::memory_order_release);
}

void MidiPerformanceRecorder::drain()
{
    const juce::ScopedLock sl (lock);
    int read = readIndex.load (std::memory_order_relaxed);
    const int write = writeIndex.load (std::memory_order_acquire);

    while (read != write)
    {
        drained.push_back (ring[(size_t) read]);
        read = (read + 1) % capacity;
    }

    readIndex.store (read, std::memory_order_release);
}

juce::File MidiPerformanceRecorder::stopAndSave()
{
    if (! isRecording())
        return {};

    drain();
    recording.store (false, std::memory_order_release);
    return {};
}

juce::File MidiPerformanceRecorder::getFolder() const
{
    const juce::ScopedLock sl (lock);
    return folder;
}

void MidiPerformanceRecorder::setFolder (const juce::File& newFolder)
{
    const juce::ScopedLock sl (lock);
    if (newFolder.getFullPathName().isNotEmpty())
        folder = newFolder;
}

std::vector<RecordedMidiEvent> MidiPerformanceRecorder::getDrainedEvents() const
{
    const juce::ScopedLock sl (lock);
    return drained;
}
