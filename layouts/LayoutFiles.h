#pragma once

#include "engine/EngineConfig.h"
#include "layouts/LayoutGrid.h"
#include "ui/LookDefaults.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>

namespace juce
{
    class KnownPluginList;
}

// The layout files in the application-data folder: layout.xml, the presets folder, the
// active and default preset names and the seeding marker; preset names; and the reading
// rules for layout documents, which come from outside and are never trusted.

//==============================================================================
// Paths. Each creates the Harmolux folder (and the presets folder) when it is missing.
juce::File getLayoutDataFolder();
juce::File getLayoutFile();
juce::File getPresetsFolder();
juce::File getActivePresetFile();
juce::File getDefaultPresetFile();
juce::File getFactorySeededMarkerFile();

//==============================================================================
// Writing, through SafeFileWriter: every file goes into a hidden temporary file beside the target
// first and then replaces it, so a failed write leaves the previous file whole (and is reported
// once). Line ends are CR LF.
bool writeTextFileSafely (const juce::File& target, const juce::String& text);
bool writeLayoutDocument (const juce::File& target, const juce::XmlElement& document);

// Removes what saves of the layout files that were killed left behind; returns how many.
int removeStaleLayoutTemporaryFiles();

// Reading, through SafeXmlReader: a missing file, a folder, a FIFO or device, an oversized file
// or text that it refuses gives none.
std::unique_ptr<juce::XmlElement> readLayoutDocument (const juce::File& file);
std::unique_ptr<juce::XmlElement> parseLayoutText (const juce::String& text);

//==============================================================================
juce::String readActivePresetName();
juce::String readDefaultPresetName();
void writeActivePresetName (const juce::String& name);
void writeDefaultPresetName (const juce::String& name);

//==============================================================================
// Preset names. One normalisation everywhere: characters that cannot be in a file name
// (and control characters) removed, white space trimmed.
juce::String normalisePresetName (const juce::String& name);

struct PresetNameCheck
{
    juce::String name;   // the normalised name
    juce::String error;  // empty when the name can be used

    bool isValid() const noexcept { return error.isEmpty(); }
};

// Refuses names that normalise to nothing, reserved device names, names that end with a
// dot and names that begin with one (the file would be hidden).
PresetNameCheck checkPresetName (const juce::String& name);

// What the naming prompts say while the typed name holds characters that preset names leave out
// (those a file name cannot hold): which they are, and the name it is saved under. Empty when
// it holds none.
juce::String describeDroppedNameCharacters (const juce::String& name);

// The file of a preset, or an invalid juce::File for a refused name.
juce::File getPresetFile (const juce::String& name);

bool presetExists (const juce::String& name);
juce::StringArray listPresetNames();
void deletePreset (const juce::String& name);

// Saving as `name` would replace a preset other than the one being edited.
bool presetSaveNeedsConfirmation (const juce::String& name, const juce::String& currentPresetName);

// Writes the factory layouts that are missing, once, and names a default when none is named.
void seedFactoryPresets();

//==============================================================================
// Key tables.
const std::array<const char*, 10>& getPresetLookKeys();
const std::array<const char*, 10>& getFactoryStrippedKeys();

// The look of a preset onto a document: the look keys that the preset carries are copied,
// and the document's Audio children are removed.
void copyPresetLook (juce::XmlElement& document, const juce::XmlElement& preset);

//==============================================================================
// Reading values from a layout document: numbers are read by SettingsXml::readNumber, ranges
// are applied, and a value that is not a number is logged and replaced by the fallback.
namespace LayoutRead
{
    int readInt (const juce::XmlElement& e, const juce::String& name, int fallback, int lo, int hi);
    double readDouble (const juce::XmlElement& e, const juce::String& name, double fallback, double lo, double hi);
    float readFloat (const juce::XmlElement& e, const juce::String& name, float fallback, float lo, float hi);
    juce::uint32 readColour (const juce::XmlElement& e, const juce::String& name, juce::uint32 fallback);
    juce::String readText (const juce::XmlElement& e, const juce::String& name, const juce::String& fallback,
                           int maxLength = 1024);

    // A picture path is kept only when it is empty (no picture) or an existing local file.
    juce::String readImagePath (const juce::XmlElement& e, const juce::String& name, const juce::String& fallback);
}

//==============================================================================
// Root attributes of the layout document.
namespace LayoutKeys
{
    constexpr int schemaVersion = 1;
    constexpr const char* rootTag = "HarmoluxLayout";
    constexpr const char* widgetTag = "Widget";
    constexpr const char* audioTag = "Audio";
}

// Reads cols and rows of a document into the canvas's ranges; missing keeps the current value.
int readLayoutCols (const juce::XmlElement& root, int currentCols);
int readLayoutRows (const juce::XmlElement& root, int currentRows);

// One Widget element.
struct LayoutWidgetEntry
{
    juce::String type;
    LayoutGrid::GridRect rect;   // finite; fitted to the grid by the canvas
    juce::String font;
    std::optional<bool> glow;        // none: keep the widget's current flag
    std::optional<float> glowAmount; // none: keep the widget's current amount; else 0..2
    juce::String midiDeviceId, midiDeviceName;
};

LayoutWidgetEntry readWidgetEntry (const juce::XmlElement& widget);
void writeWidgetEntry (juce::XmlElement& widget, const LayoutWidgetEntry& entry);

// The editor's root attributes (written after the canvas's own, in this order).
struct LayoutLook
{
    int themeMode = 0;
    juce::uint32 accentColour = LookDefaults::accentColour;
    juce::uint32 canvasBgColour = 0;
    juce::String canvasBgImage;
    int canvasBgFit = 0;
    double canvasBgDim = EngineConfig::defaultBackdropDim;
    int vizColorMap = -1;
    juce::String noteFont;
    int uiSize = 1;
    int canvasGutter = 0;
    int sourceMode = 0;
    int pluginMode = 0;
    juce::String internalInstrument;
    double aspectRatio = 0.0;
};

LayoutLook readLayoutLook (const juce::XmlElement& root, const LayoutLook& current);
void writeLayoutLook (juce::XmlElement& root, const LayoutLook& look);

// The standalone's Audio element; gains and the synth volume are held to the slider ranges.
struct LayoutAudio
{
    bool appOn = true, desktopOn = false, inputOn = false;
    float appGain = 1.0f, desktopGain = 1.0f, inputGain = 1.0f;
    float synthVolume = EngineConfig::defaultSynthVolume;
    bool inputMono = true;
};

LayoutAudio readLayoutAudio (const juce::XmlElement& audio, const LayoutAudio& current);
void writeLayoutAudio (juce::XmlElement& audio, const LayoutAudio& settings);

namespace LayoutRanges
{
    constexpr double maxAspectRatio = 10.0;
    constexpr int maxUiSize = 2;
    constexpr juce::int64 maxLayoutFileBytes = 16 * 1024 * 1024;
    constexpr int maxWidgets = 256;            // more widgets than any screen can show
    constexpr int maxWindowSide = 16384;
}

// An ExternalInstrument element may be restored only when its plug-in is in the scanned
// list (same file and identifier) and that file is not blacklisted.
bool isRestorableExternalInstrument (const juce::XmlElement& externalInstrument,
                                     const juce::KnownPluginList& knownPlugins);
