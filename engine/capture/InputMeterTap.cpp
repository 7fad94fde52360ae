/*
 * Opens an audio input on a private device manager and forwards its blocks to one slot of the
 * mixer. open picks the device, records its rate and latency, empties the slot and registers the
 * callback; from then on the device's thread pushes frames until close removes the callback.
 * Atomics carry the rate, latency and state flags between the threads, while deviceName and
 * openManager are plain members used by open and close.
 */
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

void InputMeterTap::addDeviceType (std::unique_ptr<juce::AudioIODeviceType> type)
{
    deviceManager.addAudioDeviceType (std::move (type));
}

bool InputMeterTap::open (const juce::String& name)
{
    if (isOpen.load (std::memory_order_acquire))
    {
        if (name == deviceName && deviceRunning.load (std::memory_order_acquire))
            return true;

        close();
    }

    // Devices come and go (an unplugged interface plugged in again): look at what is there now.
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        type->scanForDevices();

    juce::String error;

    if (name.isEmpty())
    {
        error = deviceManager.initialiseWithDefaultDevices (2, 0);
    }
    else
    {
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        // An empty output name opens the input alone, and zero for rate and buffer size leaves
        // both to the device's defaults.
        setup.inputDeviceName = name;
        setup.outputDeviceName = {};
        setup.sampleRate = 0.0;
        setup.bufferSize = 0;
        setup.useDefaultInputChannels = true;
        setup.useDefaultOutputChannels = false;
        // The false argument forbids falling back to a default device, so a missing named input
        // fails instead of opening a different one.
        error = deviceManager.initialise (2, 0, nullptr, false, name, &setup);
    }

    auto* device = deviceManager.getCurrentAudioDevice();
    if (error.isNotEmpty() || device == nullptr)
    {
        deviceManager.closeAudioDevice();
        return false;
    }

    sampleRate.store (device->getCurrentSampleRate() > 0.0 ? device->getCurrentSampleRate()
                                                            : EngineConfig::fallbackSampleRate,
                      std::memory_order_relaxed);
    inputLatencySamples.store (juce::jmax (0, device->getInputLatencyInSamples()), std::memory_order_relaxed);
    openManager = &deviceManager;
    deviceName = name;
    // Done before the callback is registered, so frames left from an earlier device are not mixed
    // ahead of the new ones.
    mixer.resetSource (sourceSlot);
    // Registering starts the callback (audioDeviceAboutToStart marks the device running).
    deviceManager.addAudioCallback (this);
    isOpen.store (true, std::memory_order_release);

    if (! device->isPlaying())
    {
        // close also undoes the registration and clears both flags, so a failed attempt leaves
        // nothing half open.
        close();
        return false;
    }

    deviceRunning.store (true, std::memory_order_release);
    return true;
}

void InputMeterTap::close()
{
    // openManager is set once a device has opened, so calling close twice, or without an open,
    // merely clears the name and flags. The callback is removed before the device closes.
    if (openManager != nullptr)
    {
        openManager->removeAudioCallback (this);
        openManager->closeAudioDevice();
        openManager = nullptr;
    }

    deviceName = {};
    deviceRunning.store (false, std::memory_order_release);
    isOpen.store (false, std::memory_order_release);
}

void InputMeterTap::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                      float* const* outputChannelData, int numOutputChannels,
                                                      int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // The device plays whatever these buffers hold, so they are silenced even though the tap asks
    // for no outputs.
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[c], numSamples);

    // With mono set, a channel count of 1 makes push copy the first input to both sides.
    if (inputChannelData != nullptr && numInputChannels > 0)
        mixer.push (sourceSlot, inputChannelData, mono.load (std::memory_order_relaxed) ? 1 : numInputChannels,
                    numSamples, sampleRate.load (std::memory_order_relaxed));
}

void InputMeterTap::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    // A device that reports no rate keeps the value open stored.
    if (device->getCurrentSampleRate() > 0.0)
        sampleRate.store (device->getCurrentSampleRate(), std::memory_order_relaxed);

    inputLatencySamples.store (juce::jmax (0, device->getInputLatencyInSamples()), std::memory_order_relaxed);
    deviceRunning.store (true, std::memory_order_release);
}

// isOpen stays set, so wasOpened still answers true and the next open goes through close first.
void InputMeterTap::audioDeviceStopped()
{
    // Also what an unplugged device ends with: the tap no longer counts as open, so choosing the
    // same input again opens it afresh.
    deviceRunning.store (false, std::memory_order_release);
}
