/*
 * Loads the embedded faces into slots and turns requests by weight, family name or music font into
 * JUCE fonts. The interface and note font names are shared by the whole program and read afresh on
 * each request; when they are empty, the request goes to the registry's slots. Until loadFonts or
 * setTypeface fills those slots, requests for an embedded face end at the fallback family.
 */
#include "ui/FontRegistry.h"
#include "ui/FontFileMetrics.h"

#include <HarmoluxBinaryData.h>

#include <cstring>

const char* const fallbackFontFamily = "Avenir Next";

namespace
{
    constexpr const char* plexSansName = "IBM Plex Sans";
    constexpr const char* plexMonoName = "IBM Plex Mono";

    // Empty means that no family was chosen.
    juce::String interfaceFontName;
    juce::String noteFontName;

    // Clamps the index, so that a value cast from outside the enum stays within the arrays: 12
    // becomes 8, the last slot.
    int slotIndex (FontRegistry::Slot slot)
    {
        return juce::jlimit (0, FontRegistry::numSlots - 1, (int) slot);
    }

    // Searches by original file name and uses the same index to get the resource's generated name,
    // as the two lists run in parallel. Without a match the result is null and size stays 0.
    const void* findEmbeddedFile (const char* fileName, int& size)
    {
        size = 0;

        for (int i = 0; i < HarmoluxBinaryData::namedResourceListSize; ++i)
        {
            const char* original = HarmoluxBinaryData::originalFilenames[i];
            if (original != nullptr && std::strcmp (original, fileName) == 0)
                return HarmoluxBinaryData::getNamedResource (HarmoluxBinaryData::namedResourceList[i], size);
        }

        return nullptr;
    }
}

namespace
{
    // JUCE deletes this at shutdown, so the typefaces go before JUCE's own teardown and its leak
    // checks, rather than with the process's static objects afterwards.
    struct RegistryHolder : private juce::DeletedAtShutdown
    {
        // Clearing the pointer keeps getInstance from handing out a deleted registry; a call after
        // this makes a new one, empty and not yet loaded.
        ~RegistryHolder() override { current = nullptr; }

        FontRegistry registry;
        static inline RegistryHolder* current = nullptr;
    };
}

FontRegistry& FontRegistry::getInstance()
{
    if (RegistryHolder::current == nullptr)
        RegistryHolder::current = new RegistryHolder();

    return RegistryHolder::current->registry;
}

const char* FontRegistry::getFileName (Slot slot)
{
    // Listed in the order of Slot, because the slot's number picks the name. A new slot needs its
    // name at the same position and a larger numSlots.
    static const char* const names[numSlots] = {
        "IBMPlexSans-Regular.ttf", "IBMPlexSans-Medium.ttf", "IBMPlexSans-SemiBold.ttf", "IBMPlexSans-Bold.ttf",
        "IBMPlexMono-Regular.ttf", "IBMPlexMono-Medium.ttf", "IBMPlexMono-SemiBold.ttf",
        "Bravura.otf", "Petaluma.otf",
    };

    return names[slotIndex (slot)];
}

void FontRegistry::loadFonts()
{
    if (loaded)
        return;

    // Set before the loop, so faces that fail to load are not tried again, or logged again, by
    // later calls.
    loaded = true;

    for (int i = 0; i < numSlots; ++i)
    {
        const auto slot = (Slot) i;
        int size = 0;
        const void* data = findEmbeddedFile (getFileName (slot), size);

        juce::Typeface::Ptr face;
        if (data != nullptr && size > 0)
        {
            face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
            // Stored even if the face is dropped below, so a known ratio does not prove that the
            // slot has a face.
            emPerFontHeight[(size_t) i] = readEmPerFontHeight (data, (size_t) size);
        }

        // A face that could not be parsed comes back without a family name.
        if (face != nullptr && face->getName().isEmpty())
            face = nullptr;

        if (face == nullptr)
            juce::Logger::writeToLog ("Fonts: the embedded face " + juce::String (getFileName (slot))
                                      + " is not available; using " + fallbackFontFamily + " in its place.");

        // Replaces whatever setTypeface put in the slot before loading, even with null.
        faces[(size_t) i] = face;
    }
}

