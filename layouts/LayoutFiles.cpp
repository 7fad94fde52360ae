#include "layouts/LayoutFiles.h"

#include "engine/RegularFile.h"
#include "engine/SafeFileWriter.h"
#include "engine/SafeXmlReader.h"
#include "engine/SettingsXml.h"
#include "layouts/FactoryLayouts.h"
#include "layouts/LayoutChoice.h"
#include "ui/ColourMaps.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>

namespace
{
    const juce::String presetExtension (".xml");
    const juce::String defaultFactoryPreset ("Wide Layout");

    void logBadValue (const juce::XmlElement& e, const juce::String& name, const juce::String& what)
    {
        juce::Logger::writeToLog ("Layout: " + e.getTagName() + " attribute " + name + " \""
                                  + e.getStringAttribute (name).substring (0, 40) + "\" " + what);
    }

    juce::File createdFolder (const juce::File& folder)
    {
        if (! folder.isDirectory())
            folder.createDirectory();

        return folder;
    }

    constexpr juce::int64 maxNameFileBytes = 64 * 1024;

    juce::String readNameFile (const juce::File& file)
    {
        if (! file.exists())
            return {};

        std::string bytes;
        juce::String whyNot;
        if (! RegularFile::read (file, maxNameFileBytes, bytes, whyNot))
        {
            juce::Logger::writeToLog ("Layout: " + file.getFullPathName() + " could not be read: " + whyNot + ".");
            return {};
        }

        // A byte-order mark that an editor may have added is no part of the name.
        if (bytes.rfind ("\xef\xbb\xbf", 0) == 0)
            bytes.erase (0, 3);

        if (! SafeXmlReader::isValidUtf8 (bytes.data(), bytes.size()))
        {
            juce::Logger::writeToLog ("Layout: " + file.getFullPathName() + " is not UTF-8 text; it is not read.");
            return {};
        }

        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size()).trim();
    }

    void writeNameFile (const juce::File& file, const juce::String& name)
    {
        const auto trimmed = name.trim();

        if (trimmed.isEmpty())
            SafeFileWriter::remove (file);
        else
            writeTextFileSafely (file, trimmed);
    }

    bool isReservedDeviceName (const juce::String& name)
    {
        // Windows treats these as devices whatever extension follows them.
        const auto base = name.upToFirstOccurrenceOf (".", false, false).trim().toUpperCase();

        for (auto reserved : { "CON", "PRN", "AUX", "NUL" })
            if (base == reserved)
                return true;

        for (auto prefix : { "COM", "LPT" })
            if (base.length() == 4 && base.startsWith (prefix) && base[3] >= '1' && base[3] <= '9')
                return true;

        return false;
    }
}

//==============================================================================
juce::File getLayoutDataFolder()
{
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    return createdFolder (base.getChildFile (EngineConfig::productFolderName));
}

juce::File getLayoutFile()              { return getLayoutDataFolder().getChildFile ("layout.xml"); }
juce::File getPresetsFolder()           { return createdFolder (getLayoutDataFolder().getChildFile ("presets")); }
juce::File getActivePresetFile()        { return getLayoutDataFolder().getChildFile ("active-preset.txt"); }
juce::File getDefaultPresetFile()       { return getLayoutDataFolder().getChildFile ("default-preset.txt"); }
juce::File getFactorySeededMarkerFile() { return getLayoutDataFolder().getChildFile (".factory-seeded-v2"); }

//==============================================================================
bool writeTextFileSafely (const juce::File& target, const juce::String& text)
{
    return SafeFileWriter::writeText (target, text).ok;
}

bool writeLayoutDocument (const juce::File& target, const juce::XmlElement& document)
{
    return SafeFileWriter::writeXml (target, document).ok;
}

int removeStaleLayoutTemporaryFiles()
{
    juce::StringArray names;
    for (const auto& file : { getLayoutFile(), getActivePresetFile(), getDefaultPresetFile(), getFactorySeededMarkerFile() })
        names.add (file.getFileName());

    return SafeFileWriter::removeStaleTemporaryFiles (getLayoutDataFolder(), names)
         + SafeFileWriter::removeStaleTemporaryFiles (getPresetsFolder(), { "*" + presetExtension });
}

std::unique_ptr<juce::XmlElement> readLayoutDocument (const juce::File& file)
{
    return SafeXmlReader::readFile (file, LayoutRanges::maxLayoutFileBytes).document;
}

