#pragma once

#include <cstdint>

// The one clock that both the picture and the sound of a video take are stamped against.
namespace VideoTakeClock
{
    std::int64_t nowMicros() noexcept;
}

// Places each block of the take's sound on the picture's clock. A pulled block is taken to end
// at the moment it was pulled: the first block is placed exactly (sound from before the first
// frame is dropped); later blocks are moved only when they are off by more than the tolerance,
// so a stall in the processor's audio becomes silence instead of pulling later sound earlier.
class VideoAudioAligner
{
public:
    explicit VideoAudioAligner (double sampleRate, double toleranceSecondsToUse = 0.06) noexcept
        : rate (sampleRate), toleranceSeconds (toleranceSecondsToUse) {}

    // Frames of silence to write before the block (positive), or frames to drop from its front
    // (negative, at most the block), for a block pulled that long after the first frame.
    std::int64_t framesToInsert (std::int64_t pulledFrames, std::int64_t microsSinceFirstFrame) noexcept;

    // Counts what was written to the track, silence included.
    void advance (std::int64_t framesWritten) noexcept { written += framesWritten; }
    std::int64_t getWritten() const noexcept { return written; }

private:
    double rate;
    double toleranceSeconds;
    std::int64_t written = 0;
    bool first = true;
};

// How often the size watchdog looks at a take's file, in milliseconds, so that at the take's
// bit rate the file stops inside the margin between its byte limit and the user's size.
int computeSizeCheckIntervalMs (std::int64_t maxBytes, int videoBitrate, int audioBitrate) noexcept;
