#include "engine/recording/AudioRecorder.h"

#include "engine/EngineConfig.h"
#include "engine/taps/StereoHistoryRing.h"

#include <cmath>

namespace
{
    constexpr int numChannels = 2;

    bool isSupportedBitDepth (int bits) noexcept
    {
        return bits == 16 || bits == 24 || bits == 32;
    }

    // Stands between the writer thread and the WAV writer to count writes that failed: JUCE's
    // threaded writer drops the result of every write. The final flush is checked on the stream
    // itself, which notes any failed write to the disk.
    class CheckedWavWriter final : public juce::AudioFormatWriter
    {
    public:
        CheckedWavWriter (std::unique_ptr<juce::AudioFormatWriter> wav, juce::FileOutputStream& fileStream,
                          std::shared_ptr<AudioRecorder::TakeCounters> takeCounters)
            : juce::AudioFormatWriter (nullptr, wav->getFormatName(), wav->getSampleRate(),
                                       (unsigned int) wav->getNumChannels(), (unsigned int) wav->getBitsPerSample()),
              inner (std::move (wav)), stream (fileStream), counters (std::move (takeCounters))
        {
            usesFloatingPointData = inner->isFloatingPoint();
        }

        ~CheckedWavWriter() override
        {
            inner->flush();
            if (stream.getStatus().failed())
                counters->failedWrites.fetch_add (1, std::memory_order_relaxed);
        }

        bool write (const int** samplesToWrite, int numSamples) override
        {
            const auto ok = inner->write (samplesToWrite, numSamples);
            if (! ok)
                counters->failedWrites.fetch_add (1, std::memory_order_relaxed);
            return ok;
        }

        bool flush() override
        {
            const auto ok = inner->flush() && stream.getStatus().wasOk();
            if (! ok)
                counters->failedWrites.fetch_add (1, std::memory_order_relaxed);
            return ok;
        }

    private:
        std::unique_ptr<juce::AudioFormatWriter> inner;
        juce::FileOutputStream& stream;
        std::shared_ptr<AudioRecorder::TakeCounters> counters;
    };

    // A WAV writer on a new file; null when the folder or file cannot be made, or the format
    // refuses the depth. An existing file is never opened: the stream would append to it.
    std::unique_ptr<juce::AudioFormatWriter> createWavWriter (const juce::File& file, double sampleRate, int bitDepth,
                                                              std::shared_ptr<AudioRecorder::TakeCounters> counters)
    {
        if (! isSupportedBitDepth (bitDepth) || sampleRate <= 0.0 || file.exists())
            return {};

        (void) file.getParentDirectory().createDirectory();

        auto stream = std::make_unique<juce::FileOutputStream> (file, AudioRecorder::streamBufferBytes);
        if (stream->failedToOpen() || stream->getStatus().failed())
            return {};

        auto& streamRef = *stream;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitDepth, {}, 0));
        if (writer == nullptr)
            return {};

        stream.release(); // the writer owns it now
        return std::make_unique<CheckedWavWriter> (std::move (writer), streamRef, std::move (counters));
    }
}

juce::File chooseRecordingsFolder (const juce::File& musicFolder, const juce::File& appDataFolder)
{
    const auto musicPath = musicFolder.getFullPathName();
    if (musicPath.isNotEmpty() && juce::File::isAbsolutePath (musicPath))
        return musicFolder.getChildFile ("Harmolux Recordings");

    return appDataFolder.getChildFile (EngineConfig::productFolderName).getChildFile ("Harmolux Recordings");
}

