#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The standalone's update check. Until the appcast client exists it only keeps its callbacks
// and its initialised flag, and never checks.
class AutoUpdater
{
public:
    AutoUpdater();
    ~AutoUpdater();

    void initialise();
    void checkNow();
    void shutdown();
    bool isInitialised() const noexcept { return initialised; }

    static void registerInstance (AutoUpdater* updater);

    std::function<void()> onUpdateFound, onNoUpdate, onError;

private:
    bool initialised = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AutoUpdater)
    JUCE_DECLARE_NON_COPYABLE (AutoUpdater)
};
