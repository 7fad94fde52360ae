#pragma once

#include "engine/update/UpdateSettings.h"
#include "engine/update/UpdaterApi.h"

#include <juce_events/juce_events.h>

#include <functional>

// The standalone's update check: configures and starts the update library once, offers a check
// with the library's own interface, turns the library's three results (which arrive on its own
// thread) into calls on the message thread, and shuts the library down. Built inert; only the
// standalone editor initialises it. Message thread only.
class AutoUpdater
{
public:
    // On this platform's back end (LinuxUpdater), with the build's settings.
    AutoUpdater();
    // On the given table and settings (tests give a recording fake).
    AutoUpdater (const UpdaterApi& api, UpdateSettings settings);
    ~AutoUpdater();

    // Configures and starts the library once; later calls do nothing. Settings that cannot run
    // (no feed or release page, or an address that is not https) are refused with a log line.
    void initialise();
    // A check with the library's own interface; nothing before initialise.
    void checkNow();
    void shutdown();
    bool isInitialised() const noexcept { return initialised; }

    // Puts the updater on another table and settings; only before initialise (tests of the
    // editor give a processor's updater a recording fake).
    void useBackEnd (const UpdaterApi& api, UpdateSettings settings);

    // Where the library's callbacks find the updater (null empties it).
    static void registerInstance (AutoUpdater* updater);

    std::function<void()> onUpdateFound, onNoUpdate, onError;

private:
    const UpdaterApi& getApi();

    const UpdaterApi* api = nullptr;  // null: this platform's back end, looked up on first use
    UpdateSettings settings;
    bool initialised = false;
    bool refusalLogged = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AutoUpdater)
    JUCE_DECLARE_NON_COPYABLE (AutoUpdater)
};
