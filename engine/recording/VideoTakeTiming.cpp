#include "engine/recording/VideoTakeTiming.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cmath>

std::int64_t VideoTakeClock::nowMicros() noexcept
{
    using namespace std::chrono;
    return duration_cast<microseconds> (steady_clock::now().time_since_epoch()).count();
}

//==============================================================================
std::int64_t VideoAudioAligner::framesToInsert (std::int64_t pulledFrames, std::int64_t microsSinceFirstFrame) noexcept
{
    // The pulled block ends now; where it would start on the picture's clock.
    const auto blockEnd = (std::int64_t) std::llround ((double) juce::jmax<std::int64_t> (0, microsSinceFirstFrame) * rate / 1.0e6);
    const auto blockStart = blockEnd - pulledFrames;
    const auto offset = blockStart - written;

    // The first block sets the track against the picture exactly; afterwards only a stall (or a
    // burst) larger than a device's block moves it, so that ordinary jitter leaves the sound alone.
    const auto tolerance = first ? 0 : (std::int64_t) std::llround (rate * toleranceSeconds);
    first = false;

    if (offset > tolerance)
        return offset;                                       // silence fills the gap
    if (offset < -tolerance)
        return juce::jmax (-pulledFrames, offset);           // frames dropped from the front

    return 0;
}

//==============================================================================
int computeSizeCheckIntervalMs (std::int64_t maxBytes, int videoBitrate, int audioBitrate) noexcept
{
    // The limit sits 3 % below the size the user chose: check four times within the time that
    // margin takes to fill, and never less often than four times a second.
    const double bytesPerSecond = juce::jmax (1.0, ((double) videoBitrate + (double) audioBitrate) / 8.0);
    const double marginBytes = (double) maxBytes * 3.0 / 97.0;
    const double ms = marginBytes / bytesPerSecond * 1000.0 / 4.0;
    return (int) juce::jlimit (5.0, 250.0, ms);
}

