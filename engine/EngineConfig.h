#pragma once

#include <cstddef>

// Sizes and timings of the processor's block path, in one place.
namespace EngineConfig
{
    // Seconds of capture mix kept for clip grabs and for the audio of video takes.
    constexpr double clipHistorySeconds = 60.0;
    constexpr double videoHistorySeconds = 2.0;

    // Longest capture delay the delay line holds, in seconds.
    constexpr double maxCaptureDelaySeconds = 0.4;

    // The desktop capture counts at least this much device latency.
    constexpr double desktopCaptureLatencySeconds = 0.02;

    // Room for a large block's MIDI bookkeeping, so the audio thread need not allocate.
    constexpr size_t reservedMidiBytes = 8192;

    // Used until the host or device gives its own.
    constexpr double fallbackSampleRate = 44100.0;
}
