#pragma once

#include "engine/EngineConfig.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

// Sends the played MIDI to a hardware port: the audio thread appends to a spin-locked queue,
// a 4 ms drainer moves the queue to the port.
class HardwareMidiOut
{
public:
    static constexpr int maxQueuedEvents = 512;
    static constexpr int drainPeriodMs = 4;

    // The port behind the output: JUCE's MIDI output in the program, a fake in tests.
    class Port
    {
    public:
        virtual ~Port() = default;
        virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
        virtual void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startTimeMs, double sampleRate) = 0;
    };

    HardwareMidiOut();
    ~HardwareMidiOut();

    void open (const juce::String& deviceIdentifier);
    void openPort (std::unique_ptr<Port> port, const juce::String& deviceIdentifier);
    void close();
    bool isOpen() const noexcept { return portOpen.load (std::memory_order_acquire); }

    // Audio thread: dropped when no port is open, the queue holds maxQueuedEvents, or its
    // reserved storage has no room for the message.
    void queueMessage (const juce::MidiMessage& message) noexcept;
    int getNumQueued() const noexcept;

    void prepare (double sampleRate);
    void reset();
    void sendAllNotesOff();

    juce::String getWantedIdentifier() const;

private:
    class Drainer : public juce::HighResolutionTimer
    {
    public:
        explicit Drainer (HardwareMidiOut& o) : owner (o) {}
        void hiResTimerCallback() override { owner.drain(); }

    private:
        HardwareMidiOut& owner;
    };

    void drain();
    void sendAllNotesOffLocked();

    Drainer drainer { *this };
    juce::CriticalSection outputLock;
    std::unique_ptr<Port> output;
    juce::String openIdentifier;
    std::atomic<bool> portOpen { false };
    juce::String wantedIdentifier;
    juce::SpinLock queueLock;
    juce::MidiBuffer pendingQueue;
    int pendingCount = 0;
    juce::MidiBuffer drainBuffer;
    std::atomic<double> sampleRate { EngineConfig::fallbackSampleRate };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareMidiOut)
};