std::unique_ptr<juce::XmlElement> parseLayoutText (const juce::String& text)
{
    return SafeXmlReader::parse (text, "Layout", (size_t) LayoutRanges::maxLayoutFileBytes);
}

//==============================================================================
juce::String readActivePresetName()  { return readNameFile (getActivePresetFile()); }
juce::String readDefaultPresetName() { return readNameFile (getDefaultPresetFile()); }
void writeActivePresetName (const juce::String& name)  { writeNameFile (getActivePresetFile(), name); }
void writeDefaultPresetName (const juce::String& name) { writeNameFile (getDefaultPresetFile(), name); }

//==============================================================================
juce::String normalisePresetName (const juce::String& name)
{
    juce::String printable;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c >= 0x20 && c != 0x7f)
            printable += juce::String::charToString (c);
    }

    return juce::File::createLegalFileName (printable.trim()).trim();
}

PresetNameCheck checkPresetName (const juce::String& name)
{
    PresetNameCheck check;
    check.name = normalisePresetName (name);

    if (check.name.isEmpty())
        check.error = "Please give the layout a name made of letters, digits or spaces.";
    else if (isReservedDeviceName (check.name))
        check.error = "\"" + check.name + "\" is a name the system reserves; please choose another.";
    else if (check.name.endsWithChar ('.'))
        check.error = "A layout name cannot end with a dot.";
    else if (check.name.startsWithChar ('.'))
        check.error = "A layout name cannot begin with a dot.";

    return check;
}

juce::String describeDroppedNameCharacters (const juce::String& name)
{
    juce::StringArray dropped;

    // Asked of the file-name rule itself, one character at a time, so the two cannot disagree.
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = juce::String::charToString (*p);
        if (*p >= 0x20 && *p != 0x7f && normalisePresetName ("x" + c + "x") != "x" + c + "x")
            dropped.addIfNotAlreadyThere (c);
    }

    if (dropped.isEmpty())
        return {};

    for (auto& c : dropped)
        c = c == "\"" ? c.quoted ('\'') : c.quoted();

    const auto last = dropped[dropped.size() - 1];
    dropped.remove (dropped.size() - 1);
    const auto list = dropped.isEmpty() ? last : dropped.joinIntoString (", ") + " or " + last;

    const auto saved = normalisePresetName (name);
    return "Names cannot hold " + list + (saved.isEmpty() ? juce::String() : ": saved as " + saved.quoted());
}

juce::File getPresetFile (const juce::String& name)
{
    const auto check = checkPresetName (name);

    if (! check.isValid())
        return {};

    return getPresetsFolder().getChildFile (check.name + presetExtension);
}

bool presetExists (const juce::String& name)
{
    const auto file = getPresetFile (name);
    return file != juce::File() && file.existsAsFile();
}

juce::StringArray listPresetNames()
{
    juce::StringArray names;

    // Hidden files are left out: they are temporary files of a write in progress.
    for (const auto& f : getPresetsFolder().findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                            false, "*" + presetExtension))
        names.add (f.getFileNameWithoutExtension());

    names.sort (false);
    return names;
}

void deletePreset (const juce::String& name)
{
    const auto normalised = normalisePresetName (name);

    if (const auto file = getPresetFile (name); file != juce::File())
        SafeFileWriter::remove (file);

    if (normalised.isEmpty())
        return;

    if (normalisePresetName (readDefaultPresetName()) == normalised)
        writeDefaultPresetName ({});

    if (normalisePresetName (readActivePresetName()) == normalised)
        writeActivePresetName ({});
}

bool presetSaveNeedsConfirmation (const juce::String& name, const juce::String& currentPresetName)
{
    const auto check = checkPresetName (name);

    if (! check.isValid() || check.name == normalisePresetName (currentPresetName))
        return false;

    return presetExists (check.name);
}

void seedFactoryPresets()
{
    const auto marker = getFactorySeededMarkerFile();

    if (marker.existsAsFile())
        return;

    for (const auto& layout : getFactoryLayouts())
    {
        if (presetExists (layout.name))
            continue;

        auto document = parseLayoutText (layout.text);

        if (document == nullptr)
        {
            juce::Logger::writeToLog ("Layout: the factory layout \"" + layout.name + "\" does not parse");
            continue;
        }

        for (auto key : getFactoryStrippedKeys())
            document->removeAttribute (key);

        document->deleteAllChildElementsWithTagName (LayoutKeys::audioTag);
        writeLayoutDocument (getPresetFile (layout.name), *document);
    }

    if (readDefaultPresetName().isEmpty())
        writeDefaultPresetName (defaultFactoryPreset);

    writeTextFileSafely (marker, "1");
}

