#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// Careful reading and writing of the XML stores the processor keeps (its state and prefs.xml).
// Everything read here is outside input: numbers must be finite, a broken value counts as
// missing, and documents that could exhaust the parser are refused.
namespace SettingsXml
{
    // JUCE's parser recurses once per element level; no store of ours is nested more than a
    // few levels, so anything deeper than this is refused before parsing.
    constexpr int maxNestingDepth = 256;
    constexpr juce::int64 maxPrefsFileBytes = 1 << 20;
    constexpr size_t maxSavedAccents = 12;

    // Deepest element nesting of an XML text (comments, CDATA, declarations and quoted
    // attribute values are skipped).
    int nestingDepth (const juce::String& text);

    // juce::parseXML, refusing over-deep documents.
    std::unique_ptr<juce::XmlElement> parseBounded (const juce::String& text);

    // The inverse of juce::AudioProcessor::copyXmlToBinary, with the same refusal.
    std::unique_ptr<juce::XmlElement> unpackBinary (const void* data, int sizeInBytes);

    // A colour is written as its unsigned 32-bit ARGB value in decimal.
    juce::String colourToText (juce::uint32 argb);
    juce::String joinColours (const std::vector<juce::uint32>& colours);

    // Leading decimal digits (with an optional sign), wrapped to the low 32 bits. False when
    // the text is not a finite number ("nan", "inf"); empty or non-numeric text reads as 0.
    bool parseColour (const juce::String& text, juce::uint32& result);

    // The non-empty comma-separated items that are finite numbers, at most maxItems of them.
    std::vector<juce::uint32> parseColourList (const juce::String& text, size_t maxItems = maxSavedAccents);

    // Reads the attributes of one element with JUCE's rules (leading digits for integers, the
    // first letter for booleans), except that a value that is not a finite number counts as
    // missing, and that integers saturate instead of overflowing. The names of the values it
    // refused are collected for one log line.
    class AttributeReader
    {
    public:
        explicit AttributeReader (const juce::XmlElement& element) : xml (element) {}

        bool has (const juce::String& name) const { return xml.hasAttribute (name); }

        double getDouble (const juce::String& name, double fallback);
        double getDouble (const juce::String& name, double fallback, double lowest, double highest);
        int getInt (const juce::String& name, int fallback);
        int getInt (const juce::String& name, int fallback, int lowest, int highest);
        bool getBool (const juce::String& name, bool fallback) const;
        juce::String getString (const juce::String& name, const juce::String& fallback) const;
        juce::uint32 getColour (const juce::String& name, juce::uint32 fallback);

        const juce::StringArray& getRefused() const noexcept { return refused; }

    private:
        const juce::XmlElement& xml;
        juce::StringArray refused;
    };

    // Leading decimal digits of text, saturated to the int range (JUCE's getIntValue wraps).
    int parseLeadingInt (const juce::String& text);
}
