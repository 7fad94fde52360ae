#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

class StereoHistoryRing;

// The Music folder's "Harmolux Recordings", shared by the audio and MIDI recorders.
juce::File getDefaultRecordingsFolder();

// WAV takes of the capture mix and clips from the clip history. Until the writer exists no take
// starts, so writeBlock never has anything to write.
class AudioRecorder
{
public:
    explicit AudioRecorder (StereoHistoryRing& clipHistory);
    ~AudioRecorder();

    bool start (double sampleRate);
    void stop();
    bool isRecording() const noexcept { return recording.load (std::memory_order_acquire); }

    // Audio thread: appends a block to the running take.
    void writeBlock (const juce::AudioBuffer<float>& buffer, int numSamples);

    juce::File grabClip (double seconds);
    juce::File getLastRecording() const;
    juce::File getFolder() const;
    void setFolder (const juce::File& newFolder);

    // The folder's child prefix + " " + the local time + ".wav".
    juce::File makeRecordingFile (const juce::String& prefix) const;

    // Newest first, without duplicates, at most maxRecentFiles entries.
    void addRecentFile (const juce::File& file);

    static constexpr int maxRecentFiles = 10;

    int bitDepth = 32;
    double clipSeconds = 15.0;

private:
    StereoHistoryRing& historyRing;
    juce::File folder;
    juce::TimeSliceThread writerThread { "Harmolux Recorder" };
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> threadedWriter;
    juce::AudioFormatWriter::ThreadedWriter* activeWriter = nullptr;
    juce::CriticalSection writerLock;
    std::atomic<bool> recording { false };
    juce::File currentFile;
    juce::CriticalSection recentLock;
    juce::StringArray recentFiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRecorder)
};