//==============================================================================
const std::array<const char*, 10>& getPresetLookKeys()
{
    static const std::array<const char*, 10> keys { "themeMode", "accentColour", "canvasBgColour", "canvasBgImage",
                                                    "canvasBgFit", "canvasBgDim", "noteFont", "uiSize",
                                                    "canvasGutter", "vizColorMap" };
    return keys;
}

const std::array<const char*, 10>& getFactoryStrippedKeys()
{
    static const std::array<const char*, 10> keys { "winX", "winY", "glowEnabled", "globalFont", "glowAmount",
                                                    "canvasBgImage", "canvasBgFit", "canvasBgDim",
                                                    "sourceMode", "pluginMode" };
    return keys;
}

void copyPresetLook (juce::XmlElement& document, const juce::XmlElement& preset)
{
    for (auto key : getPresetLookKeys())
        if (preset.hasAttribute (key))
            document.setAttribute (key, preset.getStringAttribute (key));

    document.deleteAllChildElementsWithTagName (LayoutKeys::audioTag);
}

//==============================================================================
namespace LayoutRead
{
    int readInt (const juce::XmlElement& e, const juce::String& name, int fallback, int lo, int hi)
    {
        if (! e.hasAttribute (name))
            return fallback;

        const auto value = SettingsXml::readInteger (e.getStringAttribute (name));

        if (! value.has_value())
        {
            logBadValue (e, name, "is not a number; the default is used");
            return fallback;
        }

        if (*value < lo || *value > hi)
        {
            logBadValue (e, name, "is out of range; clamped");
            return juce::jlimit (lo, hi, *value);
        }

        return *value;
    }

    double readDouble (const juce::XmlElement& e, const juce::String& name, double fallback, double lo, double hi)
    {
        if (! e.hasAttribute (name))
            return fallback;

        const auto value = SettingsXml::readNumber (e.getStringAttribute (name));

        if (! value.has_value())
        {
            logBadValue (e, name, "is not a finite number; the default is used");
            return fallback;
        }

        // A value written from a float (0.8f is written as 0.800000011920929) may lie a rounding
        // step outside a range given in double; that is no fault of the file.
        const auto slack = 1.0e-6 * juce::jmax (1.0, std::abs (lo), std::abs (hi));

        if (*value < lo - slack || *value > hi + slack)
            logBadValue (e, name, "is out of range; clamped");

        return juce::jlimit (lo, hi, *value);
    }

    float readFloat (const juce::XmlElement& e, const juce::String& name, float fallback, float lo, float hi)
    {
        return (float) readDouble (e, name, (double) fallback, (double) lo, (double) hi);
    }

    juce::uint32 readColour (const juce::XmlElement& e, const juce::String& name, juce::uint32 fallback)
    {
        if (! e.hasAttribute (name))
            return fallback;

        juce::uint32 colour = 0;

        if (SettingsXml::parseColour (e.getStringAttribute (name), colour))
            return colour;

        logBadValue (e, name, "is not a number; the default is used");
        return fallback;
    }

    juce::String readText (const juce::XmlElement& e, const juce::String& name, const juce::String& fallback,
                           int maxLength)
    {
        if (! e.hasAttribute (name))
            return fallback;

        const auto text = e.getStringAttribute (name);

        if (text.length() > maxLength)
        {
            logBadValue (e, name, "is too long; the default is used");
            return fallback;
        }

        return text;
    }

    juce::String readImagePath (const juce::XmlElement& e, const juce::String& name, const juce::String& fallback)
    {
        if (! e.hasAttribute (name))
            return fallback;

        const auto path = e.getStringAttribute (name).trim();

        if (path.isEmpty())
            return {};

        juce::String whyNot;
        if (! juce::File::isAbsolutePath (path))
            logBadValue (e, name, "is not an existing local picture file; no picture is used");
        else if (RegularFile::isRegular (juce::File (path), whyNot))
            return path;
        else
            juce::Logger::writeToLog ("Layout: the picture " + path.substring (0, 1024) + " is not used: " + whyNot + ".");

        return {};
    }
}

