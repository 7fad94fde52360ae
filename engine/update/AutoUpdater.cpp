#include "engine/update/AutoUpdater.h"

namespace
{
    juce::WeakReference<AutoUpdater>& registeredUpdater()
    {
        static juce::WeakReference<AutoUpdater> slot;
        return slot;
    }
}

AutoUpdater::AutoUpdater() = default;

AutoUpdater::~AutoUpdater()
{
    shutdown();
    masterReference.clear();
}

void AutoUpdater::initialise()
{
    if (initialised)
        return;

    registerInstance (this);
    initialised = true;
}

void AutoUpdater::checkNow()
{
}

void AutoUpdater::shutdown()
{
    if (initialised && registeredUpdater().get() == this)
        registeredUpdater() = nullptr;

    initialised = false;
}

void AutoUpdater::registerInstance (AutoUpdater* updater)
{
    registeredUpdater() = updater;
}
