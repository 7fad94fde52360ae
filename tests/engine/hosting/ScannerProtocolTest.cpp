/*
 * Checks the request and reply format spoken with a plugin scanner process, and the host-side
 * object that waits for its answers. The format tests build a request or reply, read it back and
 * compare, with small helpers making descriptions, LIST documents and raw text blocks. The waiting
 * tests need no real scanner: they call the message and connection-lost handlers directly, then
 * look at what the next wait returns. Because one process object serves that whole test, each step
 * must use up what it delivered before the next begins.
 */
#include <gtest/gtest.h>

#include "engine/hosting/ScannerProtocol.h"
#include "engine/hosting/ScannerSuperprocess.h"

#include <thread>

namespace
{
    juce::PluginDescription describe (const juce::String& name, const juce::String& file, const juce::String& format = "VST3")
    {
        juce::PluginDescription d;
        d.name = name;
        d.fileOrIdentifier = file;
        d.pluginFormatName = format;
        d.category = "Instrument|Synth";
        d.isInstrument = true;
        d.uniqueId = name.hashCode();
        d.numOutputChannels = 2;
        return d;
    }

    // Each element from createXml is released into the list, which then owns and deletes it.
    std::unique_ptr<juce::XmlElement> listOf (std::initializer_list<juce::PluginDescription> types)
    {
        auto list = std::make_unique<juce::XmlElement> ("LIST");
        for (const auto& t : types)
            list->addChildElement (t.createXml().release());
        return list;
    }

    juce::MemoryBlock textBlock (const juce::String& text)
    {
        // The byte count leaves out the terminating NUL, so the block holds the text alone and its
        // reader must go by the block's size.
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }
}

TEST (ScannerProtocol, RequestIsTwoNulTerminatedUtf8Strings)
{
    const auto block = ScannerProtocol::makeRequest ("VST3", "/a/b.vst3");
    // The escape ends at the slash because that is no octal digit. The size is 4 + 1 + 9 + 1 = 15
    // bytes, both NULs included.
    const char expected[] = "VST3\0/a/b.vst3";   // the literal adds the last NUL
    ASSERT_EQ (block.getSize(), sizeof (expected));
    EXPECT_EQ (std::memcmp (block.getData(), expected, sizeof (expected)), 0);

    const auto unicode = ScannerProtocol::makeRequest ("VST3", juce::String::fromUTF8 ("/plug-ins/Caf\xc3\xa9.vst3"));
    const auto back = ScannerProtocol::readRequest (unicode);
    EXPECT_EQ (back.formatName, "VST3");
    EXPECT_EQ (back.file, juce::String::fromUTF8 ("/plug-ins/Caf\xc3\xa9.vst3"));

    // A request cut short reads its missing string as empty.
    const auto cut = ScannerProtocol::readRequest (juce::MemoryBlock ("VST3", 4));
    // These four bytes hold no NUL at all, so the format name has to end where the block does.
    EXPECT_EQ (cut.formatName, "VST3");
    EXPECT_TRUE (cut.file.isEmpty());
}

TEST (ScannerProtocol, ReplyTextIsJucesDefaultDocumentOfTheTypes)
{
    juce::OwnedArray<juce::PluginDescription> types;
    types.add (new juce::PluginDescription (describe ("One", "/p/x.vst3")));
    types.add (new juce::PluginDescription (describe ("Two", "/p/x.vst3")));

    const auto text = ScannerProtocol::makeReplyText (types);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<LIST>"));
    // Each CR LF pair removed shortens the text by two, hence the halving below. Equal counts mean
    // no line feed stands without its carriage return: "a\r\nb\n" would give 2 line feeds but 1
    // pair.
    const auto lineFeeds = text.length() - text.removeCharacters ("\n").length();
    const auto crLfs = (text.length() - text.replace ("\r\n", "").length()) / 2;
    EXPECT_GT (lineFeeds, 0);
    EXPECT_EQ (crLfs, lineFeeds);

    // Starting at -1 proves that the call writes the count itself, even when it is zero.
    auto dropped = -1;
    const auto xml = juce::parseXML (text);
    const auto back = ScannerProtocol::typesForFile (xml.get(), "/p/x.vst3", dropped);
    // Fatal on a mismatch, since the lines below index both entries.
    ASSERT_EQ (back.size(), 2);
    EXPECT_EQ (back[0].name, "One");
    EXPECT_EQ (back[1].name, "Two");
    EXPECT_EQ (dropped, 0);

    juce::OwnedArray<juce::PluginDescription> none;
    const auto empty = juce::parseXML (ScannerProtocol::makeReplyText (none));
    ASSERT_NE (empty, nullptr);
    EXPECT_TRUE (empty->hasTagName ("LIST"));
    EXPECT_EQ (empty->getNumChildElements(), 0);
}