//==============================================================================
int readLayoutCols (const juce::XmlElement& root, int currentCols)
{
    return LayoutRead::readInt (root, "cols", LayoutGrid::clampCols (currentCols),
                                LayoutGrid::minCols, LayoutGrid::maxCols);
}

int readLayoutRows (const juce::XmlElement& root, int currentRows)
{
    return LayoutRead::readInt (root, "rows", LayoutGrid::clampRows (currentRows),
                                LayoutGrid::minRows, LayoutGrid::maxRows);
}

LayoutWidgetEntry readWidgetEntry (const juce::XmlElement& widget)
{
    using LayoutRead::readFloat;
    constexpr auto big = 1.0e6f;   // positions are fitted to the grid later; this only rules out overflow

    LayoutWidgetEntry entry;
    entry.type = LayoutRead::readText (widget, "type", {}, 64);
    entry.rect.gx = readFloat (widget, "gx", 0.0f, -big, big);
    entry.rect.gy = readFloat (widget, "gy", 0.0f, -big, big);
    entry.rect.gw = readFloat (widget, "gw", 2.0f, -big, big);
    entry.rect.gh = readFloat (widget, "gh", 1.0f, -big, big);
    entry.font = LayoutRead::readText (widget, "font", {}, 256);

    if (widget.hasAttribute ("glow"))
        entry.glow = widget.getBoolAttribute ("glow");

    if (widget.hasAttribute ("glowAmount"))
    {
        const auto amount = readFloat (widget, "glowAmount", -1.0f, 0.0f, LookDefaults::maxGlowAmount);

        if (amount >= 0.0f)
            entry.glowAmount = amount;
    }

    const auto deviceText = [&] (const char* name, const char* olderName)
    {
        const auto key = widget.hasAttribute (name) ? name : olderName;
        return LayoutRead::readText (widget, key, {}, 512);
    };

    entry.midiDeviceId = deviceText ("midiDeviceId", "padDeviceId");
    entry.midiDeviceName = deviceText ("midiDeviceName", "padDeviceName");
    return entry;
}

void writeWidgetEntry (juce::XmlElement& widget, const LayoutWidgetEntry& entry)
{
    widget.setAttribute ("type", entry.type);
    widget.setAttribute ("gx", (double) entry.rect.gx);
    widget.setAttribute ("gy", (double) entry.rect.gy);
    widget.setAttribute ("gw", (double) entry.rect.gw);
    widget.setAttribute ("gh", (double) entry.rect.gh);
    widget.setAttribute ("font", entry.font);
    widget.setAttribute ("glow", entry.glow.value_or (true) ? 1 : 0);
    widget.setAttribute ("glowAmount", (double) entry.glowAmount.value_or (1.0f));
    widget.setAttribute ("midiDeviceId", entry.midiDeviceId);
    widget.setAttribute ("midiDeviceName", entry.midiDeviceName);
}

LayoutLook readLayoutLook (const juce::XmlElement& root, const LayoutLook& current)
{
    using namespace LayoutRead;
    using LayoutChoice::clamped;
    using LayoutChoice::orFallback;
    const auto choice = [&root] (const char* key, int whenAbsent, const LayoutChoice::Range& range)
    {
        return LayoutChoice::read (root, key, whenAbsent, range);
    };

    // The theme is light exactly for 1, and an unknown colour map leaves every widget its own:
    // other values take those defaults. The backdrop fit, the UI size and the two modes clamp.
    LayoutLook look;
    look.themeMode = choice ("themeMode", current.themeMode, orFallback (0, EngineConfig::maxThemeMode, 0));
    look.accentColour = readColour (root, "accentColour", current.accentColour);
    look.canvasBgColour = readColour (root, "canvasBgColour", current.canvasBgColour);
    look.canvasBgImage = readImagePath (root, "canvasBgImage", current.canvasBgImage);
    look.canvasBgFit = choice ("canvasBgFit", current.canvasBgFit,
                               clamped (0, EngineConfig::maxBackdropFit, current.canvasBgFit));
    look.canvasBgDim = readDouble (root, "canvasBgDim", current.canvasBgDim, 0.0, EngineConfig::maxBackdropDim);
    look.vizColorMap = choice ("vizColorMap", current.vizColorMap, orFallback (-1, numColorMaps - 1, -1));
    look.noteFont = readText (root, "noteFont", current.noteFont, 256);
    look.uiSize = choice ("uiSize", current.uiSize, clamped (0, LayoutRanges::maxUiSize, current.uiSize));
    look.canvasGutter = readInt (root, "canvasGutter", 0, LayoutGrid::minGutter,
                                 LayoutGrid::maxGutter);
    look.sourceMode = choice ("sourceMode", current.sourceMode, clamped (0, 2, current.sourceMode));
    look.pluginMode = choice ("pluginMode", current.pluginMode, clamped (0, 1, current.pluginMode));
    look.internalInstrument = readText (root, "internalInstrument", current.internalInstrument, 256);
    look.aspectRatio = readDouble (root, "aspectRatio", 0.0, 0.0, LayoutRanges::maxAspectRatio);
    return look;
}

