#include "engine/capture/InputMeterTap.h"
#include "engine/capture/CaptureMixer.h"

InputMeterTap::InputMeterTap (CaptureMixer& mixerToFeed, int slot)
    : mixer (mixerToFeed), sourceSlot (slot)
{
}

InputMeterTap::~InputMeterTap()
{
    close();
}

bool InputMeterTap::open (const juce::String&)
{
    return false;
}

void InputMeterTap::close()
{
    if (openManager != nullptr)
    {
        openManager->removeAudioCallback (this);
        openManager->closeAudioDevice();
        openManager = nullptr;
    }

    deviceName = {};
    isOpen.store (false, std::memory_order_release);
}

void InputMeterTap::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                      float* const* outputChannelData, int numOutputChannels,
                                                      int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[c], numSamples);

    if (inputChannelData != nullptr && numInputChannels > 0)
        mixer.push (sourceSlot, inputChannelData, mono.load (std::memory_order_relaxed) ? 1 : numInputChannels,
                    numSamples, sampleRate.load (std::memory_order_relaxed));
}

void InputMeterTap::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    if (device->getCurrentSampleRate() > 0.0)
        sampleRate.store (device->getCurrentSampleRate(), std::memory_order_relaxed);

    inputLatencySamples.store (juce::jmax (0, device->getInputLatencyInSamples()), std::memory_order_relaxed);
}

void InputMeterTap::audioDeviceStopped() {}
