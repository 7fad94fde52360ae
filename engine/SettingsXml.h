#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

// Careful reading and writing of the XML stores the processor keeps (its state and prefs.xml),
// and the one reading of numbers that every store uses. Everything read here is outside input:
// numbers must be finite, a broken value counts as missing, and documents go through
// SafeXmlReader.
namespace SettingsXml
{
    constexpr juce::int64 maxPrefsFileBytes = 1 << 20;
    constexpr size_t maxStateBytes = 64 << 20;   // a hosted plug-in's own state travels inside
    constexpr size_t maxSavedAccents = 12;
    constexpr int maxNumberLength = 64;          // longer than any number a store of ours writes

    // The number a whole text (white space around it aside) spells in decimal, with an optional
    // sign, fraction and exponent: none for anything else, for text over maxNumberLength, for an
    // exponent of more than four digits and for values that are not finite. The length and the
    // form are checked before any conversion.
    std::optional<double> readNumber (const juce::String& text);

    // A number read as above, truncated towards zero and saturated to the int range.
    std::optional<int> readInteger (const juce::String& text);

    // Outside text through SafeXmlReader, refused above the prefs file's size.
    std::unique_ptr<juce::XmlElement> parseBounded (const juce::String& text);

    // The inverse of juce::AudioProcessor::copyXmlToBinary, through SafeXmlReader: the text ends
    // at its terminating zero byte or at the end of the data.
    std::unique_ptr<juce::XmlElement> unpackBinary (const void* data, int sizeInBytes);

    // A colour is written as its unsigned 32-bit ARGB value in decimal.
    juce::String colourToText (juce::uint32 argb);
    juce::String joinColours (const std::vector<juce::uint32>& colours);

    // The integer part of a number (see readNumber) wrapped to the low 32 bits. False for text
    // that is not a number.
    bool parseColour (const juce::String& text, juce::uint32& result);

    // The non-empty comma-separated items that are finite numbers, at most maxItems of them.
    std::vector<juce::uint32> parseColourList (const juce::String& text, size_t maxItems = maxSavedAccents);

    // Reads the attributes of one element: numbers with readNumber, so that a value that is not
    // a finite number counts as missing and integers saturate instead of overflowing; booleans
    // with JUCE's rule (the first letter). The names of the values it refused are collected for
    // one log line.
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
}
