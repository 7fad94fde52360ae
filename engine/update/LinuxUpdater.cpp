#include "engine/update/LinuxUpdater.h"

#include "engine/update/Appcast.h"
#include "engine/update/UpdateSettings.h"

#include <atomic>
#include <memory>
#include <mutex>

#ifndef HARMOLUX_VERSION_STRING
 #define HARMOLUX_VERSION_STRING "0.0.0"
#endif

namespace LinuxUpdater
{
namespace
{
    class CheckThread;

    // The one back end of the process, as a shared library would have it. Settings are written
    // on the message thread before init; the callbacks are atomics because the thread reads them.
    struct BackEnd
    {
        std::mutex settingsLock;
        juce::String address;
        bool automatic = false;
        Fetch fetch;

        std::atomic<UpdaterResultCallback> found { nullptr }, notFound { nullptr }, error { nullptr };

        // Each cleanup starts a new generation, so a notice posted before it is not shown after it.
        std::atomic<int> generation { 0 };

        std::mutex streamLock;
        juce::WebInputStream* runningStream = nullptr;

        std::unique_ptr<CheckThread> thread;
    };

    BackEnd& backEnd()
    {
        static BackEnd instance;
        return instance;
    }

    UpdateNotice makeNotice (const Appcast::CheckResult& result)
    {
        UpdateNotice notice;
        notice.currentVersion = HARMOLUX_VERSION_STRING;
        notice.newestVersion = result.newestVersion;
        notice.failure = result.failure;
        notice.kind = result.outcome == Appcast::CheckResult::Outcome::updateAvailable ? UpdateNotice::Kind::updateAvailable
                    : result.outcome == Appcast::CheckResult::Outcome::upToDate        ? UpdateNotice::Kind::upToDate
                                                                                       : UpdateNotice::Kind::failed;
        return notice;
    }

    class CheckThread final : public juce::Thread
    {
    public:
        CheckThread (juce::String feedAddress, bool automaticChecks, Fetch fetchToUse)
            : juce::Thread ("Harmolux Update Check"),
              address (std::move (feedAddress)),
              automatic (automaticChecks),
              fetch (std::move (fetchToUse))
        {
        }

        ~CheckThread() override
        {
            stopThread (connectionTimeoutMs + 5000);
        }

        void requestCheckWithUi()
        {
            uiRequested = true;
            notify();
        }

        void run() override
        {
            auto nextAutomatic = juce::Time::getMillisecondCounterHiRes();

            while (! threadShouldExit())
            {
                const auto withUi = uiRequested.exchange (false);
                const auto automaticDue = automatic && juce::Time::getMillisecondCounterHiRes() >= nextAutomatic;

                if (withUi || automaticDue)
                {
                    runCheck (withUi);
                    nextAutomatic = juce::Time::getMillisecondCounterHiRes() + automaticIntervalMs;
                }

                if (threadShouldExit())
                    break;

                // A request that came during the check was signalled, so this wait returns at once.
                const auto untilAutomatic = nextAutomatic - juce::Time::getMillisecondCounterHiRes();
                wait (automatic ? juce::jmax (1, (int) untilAutomatic) : -1);
            }
        }

    private:
        void runCheck (bool withUi)
        {
            const auto generation = backEnd().generation.load();

            Appcast::CheckResult result;
            juce::MemoryBlock body;

            if (! isHttpsAddress (address))
                result.failure = "The update feed address is not an https address.";
            else if (! (fetch ? fetch (address, body, result.failure) : fetchOverHttps (address, body, result.failure)))
                result.outcome = Appcast::CheckResult::Outcome::failed;
            else
                result = Appcast::check (body.getData(), body.getSize(), HARMOLUX_VERSION_STRING);

            // Cleanup owes no callback for a check it cut short.
            if (threadShouldExit())
                return;

            const auto notice = makeNotice (result);
            if (notice.kind == UpdateNotice::Kind::failed)
                juce::Logger::writeToLog ("Update check failed: " + notice.failure);
            else
                juce::Logger::writeToLog ("Update check: newest " + notice.newestVersion + ", this is "
                                          + notice.currentVersion + ".");

            auto& b = backEnd();
            const auto callback = notice.kind == UpdateNotice::Kind::updateAvailable ? b.found.load()
                                : notice.kind == UpdateNotice::Kind::upToDate        ? b.notFound.load()
                                                                                     : b.error.load();
            if (callback != nullptr)
                callback();

            if (withUi)
            {
                juce::MessageManager::callAsync ([notice, generation]
                {
                    if (backEnd().generation.load() == generation && presentUpdateNotice != nullptr)
                        presentUpdateNotice (notice);
                });
            }
        }