void writeLayoutLook (juce::XmlElement& root, const LayoutLook& look)
{
    root.setAttribute ("themeMode", look.themeMode);
    root.setAttribute ("accentColour", juce::String ((juce::int64) look.accentColour));
    root.setAttribute ("canvasBgColour", juce::String ((juce::int64) look.canvasBgColour));
    root.setAttribute ("canvasBgImage", look.canvasBgImage);
    root.setAttribute ("canvasBgFit", look.canvasBgFit);
    root.setAttribute ("canvasBgDim", look.canvasBgDim);
    root.setAttribute ("vizColorMap", look.vizColorMap);
    root.setAttribute ("noteFont", look.noteFont);
    root.setAttribute ("uiSize", look.uiSize);
    root.setAttribute ("canvasGutter", look.canvasGutter);
    root.setAttribute ("sourceMode", look.sourceMode);
    root.setAttribute ("pluginMode", look.pluginMode);
    root.setAttribute ("internalInstrument", look.internalInstrument);
    root.setAttribute ("aspectRatio", look.aspectRatio);
}

LayoutAudio readLayoutAudio (const juce::XmlElement& audio, const LayoutAudio& current)
{
    using LayoutRead::readFloat;

    LayoutAudio a;
    a.appGain = readFloat (audio, "appGain", 1.0f, 0.0f, EngineConfig::maxSourceGain);
    a.desktopGain = readFloat (audio, "desktopGain", 1.0f, 0.0f, EngineConfig::maxSourceGain);
    a.inputGain = readFloat (audio, "inputGain", 1.0f, 0.0f, EngineConfig::maxSourceGain);
    a.synthVolume = readFloat (audio, "synthVolume", current.synthVolume, 0.0f, EngineConfig::maxSynthVolume);
    a.inputMono = audio.getBoolAttribute ("inputMono", true);
    a.appOn = audio.getBoolAttribute ("appOn", true);
    a.desktopOn = audio.getBoolAttribute ("desktopOn", false);
    a.inputOn = audio.getBoolAttribute ("inputOn", false);
    return a;
}

void writeLayoutAudio (juce::XmlElement& audio, const LayoutAudio& a)
{
    audio.setAttribute ("appOn", a.appOn ? 1 : 0);
    audio.setAttribute ("desktopOn", a.desktopOn ? 1 : 0);
    audio.setAttribute ("inputOn", a.inputOn ? 1 : 0);
    audio.setAttribute ("appGain", (double) a.appGain);
    audio.setAttribute ("desktopGain", (double) a.desktopGain);
    audio.setAttribute ("inputGain", (double) a.inputGain);
    audio.setAttribute ("synthVolume", (double) a.synthVolume);
    audio.setAttribute ("inputMono", a.inputMono ? 1 : 0);
}

bool isRestorableExternalInstrument (const juce::XmlElement& externalInstrument,
                                     const juce::KnownPluginList& knownPlugins)
{
    const auto* pluginXml = externalInstrument.getFirstChildElement();
    juce::PluginDescription wanted;

    if (pluginXml == nullptr || ! wanted.loadFromXml (*pluginXml))
        return false;

    if (knownPlugins.getBlacklistedFiles().contains (wanted.fileOrIdentifier))
    {
        juce::Logger::writeToLog ("Layout: the plug-in " + wanted.fileOrIdentifier + " is blacklisted; not restored");
        return false;
    }

    for (const auto& known : knownPlugins.getTypes())
        if (known.fileOrIdentifier == wanted.fileOrIdentifier && known.uniqueId == wanted.uniqueId
            && known.pluginFormatName == wanted.pluginFormatName)
            return true;

    juce::Logger::writeToLog ("Layout: the plug-in " + wanted.fileOrIdentifier
                              + " is not in the scanned plug-in list; not restored");
    return false;
}