juce::Typeface::Ptr FontRegistry::getTypeface (Slot slot) const
{
    return faces[(size_t) slotIndex (slot)];
}

void FontRegistry::setTypeface (Slot slot, juce::Typeface::Ptr typeface)
{
    // The slot's em ratio is left alone; it describes the embedded file, not the typeface set
    // here.
    faces[(size_t) slotIndex (slot)] = typeface;
}

float FontRegistry::getEmPerFontHeight (Slot slot) const
{
    return emPerFontHeight[(size_t) slotIndex (slot)];
}

juce::Typeface::Ptr FontRegistry::getSansTypeface (int weight) const
{
    static constexpr Slot byTier[] = { Slot::sans400, Slot::sans500, Slot::sans600, Slot::sans700 };
    // Rounds the weight down to a tier, then walks towards lighter faces: 650 tries sans600,
    // sans500 and sans400 in turn. Heavier faces are not tried, so null can come back while a
    // bolder one is loaded.
    int tier = weight >= 700 ? 3 : weight >= 600 ? 2 : weight >= 500 ? 1 : 0;

    for (; tier >= 0; --tier)
        if (auto face = getTypeface (byTier[tier]))
            return face;

    return nullptr;
}

juce::Typeface::Ptr FontRegistry::getMonoTypeface (int weight) const
{
    static constexpr Slot byTier[] = { Slot::mono400, Slot::mono500, Slot::mono600 };
    // The heaviest mono tier is 600, so a weight of 700 starts there too.
    int tier = weight >= 600 ? 2 : weight >= 500 ? 1 : 0;

    for (; tier >= 0; --tier)
        if (auto face = getTypeface (byTier[tier]))
            return face;

    return nullptr;
}

juce::Typeface::Ptr FontRegistry::findEmbeddedTypeface (const juce::String& familyName, const juce::String& style) const
{
    if (familyName.isEmpty())
        return nullptr;

    // Older font files name their middle weights as families of their own.
    static const std::pair<const char*, const char*> weightSuffixes[] = { { " Medm", "Medium" }, { " SmBld", "SemiBold" } };
    // "IBM Plex Sans Medm" first looks for a face whose family has exactly that name, then for one
    // of family "IBM Plex Sans" with the style "Medium". The style argument plays no part here,
    // since the family name already carries the weight.
    for (const auto& [suffix, weightStyle] : weightSuffixes)
    {
        if (familyName.endsWith (suffix))
        {
            const auto base = familyName.dropLastCharacters ((int) std::strlen (suffix));
            for (const auto& face : faces)
                if (face != nullptr && face->getName() == familyName)
                    return face;
            for (const auto& face : faces)
                if (face != nullptr && face->getName() == base && face->getStyle() == weightStyle)
                    return face;
        }
    }

    juce::Typeface::Ptr lightest, heaviest;

    for (const auto& face : faces)
    {
        if (face == nullptr || face->getName() != familyName)
            continue;

        if (face->getStyle().equalsIgnoreCase (style))
            return face;

        // The first match stays the lightest and each later one replaces the heaviest, so this
        // depends on the slot order; with a single match both are the same face.
        if (lightest == nullptr)
            lightest = face;
        heaviest = face;
    }

    // Faces are kept lightest first; a bold request of a family takes its heaviest face.
    return style.containsIgnoreCase ("bold") ? heaviest : lightest;
}

juce::Font fontFromTypeface (juce::Typeface::Ptr typeface, float size)
{
    if (typeface == nullptr)
        return juce::Font (fallbackFontFamily, size, juce::Font::plain);

    // The constructor is given no size, so the height has to be set afterwards.
    return juce::Font (typeface).withHeight (size);
}

