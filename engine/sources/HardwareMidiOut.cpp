#include "engine/sources/HardwareMidiOut.h"

namespace
{
    class JuceMidiPort : public HardwareMidiOut::Port
    {
    public:
        explicit JuceMidiPort (std::unique_ptr<juce::MidiOutput> o) : output (std::move (o))
        {
            output->startBackgroundThread();
        }

        ~JuceMidiPort() override { output->stopBackgroundThread(); }

        void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

        void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startTimeMs, double rate) override
        {
            output->sendBlockOfMessages (buffer, startTimeMs, rate);
        }

    private:
        std::unique_ptr<juce::MidiOutput> output;
    };

    // Room for a full queue of three-byte events, so the audio thread never grows it.
    constexpr size_t queueBytes = 6152;
}

HardwareMidiOut::HardwareMidiOut()
{
    pendingQueue.ensureSize (queueBytes);
}

HardwareMidiOut::~HardwareMidiOut()
{
    drainer.stopTimer();
    close();
}

void HardwareMidiOut::open (const juce::String& deviceIdentifier)
{
    {
        const juce::ScopedLock sl (outputLock);
        wantedIdentifier = deviceIdentifier;
    }

    close();

    if (deviceIdentifier.isEmpty())
        return;

    if (auto device = juce::MidiOutput::openDevice (deviceIdentifier))
        openPort (std::make_unique<JuceMidiPort> (std::move (device)), deviceIdentifier);
}

void HardwareMidiOut::openPort (std::unique_ptr<Port> port, const juce::String& deviceIdentifier)
{
    if (port == nullptr)
        return;

    const juce::ScopedLock sl (outputLock);
    output = std::move (port);
    openIdentifier = deviceIdentifier;
    wantedIdentifier = deviceIdentifier;
    portOpen.store (true, std::memory_order_release);
}

void HardwareMidiOut::close()
{
    const juce::ScopedLock sl (outputLock);

    if (output != nullptr)
    {
        sendAllNotesOffLocked();
        portOpen.store (false, std::memory_order_release);
        output.reset();
    }

    openIdentifier = {};
    portOpen.store (false, std::memory_order_release);
}

void HardwareMidiOut::queueMessage (const juce::MidiMessage& message) noexcept
{
    if (! isOpen())
        return;

    const juce::SpinLock::ScopedLockType sl (queueLock);

    if (pendingCount >= maxQueuedEvents)
        return;

    // A message the reserved storage cannot take (only long SysEx bursts come near it) is dropped
    // like one beyond the event limit, so the audio thread never grows the queue under the lock.
    const int eventBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + message.getRawDataSize();
    if (pendingQueue.data.size() + eventBytes > (int) queueBytes)
        return;

    pendingQueue.addEvent (message, 0);
    ++pendingCount;
}

int HardwareMidiOut::getNumQueued() const noexcept
{
    const juce::SpinLock::ScopedLockType sl (queueLock);
    return pendingCount;
}

void HardwareMidiOut::prepare (double rate)
{
    if (rate > 0.0)
        sampleRate.store (rate, std::memory_order_relaxed);

    {
        const juce::SpinLock::ScopedLockType sl (queueLock);
        pendingQueue.ensureSize (queueBytes);
    }

    drainBuffer.ensureSize (queueBytes);

    if (! drainer.isTimerRunning())
        drainer.startTimer (drainPeriodMs);
}

void HardwareMidiOut::reset()
{
    drainer.stopTimer();

    {
        const juce::ScopedLock sl (outputLock);
        if (output != nullptr)
            sendAllNotesOffLocked();
    }

    const juce::SpinLock::ScopedLockType sl (queueLock);
    pendingQueue.clear();
    pendingCount = 0;
}

void HardwareMidiOut::sendAllNotesOff()
{
    const juce::ScopedLock sl (outputLock);
    sendAllNotesOffLocked();
}

void HardwareMidiOut::sendAllNotesOffLocked()
{
    if (output == nullptr)
        return;

    for (int channel = 1; channel <= 16; ++channel)
    {
        output->sendMessageNow (juce::MidiMessage::controllerEvent (channel, 64, 0));
        output->sendMessageNow (juce::MidiMessage::controllerEvent (channel, 123, 0));
    }
}

juce::String HardwareMidiOut::getWantedIdentifier() const
{
    const juce::ScopedLock sl (outputLock);
    return wantedIdentifier;
}

void HardwareMidiOut::drain()
{
    const juce::ScopedTryLock tl (outputLock);
    if (! tl.isLocked() || output == nullptr)
        return;

    {
        const juce::SpinLock::ScopedLockType sl (queueLock);
        if (pendingQueue.isEmpty())
            return;

        drainBuffer.clear();
        for (const auto metadata : pendingQueue)
            if (metadata.samplePosition >= 0)
                drainBuffer.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);

        pendingQueue.clear();
        pendingCount = 0;
    }

    output->sendBlockOfMessages (drainBuffer, juce::Time::getMillisecondCounterHiRes() + 1.0,
                                 sampleRate.load (std::memory_order_relaxed));
}
