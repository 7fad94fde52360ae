#pragma once

#include <vector>

// The oscilloscope's window, trigger and drawing density as pure functions.
namespace OscilloscopeAnalysis
{
    constexpr int minWindow = 64;
    constexpr int maxWindow = 16384;

    // The window in samples: timeMs at the rate, kept to 64..16384 before it becomes an integer,
    // so that no time or rate can overflow the conversion; not a number gives the shortest.
    int windowSamples (float timeMs, double sampleRate);

    // The part of the read samples that is drawn.
    struct TraceWindow
    {
        int start = 0;
        int length = 0;
    };

    // The newest `window` samples (at least 2), or with the trigger on, a window of that length
    // that starts at the latest rising zero crossing at or before the newest window's start.
    // Empty when fewer than two samples were read.
    TraceWindow findTraceWindow (const std::vector<float>& mid, int window, bool trigger);

    // Samples per drawn point: at most two points per pixel of the width.
    int pointStep (int length, int width) noexcept;

    // Samples per coloured segment: at most one segment per pixel, never finer than the points.
    int segmentStep (int length, int pointStepSamples, int width) noexcept;
}
