/*
 * Turns numbers and paths into short display strings and reads one typed offset back into a
 * range-limited integer. The functions share no state and may be called in any order. Only the
 * video bitrate line builds on others: its rate comes from VideoSizeBudget and its number format
 * from formatBitrate.
 */
#include "options/OptionsTexts.h"

#include "engine/recording/VideoSizeBudget.h"

#include <cstdlib>

namespace OptionsTexts
{
    juce::String formatSampleRate (double rate)
    {
        return juce::String (juce::roundToInt (rate)) + " Hz";
    }

    juce::String formatBufferSize (int samples, double sampleRate)
    {
        const auto ms = sampleRate > 0.0 ? samples * 1000.0 / sampleRate : 0.0;
        return juce::String (samples) + " (" + juce::String (ms, 1) + " ms)";
    }

    juce::String formatBitrate (int bitsPerSecond)
    {
        // One decimal is kept below 10 Mbps: 2500000 gives "2.5 Mbps", 12400000 gives "12 Mbps".
        // Under a million the integer division drops the remainder, so 999999 reads "999 kbps".
        if (bitsPerSecond >= 1000000)
        {
            const auto mbps = bitsPerSecond / 1000000.0;
            return (bitsPerSecond < 10000000 ? juce::String (mbps, 1) : juce::String (juce::roundToInt (mbps)))
                   + " Mbps";
        }

        return juce::String (bitsPerSecond / 1000) + " kbps";
    }

    juce::String getVideoBitrateLine (int megabytes, int seconds)
    {
        if (megabytes <= 0)
            return juce::String::fromUTF8 ("No size limit \xe2\x80\x94 the encoder picks its own (high) bitrate.");

        return juce::String::fromUTF8 ("\xe2\x89\x88") + formatBitrate (VideoSizeBudget::videoBitsPerSecond (megabytes, seconds))
               + juce::String::fromUTF8 (" video · recording stops at ") + juce::String (megabytes) + " MB";
    }

    juce::String shortenPath (const juce::String& path)
    {
        // The ellipsis is not counted, so a 60-character path shows as 53 characters.
        constexpr int maxShown = 52;
        if (path.length() <= maxShown)
            return path;

        return juce::String::fromUTF8 ("\xe2\x80\xa6") + path.getLastCharacters (maxShown);
    }

    int parseCaptureSyncText (const juce::String& text, int current)
    {
        const auto cleaned = text.trim().replace ("ms", "").trim();

        // "1.5" is refused for its dot and leaves current in place, while "500 ms" passes as "500"
        // and is clamped to 200.
        if (cleaned.isEmpty() || ! cleaned.containsOnly ("-+0123456789"))
            return current;

        // Read as atol does (an optional sign, then the digits up to the first other character),
        // but saturating where atol's result would be undefined.
        const auto value = std::strtol (cleaned.toRawUTF8(), nullptr, 10);
        return (int) juce::jlimit<long> (captureSyncMin, captureSyncMax, value);
    }
}
