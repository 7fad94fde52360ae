#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

// What one video file holds: BGRA frames of the input size, encoded as H.264 at the encoded size,
// and, when asked for, an AAC track of interleaved stereo floats.
struct VideoWriterFormat
{
    juce::File file;                 // ".mov" writes a QuickTime file, anything else MPEG-4
    int inputWidth = 0, inputHeight = 0;
    int encodedWidth = 0, encodedHeight = 0;
    int fps = 60;
    int videoBitrate = 0;            // 0: encoded width × height × fps / 8
    bool withAudio = true;
    int sampleRate = 48000;
    int audioBitrate = 0;            // 0: 192000
    // Encode without look-ahead, so that the file's size follows what was encoded at once (for
    // takes with a size limit; costs some picture quality at the same bit rate).
    bool predictableSize = false;
};

// Encodes and writes one take. Frames and audio may come from two threads at once; open and
// finish are called while neither writes.
class VideoFileWriter
{
public:
    VideoFileWriter();
    ~VideoFileWriter();

    // Empty when the file is being written; otherwise the sentence that says what failed, and
    // nothing is left on disk.
    juce::String open (const VideoWriterFormat& format);

    // One frame, timeMicros after the take's first frame (later frames must come later).
    bool writeVideoFrame (const std::uint8_t* bgra, int strideBytes, std::int64_t timeMicros);

    // Appends to the sound track; silence fills a gap of that many frames.
    bool writeAudio (const float* interleavedStereo, int frames);
    bool writeSilence (int frames);

    // Drains the encoders and completes the file; true when it was written with at least one frame.
    bool finish();

    bool isOpen() const noexcept;
    int getVideoFramesWritten() const noexcept;
    std::int64_t getAudioFramesWritten() const noexcept;

    // The file's size once what is written so far, what the encoders still hold and the given
    // number of frames not yet handed over land in it.
    std::int64_t getProjectedBytes (int framesStillToCome = 0) const noexcept;

    // The bit rates in use, bits per second.
    int getVideoBitrate() const noexcept;
    int getAudioBitrate() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (VideoFileWriter)
};
