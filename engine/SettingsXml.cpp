#include "engine/SettingsXml.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace SettingsXml
{
namespace
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356; // the header of copyXmlToBinary

    bool isFiniteNumberText (const juce::String& text)
    {
        return std::isfinite (text.getDoubleValue());
    }

    // Skips from position i (just after "<") to the character after the given terminator.
    size_t skipPast (const std::string& s, size_t i, const char* terminator)
    {
        const auto found = s.find (terminator, i);
        return found == std::string::npos ? s.size() : found + std::strlen (terminator);
    }
}

int nestingDepth (const juce::String& text)
{
    const std::string s = text.toStdString();
    int depth = 0, deepest = 0;
    size_t i = 0;

    while (i < s.size())
    {
        if (s[i++] != '<')
            continue;

        if (s.compare (i, 3, "!--") == 0)
        {
            i = skipPast (s, i + 3, "-->");
            continue;
        }

        if (s.compare (i, 8, "![CDATA[") == 0)
        {
            i = skipPast (s, i + 8, "]]>");
            continue;
        }

        if (i < s.size() && (s[i] == '?' || s[i] == '!'))
        {
            i = skipPast (s, i, ">");
            continue;
        }

        if (i < s.size() && s[i] == '/')
        {
            --depth;
            i = skipPast (s, i, ">");
            continue;
        }

        // An opening tag: find its end outside quoted values; "/>" closes it at once.
        ++depth;
        deepest = std::max (deepest, depth);
        char previous = 0;

        while (i < s.size())
        {
            const char c = s[i++];
            if (c == '"' || c == '\'')
            {
                const auto close = s.find (c, i);
                i = close == std::string::npos ? s.size() : close + 1;
                previous = c;
                continue;
            }

            if (c == '>')
            {
                if (previous == '/')
                    --depth;
                break;
            }

            previous = c;
        }
    }

    return deepest;
}

std::unique_ptr<juce::XmlElement> parseBounded (const juce::String& text)
{
    if (nestingDepth (text) > maxNestingDepth)
    {
        juce::Logger::writeToLog ("Settings XML is nested more than " + juce::String (maxNestingDepth)
                                  + " levels deep; not reading it.");
        return {};
    }

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> unpackBinary (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (stringLength <= 0)
        return {};

    return parseBounded (juce::String::fromUTF8 (static_cast<const char*> (data) + 8,
                                                 juce::jmin (sizeInBytes - 8, stringLength)));
}

//==============================================================================
juce::String colourToText (juce::uint32 argb)
{
    return juce::String (argb);
}

juce::String joinColours (const std::vector<juce::uint32>& colours)
{
    juce::StringArray items;
    for (auto c : colours)
        items.add (colourToText (c));
    return items.joinIntoString (",");
}

bool parseColour (const juce::String& text, juce::uint32& result)
{
    if (! isFiniteNumberText (text))
        return false;

    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    // Unsigned arithmetic wraps, so any number of digits leaves the right low 32 bits.
    juce::uint64 value = 0;
    while (p.isDigit())
        value = value * 10u + (juce::uint64) (p.getAndAdvance() - '0');

    if (negative)
        value = ~value + 1u;

    result = (juce::uint32) (value & 0xffffffffu);
    return true;
}

std::vector<juce::uint32> parseColourList (const juce::String& text, size_t maxItems)
{
    std::vector<juce::uint32> colours;
    juce::StringArray items;
    items.addTokens (text, ",", {});

    for (const auto& item : items)
    {
        if (colours.size() >= maxItems)
            break;

        juce::uint32 c = 0;
        if (item.trim().isNotEmpty() && parseColour (item, c))
            colours.push_back (c);
    }
    return colours;
}

int parseLeadingInt (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 value = 0;
    while (p.isDigit())
    {
        value = value * 10 + (p.getAndAdvance() - '0');
        if (value > limit)
            value = limit;
    }

    if (negative)
        value = -value;

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), value);
}

//==============================================================================
double AttributeReader::getDouble (const juce::String& name, double fallback)
{
    if (! xml.hasAttribute (name))
        return fallback;

    const double value = xml.getDoubleAttribute (name, fallback);
    if (std::isfinite (value))
        return value;

    refused.add (name);
    return fallback;
}

double AttributeReader::getDouble (const juce::String& name, double fallback, double lowest, double highest)
{
    return juce::jlimit (lowest, highest, getDouble (name, fallback));
}

int AttributeReader::getInt (const juce::String& name, int fallback)
{
    if (! xml.hasAttribute (name))
        return fallback;

    const auto text = xml.getStringAttribute (name);
    if (isFiniteNumberText (text))
        return parseLeadingInt (text);

    refused.add (name);
    return fallback;
}

int AttributeReader::getInt (const juce::String& name, int fallback, int lowest, int highest)
{
    return juce::jlimit (lowest, highest, getInt (name, fallback));
}

bool AttributeReader::getBool (const juce::String& name, bool fallback) const
{
    return xml.getBoolAttribute (name, fallback);
}

juce::String AttributeReader::getString (const juce::String& name, const juce::String& fallback) const
{
    return xml.getStringAttribute (name, fallback);
}

juce::uint32 AttributeReader::getColour (const juce::String& name, juce::uint32 fallback)
{
    if (! xml.hasAttribute (name))
        return fallback;

    juce::uint32 c = 0;
    if (parseColour (xml.getStringAttribute (name), c))
        return c;

    refused.add (name);
    return fallback;
}
}
