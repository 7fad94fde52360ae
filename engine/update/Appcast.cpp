#include "engine/update/Appcast.h"

#include "engine/SafeXmlReader.h"

namespace Appcast
{
namespace
{
    constexpr int maxVersionParts = 8;
    constexpr int maxDigitsPerPart = 9;

    // Sparkle's names come with a namespace prefix ("sparkle:version"); the prefix a feed binds
    // is its own choice, so only the local name counts.
    bool hasLocalName (const juce::String& qualifiedName, const char* localName)
    {
        return qualifiedName.fromLastOccurrenceOf (":", false, false) == localName;
    }

    juce::String findChildText (const juce::XmlElement& item, const char* localName)
    {
        for (auto* child : item.getChildIterator())
            if (! child->isTextElement() && hasLocalName (child->getTagName(), localName))
                return child->getAllSubText().trim();

        return {};
    }

    juce::String findAttribute (const juce::XmlElement& element, const char* localName)
    {
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (hasLocalName (element.getAttributeName (i), localName))
                return element.getAttributeValue (i).trim();

        return {};
    }

    // The release's version: the item's own version element, else its enclosure's attribute.
    juce::String findItemVersion (const juce::XmlElement& item)
    {
        if (auto text = findChildText (item, "version"); text.isNotEmpty())
            return text;

        for (auto* child : item.getChildWithTagNameIterator ("enclosure"))
            if (auto text = findAttribute (*child, "version"); text.isNotEmpty())
                return text;

        return {};
    }

    CheckResult failure (const juce::String& sentence)
    {
        CheckResult result;
        result.failure = sentence;
        return result;
    }
}

std::vector<int> parseVersion (const juce::String& text)
{
    std::vector<int> parts;
    const auto tokens = juce::StringArray::fromTokens (text, ".", {});

    if (tokens.isEmpty() || tokens.size() > maxVersionParts)
        return {};

    for (const auto& token : tokens)
    {
        if (token.isEmpty() || token.length() > maxDigitsPerPart || ! token.containsOnly ("0123456789"))
            return {};

        parts.push_back (token.getIntValue());
    }

    return parts;
}

int compareVersions (const std::vector<int>& a, const std::vector<int>& b)
{
    const auto n = juce::jmax (a.size(), b.size());

    for (size_t i = 0; i < n; ++i)
    {
        const auto x = i < a.size() ? a[i] : 0;
        const auto y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }

    return 0;
}

CheckResult check (const void* data, size_t numBytes, const juce::String& currentVersion)
{
    const auto current = parseVersion (currentVersion);
    if (current.empty())
        return failure ("The program's own version \"" + currentVersion + "\" cannot be compared.");

    const auto root = SafeXmlReader::parse (data, numBytes, "The update feed", maxBytes);
    if (root == nullptr)
        return failure ("The update feed could not be read.");

    auto* channel = root->hasTagName ("rss") ? root->getChildByName ("channel") : nullptr;
    if (channel == nullptr)
        return failure ("The update feed is not an appcast.");

    std::vector<int> newest;
    juce::String newestText;
    int skipped = 0;

    for (auto* item : channel->getChildWithTagNameIterator ("item"))
    {
        const auto text = findItemVersion (*item);
        const auto version = parseVersion (text);

        if (version.empty())
        {
            ++skipped;
            continue;
        }

        if (newest.empty() || compareVersions (version, newest) > 0)
        {
            newest = version;
            newestText = text;
        }
    }

    // One line for the whole feed, however many items it holds.
    if (skipped > 0)
        juce::Logger::writeToLog ("Update feed: " + juce::String (skipped) + " item(s) without a usable version skipped.");

    if (newest.empty())
        return failure ("The update feed lists no release.");

    CheckResult result;
    result.newestVersion = newestText;
    result.outcome = compareVersions (newest, current) > 0 ? CheckResult::Outcome::updateAvailable
                                                            : CheckResult::Outcome::upToDate;
    return result;
}
}
