#pragma once

#include "theory/KeyTable.h"

#include <juce_core/juce_core.h>

#include <array>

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

    // The WAV bit depths the recorder writes; any other stored value snaps to the nearest.
    int snapBitDepth (int bits) noexcept;

    // videoFps: 30 stays 30, every other value means 60.
    int normaliseVideoFps (int fps) noexcept;

    // prefs.xml in the Harmolux folder of the user's application-data folder (created here).
    juce::File getPrefsFile();
}
