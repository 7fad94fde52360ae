#include "engine/recording/AudioRecorder.h"
#include "engine/taps/StereoHistoryRing.h"

juce::File getDefaultRecordingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Harmolux Recordings");
}

AudioRecorder::AudioRecorder (StereoHistoryRing& clipHistory)
    : historyRing (clipHistory), folder (getDefaultRecordingsFolder())
{
}

AudioRecorder::~AudioRecorder()
{
    stop();
    writerThread.stopThread (2000);
}

bool AudioRecorder::start (double)
{
    stop();
    return false;
}

void AudioRecorder::stop()
{
    {
        const juce::ScopedLock sl (writerLock);
        activeWriter = nullptr;
    }

    threadedWriter.reset();
    recording.store (false, std::memory_order_release);
}

void AudioRecorder::writeBlock (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (! isRecording() || numSamples <= 0 || buffer.getNumChannels() < 2)
        return;

    const juce::ScopedLock sl (writerLock);
    if (activeWriter != nullptr)
        activeWriter->write (buffer.getArrayOfReadPointers(), juce::jmin (numSamples, buffer.getNumSamples()));
}

juce::File AudioRecorder::grabClip (double)
{
    return {};
}

juce::File AudioRecorder::getLastRecording() const
{
    const juce::ScopedLock sl (recentLock);
    return recentFiles.isEmpty() ? juce::File() : juce::File (recentFiles[0]);
}

juce::File AudioRecorder::getFolder() const
{
    return folder;
}

void AudioRecorder::setFolder (const juce::File& newFolder)
{
    if (newFolder.getFullPathName().isNotEmpty())
        folder = newFolder;
}

juce::File AudioRecorder::makeRecordingFile (const juce::String& prefix) const
{
    return folder.getChildFile (prefix + " " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S") + ".wav");
}

void AudioRecorder::addRecentFile (const juce::File& file)
{
    const juce::ScopedLock sl (recentLock);
    recentFiles.insert (0, file.getFullPathName());
    recentFiles.removeDuplicates (false);

    while (recentFiles.size() > maxRecentFiles)
        recentFiles.remove (recentFiles.size() - 1);
}
