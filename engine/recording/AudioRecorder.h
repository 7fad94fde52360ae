#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>

class StereoHistoryRing;

// The Music folder's "Harmolux Recordings", shared by the audio and MIDI recorders.
juce::File getDefaultRecordingsFolder();

// The same rule for given folders: a music folder that could not be found (an empty or relative
// path) gives the application-data folder's Harmolux folder instead, never a path resolved
// against an empty parent.
juce::File chooseRecordingsFolder (const juce::File& musicFolder, const juce::File& appDataFolder);

// prefix + " " + the time + extension in the folder; a name that is taken gets a number, so no
// recording ever replaces another.
juce::File makeUniqueRecordingFile (const juce::File& folder, const juce::String& prefix,
                                    const juce::String& timeText, const juce::String& extension);

// What became of the last take: blocks the audio thread dropped because the writer's queue was
// full, and writes to disk that failed. A take with failed writes is incomplete.
struct AudioTakeReport
{
    juce::File file;
    int droppedBlocks = 0;
    int failedWrites = 0;

    bool failed() const noexcept { return failedWrites > 0; }
};

// WAV takes of the capture mix, streamed by a background writer, and clips of the newest seconds
// of the clip history, written at once on the calling thread.
class AudioRecorder
{
public:
    explicit AudioRecorder (StereoHistoryRing& clipHistory);
    ~AudioRecorder();

    // Message thread. False (and nothing running) for a rate not above 0, a bit depth other than
    // 16, 24 or 32, or a file that cannot be created.
    bool start (double sampleRate);
    // Ends the running take (the queue is written out first), logs what it lost and lists the file.
    void stop();
    bool isRecording() const noexcept { return recording.load (std::memory_order_acquire); }

    // Audio thread: appends a block to the running take without waiting; a block the queue has
    // no room for is dropped whole and counted.
    void writeBlock (const juce::AudioBuffer<float>& buffer, int numSamples);

    // The newest seconds of the clip history (at most what it holds) as a new WAV file; an empty
    // File when nothing was written.
    juce::File grabClip (double seconds);
    juce::File getLastRecording() const;
    AudioTakeReport getLastTakeReport() const;
    juce::File getFolder() const;
    void setFolder (const juce::File& newFolder);

    // A new file in the folder: prefix + " " + the local time + ".wav", numbered when taken.
    juce::File makeRecordingFile (const juce::String& prefix) const;

    // Newest first, without duplicates, at most maxRecentFiles entries.
    void addRecentFile (const juce::File& file);

    // The clock that names the files; the system's local time unless replaced.
    void setClock (std::function<juce::Time()> newClock);

    static constexpr int maxRecentFiles = 10;
    static constexpr int fifoFrames = 65536;
    static constexpr int streamBufferBytes = 32768;

    int bitDepth = 32;
    double clipSeconds = 15.0;

    // Counts shared by the audio thread, the writer thread and stop.
    struct TakeCounters
    {
        std::atomic<int> droppedBlocks { 0 }, failedWrites { 0 };
    };

private:
    StereoHistoryRing& historyRing;
    juce::File folder;
    juce::TimeSliceThread writerThread { "Harmolux Recorder" };
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> threadedWriter;
    juce::AudioFormatWriter::ThreadedWriter* activeWriter = nullptr;
    juce::CriticalSection writerLock;
    std::atomic<bool> recording { false };
    juce::File currentFile;
    std::shared_ptr<TakeCounters> takeCounters;
    AudioTakeReport lastTake;
    juce::CriticalSection recentLock;
    juce::StringArray recentFiles;
    std::function<juce::Time()> clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRecorder)
};
