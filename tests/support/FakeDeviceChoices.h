/*
 * Presents a device manager with a made-up list of outputs, each of which reports the same fixed
 * stereo format. The manager picks a name from the type, has it create the device, then opens and
 * starts it; the callback is told about start and stop but receives no audio block. MIDI inputs
 * are kept apart from this: their on and off states live in a set, and the object holding it is
 * registered as the default choice while it exists.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include "editor/MidiInputChoices.h"

#include <set>

// A device type whose output devices open at once and never run a clock, for menus and buttons
// that read a device manager's setup without a sound card.
namespace FakeDeviceChoices
{
    class Device final : public juce::AudioIODevice
    {
    public:
        Device (const juce::String& deviceName, const juce::String& type) : juce::AudioIODevice (deviceName, type) {}

        juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
        juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
        int getDefaultBufferSize() override { return 512; }

        // The requested channels, rate and size are ignored, since the getters return constants:
        // asking for 44100 Hz and 256 samples still reads back as 48000 and 512.
        juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
        {
            opened = true;
            return {};
        }

        void close() override { opened = false; }
        bool isOpen() override { return opened; }

        // The callback is stored before it is notified, so isPlaying() is already true inside
        // audioDeviceAboutToStart. A null callback leaves the device not playing.
        void start (juce::AudioIODeviceCallback* cb) override
        {
            callback = cb;
            if (callback != nullptr)
                callback->audioDeviceAboutToStart (this);
        }

        // Clearing the callback afterwards makes a second stop() do nothing.
        void stop() override
        {
            if (callback != nullptr)
                callback->audioDeviceStopped();
            callback = nullptr;
        }

        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return 512; }
        double getCurrentSampleRate() override { return 48000.0; }
        int getCurrentBitDepth() override { return 32; }

        juce::BigInteger getActiveOutputChannels() const override
        {
            juce::BigInteger channels;
            // Sets bits 0 and 1, so both channels count as active whatever open() was given.
            channels.setRange (0, 2, true);
            return channels;
        }

        juce::BigInteger getActiveInputChannels() const override { return {}; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

    private:
        bool opened = false;
        juce::AudioIODeviceCallback* callback = nullptr;
    };

    class Type final : public juce::AudioIODeviceType
    {
    public:
        static constexpr const char* name = "Fake";

        Type() : juce::AudioIODeviceType (name) {}

        void scanForDevices() override { ++scans; }
        juce::StringArray getDeviceNames (bool wantInputNames) const override
        {
            return wantInputNames ? juce::StringArray() : outputs;
        }
        int getDefaultDeviceIndex (bool) const override { return 0; }
        // With the initial list "Out B" gives 1; an input query, a null device or an unlisted name
        // gives -1.
        int getIndexOfDevice (juce::AudioIODevice* d, bool asInput) const override
        {
            return asInput || d == nullptr ? -1 : outputs.indexOf (d->getName());
        }
        bool hasSeparateInputsAndOutputs() const override { return true; }

        juce::AudioIODevice* createDevice (const juce::String& output, const juce::String&) override
        {
            // The caller owns the new device. A name outside the list yields none, and the input
            // name plays no part.
            return outputs.contains (output) ? new Device (output, name) : nullptr;
        }

        juce::StringArray outputs { "Out A", "Out B", "Out C" };
        int scans = 0;
    };

    // MIDI inputs that a manager "enables" without opening anything.
    class MidiInputs final : public MidiInputChoices
    {
    public:
        // Keep one instance alive at a time: the destructor sets the default to null and does not
        // restore an earlier one.
        MidiInputs() { MidiInputChoices::setDefault (this); }
        ~MidiInputs() override { MidiInputChoices::setDefault (nullptr); }

        juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return devices; }
        bool isEnabled (juce::AudioDeviceManager&, const juce::String& id) override { return enabled.count (id) > 0; }
        // Enabling an id twice keeps one entry and disabling an absent one changes nothing. Ids
        // are not checked against the device list.
        void setEnabled (juce::AudioDeviceManager&, const juce::String& id, bool on) override
        {
            if (on)
                enabled.insert (id);
            else
                enabled.erase (id);
        }

        juce::Array<juce::MidiDeviceInfo> devices;
        std::set<juce::String> enabled;
    };
}
