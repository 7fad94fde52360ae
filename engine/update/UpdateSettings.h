#pragma once

#include <juce_core/juce_core.h>

// The update check's build settings: where the feed is, the key updates are signed with, and
// the page that offers new releases. None of them is stored by the user or read from the feed.
struct UpdateSettings
{
    juce::String feedAddress, signingKey, releasePage;

    static UpdateSettings fromBuild();

    // Empty when checks may run; otherwise the reason, as one sentence for the log.
    juce::String whyChecksCannotRun() const;
};

// An absolute https:// address with a host; anything else (http, file, a bare path) is refused.
bool isHttpsAddress (const juce::String& address);
