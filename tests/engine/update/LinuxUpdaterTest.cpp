// The check-only back end behind the update library's table: with an injected fetch for each
// kind of answer, and once end to end against a local HTTPS server that trusts only the test's
// own certificate authority.
#include "engine/update/Appcast.h"
#include "engine/update/LinuxUpdater.h"
#include "tests/support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace
{
    struct Results
    {
        static inline std::atomic<int> found { 0 }, notFound { 0 }, error { 0 };
        static inline std::atomic<bool> offMessageThread { true };
        static inline std::vector<UpdateNotice> notices;

        static void reset()
        {
            found = notFound = error = 0;
            offMessageThread = true;
            notices.clear();
        }

        static int total() { return found + notFound + error; }

        static void note (std::atomic<int>& counter)
        {
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                offMessageThread = false;
            ++counter;
        }

        static void onFound()    { note (found); }
        static void onNotFound() { note (notFound); }
        static void onError()    { note (error); }
        static void present (const UpdateNotice& n) { notices.push_back (n); }
    };

    juce::String feedListing (const juce::String& version)
    {
        return "<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><item>"
               "<sparkle:version>" + version + "</sparkle:version></item></channel></rss>";
    }

    void pumpFor (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    bool waitForResults (int count)
    {
        for (int i = 0; i < 500 && Results::total() < count; ++i)
            juce::Thread::sleep (10);
        return Results::total() >= count;
    }

    struct LinuxUpdaterTest : ::testing::Test
    {
        void SetUp() override
        {
            Results::reset();
            presentUpdateNotice = Results::present;
        }

        void TearDown() override
        {
            api.cleanup();
            LinuxUpdater::setFetch ({});
            presentUpdateNotice = nullptr;
        }

        // Starts the back end as the updater does, with automatic checks as asked.
        void start (const juce::String& address, bool automatic)
        {
            api.setAppcastUrl (address.toRawUTF8());
            api.setAutomaticCheckForUpdates (automatic ? 1 : 0);
            api.setDidFindUpdateCallback (Results::onFound);
            api.setDidNotFindUpdateCallback (Results::onNotFound);
            api.setErrorCallback (Results::onError);
            api.init();
        }

        const UpdaterApi& api = LinuxUpdater::getApi();
    };

    constexpr auto feedAddress = "https://downloads.example.org/appcast-win.xml";
}

TEST_F (LinuxUpdaterTest, EachAnswerEndsInExactlyOneMatchingCallbackAndNotice)
{
    enum Expect { found, notFound, error };

    struct Case
    {
        const char* name;
        const char* address;
        bool fetchSucceeds;
        juce::String body;
        Expect expect;
        UpdateNotice::Kind notice;
    };

    const Case cases[] = {
        { "newer", feedAddress, true, feedListing ("99.0"), found, UpdateNotice::Kind::updateAvailable },
        { "same", feedAddress, true, feedListing (HARMOLUX_VERSION_STRING), notFound, UpdateNotice::Kind::upToDate },
        { "older", feedAddress, true, feedListing ("0.0.1"), notFound, UpdateNotice::Kind::upToDate },
        { "malformed", feedAddress, true, "<rss><channel><item>", error, UpdateNotice::Kind::failed },
        { "fetch failed", feedAddress, false, {}, error, UpdateNotice::Kind::failed },
        { "plain http", "http://downloads.example.org/appcast-win.xml", true, feedListing ("99.0"), error, UpdateNotice::Kind::failed },
    };

    for (const auto& c : cases)
    {
        Results::reset();
        std::atomic<int> fetches { 0 };
        LinuxUpdater::setFetch ([&c, &fetches] (const juce::String& address, juce::MemoryBlock& body, juce::String& failure)
        {
            ++fetches;
            EXPECT_EQ (address, c.address);
            body.replaceAll (c.body.toRawUTF8(), c.body.getNumBytesAsUTF8());
            failure = "The update feed could not be reached.";
            return c.fetchSucceeds;
        });

        start (c.address, false);
        api.checkUpdateWithUi();
        ASSERT_TRUE (waitForResults (1)) << c.name;
        pumpFor (50);

        EXPECT_EQ (Results::found.load(), c.expect == found ? 1 : 0) << c.name;
        EXPECT_EQ (Results::notFound.load(), c.expect == notFound ? 1 : 0) << c.name;
        EXPECT_EQ (Results::error.load(), c.expect == error ? 1 : 0) << c.name;
        EXPECT_TRUE (Results::offMessageThread.load()) << c.name << ": callbacks come on the back end's thread";

        // A check with its interface also leaves a notice for the user, on the message thread.
        ASSERT_EQ (Results::notices.size(), 1u) << c.name;
        EXPECT_EQ (Results::notices[0].kind, c.notice) << c.name;
        EXPECT_EQ (Results::notices[0].currentVersion, HARMOLUX_VERSION_STRING) << c.name;
        if (c.expect == found)
        {
            EXPECT_EQ (Results::notices[0].newestVersion, "99.0");
        }
        if (c.expect == error)
        {
            EXPECT_TRUE (Results::notices[0].failure.isNotEmpty()) << c.name;
        }

        // An address that is not https is never fetched.
        EXPECT_EQ (fetches.load(), juce::String (c.address).startsWith ("https://") ? 1 : 0) << c.name;
        api.cleanup();
    }
}

TEST_F (LinuxUpdaterTest, AutomaticChecksRunAtStartAndShowNothing)
{
    LinuxUpdater::setFetch ([] (const juce::String&, juce::MemoryBlock& body, juce::String&)
    {
        const auto feed = feedListing ("99.0");
        body.replaceAll (feed.toRawUTF8(), feed.getNumBytesAsUTF8());
        return true;
    });

    start (feedAddress, true);
    ASSERT_TRUE (waitForResults (1));
    pumpFor (100);
    EXPECT_EQ (Results::found.load(), 1);
    EXPECT_EQ (Results::total(), 1) << "one automatic check, not a second one at once";
    EXPECT_TRUE (Results::notices.empty());

    // Without automatic checks nothing runs until a check is asked for.
    api.cleanup();
    Results::reset();
    start (feedAddress, false);
    juce::Thread::sleep (150);
    EXPECT_EQ (Results::total(), 0);
}

TEST_F (LinuxUpdaterTest, CleanupDuringAFetchReportsNothing)
{
    std::atomic<bool> fetching { false };
    LinuxUpdater::setFetch ([&fetching] (const juce::String&, juce::MemoryBlock& body, juce::String&)
    {
        fetching = true;
        while (! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (5);
        const auto feed = feedListing ("99.0");
        body.replaceAll (feed.toRawUTF8(), feed.getNumBytesAsUTF8());
        return true;
    });

    start (feedAddress, false);
    api.checkUpdateWithUi();
    for (int i = 0; i < 200 && ! fetching; ++i)
        juce::Thread::sleep (5);
    ASSERT_TRUE (fetching.load());

    api.cleanup();
    pumpFor (100);
    EXPECT_EQ (Results::total(), 0);
    EXPECT_TRUE (Results::notices.empty());

    // A check asked for after cleanup has no back end to run on.
    api.checkUpdateWithUi();
    pumpFor (50);
    EXPECT_EQ (Results::total(), 0);
}

//==============================================================================
namespace
{
    using StandaloneTesting::haveTool;
    using StandaloneTesting::run;

    // Sets an environment variable for the life of the object, then puts the old value back.
    class ScopedEnvironment
    {
    public:
        ScopedEnvironment (const char* n, const juce::String& value) : name (n)
        {
            if (const char* old = std::getenv (name))
            {
                hadValue = true;
                previous = old;
            }
            ::setenv (name, value.toRawUTF8(), 1);
        }

        ~ScopedEnvironment()
        {
            if (hadValue)
                ::setenv (name, previous.toRawUTF8(), 1);
            else
                ::unsetenv (name);
        }

    private:
        const char* name;
        bool hadValue = false;
        juce::String previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
    };

    // A certificate authority of the test's own, a server certificate for 127.0.0.1 signed by it,
    // and an HTTPS server on a free port over a folder; the server is stopped by its process id.
    class LocalHttpsServer
    {
    public:
        LocalHttpsServer()
        {
            folder = juce::File::createTempFile ("harmolux-https");
            folder.createDirectory();
            site = folder.getChildFile ("site");
            site.createDirectory();
        }

        ~LocalHttpsServer()
        {
            if (pid.isNotEmpty())
                run ("kill " + pid + " 2>/dev/null");
            folder.deleteRecursively();
        }

        juce::File caFile() const { return folder.getChildFile ("ca.pem"); }

        bool makeCertificates()
        {
            const auto in = "cd " + folder.getFullPathName().quoted() + " && ";
            const auto ec = juce::String (" -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ");
            folder.getChildFile ("server.ext").replaceWithText ("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
            run (in + "openssl req -x509" + ec + "-days 2 -subj '/CN=Harmolux Test Authority' -keyout ca.key -out ca.pem"
                 " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign >/dev/null 2>&1");
            run (in + "openssl req" + ec + "-subj '/CN=127.0.0.1' -keyout server.key -out server.csr >/dev/null 2>&1");
            run (in + "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
                 " -extfile server.ext -out server.pem >/dev/null 2>&1");
            return caFile().existsAsFile() && folder.getChildFile ("server.pem").existsAsFile();
        }

        bool start()
        {
            const auto script = juce::File (HARMOLUX_SOURCE_DIR).getChildFile ("tests/support/https_feed_server.py");
            const auto portFile = folder.getChildFile ("port");
            pid = run ("python3 " + script.getFullPathName().quoted() + " " + site.getFullPathName().quoted() + " "
                       + folder.getChildFile ("server.pem").getFullPathName().quoted() + " "
                       + folder.getChildFile ("server.key").getFullPathName().quoted() + " "
                       + portFile.getFullPathName().quoted() + " >/dev/null 2>&1 & echo $!");

            for (int i = 0; i < 100 && ! portFile.existsAsFile(); ++i)
                juce::Thread::sleep (50);
            port = portFile.loadFileAsString().trim();
            return pid.isNotEmpty() && port.isNotEmpty();
        }

        juce::String address (const juce::String& path) const
        {
            return "https://127.0.0.1:" + port + "/" + path;
        }

        juce::File folder, site;
        juce::String pid, port;
    };
}

TEST (LinuxUpdaterHttps, FetchesAndChecksTheFeedOfALocalServerTrustedThroughTheTestsOwnAuthority)
{
    if (! haveTool ("openssl") || ! haveTool ("python3"))
        GTEST_SKIP() << "openssl or python3 missing";

    LocalHttpsServer server;
    ASSERT_TRUE (server.makeCertificates()) << "openssl made no certificates";
    const auto feed = feedListing ("99.0.1");
    server.site.getChildFile ("appcast-win.xml").replaceWithText (feed);
    server.site.getChildFile ("feeds").createDirectory();
    server.site.getChildFile ("huge.xml").replaceWithText (juce::String::repeatedString ("x", (int) Appcast::maxBytes + 10));
    ASSERT_TRUE (server.start()) << "the HTTPS server did not start";

    const ScopedEnvironment noProxy ("no_proxy", "127.0.0.1");
    juce::MemoryBlock body;
    juce::String failure;

    // Without the test's authority the server's certificate is not trusted.
    EXPECT_FALSE (LinuxUpdater::fetchOverHttps (server.address ("appcast-win.xml"), body, failure));
    EXPECT_EQ (body.getSize(), 0u);

    const ScopedEnvironment trust ("HARMOLUX_TEST_CA_FILE", server.caFile().getFullPathName());

    ASSERT_TRUE (LinuxUpdater::fetchOverHttps (server.address ("appcast-win.xml"), body, failure)) << failure;
    EXPECT_EQ (body.toString(), feed);

    // Only a 200 answer counts: a missing file, and a redirect (a folder without its slash), are not followed.
    const std::pair<const char*, const char*> refused[] = {
        { "missing.xml", "404" },
        { "feeds", "301" },
        { "huge.xml", "larger than" },
    };
    for (const auto& [path, why] : refused)
    {
        failure = {};
        EXPECT_FALSE (LinuxUpdater::fetchOverHttps (server.address (path), body, failure)) << path;
        EXPECT_TRUE (failure.contains (why)) << path << ": " << failure;
        EXPECT_EQ (body.getSize(), 0u) << path;
    }

    // The whole back end with its own fetch: the newer release is found.
    Results::reset();
    presentUpdateNotice = nullptr;
    LinuxUpdater::setFetch ({});
    const auto& api = LinuxUpdater::getApi();
    api.setAppcastUrl (server.address ("appcast-win.xml").toRawUTF8());
    api.setAutomaticCheckForUpdates (1);
    api.setDidFindUpdateCallback (Results::onFound);
    api.setDidNotFindUpdateCallback (Results::onNotFound);
    api.setErrorCallback (Results::onError);
    api.init();
    const auto arrived = waitForResults (1);
    api.cleanup();

    ASSERT_TRUE (arrived);
    EXPECT_EQ (Results::found.load(), 1);
    EXPECT_EQ (Results::total(), 1);
}
