#pragma once

#include "engine/EngineConfig.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

class CaptureMixer;

// The standalone's audio input (a microphone or line input), opened on a device manager of its own
// and pushed into a capture-mixer slot. Until the device handling exists it never opens.
class InputMeterTap : public juce::AudioIODeviceCallback
{
public:
    explicit InputMeterTap (CaptureMixer& mixerToFeed, int slot = 2);
    ~InputMeterTap() override;

    bool open (const juce::String& deviceName);
    void close();

    bool isDeviceOpen() const noexcept { return isOpen.load (std::memory_order_acquire); }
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputMeterTap)
};
