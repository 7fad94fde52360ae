#pragma once

#include <juce_core/juce_core.h>

// The texts the options pages compute from values, as pure functions.
namespace OptionsTexts
{
    // "48000 Hz" for 48000.0 (the nearest whole number).
    juce::String formatSampleRate (double rate);

    // "256 (5.3 ms)" for 256 samples at 48000 Hz; the duration is 0 when the rate is not positive.
    juce::String formatBufferSize (int samples, double sampleRate);

    // "4.8 Mbps", "485 kbps", ... for a video rate in bits per second.
    juce::String formatBitrate (int bitsPerSecond);

    // The line under the video size choices: what a take of at most megabytes over seconds
    // will be encoded at, or that the encoder chooses freely without a limit.
    juce::String getVideoBitrateLine (int megabytes, int seconds);

    // A path as the hint lines show it: whole up to 52 characters, else "…" and its last 52.
    juce::String shortenPath (const juce::String& path);

    // What a typed capture-sync offset means: the number (with an optional sign, "ms" allowed)
    // clamped to −100..200, or current when the text is empty or holds other characters.
    int parseCaptureSyncText (const juce::String& text, int current);

    constexpr int captureSyncMin = -100, captureSyncMax = 200;
}
