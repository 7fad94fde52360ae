/*
 * Simulates audio inputs whose list, opening and sample flow the test drives through one shared
 * registry. The type looks a name up there and creates a device, which announces itself in the
 * registry so the test can reach it after a device manager has made it. Blocks pass to the
 * callback on the thread that delivers them, and only after the device was opened and then
 * started. Type and devices share ownership of the registry, so it outlives them all.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// An audio device type of input devices that exist only in the test, for device managers that must
// not touch a sound card. The test lists the devices, delivers blocks by hand and can unplug one.
namespace FakeInputDevices
{
    struct DeviceInfo
    {
        juce::String name;
        double sampleRate = 48000.0;
        int inputLatency = 0;
        int numInputs = 2;
        juce::String openError {}; // non-empty: the device refuses to open
    };

    class Device;

    // What the test and the fake type share: the devices on offer and the one that is open.
    struct Registry
    {
        std::vector<DeviceInfo> devices;
        // Not owned. It is set when a device is constructed, before any open(), and a later device
        // replaces it.
        Device* current = nullptr;
        // Counts successful opens; a refused one is left out.
        int opens = 0;

        // The pointer refers into the vector, so it must not be kept across a change to the list.
        // With duplicate names the first entry wins.
        const DeviceInfo* find (const juce::String& name) const
        {
            for (const auto& d : devices)
                if (d.name == name)
                    return &d;
            return nullptr;
        }
    };

    class Device : public juce::AudioIODevice
    {
    public:
        Device (const DeviceInfo& s, std::shared_ptr<Registry> r)
            : juce::AudioIODevice (s.name, "Fake"), info (s), registry (std::move (r))
        {
            registry->current = this;
        }

        ~Device() override
        {
            close();
            // If a second device was made while this one lived, current already points to that one
            // and must stay.
            if (registry->current == this)
                registry->current = nullptr;
        }

        juce::StringArray getOutputChannelNames() override { return {}; }
        juce::StringArray getInputChannelNames() override
        {
            juce::StringArray names;
            for (int i = 0; i < info.numInputs; ++i)
                names.add ("In " + juce::String (i + 1));
            return names;
        }
        juce::Array<double> getAvailableSampleRates() override { return { info.sampleRate }; }
        juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
        int getDefaultBufferSize() override { return 256; }

        juce::String open (const juce::BigInteger& inputs, const juce::BigInteger&, double, int) override
        {
            // A refusal returns before any state changes, so the device stays closed and start()
            // will ignore its callback.
            if (info.openError.isNotEmpty())
                return info.openError;

            activeInputs = inputs;
            opened = true;
            ++registry->opens;
            return {};
        }

        void close() override
        {
            // Stopping comes first, so the callback hears of the stop while the device still
            // counts as open.
            stop();
            opened = false;
        }

        bool isOpen() override { return opened; }

        void start (juce::AudioIODeviceCallback* cb) override
        {
            if (cb == nullptr || ! opened)
                return;

            // The callback prepares itself before it is stored, so a block delivered during this
            // call is dropped instead of reaching it half ready.
            cb->audioDeviceAboutToStart (this);
            callback = cb;
        }

        void stop() override
        {
            // The member is emptied before the call, so a repeated stop(), even from within
            // audioDeviceStopped, sends no second notice.
            if (auto* cb = std::exchange (callback, nullptr))
                cb->audioDeviceStopped();
        }

        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return 256; }
        double getCurrentSampleRate() override { return info.sampleRate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return {}; }
        juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return info.inputLatency; }

        // One block of input, as the device's own thread would deliver it.
        void deliver (const std::vector<std::vector<float>>& channels)
        {
            if (callback == nullptr || channels.empty())
                return;

            std::vector<const float*> pointers;
            for (const auto& c : channels)
                pointers.push_back (c.data());

            // The first channel's length is used for all, so the others must be at least as long.
            // Two vectors of 100 samples arrive as 2 inputs of 100 samples, whatever the buffer
            // size or active channels say, with no outputs.
            callback->audioDeviceIOCallbackWithContext (pointers.data(), (int) pointers.size(), nullptr, 0,
                                                        (int) channels[0].size(), {});
        }

        // The interface is pulled out: the device stops and is no longer listed.
        void unplug()
        {
            auto& list = registry->devices;
            // Matches by name, so entries sharing the name go too. The device object stays open
            // and remains the registry's current one until its owner deletes it.
            list.erase (std::remove_if (list.begin(), list.end(), [this] (const DeviceInfo& s) { return s.name == info.name; }),
                        list.end());
            stop();
        }

        // A copy of the list entry, so the name and rate stay valid after unplug() erases the
        // original.
        const DeviceInfo info;

    private:
        std::shared_ptr<Registry> registry;
        juce::AudioIODeviceCallback* callback = nullptr;
        juce::BigInteger activeInputs;
        bool opened = false;
    };

    class Type : public juce::AudioIODeviceType
    {
    public:
        explicit Type (std::shared_ptr<Registry> r) : juce::AudioIODeviceType ("Fake"), registry (std::move (r)) {}

        // Nothing to do, because names are read from the registry at each query and a changed list
        // shows at once.
        void scanForDevices() override {}

        juce::StringArray getDeviceNames (bool wantInputNames) const override
        {
            juce::StringArray names;
            if (wantInputNames)
                for (const auto& d : registry->devices)
                    names.add (d.name);
            return names;
        }

        int getDefaultDeviceIndex (bool) const override { return 0; }

        int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
        {
            // Positions follow the current list: with A and B listed, unplugging A moves B from 1
            // to 0 and gives -1 for A.
            return device != nullptr ? getDeviceNames (asInput).indexOf (device->getName()) : -1;
        }

        bool hasSeparateInputsAndOutputs() const override { return true; }

        juce::AudioIODevice* createDevice (const juce::String&, const juce::String& inputName) override
        {
            // The device copies the entry found, and the caller owns the device. An unknown input
            // name gives null; the output name is ignored.
            if (const auto* info = registry->find (inputName))
                return new Device (*info, registry);
            return nullptr;
        }

    private:
        std::shared_ptr<Registry> registry;
    };

    // A registry with the given devices and a device type over it.
    inline std::unique_ptr<Type> makeType (std::shared_ptr<Registry> registry) { return std::make_unique<Type> (registry); }
}
