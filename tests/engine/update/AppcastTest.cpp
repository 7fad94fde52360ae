// Reading update feeds: version texts, their order, and which release a feed's items name.
#include "engine/update/Appcast.h"
#include "tests/support/CapturingLogger.h"

#include <gtest/gtest.h>

namespace
{
    using Outcome = Appcast::CheckResult::Outcome;

    juce::String feedWith (const juce::String& items)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
               "<channel><title>Harmolux</title>\n" + items + "</channel></rss>\n";
    }

    juce::String itemWithElement (const juce::String& version)
    {
        return "<item><title>Harmolux</title><sparkle:version>" + version + "</sparkle:version></item>\n";
    }

    juce::String itemWithEnclosure (const juce::String& version)
    {
        return "<item><enclosure url=\"https://downloads.example.org/h.exe\" sparkle:version=\"" + version
             + "\" length=\"1\" type=\"application/octet-stream\"/></item>\n";
    }

    Appcast::CheckResult check (const juce::String& text, const juce::String& current = "1.4.2")
    {
        return Appcast::check (text.toRawUTF8(), text.getNumBytesAsUTF8(), current);
    }
}

TEST (AppcastVersions, OnlyDottedWholeNumbersAreVersions)
{
    const std::pair<const char*, std::vector<int>> cases[] = {
        { "1.2.3", { 1, 2, 3 } },
        { "7", { 7 } },
        { "0.10.0.123", { 0, 10, 0, 123 } },
        { "1.2.3.4.5.6.7.8", { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "999999999", { 999999999 } },
        { "", {} },
        { "1..2", {} },
        { ".1", {} },
        { "1.2.", {} },
        { "1.2b3", {} },
        { "-1.0", {} },
        { " 1.0", {} },
        { "1.2.3.4.5.6.7.8.9", {} },
        { "1234567890", {} },
        { "v1.0", {} },
    };

    for (const auto& [text, parts] : cases)
        EXPECT_EQ (Appcast::parseVersion (text), parts) << "\"" << text << "\"";
}

TEST (AppcastVersions, ComparedPartByPartAsNumbers)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    };

    const Case cases[] = {
        { "1.2", "1.2.0", 0 },
        { "1.10", "1.9", 1 },
        { "2", "1.99.99", 1 },
        { "0.1.4", "0.1.5", -1 },
        { "1.0.0.1", "1", 1 },
    };

    for (const auto& c : cases)
    {
        const auto r = Appcast::compareVersions (Appcast::parseVersion (c.a), Appcast::parseVersion (c.b));
        EXPECT_EQ ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        const auto back = Appcast::compareVersions (Appcast::parseVersion (c.b), Appcast::parseVersion (c.a));
        EXPECT_EQ ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST (AppcastCheck, TheNewestListedReleaseIsComparedWithTheProgramsVersion)
{
    struct Case
    {
        const char* name;
        juce::String feed;
        Outcome outcome;
        const char* newest;
    };

    const Case cases[] = {
        { "newer, element", feedWith (itemWithElement ("1.5")), Outcome::updateAvailable, "1.5" },
        { "newer, enclosure", feedWith (itemWithEnclosure ("1.4.10")), Outcome::updateAvailable, "1.4.10" },
        { "same", feedWith (itemWithElement ("1.4.2")), Outcome::upToDate, "1.4.2" },
        { "same, shorter", feedWith (itemWithElement ("1.4.2.0")), Outcome::upToDate, "1.4.2.0" },
        { "older", feedWith (itemWithEnclosure ("1.3.99")), Outcome::upToDate, "1.3.99" },
        { "newest not first", feedWith (itemWithElement ("1.2") + itemWithEnclosure ("2.0.1") + itemWithElement ("1.9")),
          Outcome::updateAvailable, "2.0.1" },
        { "element before enclosure",
          feedWith ("<item><sparkle:version>1.4.1</sparkle:version>"
                    "<enclosure url=\"x\" sparkle:version=\"9.0\"/></item>"),
          Outcome::upToDate, "1.4.1" },
        { "other prefix", "<rss xmlns:s=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
                          "<item><s:version>3.0</s:version></item></channel></rss>",
          Outcome::updateAvailable, "3.0" },
        { "bad items skipped", feedWith (itemWithElement ("2.0beta") + itemWithElement ("1.4.3") + itemWithEnclosure ("")),
          Outcome::updateAvailable, "1.4.3" },
    };

    for (const auto& c : cases)
    {
        const auto result = check (c.feed);
        EXPECT_EQ (result.outcome, c.outcome) << c.name << ": " << result.failure;
        EXPECT_EQ (result.newestVersion, c.newest) << c.name;
        EXPECT_TRUE (result.failure.isEmpty()) << c.name;
    }
}

TEST (AppcastCheck, FeedsThatNameNoUsableReleaseFail)
{
    juce::String tooBig = feedWith (itemWithElement ("9.0") + "<!--" + juce::String::repeatedString ("x", (int) Appcast::maxBytes) + "-->");

    const std::pair<const char*, juce::String> cases[] = {
        { "empty", "" },
        { "not xml", "this is not a feed" },
        { "malformed", "<rss><channel><item><sparkle:version>9.0</sparkle:version></item></channel>" },
        { "not rss", "<feed><channel><item><version>9.0</version></item></channel></feed>" },
        { "no channel", "<rss><item><version>9.0</version></item></rss>" },
        { "no items", feedWith ({}) },
        { "only bad versions", feedWith (itemWithElement ("9.0-rc1") + itemWithEnclosure ("latest")) },
        { "over the size cap", tooBig },
    };

    for (const auto& [name, feed] : cases)
    {
        ScopedCapturingLogger log;
        const auto result = check (feed);
        EXPECT_EQ (result.outcome, Outcome::failed) << name;
        EXPECT_TRUE (result.failure.isNotEmpty()) << name;
        EXPECT_TRUE (result.newestVersion.isEmpty()) << name;
    }

    // Bytes that are not UTF-8 are refused before they are parsed.
    const char latin1[] = "<rss><channel><item><version>9.0</version><title>\xE9</title></item></channel></rss>";
    EXPECT_EQ (Appcast::check (latin1, sizeof (latin1) - 1, "1.0").outcome, Outcome::failed);

    // A program version that cannot be compared fails rather than offering every release.
    EXPECT_EQ (check (feedWith (itemWithElement ("9.0")), "dev").outcome, Outcome::failed);
}

TEST (AppcastCheck, SkippedItemsAreLoggedOnceForTheWholeFeed)
{
    juce::String items;
    for (int i = 0; i < 50; ++i)
        items << itemWithElement ("broken-" + juce::String (i));
    items << itemWithElement ("1.0");

    ScopedCapturingLogger log;
    const auto result = check (feedWith (items));
    EXPECT_EQ (result.outcome, Outcome::upToDate);
    EXPECT_EQ (log.lines.size(), 1) << log.all();
    EXPECT_TRUE (log.contains ("50 item(s)"));
}
