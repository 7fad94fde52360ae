#include "engine/update/AutoUpdater.h"

#include "engine/update/LinuxUpdater.h"

#include <cstdlib>

UpdateNoticePresenter presentUpdateNotice = nullptr;

namespace
{
    // The library's callbacks are plain functions without a user argument, so they find the
    // updater through this one slot. Touched on the message thread only (and at exit).
    juce::WeakReference<AutoUpdater>& registeredUpdater()
    {
        static juce::WeakReference<AutoUpdater> slot;
        return slot;
    }

    // The slot lets go of its reference before the static objects of the process go.
    [[maybe_unused]] const bool slotReleasedAtExit = (std::atexit ([] { registeredUpdater() = nullptr; }), true);

    enum class Result
    {
        found,
        notFound,
        error
    };

    // Posted from the library's thread; on the message thread it calls the live updater's callback.
    struct ResultMessage final : public juce::MessageManager::MessageBase
    {
        explicit ResultMessage (Result r) : result (r) {}

        void messageCallback() override
        {
            auto* updater = registeredUpdater().get();
            if (updater == nullptr)
                return;

            auto& callback = result == Result::found    ? updater->onUpdateFound
                           : result == Result::notFound ? updater->onNoUpdate
                                                        : updater->onError;
            if (callback)
                callback();
        }

        const Result result;
    };

    void post (Result r)
    {
        (new ResultMessage (r))->post();
    }

    void updateFoundCallback() { post (Result::found); }
    void noUpdateCallback()    { post (Result::notFound); }
    void errorCallback()       { post (Result::error); }
}

AutoUpdater::AutoUpdater() : settings (UpdateSettings::fromBuild()) {}

AutoUpdater::AutoUpdater (const UpdaterApi& apiToUse, UpdateSettings settingsToUse)
    : api (&apiToUse), settings (std::move (settingsToUse))
{
}

void AutoUpdater::useBackEnd (const UpdaterApi& apiToUse, UpdateSettings settingsToUse)
{
    jassert (! initialised);
    if (initialised)
        return;

    api = &apiToUse;
    settings = std::move (settingsToUse);
    refusalLogged = false;
}

AutoUpdater::~AutoUpdater()
{
    shutdown();
    masterReference.clear();
    onUpdateFound = nullptr;
    onNoUpdate = nullptr;
    onError = nullptr;
}

const UpdaterApi& AutoUpdater::getApi()
{
    if (api == nullptr)
        api = &LinuxUpdater::getApi();

    return *api;
}

void AutoUpdater::initialise()
{
    if (initialised)
        return;

    if (const auto why = settings.whyChecksCannotRun(); why.isNotEmpty())
    {
        // Every new editor asks again; the reason is logged once.
        if (! refusalLogged)
            juce::Logger::writeToLog ("Update check: " + why + ".");
        refusalLogged = true;
        return;
    }

    registerInstance (this);

    auto& library = getApi();
    library.setAppcastUrl (settings.feedAddress.toRawUTF8());
    if (settings.signingKey.isNotEmpty())
        library.setEdDsaPublicKey (settings.signingKey.toRawUTF8());
    library.setAutomaticCheckForUpdates (1);
    library.setDidFindUpdateCallback (updateFoundCallback);
    library.setDidNotFindUpdateCallback (noUpdateCallback);
    library.setErrorCallback (errorCallback);
    library.init();

    initialised = true;
}

void AutoUpdater::checkNow()
{
    if (initialised)
        getApi().checkUpdateWithUi();
}

void AutoUpdater::shutdown()
{
    if (initialised)
        getApi().cleanup();

    initialised = false;

    // Another updater may hold the slot (two processors in one process); that one stays.
    if (registeredUpdater().get() == this)
        registeredUpdater() = nullptr;
}

void AutoUpdater::registerInstance (AutoUpdater* updater)
{
    registeredUpdater() = updater;
}
