#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The budget of a size-limited video take: 92 % of the size for the whole file, a fixed rate for
// the audio track, the rest for the picture. The recorder and the options' prediction of it both
// read it from here, so the line the user sees is the rate the take will use.
namespace VideoSizeBudget
{
    constexpr int fileSharePercent = 92;
    constexpr int audioBitsPerSecond = 128000;
    constexpr int minVideoBitsPerSecond = 200000, maxVideoBitsPerSecond = 40000000;

    // The user's size limit in bytes; in 64 bits, since a few gigabytes pass the int range.
    constexpr std::int64_t limitBytes (int megabytes) noexcept { return (std::int64_t) megabytes * 1000000; }

    // Video bits per second for a take of at most megabytes over seconds (below 2 counts as 1);
    // 0 without a size limit. Whole-number arithmetic, so that every caller gets the same figure.
    inline int videoBitsPerSecond (int megabytes, int seconds) noexcept
    {
        if (megabytes <= 0)
            return 0;

        const auto budgetBytes = limitBytes (megabytes) * fileSharePercent / 100;
        const std::int64_t duration = seconds < 2 ? 1 : seconds;
        const auto bits = budgetBytes * 8 / duration - audioBitsPerSecond;
        return (int) juce::jlimit<std::int64_t> (minVideoBitsPerSecond, maxVideoBitsPerSecond, bits);
    }
}
