#include "engine/SettingsXml.h"

#include "engine/SafeXmlReader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace SettingsXml
{
namespace
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356; // the header of copyXmlToBinary
    constexpr int maxExponentDigits = 4;

    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    size_t skipDigits (const std::string& s, size_t i) noexcept
    {
        while (i < s.size() && isDigit (s[i]))
            ++i;
        return i;
    }

    // [+-] digits [. digits] [(e|E) [+-] digits], with a digit in the part before the exponent.
    bool isDecimalNumber (const std::string& s, bool& negativeExponent)
    {
        size_t i = (! s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
        const auto wholeStart = i;
        i = skipDigits (s, i);
        bool anyDigit = i > wholeStart;

        if (i < s.size() && s[i] == '.')
        {
            const auto fractionStart = ++i;
            i = skipDigits (s, i);
            anyDigit = anyDigit || i > fractionStart;
        }

        if (! anyDigit)
            return false;

        negativeExponent = false;
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
        {
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-'))
                negativeExponent = s[i++] == '-';

            const auto exponentStart = i;
            i = skipDigits (s, i);
            if (i == exponentStart || i - exponentStart > (size_t) maxExponentDigits)
                return false;
        }

        return i == s.size();
    }
}

std::optional<double> readNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || trimmed.length() > maxNumberLength)
        return std::nullopt;

    const auto s = trimmed.toStdString();
    bool negativeExponent = false;
    if (! isDecimalNumber (s, negativeExponent))
        return std::nullopt;

    // from_chars takes no leading plus and reads no locale.
    const auto start = s.data() + (s[0] == '+' ? 1 : 0);
    double value = 0.0;
    const auto [end, error] = std::from_chars (start, s.data() + s.size(), value);

    if (error == std::errc::result_out_of_range && negativeExponent)
        return s[0] == '-' ? -0.0 : 0.0;   // too small to hold: zero

    if (error != std::errc() || end != s.data() + s.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

std::optional<int> readInteger (const juce::String& text)
{
    const auto value = readNumber (text);
    if (! value.has_value())
        return std::nullopt;

    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    return (int) juce::jlimit (lowest, highest, std::trunc (*value));
}

std::unique_ptr<juce::XmlElement> parseBounded (const juce::String& text)
{
    return SafeXmlReader::parse (text, "Settings XML", (size_t) maxPrefsFileBytes);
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

    // copyXmlToBinary counts the terminating zero byte; the text ends there.
    const auto* text = static_cast<const char*> (data) + 8;
    const auto available = (size_t) juce::jmin (sizeInBytes - 8, stringLength);
    const auto* terminator = static_cast<const char*> (std::memchr (text, 0, available));
    const auto length = terminator != nullptr ? (size_t) (terminator - text) : available;

    return SafeXmlReader::parse (text, length, "Processor state", maxStateBytes);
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
    const auto value = readNumber (text);
    if (! value.has_value())
        return false;

    // An exponent needs the converted value; plain digits wrap exactly, however many there are.
    if (text.containsAnyOf ("eE"))
    {
        const auto whole = juce::jlimit (-9.0e18, 9.0e18, std::trunc (*value));
        result = (juce::uint32) ((juce::uint64) (juce::int64) whole & 0xffffffffu);
        return true;
    }

    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    // Unsigned arithmetic wraps, so any number of digits leaves the right low 32 bits.
    juce::uint64 value64 = 0;
    while (p.isDigit())
        value64 = value64 * 10u + (juce::uint64) (p.getAndAdvance() - '0');

    if (negative)
        value64 = ~value64 + 1u;

    result = (juce::uint32) (value64 & 0xffffffffu);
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

//==============================================================================
double AttributeReader::getDouble (const juce::String& name, double fallback)
{
    if (! xml.hasAttribute (name))
        return fallback;

    if (const auto value = readNumber (xml.getStringAttribute (name)))
        return *value;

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

    if (const auto value = readInteger (xml.getStringAttribute (name)))
        return *value;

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
