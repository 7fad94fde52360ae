// The update checker's wrapper on a recording fake of the library's table: what it calls in
// which order, what it refuses, and how results from another thread reach the message thread.
#include "engine/update/AutoUpdater.h"
#include "tests/support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // What the fake library was asked, and the callbacks it was given.
    struct FakeLibrary
    {
        static inline std::vector<std::string> calls;
        static inline UpdaterResultCallback found = nullptr, notFound = nullptr, error = nullptr;

        static void reset()
        {
            calls.clear();
            found = notFound = error = nullptr;
        }

        static const UpdaterApi& api()
        {
            static const UpdaterApi table {
                [] (const char* a) { calls.push_back (std::string ("url ") + a); },
                [] (const char* k) { calls.push_back (std::string ("key ") + k); },
                [] (int on) { calls.push_back ("automatic " + std::to_string (on)); },
                [] (UpdaterResultCallback c) { found = c; calls.push_back ("found callback"); },
                [] (UpdaterResultCallback c) { notFound = c; calls.push_back ("not-found callback"); },
                [] (UpdaterResultCallback c) { error = c; calls.push_back ("error callback"); },
                [] { calls.push_back ("init"); },
                [] { calls.push_back ("check with ui"); },
                [] { calls.push_back ("cleanup"); },
            };
            return table;
        }
    };

    const UpdateSettings usable { "https://downloads.example.org/appcast-win.xml",
                                  "MCowBQYDK2VwAyEAGb9ECWmEzf6FQbrBZ9w7lshQhqowtrbLDFw4rXAxZuE=",
                                  "https://downloads.example.org/harmolux/" };

    const std::vector<std::string> fullSequence { "url https://downloads.example.org/appcast-win.xml",
                                                  "key " + usable.signingKey.toStdString(),
                                                  "automatic 1", "found callback", "not-found callback",
                                                  "error callback", "init" };

    // Runs the message loop until the condition holds or two seconds have passed.
    template <typename Condition>
    bool pumpUntil (Condition condition)
    {
        for (int i = 0; i < 200 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return condition();
    }

    void pumpFor (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    struct AutoUpdaterTest : ::testing::Test
    {
        void SetUp() override { FakeLibrary::reset(); }

        // Counts each callback and whether every call came on the message thread.
        void countCallbacks (AutoUpdater& updater)
        {
            auto count = [this] (std::atomic<int>& counter)
            {
                return [this, &counter]
                {
                    ++counter;
                    onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
                };
            };
            updater.onUpdateFound = count (foundCount);
            updater.onNoUpdate = count (noUpdateCount);
            updater.onError = count (errorCount);
        }

        // Calls one of the library's callbacks from a thread of its own, as the library does.
        static void callFromLibraryThread (UpdaterResultCallback callback)
        {
            ASSERT_NE (callback, nullptr);
            std::thread (callback).join();
        }

        std::atomic<int> foundCount { 0 }, noUpdateCount { 0 }, errorCount { 0 };
        bool onMessageThread = true;
    };
}

TEST_F (AutoUpdaterTest, InitialiseConfiguresTheLibraryOnceInOrder)
{
    AutoUpdater updater (FakeLibrary::api(), usable);
    updater.initialise();
    updater.initialise();

    EXPECT_EQ (FakeLibrary::calls, fullSequence);
    EXPECT_TRUE (updater.isInitialised());

    updater.checkNow();
    EXPECT_EQ (FakeLibrary::calls.back(), "check with ui");

    updater.shutdown();
    updater.shutdown();
    EXPECT_EQ (FakeLibrary::calls.back(), "cleanup");
    EXPECT_EQ (std::count (FakeLibrary::calls.begin(), FakeLibrary::calls.end(), "cleanup"), 1);
    EXPECT_FALSE (updater.isInitialised());
}

TEST_F (AutoUpdaterTest, AnEmptySigningKeySkipsOnlyTheKeyCall)
{
    auto settings = usable;
    settings.signingKey = {};
    AutoUpdater updater (FakeLibrary::api(), settings);
    updater.initialise();

    auto expected = fullSequence;
    expected.erase (expected.begin() + 1);
    EXPECT_EQ (FakeLibrary::calls, expected);
}

TEST_F (AutoUpdaterTest, NothingIsCalledBeforeInitialiseAndTheDestructorCleansUp)
{
    {
        AutoUpdater updater (FakeLibrary::api(), usable);
        updater.checkNow();
        updater.shutdown();
        EXPECT_TRUE (FakeLibrary::calls.empty());

        updater.initialise();
        FakeLibrary::calls.clear();
    }

    EXPECT_EQ (FakeLibrary::calls, std::vector<std::string> { "cleanup" });
}

TEST_F (AutoUpdaterTest, SettingsThatCannotRunAreRefusedWithOneLogLine)
{
    struct Case
    {
        const char* name;
        UpdateSettings settings;
        const char* logged;
    };

    const Case cases[] = {
        { "no feed", { "", "", "https://downloads.example.org/" }, "no update feed address or release page" },
        { "no release page", { "https://downloads.example.org/appcast-win.xml", "", "" }, "no update feed address or release page" },
        { "plain http feed", { "http://downloads.example.org/appcast-win.xml", "", "https://downloads.example.org/" }, "not an https address" },
        { "file feed", { "file:///tmp/appcast-win.xml", "", "https://downloads.example.org/" }, "not an https address" },
        { "feed without host", { "https:///appcast-win.xml", "", "https://downloads.example.org/" }, "not an https address" },
        { "http release page", { "https://downloads.example.org/appcast-win.xml", "", "http://downloads.example.org/" }, "release page is not an https address" },
    };

    for (const auto& c : cases)
    {
        FakeLibrary::reset();
        ScopedCapturingLogger log;
        AutoUpdater updater (FakeLibrary::api(), c.settings);

        updater.initialise();
        updater.initialise();
        updater.checkNow();

        EXPECT_TRUE (FakeLibrary::calls.empty()) << c.name;
        EXPECT_FALSE (updater.isInitialised()) << c.name;
        EXPECT_EQ (log.lines.size(), 1) << c.name << ": " << log.all();
        EXPECT_TRUE (log.contains (c.logged)) << c.name << ": " << log.all();
    }
}

TEST_F (AutoUpdaterTest, ResultsFromTheLibraryThreadRunTheMatchingCallbackOnTheMessageThread)
{
    AutoUpdater updater (FakeLibrary::api(), usable);
    countCallbacks (updater);
    updater.initialise();

    callFromLibraryThread (FakeLibrary::notFound);
    EXPECT_EQ (noUpdateCount.load(), 0) << "ran on the library's thread";
    ASSERT_TRUE (pumpUntil ([this] { return noUpdateCount.load() == 1; }));

    callFromLibraryThread (FakeLibrary::found);
    callFromLibraryThread (FakeLibrary::error);
    ASSERT_TRUE (pumpUntil ([this] { return foundCount.load() == 1 && errorCount.load() == 1; }));

    EXPECT_EQ (noUpdateCount.load(), 1);
    EXPECT_TRUE (onMessageThread);
}

TEST_F (AutoUpdaterTest, ResultsAfterTheCallbacksWereClearedOrAfterShutdownCallNothing)
{
    auto updater = std::make_unique<AutoUpdater> (FakeLibrary::api(), usable);
    countCallbacks (*updater);
    updater->initialise();
    const auto notFound = FakeLibrary::notFound;

    // The editor closed: it empties what it installed, and a result that comes later is dropped.
    updater->onNoUpdate = nullptr;
    callFromLibraryThread (notFound);
    pumpFor (200);
    EXPECT_EQ (noUpdateCount.load(), 0);

    // After shutdown even set callbacks are not reached.
    countCallbacks (*updater);
    updater->shutdown();
    callFromLibraryThread (notFound);
    callFromLibraryThread (FakeLibrary::found);
    pumpFor (200);
    EXPECT_EQ (noUpdateCount.load() + foundCount.load(), 0);

    // Nor after the updater is gone: the message finds no updater.
    auto second = std::make_unique<AutoUpdater> (FakeLibrary::api(), usable);
    countCallbacks (*second);
    second->initialise();
    callFromLibraryThread (FakeLibrary::error);
    second.reset();
    pumpFor (200);
    EXPECT_EQ (errorCount.load(), 0);
}
