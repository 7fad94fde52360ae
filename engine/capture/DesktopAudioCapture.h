#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// Loopback capture of the desktop's playback, one implementation per platform behind this interface.
class DesktopAudioCapture
{
public:
    using AudioCallback = std::function<void (const float* const* channels, int numChannels, int numFrames, double sampleRate)>;
    using FormatCallback = std::function<void (double sampleRate, int numChannels)>;
    using ErrorCallback = std::function<void (const juce::String& message)>;

    virtual ~DesktopAudioCapture() = default;
    virtual bool start (AudioCallback onAudio, FormatCallback onFormat, ErrorCallback onError) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// The platform's capture (on Linux, PulseAudio's monitor of the default output).
std::unique_ptr<DesktopAudioCapture> createDesktopAudioCapture();
