#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// The MIDI inputs the standalone's header offers: the device list and the device manager's
// enabled flags. The program uses JUCE's devices and the manager; tests install a stand-in, since
// these machines have no MIDI device that a manager could enable. Message thread only.
class MidiInputChoices
{
public:
    virtual ~MidiInputChoices() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;
    virtual bool isEnabled (juce::AudioDeviceManager& manager, const juce::String& identifier) = 0;
    virtual void setEnabled (juce::AudioDeviceManager& manager, const juce::String& identifier, bool enabled) = 0;

    // JUCE's, unless a stand-in was installed (null restores JUCE's).
    static MidiInputChoices& getDefault();
    static void setDefault (MidiInputChoices* choices);
};
