#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include "editor/MidiInputChoices.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// Audio devices that exist only in the test, for device managers that must not touch a sound
// card. One registry says what is on offer (stereo outputs, inputs with their own rate, latency
// and failure, the rates and buffer sizes outputs offer) and counts opens and scans; every device
// type made over it sees the same devices. The test delivers input blocks by hand and can unplug
// an input. MIDI input choices that open nothing sit beside them.
namespace FakeAudioDevices
{
    constexpr const char* fakeTypeName = "Fake";

    // An input device on offer: it runs at its own rate, or refuses to open with openError.
    struct InputInfo
    {
        juce::String name;
        double sampleRate = 48000.0;
        int inputLatency = 0;
        int numInputs = 2;
        juce::String openError {};
    };

    class Device;

    struct Registry
    {
        juce::StringArray outputs;
        std::vector<InputInfo> inputs;
        juce::Array<double> sampleRates { 48000.0 };   // what output devices offer
        juce::Array<int> bufferSizes { 512 };          // the last is the default
        // The device with an input made last, while it lives.
        Device* current = nullptr;
        int opens = 0, scans = 0;

        const InputInfo* findInput (const juce::String& name) const
        {
            for (const auto& d : inputs)
                if (d.name == name)
                    return &d;
            return nullptr;
        }

        // Two outputs at two rates and two buffer sizes, and one input: a small desktop machine.
        static std::shared_ptr<Registry> desktop()
        {
            auto r = std::make_shared<Registry>();
            r->outputs = { "Out 1", "Out 2" };
            r->inputs = { { "Fake In" } };
            r->sampleRates = { 44100.0, 48000.0 };
            r->bufferSizes = { 256, 512 };
            return r;
        }
    };

    class Device : public juce::AudioIODevice
    {
    public:
        // input: the input this device reads, or none; withOutputs: whether it plays on two channels.
        Device (const juce::String& deviceName, const juce::String& type, const InputInfo* input, bool withOutputs,
                std::shared_ptr<Registry> r)
            : juce::AudioIODevice (deviceName, type),
              inputInfo (input != nullptr ? *input : InputInfo { {}, 48000.0, 0, 0 }),
              hasOutputs (withOutputs), registry (std::move (r))
        {
            currentRate = getAvailableSampleRates().getLast();
            currentSize = getDefaultBufferSize();
            if (inputInfo.numInputs > 0)
                registry->current = this;
        }

        ~Device() override
        {
            close();
            if (registry->current == this)
                registry->current = nullptr;
        }

        juce::StringArray getOutputChannelNames() override
        {
            return hasOutputs ? juce::StringArray { "Left", "Right" } : juce::StringArray();
        }

        juce::StringArray getInputChannelNames() override
        {
            juce::StringArray names;
            for (int i = 0; i < inputInfo.numInputs; ++i)
                names.add ("In " + juce::String (i + 1));
            return names;
        }

        // An input-only device runs at its own rate; one that plays offers the registry's rates.
        juce::Array<double> getAvailableSampleRates() override
        {
            return hasOutputs ? registry->sampleRates : juce::Array<double> { inputInfo.sampleRate };
        }

        juce::Array<int> getAvailableBufferSizes() override { return registry->bufferSizes; }
        int getDefaultBufferSize() override { return registry->bufferSizes.getLast(); }

        juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int bufferSize) override
        {
            if (inputInfo.openError.isNotEmpty())
                return inputInfo.openError;

            ++registry->opens;
            opened = true;
            activeInputs = inputs;
            activeOutputs = outputs;
            currentRate = getAvailableSampleRates().contains (rate) ? rate : getAvailableSampleRates().getLast();
            currentSize = getAvailableBufferSizes().contains (bufferSize) ? bufferSize : getDefaultBufferSize();
            return {};
        }

        void close() override
        {
            stop();
            opened = false;
        }

        bool isOpen() override { return opened; }

        void start (juce::AudioIODeviceCallback* cb) override
        {
            if (cb == nullptr || ! opened)
                return;

            cb->audioDeviceAboutToStart (this);
            callback = cb;
        }

        void stop() override
        {
            if (auto* cb = std::exchange (callback, nullptr))
                cb->audioDeviceStopped();
        }

        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return currentSize; }
        double getCurrentSampleRate() override { return currentRate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return inputInfo.inputLatency; }

        // One block of input, as the device's own thread would deliver it.
        void deliver (const std::vector<std::vector<float>>& channels)
        {
            if (callback == nullptr || channels.empty())
                return;

            std::vector<const float*> pointers;
            for (const auto& c : channels)
                pointers.push_back (c.data());

            callback->audioDeviceIOCallbackWithContext (pointers.data(), (int) pointers.size(), nullptr, 0,
                                                        (int) channels[0].size(), {});
        }

        // The interface is pulled out: the device stops and its input is no longer listed.
        void unplug()
        {
            auto& list = registry->inputs;
            list.erase (std::remove_if (list.begin(), list.end(), [this] (const InputInfo& s) { return s.name == inputInfo.name; }),
                        list.end());
            stop();
        }

        const InputInfo inputInfo;

    private:
        const bool hasOutputs;
        std::shared_ptr<Registry> registry;
        juce::AudioIODeviceCallback* callback = nullptr;
        juce::BigInteger activeInputs, activeOutputs;
        double currentRate = 48000.0;
        int currentSize = 512;
        bool opened = false;
    };

    class Type : public juce::AudioIODeviceType
    {
    public:
        explicit Type (std::shared_ptr<Registry> r, const juce::String& name = fakeTypeName)
            : juce::AudioIODeviceType (name), registry (std::move (r)) {}

        void scanForDevices() override { ++registry->scans; }

        juce::StringArray getDeviceNames (bool wantInputNames) const override
        {
            if (! wantInputNames)
                return registry->outputs;

            juce::StringArray names;
            for (const auto& d : registry->inputs)
                names.add (d.name);
            return names;
        }

        int getDefaultDeviceIndex (bool) const override { return 0; }

        int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
        {
            return device != nullptr ? getDeviceNames (asInput).indexOf (device->getName()) : -1;
        }

        bool hasSeparateInputsAndOutputs() const override { return true; }

        juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
        {
            const auto withOutputs = registry->outputs.contains (outputName);
            const auto* input = registry->findInput (inputName);
            if (! withOutputs && input == nullptr)
                return nullptr;

            return new Device (withOutputs ? outputName : inputName, getTypeName(), input, withOutputs, registry);
        }

    private:
        std::shared_ptr<Registry> registry;
    };

    inline std::unique_ptr<Type> makeType (std::shared_ptr<Registry> registry, const juce::String& name = fakeTypeName)
    {
        return std::make_unique<Type> (std::move (registry), name);
    }

    // MIDI inputs that a manager "enables" without opening anything; the default while it lives.
    class MidiInputs final : public MidiInputChoices
    {
    public:
        MidiInputs() { MidiInputChoices::setDefault (this); }
        ~MidiInputs() override { MidiInputChoices::setDefault (nullptr); }

        juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return devices; }
        bool isEnabled (juce::AudioDeviceManager&, const juce::String& id) override { return enabled.count (id) > 0; }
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
