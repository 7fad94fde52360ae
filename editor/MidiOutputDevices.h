#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

// The platform seam for listing MIDI output devices: JUCE's devices in the program, a stand-in in
// tests (these machines have no MIDI hardware). Message thread only.
namespace MidiOutputDevices
{
    using Lister = std::function<juce::Array<juce::MidiDeviceInfo>()>;

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices();

    // Replaces JUCE's list (an empty function restores it).
    void setLister (Lister lister);
}