        const juce::String address;
        const bool automatic;
        const Fetch fetch;
        std::atomic<bool> uiRequested { false };
    };

    //==============================================================================
    // The table's functions.
    void setAppcastUrl (const char* utf8Address)
    {
        auto& b = backEnd();
        const std::scoped_lock lock (b.settingsLock);
        b.address = juce::String::fromUTF8 (utf8Address != nullptr ? utf8Address : "");
    }

    void setEdDsaPublicKey (const char*)
    {
        // Nothing is downloaded, so there is no signature to check the key against.
    }

    void setAutomaticCheckForUpdates (int on)
    {
        auto& b = backEnd();
        const std::scoped_lock lock (b.settingsLock);
        b.automatic = on != 0;
    }

    void setDidFindUpdateCallback (UpdaterResultCallback c)    { backEnd().found = c; }
    void setDidNotFindUpdateCallback (UpdaterResultCallback c) { backEnd().notFound = c; }
    void setErrorCallback (UpdaterResultCallback c)            { backEnd().error = c; }

    void init()
    {
        auto& b = backEnd();
        if (b.thread != nullptr)
            return;

        const std::scoped_lock lock (b.settingsLock);
        b.thread = std::make_unique<CheckThread> (b.address, b.automatic, b.fetch);
        b.thread->startThread();
    }

    void checkUpdateWithUi()
    {
        if (auto* t = backEnd().thread.get())
            t->requestCheckWithUi();
    }

    void cleanup()
    {
        auto& b = backEnd();
        if (b.thread == nullptr)
            return;

        ++b.generation;
        b.thread->signalThreadShouldExit();
        b.thread->notify();

        {
            const std::scoped_lock lock (b.streamLock);
            if (b.runningStream != nullptr)
                b.runningStream->cancel();
        }

        b.thread.reset();
        b.found = nullptr;
        b.notFound = nullptr;
        b.error = nullptr;
    }

    // Lets cleanup cancel the stream while the check thread waits in it. Cleanup asks the thread
    // to exit before it looks for a stream, so a stream registered after that look sees the request.
    class RegisteredStream
    {
    public:
        explicit RegisteredStream (juce::WebInputStream& s) : stream (s)
        {
            auto& b = backEnd();
            const std::scoped_lock lock (b.streamLock);
            b.runningStream = &stream;
            if (juce::Thread::currentThreadShouldExit())
                stream.cancel();
        }

        ~RegisteredStream()
        {
            auto& b = backEnd();
            const std::scoped_lock lock (b.streamLock);
            b.runningStream = nullptr;
        }

    private:
        juce::WebInputStream& stream;
    };
}

const UpdaterApi& getApi()
{
    static const UpdaterApi api { setAppcastUrl, setEdDsaPublicKey, setAutomaticCheckForUpdates,
                                  setDidFindUpdateCallback, setDidNotFindUpdateCallback, setErrorCallback,
                                  init, checkUpdateWithUi, cleanup };
    return api;
}

void setFetch (Fetch fetch)
{
    auto& b = backEnd();
    const std::scoped_lock lock (b.settingsLock);
    b.fetch = std::move (fetch);
}

bool fetchOverHttps (const juce::String& address, juce::MemoryBlock& body, juce::String& failure)
{
    body.reset();

    if (! isHttpsAddress (address))
    {
        failure = "The update feed address is not an https address.";
        return false;
    }

    // A redirect could lead anywhere, also to plain http; the feed has one fixed address.
    juce::WebInputStream stream (juce::URL (address), false);
    stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (0);

    const RegisteredStream registered (stream);

    if (! stream.connect (nullptr) || stream.isError())
    {
        failure = "The update feed could not be reached.";
        return false;
    }

    if (const auto status = stream.getStatusCode(); status != 200)
    {
        failure = "The update feed answered with HTTP status " + juce::String (status) + ".";
        return false;
    }

    char buffer[8192];
    while (! stream.isExhausted())
    {
        const auto n = stream.read (buffer, (int) sizeof (buffer));
        if (n <= 0)
            break;

        body.append (buffer, (size_t) n);

        if (body.getSize() > Appcast::maxBytes)
        {
            failure = "The update feed is larger than " + juce::String ((int) (Appcast::maxBytes / 1024)) + " KiB.";
            body.reset();
            return false;
        }
    }

    if (stream.isError() || juce::Thread::currentThreadShouldExit())
    {
        failure = "The update feed could not be read to its end.";
        body.reset();
        return false;
    }

    return true;
}
}