juce::File getDefaultRecordingsFolder()
{
    return chooseRecordingsFolder (juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                   juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

juce::File makeUniqueRecordingFile (const juce::File& folder, const juce::String& prefix,
                                    const juce::String& timeText, const juce::String& extension)
{
    const auto name = prefix + " " + timeText;
    const auto file = folder.getChildFile (name + extension);
    return file.exists() ? folder.getNonexistentChildFile (name, extension, true) : file;
}

//==============================================================================
AudioRecorder::AudioRecorder (StereoHistoryRing& clipHistory)
    : historyRing (clipHistory), folder (getDefaultRecordingsFolder()),
      clock ([] { return juce::Time::getCurrentTime(); })
{
}

AudioRecorder::~AudioRecorder()
{
    stop();
    writerThread.stopThread (2000);
}

void AudioRecorder::setClock (std::function<juce::Time()> newClock)
{
    if (newClock != nullptr)
        clock = std::move (newClock);
}

bool AudioRecorder::start (double sampleRate)
{
    stop();

    if (sampleRate <= 0.0)
        return false;

    if (! isSupportedBitDepth (bitDepth))
    {
        juce::Logger::writeToLog ("Recording: " + juce::String (bitDepth) + "-bit WAV is not supported; no take started.");
        return false;
    }

    const auto file = makeRecordingFile ("Harmolux Recording");
    auto counters = std::make_shared<TakeCounters>();
    auto writer = createWavWriter (file, sampleRate, bitDepth, counters);
    if (writer == nullptr)
    {
        juce::Logger::writeToLog ("Recording: could not create " + file.getFullPathName());
        return false;
    }

    if (! writerThread.isThreadRunning())
        writerThread.startThread();

    auto newWriter = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (writer.release(), writerThread, fifoFrames);

    {
        const juce::ScopedLock sl (writerLock);
        std::swap (threadedWriter, newWriter);
        activeWriter = threadedWriter.get();
        takeCounters = std::move (counters);
    }

    currentFile = file;
    recording.store (true, std::memory_order_release);
    return true;
}

void AudioRecorder::stop()
{
    {
        const juce::ScopedLock sl (writerLock);
        activeWriter = nullptr;
    }

    // Deleting the threaded writer writes out what is left in its queue and closes the file.
    threadedWriter.reset();

    if (! recording.exchange (false, std::memory_order_acq_rel) || currentFile == juce::File())
        return;

    AudioTakeReport report;
    report.file = currentFile;
    if (takeCounters != nullptr)
    {
        report.droppedBlocks = takeCounters->droppedBlocks.load();
        report.failedWrites = takeCounters->failedWrites.load();
    }
    lastTake = report;

    if (report.droppedBlocks > 0 || report.failedWrites > 0)
        juce::Logger::writeToLog ("Recording: " + report.file.getFullPathName() + " lost "
                                  + juce::String (report.droppedBlocks) + " blocks (writer queue full) and had "
                                  + juce::String (report.failedWrites) + " failed writes.");

    // A take with failed writes is incomplete: it is not offered as the newest recording.
    if (! report.failed())
        addRecentFile (currentFile);
}

void AudioRecorder::writeBlock (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (! isRecording() || numSamples <= 0 || buffer.getNumChannels() < numChannels)
        return;

    // The lock is only ever held by start and stop while they swap the writer; the audio thread
    // does not wait for them, and a block that meets that moment belongs to no take.
    const juce::ScopedTryLock sl (writerLock);
    if (! sl.isLocked())
        return;

    if (activeWriter != nullptr
        && ! activeWriter->write (buffer.getArrayOfReadPointers(), juce::jmin (numSamples, buffer.getNumSamples())))
    {
        if (takeCounters != nullptr)
            takeCounters->droppedBlocks.fetch_add (1, std::memory_order_relaxed);
    }
}

juce::File AudioRecorder::grabClip (double seconds)
{
    const auto rate = historyRing.getSampleRate();
    if (rate <= 0.0 || ! std::isfinite (seconds))
        return {};

    const auto wanted = (std::int64_t) std::llrint (juce::jmax (0.0, seconds) * rate);
    const auto frames = (int) juce::jmin ((std::int64_t) historyRing.getCapacity(), historyRing.getTotalWritten(), wanted);
    if (frames < 1)
        return {};

    juce::AudioBuffer<float> clip (numChannels, frames);
    historyRing.readLatest (clip.getWritePointer (0), clip.getWritePointer (1), frames);

    const auto file = makeRecordingFile ("Harmolux Clip");
    auto counters = std::make_shared<TakeCounters>();
    auto writer = createWavWriter (file, rate, bitDepth, counters);
    if (writer == nullptr)
    {
        juce::Logger::writeToLog ("Recording: could not create " + file.getFullPathName());
        return {};
    }

    const auto written = writer->writeFromAudioSampleBuffer (clip, 0, frames);
    writer.reset();

    if (! written || counters->failedWrites.load() > 0)
    {
        juce::Logger::writeToLog ("Recording: could not write the clip " + file.getFullPathName());
        return {};
    }

    addRecentFile (file);
    return file;
}

juce::File AudioRecorder::getLastRecording() const
{
    const juce::ScopedLock sl (recentLock);
    return recentFiles.isEmpty() ? juce::File() : juce::File (recentFiles[0]);
}

AudioTakeReport AudioRecorder::getLastTakeReport() const
{
    return lastTake;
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
    return makeUniqueRecordingFile (folder, prefix, clock().formatted ("%Y-%m-%d %H-%M-%S"), ".wav");
}

void AudioRecorder::addRecentFile (const juce::File& file)
{
    const juce::ScopedLock sl (recentLock);
    recentFiles.insert (0, file.getFullPathName());
    recentFiles.removeDuplicates (false);

    while (recentFiles.size() > maxRecentFiles)
        recentFiles.remove (recentFiles.size() - 1);
}
