// Texts the options pages compute: device rates and buffers, the video bitrate prediction, hint
// paths and typed capture-sync offsets.
#include "options/OptionsTexts.h"

#include "engine/recording/VideoSizeBudget.h"

#include <gtest/gtest.h>

using namespace OptionsTexts;

TEST (OptionsTexts, DeviceRatesAndBuffers)
{
    EXPECT_EQ (formatSampleRate (48000.0), "48000 Hz");
    EXPECT_EQ (formatSampleRate (44100.0), "44100 Hz");
    EXPECT_EQ (formatSampleRate (88199.6), "88200 Hz");
    EXPECT_EQ (formatBufferSize (256, 48000.0), "256 (5.3 ms)");
    EXPECT_EQ (formatBufferSize (512, 48000.0), "512 (10.7 ms)");
    EXPECT_EQ (formatBufferSize (512, 0.0), "512 (0.0 ms)");
    EXPECT_EQ (formatBufferSize (512, -1.0), "512 (0.0 ms)");
}

TEST (OptionsTexts, VideoBitrateLinePredictsTheSizeLimitedRate)
{
    struct Case { int megabytes, seconds; const char* rate; };
    const Case cases[] = {
        { 10, 15, "4.8 Mbps" },
        { 10, 120, "485 kbps" },
        { 10, 600, "200 kbps" },   // floor
        { 25, 15, "12 Mbps" },
        { 25, 30, "6.0 Mbps" },
        { 100, 15, "40 Mbps" },    // ceiling
        { 500, 1, "40 Mbps" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.megabytes) + " MB over " + juce::String (c.seconds) + " s");
        EXPECT_EQ (getVideoBitrateLine (c.megabytes, c.seconds),
                   juce::String::fromUTF8 ("≈") + c.rate + juce::String::fromUTF8 (" video · recording stops at ")
                       + juce::String (c.megabytes) + " MB");
    }

    EXPECT_EQ (getVideoBitrateLine (0, 60), juce::String::fromUTF8 ("No size limit — the encoder picks its own (high) bitrate."));
    EXPECT_EQ (getVideoBitrateLine (-5, 60), getVideoBitrateLine (0, 60));
    // The recorder gets the same number the line shows.
    EXPECT_EQ (VideoSizeBudget::videoBitsPerSecond (10, 15), 4778666);
    EXPECT_EQ (VideoSizeBudget::videoBitsPerSecond (0, 15), 0);
}

TEST (OptionsTexts, HintPathsKeepTheirLast52Characters)
{
    const auto p52 = juce::String::repeatedString ("a", 40) + "/clip-12.wav";
    ASSERT_EQ (p52.length(), 52);
    EXPECT_EQ (shortenPath (p52), p52);

    const auto p53 = "/" + p52;
    EXPECT_EQ (shortenPath (p53), juce::String::fromUTF8 ("…") + p52);
    EXPECT_EQ (shortenPath ({}), juce::String());
}

TEST (OptionsTexts, TypedCaptureSyncOffsets)
{
    struct Case { const char* text; int expected; };
    const Case cases[] = {
        { "150ms", 150 }, { " 150 ms ", 150 }, { "500", 200 }, { "-250", -100 }, { "+20", 20 },
        { "abc", 7 }, { "", 7 }, { "   ", 7 }, { "12.5", 7 }, { "ms", 7 },
        { "99999999999999999999999", 200 }, { "-99999999999999999999999", -100 },
        // Read as the C library reads it: the sign, then digits up to the first other character.
        { "5-3", 5 }, { "+-4", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (parseCaptureSyncText (c.text, 7), c.expected);
    }
}
