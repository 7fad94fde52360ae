#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// An audio device type under the test's control for an AudioDeviceManager: its devices open at
// once without hardware, offer the given rates and buffer sizes, and count how often they open.
class FakeAudioDevice final : public juce::AudioIODevice
{
public:
    FakeAudioDevice (const juce::String& deviceName, const juce::String& deviceTypeName, int& openCounter)
        : juce::AudioIODevice (deviceName, deviceTypeName), opens (openCounter) {}

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int bufferSize) override
    {
        ++opens;
        isOpenNow = true;
        currentRate = rate > 0.0 ? rate : 48000.0;
        currentSize = bufferSize > 0 ? bufferSize : 512;
        activeOutputs = outputs;
        return {};
    }

    void close() override { isOpenNow = false; }
    bool isOpen() override { return isOpenNow; }
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return currentSize; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    int& opens;
    bool isOpenNow = false, playing = false;
    double currentRate = 48000.0;
    int currentSize = 512;
    juce::BigInteger activeOutputs;
};

class FakeAudioDeviceType final : public juce::AudioIODeviceType
{
public:
    FakeAudioDeviceType (const juce::String& name, int& openCounter) : juce::AudioIODeviceType (name), opens (openCounter) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray { "Fake In" } : juce::StringArray { "Out 1", "Out 2" };
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr ? -1 : getDeviceNames (asInput).indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        const auto name = outputName.isNotEmpty() ? outputName : getDeviceNames (false)[0];
        return getDeviceNames (false).contains (name) ? new FakeAudioDevice (name, getTypeName(), opens) : nullptr;
    }

private:
    int& opens;
};