juce::Font getInterfaceFont (float size, int weight)
{
    if (interfaceFontName.isNotEmpty())
        return getFontByName (interfaceFontName, size, weight);

    return fontFromTypeface (FontRegistry::getInstance().getSansTypeface (weight), size);
}

juce::Font getEmphasisFont (float size)
{
    return getInterfaceFont (size, 600);
}

juce::Font getNoteFont (float size, int weight)
{
    if (noteFontName.isNotEmpty())
        return getFontByName (noteFontName, size, weight);

    if (interfaceFontName.isNotEmpty())
        return getFontByName (interfaceFontName, size, weight);

    return fontFromTypeface (FontRegistry::getInstance().getMonoTypeface (weight), size);
}

juce::Font getFontByName (const juce::String& name, float size, int weight)
{
    auto& registry = FontRegistry::getInstance();

    // The fixed name is accepted beside the reported one because getSansFamilyName returns the
    // fallback family while sans400 is empty; a stored "IBM Plex Sans" still reaches the other
    // sans slots.
    if (name.isEmpty() || name == getSansFamilyName() || name == plexSansName)
        return fontFromTypeface (registry.getSansTypeface (weight), size);

    if (name == getMonoFamilyName() || name == plexMonoName)
        return fontFromTypeface (registry.getMonoTypeface (weight), size);

    return juce::Font (name, size, weight >= 600 ? juce::Font::bold : juce::Font::plain);
}

juce::Font getStaffFont (float height, const juce::String& name)
{
    auto& registry = FontRegistry::getInstance();
    return fontFromTypeface (name == "Petaluma" ? registry.getPetalumaTypeface() : registry.getBravuraTypeface(),
                             height);
}

juce::Font getStaffFontWithEm (float em, const juce::String& name)
{
    const auto slot = name == "Petaluma" ? FontRegistry::Slot::petaluma : FontRegistry::Slot::bravura;
    const auto& registry = FontRegistry::getInstance();
    const auto ratio = registry.getEmPerFontHeight (slot);

    // Tests both, as a ratio can be known for a slot without a face; this also keeps a zero ratio
    // out of the division below.
    if (registry.getTypeface (slot) == nullptr || ! (ratio > 0.0f))
        return getStaffFont (em, name);

    // The ratio is em over height, so dividing gives the height to ask for: an em of 40 at a ratio
    // of 0.25 needs a height of 160.
    return fontFromTypeface (registry.getTypeface (slot), em / ratio);
}

juce::StringArray getMusicFontNames()
{
    return { "Bravura", "Petaluma" };
}

juce::StringArray getInterfaceFontChoices()
{
    juce::StringArray choices;
    choices.add (getSansFamilyName());
    choices.addIfNotAlreadyThere (getMonoFamilyName());

    // Embedded families stay at the top, and one that is also installed on the system is not
    // listed twice.
    for (const auto& family : juce::Font::findAllTypefaceNames())
        choices.addIfNotAlreadyThere (family);

    return choices;
}

juce::String getSansFamilyName()
{
    if (auto face = FontRegistry::getInstance().getTypeface (FontRegistry::Slot::sans400))
        return face->getName();

    return fallbackFontFamily;
}

juce::String getMonoFamilyName()
{
    if (auto face = FontRegistry::getInstance().getTypeface (FontRegistry::Slot::mono400))
        return face->getName();

    // Returns the mono family's own name, not the fallback, so the list of choices keeps a
    // separate mono entry even while the slot is empty.
    return plexMonoName;
}

// The reference is to the live string, so writing through it changes later font requests just as
// the setter does. Fonts already handed out keep their typeface.
juce::String& getInterfaceFontName()
{
    return interfaceFontName;
}

void setInterfaceFontName (const juce::String& name)
{
    interfaceFontName = name;
}

juce::String& getNoteFontName()
{
    return noteFontName;
}

void setNoteFontName (const juce::String& name)
{
    noteFontName = name;
}
