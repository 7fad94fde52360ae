#pragma once

#include "engine/EngineConfig.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

class CaptureMixer;

// The standalone's audio input (a microphone or line input), opened on a device manager of its own
// so that any input can go with any output device, and pushed into a capture-mixer slot.
class InputMeterTap : public juce::AudioIODeviceCallback
{
public:
    explicit InputMeterTap (CaptureMixer& mixerToFeed, int slot = 2);
    ~InputMeterTap() override;

    // Opens the named input (empty: the system's default input); true when it is open and running.
    // Asking again for the input that is open and running succeeds at once; one that has stopped
    // since (unplugged) is opened afresh.
    bool open (const juce::String& deviceName);
    void close();

    // The device types inputs are opened from. Without any added before the first open, the tap
    // uses JUCE's own (ALSA, JACK); tests give it a fake one.
    void addDeviceType (std::unique_ptr<juce::AudioIODeviceType> type);

    // Open and its device running (an unplugged device stops, and the tap then counts as closed).
    bool isDeviceOpen() const noexcept
    {
        return isOpen.load (std::memory_order_acquire) && deviceRunning.load (std::memory_order_acquire);
    }
    // Opened and not closed since, whether or not its device still runs.
    bool wasOpened() const noexcept { return isOpen.load (std::memory_order_acquire); }
    double getDeviceSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    int getInputLatencySamples() const noexcept { return inputLatencySamples.load (std::memory_order_relaxed); }
    juce::String getDeviceName() const { return deviceName; }

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    CaptureMixer& mixer;
    const int sourceSlot;
    std::atomic<bool> mono { true };

private:
    juce::AudioDeviceManager deviceManager;
    juce::AudioDeviceManager* openManager = nullptr;
    juce::String deviceName;
    std::atomic<double> sampleRate { EngineConfig::fallbackSampleRate };
    std::atomic<int> inputLatencySamples { 0 };
    std::atomic<bool> isOpen { false };
    std::atomic<bool> deviceRunning { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputMeterTap)
};
