#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

// The platform seam of a widget's own MIDI input: listing the MIDI input devices and opening
// one of them. The program uses JUCE's devices; tests install a fake, since these machines
// have no MIDI hardware.

/** An opened MIDI input device that delivers its messages to the callback given on opening. */
class WidgetMidiInputDevice
{
public:
    virtual ~WidgetMidiInputDevice() = default;

    virtual void start() = 0;

    /** After stop returns, no callback of this device runs any more. */
    virtual void stop() = 0;
};

/** Lists and opens MIDI input devices. */
class WidgetMidiInputDevices
{
public:
    virtual ~WidgetMidiInputDevices() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;

    /** Opens the device with this identifier; null when that is not possible. */
    virtual std::unique_ptr<WidgetMidiInputDevice> openDevice (const juce::String& identifier,
                                                               juce::MidiInputCallback* callback) = 0;

    /** The devices new widget inputs use: JUCE's, unless a stand-in was installed. */
    static WidgetMidiInputDevices& getDefault();

    /** Installs a stand-in for JUCE's devices (null restores them). Message thread only. */
    static void setDefault (WidgetMidiInputDevices* devices);
};

/** Makes a stand-in the default devices for its own lifetime (tests). */
class ScopedWidgetMidiInputDevices
{
public:
    explicit ScopedWidgetMidiInputDevices (WidgetMidiInputDevices& devices) { WidgetMidiInputDevices::setDefault (&devices); }
    ~ScopedWidgetMidiInputDevices() { WidgetMidiInputDevices::setDefault (nullptr); }

    ScopedWidgetMidiInputDevices (const ScopedWidgetMidiInputDevices&) = delete;
    ScopedWidgetMidiInputDevices& operator= (const ScopedWidgetMidiInputDevices&) = delete;
};
