#pragma once

#include "theory/KeyTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

// Names and ranges of the processor's two stores: the per-instance state (HarmoluxState) and the
// user's preferences file (prefs.xml, HarmoluxPrefs). The reading and writing themselves are
// AudioPluginAudioProcessor::getStateInformation, setStateInformation, loadPrefs and savePrefs.
namespace ProcessorState
{
    constexpr int schemaVersion = 1;
    constexpr const char* stateTag = "HarmoluxState";
    constexpr const char* prefsTag = "HarmoluxPrefs";
    constexpr int numStatusBarItems = 6;

    // Ranges a state value is clamped into when read; those the layout documents share are in EngineConfig.
    namespace Range
    {
        constexpr int maxSoundSource = 2;
        constexpr int maxKeyIndex = keyCount - 1;   // -1 is "unset"
        constexpr int maxAnalysisSource = 1;
        constexpr double minClipSeconds = 1.0, maxClipSeconds = 300.0;
        constexpr int maxVideoRes = 2;
        constexpr int maxVideoFormat = 1;
        constexpr int maxVideoSizeMB = 1 << 20;
        constexpr int minCaptureSyncMs = -100, maxCaptureSyncMs = 200;   // the options' slider
        constexpr int maxRecordFormat = 2;
    }

    // The MIDI inputs the user turned off: a child of the state, one element per device.
    constexpr const char* midiInputsOffTag = "MidiInputsOff";
    constexpr const char* midiInputOffTag = "Device";
    constexpr int maxMidiInputsTurnedOff = 64;
    constexpr int maxMidiInputIdLength = 1024;

    // Adds an identifier as the newest turned-off input (or removes it), keeping at most
    // maxMidiInputsTurnedOff; empty or overlong identifiers are ignored.
    void noteMidiInputTurnedOff (juce::StringArray& turnedOff, const juce::String& identifier, bool off);

    // The state's child element, or null when no input is turned off; and its reading, which
    // keeps only usable identifiers, each once.
    std::unique_ptr<juce::XmlElement> midiInputsOffToXml (const juce::StringArray& turnedOff);
    juce::StringArray midiInputsOffFromXml (const juce::XmlElement* element);

    // The WAV bit depths the recorder writes; any other stored value snaps to the nearest.
    int snapBitDepth (int bits) noexcept;

    // videoFps: 30 stays 30, every other value means 60.
    int normaliseVideoFps (int fps) noexcept;

    // prefs.xml in the Harmolux folder of the user's application-data folder (created here).
    juce::File getPrefsFile();

    // Once per process: the temporary files that killed saves of the processor's files (prefs.xml,
    // the plug-in list and its markers) left in that folder are removed.
    void removeStaleTemporaryFiles();

    // The four preferences, one bit each. Every instance of every deliverable shares prefs.xml, so
    // an instance writes only the values it changed into the file as it finds it: a stale value of
    // its own never undoes another instance's change.
    namespace PrefsKey
    {
        enum : unsigned { savedAccents = 1, glowEnabled = 2, glowAmount = 4, globalFont = 8, all = 15 };
    }

    // The preferences as an instance last read them from prefs.xml or wrote them there; a value
    // is missing when the file did not hold it.
    struct PrefsValues
    {
        std::optional<std::vector<juce::uint32>> savedAccents;
        std::optional<bool> glowEnabled;
        std::optional<float> glowAmount;
        std::optional<juce::String> globalFont;
    };

    // The keys whose values differ between the two (a missing value differs from any).
    unsigned differingPrefs (const PrefsValues& a, const PrefsValues& b);

    // The keys a prefs document lacks.
    unsigned missingPrefs (const juce::XmlElement& document);

    // Sets the given keys of a prefs document from the values (in the file's order for a new
    // document; an existing attribute keeps its place).
    void writePrefs (juce::XmlElement& document, const PrefsValues& values, unsigned keys);
}
