#pragma once

#include "engine/sources/HardwareMidiOut.h"

#include <mutex>
#include <vector>

// MIDI output devices under the test's control: plugged and unplugged by hand, opening can be
// made to fail, and every port records what it was sent (the drainer sends from its own thread).
class FakeMidiOutputs final : public MidiOutputBackend
{
public:
    struct Sent
    {
        std::vector<juce::MidiMessage> immediate;   // sendMessageNow, in order
        std::vector<int> blockSizes;                // events per sendBlockOfMessages
        std::vector<juce::MidiMessage> blocked;     // the events of those blocks, in order
    };

    void plug (const juce::String& name, const juce::String& identifier) { devices.add ({ name, identifier }); }

    void unplug (const juce::String& identifier)
    {
        devices.removeIf ([&] (const juce::MidiDeviceInfo& d) { return d.identifier == identifier; });
    }

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return devices; }

    std::unique_ptr<HardwareMidiOut::Port> openDevice (const juce::String& identifier) override
    {
        ++openCalls;
        lastOpened = identifier;
        if (failOpening)
            return {};

        return std::make_unique<FakePort> (*this);
    }

    Sent sent()
    {
        const std::lock_guard<std::mutex> sl (lock);
        return record;
    }

    void forget()
    {
        const std::lock_guard<std::mutex> sl (lock);
        record = {};
    }

    juce::Array<juce::MidiDeviceInfo> devices;
    bool failOpening = false;
    int openCalls = 0;
    juce::String lastOpened;

private:
    struct FakePort final : public HardwareMidiOut::Port
    {
        explicit FakePort (FakeMidiOutputs& o) : owner (o) {}

        void sendMessageNow (const juce::MidiMessage& m) override
        {
            const std::lock_guard<std::mutex> sl (owner.lock);
            owner.record.immediate.push_back (m);
        }

        void sendBlockOfMessages (const juce::MidiBuffer& buffer, double, double) override
        {
            const std::lock_guard<std::mutex> sl (owner.lock);
            owner.record.blockSizes.push_back (buffer.getNumEvents());
            for (const auto m : buffer)
                owner.record.blocked.push_back (m.getMessage());
        }

        FakeMidiOutputs& owner;
    };

    std::mutex lock;
    Sent record;
};