TEST (ScannerProtocol, OnlyTypesOfTheAskedFileInVst3AreKept)
{
    const juce::String asked = "/plugins/Asked.vst3";
    auto notADescription = std::make_unique<juce::XmlElement> ("LIST");
    notADescription->createNewChildElement ("SOMETHING")->setAttribute ("file", asked);

    // The child is a valid description of the asked file, so only the root's tag can be the reason
    // that nothing is kept.
    auto wrongRoot = listOf ({ describe ("A", asked) });
    wrongRoot->setTagName ("PLUGINS");

    struct Case
    {
        const char* what;
        std::unique_ptr<juce::XmlElement> reply;
        juce::StringArray keptNames;
        int dropped;
    };

    // The dropped count covers children turned down one by one. A missing document or a wrong root
    // yields no types and a count of 0, because its children are never judged.
    Case cases[] = {
        { "two types of the file", listOf ({ describe ("A", asked), describe ("B", asked) }), { "A", "B" }, 0 },
        { "no reply document", nullptr, {}, 0 },
        { "a type naming another file", listOf ({ describe ("A", asked), describe ("Evil", "/tmp/evil.vst3") }), { "A" }, 1 },
        { "a type of another format", listOf ({ describe ("A", asked, "LADSPA") }), {}, 1 },
        { "an element that is no description", std::move (notADescription), {}, 1 },
        { "a root that is not LIST", std::move (wrongRoot), {}, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto dropped = -1;
        const auto kept = ScannerProtocol::typesForFile (c.reply.get(), asked, dropped);
        juce::StringArray names;
        for (const auto& t : kept)
            names.add (t.name);
        EXPECT_EQ (names, c.keptNames);
        EXPECT_EQ (dropped, c.dropped);
    }
}

TEST (ScannerSuperprocess, WaitForResponseHandsOverRepliesAndLostConnections)
{
    ScannerSuperprocess process;

    // Nothing yet: a time-out after the wait, without a reply.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto r = process.waitForResponse (50);
    EXPECT_EQ (r.state, ScannerResponseState::timeout);
    EXPECT_EQ (r.reply, nullptr);
    // The bound is 5 ms under the requested 50 to tolerate timer inaccuracy, yet still catches a
    // wait that returns at once.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 45.0);

    // A reply: its document, once.
    process.handleMessageFromWorker (textBlock (listOf ({ describe ("A", "/x.vst3") })->toString()));
    r = process.waitForResponse (50);
    EXPECT_EQ (r.state, ScannerResponseState::gotReply);
    ASSERT_NE (r.reply, nullptr);
    EXPECT_EQ (r.reply->getNumChildElements(), 1);
    // The first wait took the reply away, so a second finds nothing and times out.
    EXPECT_EQ (process.waitForResponse (1).state, ScannerResponseState::timeout);

    // Text that is no document is still a reply, with nothing in it.
    process.handleMessageFromWorker (textBlock ("this is not <xml"));
    r = process.waitForResponse (50);
    EXPECT_EQ (r.state, ScannerResponseState::gotReply);
    EXPECT_EQ (r.reply, nullptr);

    // A reply and a lost connection together read as a lost connection, and clear both.
    process.handleMessageFromWorker (textBlock ("<LIST/>"));
    process.handleConnectionLost();
    EXPECT_EQ (process.waitForResponse (50).state, ScannerResponseState::connectionLost);
    EXPECT_EQ (process.waitForResponse (1).state, ScannerResponseState::timeout);

    // A waiter is woken by a reply from another thread well before its wait is over.
    std::thread worker ([&process]
    {
        // The pause gives the main thread time to start waiting. If it is slower than that, the
        // stored reply still satisfies the wait.
        juce::Thread::sleep (20);
        process.handleMessageFromWorker (textBlock ("<LIST/>"));
    });
    const auto before = juce::Time::getMillisecondCounterHiRes();
    r = process.waitForResponse (5000);
    // Join comes before any check, because the thread uses the local process object and destroying
    // a joinable std::thread ends the program.
    worker.join();
    EXPECT_EQ (r.state, ScannerResponseState::gotReply);
    // Half of the 5000 ms wait: a waiter that noticed the reply only at its time-out would exceed
    // it, while a loaded machine has ample room.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 2500.0);
}

TEST (ScannerSuperprocess, AProgramThatNeverConnectsCannotTakeARequest)
{
    // /bin/true ends at once without opening the pipe.
    auto process = launchScannerSuperprocess (juce::File ("/bin/true"), 3000);
    // Launching still yields an object when the child never connects; the failure shows only when
    // a request is sent.
    ASSERT_NE (process, nullptr);
    EXPECT_FALSE (process->sendMessageToWorker (ScannerProtocol::makeRequest ("VST3", "/a/b.vst3")));
}

TEST (ScannerSuperprocess, ScannerIsLookedForBesideTheRunningModule)
{
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // Only paths are compared, so the scanner need not exist for this to pass.
    EXPECT_EQ (getScannerExecutable(), exe.getSiblingFile ("HarmoluxPluginScanner"));
}
