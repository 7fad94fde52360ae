#pragma once

#include "engine/update/UpdaterApi.h"

#include <functional>

// The update check of this platform: a check-only appcast client behind the update library's
// table. On a thread of its own it fetches the feed over HTTPS, compares the newest release
// with the program's version and calls one of the three callbacks; it never downloads or runs
// anything, so the signing key has nothing to verify yet.
namespace LinuxUpdater
{
    // Automatic checks run when the back end starts and then once a day while it runs.
    constexpr int automaticIntervalMs = 24 * 60 * 60 * 1000;
    constexpr int connectionTimeoutMs = 15000;

    // The back end's table; it starts on its first init and stops on cleanup.
    const UpdaterApi& getApi();

    // Gets the feed's bytes: true with them, or false with one sentence saying why not.
    using Fetch = std::function<bool (const juce::String& address, juce::MemoryBlock& body, juce::String& failure)>;

    // Replaces how the feed is fetched (empty: fetchOverHttps); only while the back end is stopped.
    void setFetch (Fetch);

    // One GET of an https address through juce::URL (curl): status 200 only, no redirects, at
    // most Appcast::maxBytes. A running one ends early when the back end is cleaned up.
    bool fetchOverHttps (const juce::String& address, juce::MemoryBlock& body, juce::String& failure);
}
