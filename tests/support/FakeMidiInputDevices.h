#pragma once

#include "canvas/WidgetMidiInputDevices.h"

#include <vector>

// A MIDI device list under the test's control: devices are plugged and unplugged by hand, opening
// can be made to fail, and messages are delivered synchronously to whichever input opened a device.
class FakeMidiInputDevices final : public WidgetMidiInputDevices
{
public:
    struct OpenedDevice;

    ~FakeMidiInputDevices() override
    {
        for (auto* d : opened)
            d->owner = nullptr;
    }

    void plug (const juce::String& name, const juce::String& identifier)
    {
        list.add (juce::MidiDeviceInfo (name, identifier));
    }

    void unplug (const juce::String& identifier)
    {
        list.removeIf ([&] (const juce::MidiDeviceInfo& d) { return d.identifier == identifier; });
    }

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return list; }

    std::unique_ptr<WidgetMidiInputDevice> openDevice (const juce::String& identifier,
                                                       juce::MidiInputCallback* callback) override
    {
        ++openCalls;
        lastOpenRequest = identifier;

        if (failOpening)
            return nullptr;

        return std::make_unique<OpenedDevice> (*this, identifier, callback);
    }

    /** Delivers a message from the device with this identifier; false when no started input has it. */
    bool send (const juce::String& identifier, const juce::MidiMessage& message)
    {
        for (auto* d : opened)
        {
            if (d->identifier == identifier && d->started)
            {
                d->callback->handleIncomingMidiMessage (nullptr, message);
                return true;
            }
        }

        return false;
    }

    int numOpen() const { return (int) opened.size(); }

    struct OpenedDevice final : public WidgetMidiInputDevice
    {
        OpenedDevice (FakeMidiInputDevices& o, const juce::String& id, juce::MidiInputCallback* cb)
            : owner (&o), identifier (id), callback (cb)
        {
            owner->opened.push_back (this);
        }

        ~OpenedDevice() override
        {
            if (owner != nullptr)
                std::erase (owner->opened, this);
        }

        void start() override { started = true; }
        void stop() override { started = false; }

        FakeMidiInputDevices* owner;
        juce::String identifier;
        juce::MidiInputCallback* callback;
        bool started = false;
    };

    juce::Array<juce::MidiDeviceInfo> list;
    std::vector<OpenedDevice*> opened;
    bool failOpening = false;
    int openCalls = 0;
    juce::String lastOpenRequest;
};
