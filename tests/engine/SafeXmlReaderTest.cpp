#include <gtest/gtest.h>

#include "engine/SafeXmlReader.h"

#include <string>

namespace
{
    std::unique_ptr<juce::XmlElement> parse (const std::string& bytes, size_t maxBytes = 1 << 20)
    {
        return SafeXmlReader::parse (bytes.data(), bytes.size(), "Test document", maxBytes);
    }

    std::string repeated (const std::string& s, int times)
    {
        std::string result;
        result.reserve (s.size() * (size_t) times);
        for (int i = 0; i < times; ++i)
            result += s;
        return result;
    }

    std::string nested (int depth)
    {
        return repeated ("<a>", depth) + repeated ("</a>", depth);
    }
}

// The reader gives the same tree JUCE's writer started from: attributes in order, text, children.
TEST (SafeXmlReader, readsWhatJuceWritesBackToTheSameText)
{
    juce::XmlElement root ("HarmoluxLayout");
    root.setAttribute ("cols", 12);
    root.setAttribute ("name", juce::String::fromUTF8 ("Caf\xc3\xa9 <&> \"quoted\" \xf0\x9f\x8e\xb9"));
    auto* widget = root.createNewChildElement ("Widget");
    widget->setAttribute ("gx", 0.800000011920929);
    widget->addTextElement ("some text & more");
    root.createNewChildElement ("Audio")->createNewChildElement ("ExternalInstrument");

    const auto text = root.toString();
    const auto read = SafeXmlReader::parse (text, "Test document", 1 << 20);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->toString(), text);
    EXPECT_TRUE (read->isEquivalentTo (&root, false));
}

TEST (SafeXmlReader, depthIsCountedOnTheParsedTree)
{
    EXPECT_NE (parse (nested (SafeXmlReader::maxDepth)), nullptr);
    EXPECT_EQ (parse (nested (SafeXmlReader::maxDepth + 1)), nullptr);
    EXPECT_EQ (parse (nested (100000)), nullptr);

    // Tags inside comments, CDATA and quoted values are not elements.
    const auto inert = "<a><!-- " + repeated ("<b>", 1000) + " --><![CDATA[" + repeated ("<c>", 1000) + "]]><d x='"
                       + repeated ("&lt;e&gt;", 1000) + "'/></a>";
    const auto read = parse (inert);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getNumChildElements(), 2);   // the CDATA text and d
}

TEST (SafeXmlReader, refusesWhatIsNotOneWellFormedUtf8Document)
{
    const std::string refused[] = {
        "", "not xml", "<a>", "<a></b>", "<a/><b/>", "<a y/>",
        "<a>&#x", "<a>&#xD800;</a>", "<a x=\"&#x110000;\"/>",      // character references that are not UTF-8
        "<a>\xff</a>", "<a>\xc3", "<a x=\"\xc0\xaf\"/>", "<a>\xed\xa0\x80</a>",   // not UTF-8
        std::string ("<a/>\0", 5), std::string ("<a>\0</a>", 8),                   // zero bytes
    };

    for (const auto& bytes : refused)
        EXPECT_EQ (parse (bytes), nullptr) << bytes;

    // More attributes on one element than any document of ours has.
    std::string flood = "<a";
    for (int i = 0; i <= SafeXmlReader::maxAttributesPerElement; ++i)
        flood += " k" + std::to_string (i) + "=\"1\"";
    EXPECT_EQ (parse (flood + "/>"), nullptr);

    // Over the byte cap, by one byte.
    EXPECT_NE (parse ("<a/>", 4), nullptr);
    EXPECT_EQ (parse ("<a />", 4), nullptr);
}

TEST (SafeXmlReader, acceptsWhatTheStandardAllowsAroundTheRoot)
{
    for (const std::string bytes : { "\xef\xbb\xbf<a/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<a/>",
                                     "<!-- before --><a/><!-- after -->", "<a><?x?>y</a>", "  <a/>  " })
    {
        const auto read = parse (bytes);
        ASSERT_NE (read, nullptr) << bytes;
        EXPECT_TRUE (read->hasTagName ("a"));
    }
}

TEST (SafeXmlReader, utf8CheckFollowsTheStandard)
{
    const struct { std::string bytes; bool valid; } rows[] = {
        { "plain", true }, { "\xc3\xa9", true }, { "\xe2\x82\xac", true }, { "\xf0\x9f\x8e\xb9", true },
        { "\xf4\x8f\xbf\xbf", true },
        { "\x80", false }, { "\xc3", false }, { "\xc0\x80", false }, { "\xe0\x80\xaf", false },
        { "\xed\xa0\x80", false }, { "\xf4\x90\x80\x80", false }, { "\xf5\x80\x80\x80", false }, { "\xff", false },
        { "\xe2\x82", false }, { "\xc3\x28", false },
    };

    for (const auto& r : rows)
        EXPECT_EQ (SafeXmlReader::isValidUtf8 (r.bytes.data(), r.bytes.size()), r.valid) << r.bytes;
}
