#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The nine typefaces embedded in the program (IBM Plex Sans in four weights, IBM Plex Mono in
// three, the music fonts Bravura and Petaluma). A slot whose face cannot be created stays empty.
class FontRegistry
{
public:
    enum class Slot
    {
        sans400, sans500, sans600, sans700,
        mono400, mono500, mono600,
        bravura, petaluma
    };

    static constexpr int numSlots = 9;

    // The process-wide registry, created empty on first call.
    static FontRegistry& getInstance();

    // Creates the typefaces from the embedded files; runs once.
    void loadFonts();
    bool hasLoaded() const noexcept { return loaded; }

    // The face for a weight; a missing face falls back to the next lighter one (or null).
    juce::Typeface::Ptr getSansTypeface (int weight) const;
    juce::Typeface::Ptr getMonoTypeface (int weight) const;
    juce::Typeface::Ptr getBravuraTypeface() const { return getTypeface (Slot::bravura); }
    juce::Typeface::Ptr getPetalumaTypeface() const { return getTypeface (Slot::petaluma); }

    juce::Typeface::Ptr getTypeface (Slot slot) const;
    void setTypeface (Slot slot, juce::Typeface::Ptr typeface);

    // The em of a slot's embedded file as a fraction of its font height; 0 when unknown.
    float getEmPerFontHeight (Slot slot) const;

    // The embedded face whose family name is this one, matching the style where several share
    // the family (the look and feel resolves fonts by name through it); null when none.
    juce::Typeface::Ptr findEmbeddedTypeface (const juce::String& familyName, const juce::String& style) const;

    // The embedded file name of a slot ("IBMPlexSans-Regular.ttf", "Bravura.otf", ...).
    static const char* getFileName (Slot slot);

    FontRegistry() = default;

private:
    std::array<juce::Typeface::Ptr, numSlots> faces;
    std::array<float, numSlots> emPerFontHeight {};
    bool loaded = false;
};

// The family used whenever a needed typeface is missing.
extern const char* const fallbackFontFamily; // "Avenir Next"

// A font of that typeface at that height; the fallback family at that height without one.
juce::Font fontFromTypeface (juce::Typeface::Ptr typeface, float size);

// The interface font: the chosen interface family, else the embedded sans face for the weight.
juce::Font getInterfaceFont (float size, int weight);
juce::Font getEmphasisFont (float size);

// Note and chord texts: the note font name, else the interface font name, else embedded mono.
juce::Font getNoteFont (float size, int weight);

// Embedded sans for an empty name or the sans family, embedded mono for the mono family,
// otherwise that family at that height, bold from weight 600.
juce::Font getFontByName (const juce::String& name, float size, int weight);

// Petaluma when the name is exactly "Petaluma", Bravura for any other name.
juce::Font getStaffFont (float height, const juce::String& name);

// The same face sized by its em instead of its height: a SMuFL face draws a five-line staff one
// em high, while its ascent plus descent is several ems. Sized by height when the em is unknown.
juce::Font getStaffFontWithEm (float em, const juce::String& name);

juce::StringArray getMusicFontNames();
juce::StringArray getInterfaceFontChoices();

juce::String getSansFamilyName();
juce::String getMonoFamilyName();

juce::String& getInterfaceFontName();
void setInterfaceFontName (const juce::String& name);
juce::String& getNoteFontName();
void setNoteFontName (const juce::String& name);
