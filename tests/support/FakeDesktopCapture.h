#pragma once

#include "engine/capture/DesktopAudioCapture.h"

// Stands in for the platform's loopback capture: counts starts and stops, and can refuse to start.
struct FakeDesktopCapture : DesktopAudioCapture
{
    bool start (AudioCallback audio, FormatCallback, ErrorCallback error) override
    {
        ++starts;
        if (refuse)
            return false;

        onAudio = std::move (audio);
        onError = std::move (error);
        running = true;
        return true;
    }

    void stop() override
    {
        ++stops;
        running = false;
    }

    bool isRunning() const override { return running; }

    bool refuse = false, running = false;
    int starts = 0, stops = 0;
    AudioCallback onAudio;
    ErrorCallback onError;
};
