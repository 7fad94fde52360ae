#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// The budget of a size-limited video take: 92 % of the size for the whole file, a fixed rate for
// the audio track, the rest for the picture. The recorder and the options' prediction of it both
// read it from here, so the line the user sees is the rate the take will use.
namespace VideoSizeBudget
{
    constexpr double fileShare = 0.92;
    constexpr int audioBitsPerSecond = 128000;
    constexpr int minVideoBitsPerSecond = 200000, maxVideoBitsPerSecond = 40000000;

    // Video bits per second for a take of at most megabytes over seconds; 0 without a size limit.
    inline int videoBitsPerSecond (int megabytes, int seconds) noexcept
    {
        if (megabytes <= 0)
            return 0;

        const auto budgetBytes = (juce::int64) std::floor (megabytes * 1000000.0 * fileShare);
        const auto bits = budgetBytes * 8 / juce::jmax (seconds, 1) - audioBitsPerSecond;
        return (int) juce::jlimit<juce::int64> (minVideoBitsPerSecond, maxVideoBitsPerSecond, bits);
    }
}
