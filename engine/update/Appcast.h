#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

// Reading an update feed (an appcast: an RSS channel whose items name releases) and comparing
// the newest release it lists with the program's own version. The feed comes from outside, so
// it is read through the hardened XML reader, under a size cap, and every version is checked.
namespace Appcast
{
    // No appcast of ours comes near this; a bigger answer is refused unread.
    constexpr size_t maxBytes = 1024 * 1024;

    // Whole numbers separated by dots, 1 to 8 of them, each of at most 9 digits: "1.2.10".
    // Empty for any other text.
    std::vector<int> parseVersion (const juce::String& text);

    // Negative, zero or positive as a is older than, the same as or newer than b; missing
    // trailing parts count as zero (1.2 is 1.2.0).
    int compareVersions (const std::vector<int>& a, const std::vector<int>& b);

    struct CheckResult
    {
        enum class Outcome
        {
            updateAvailable,
            upToDate,
            failed
        };

        Outcome outcome = Outcome::failed;
        juce::String newestVersion;  // as the feed shows it; empty when it lists no usable release
        juce::String failure;        // one sentence, for the log and the notice
    };

    // The newest release in the feed's bytes against currentVersion. Items without a usable
    // version are skipped with a log line; a feed that is not an appcast, or lists no usable
    // release, fails.
    CheckResult check (const void* data, size_t numBytes, const juce::String& currentVersion);
}
