#pragma once

#include "editor/StandaloneHooks.h"
#include "engine/PluginProcessor.h"

// What the header's source menus and source buttons both need.
namespace SourceControls
{
    // The scan modes ExternalInstrument::startPluginScan takes.
    inline constexpr int fastScan = 0, thoroughScan = 1;

    // The header's sources selector: which controls it shows.
    namespace Mode
    {
        enum : int { midi = 0, audio = 1, plug = 2 };
    }

    // The standalone's device manager; none in a host.
    inline juce::AudioDeviceManager* findDeviceManager()
    {
        return getStandaloneDeviceManager != nullptr ? getStandaloneDeviceManager() : nullptr;
    }

    // How the hardware MIDI output is named in the instrument menu and on its button.
    inline juce::String midiOutText (AudioPluginAudioProcessor& processor)
    {
        return "MIDI out: " + processor.hardwareMidiOut.getBackend().getDeviceName (processor.hardwareMidiOutId);
    }
}
