#include "widgets/audio/BandSplitter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The steady-state gain of a filter for a sine, measured after it has settled.
    double measuredGain (Biquad f, double hz, double rate)
    {
        double peak = 0.0;
        for (int i = 0; i < 48000; ++i)
        {
            const double y = f.process (std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
            if (i > 24000)
                peak = juce::jmax (peak, std::abs (y));
        }
        return peak;
    }
}

TEST (BandSplitter, lowPassesHaveUnityPassBandAndHalfPowerAtTheirCutoff)
{
    Biquad f;
    designLowPass (48000.0, f, 250.0);
    EXPECT_NEAR ((f.b0 + f.b1 + f.b2) / (1.0 + f.a1 + f.a2), 1.0, 1.0e-12);
    EXPECT_NEAR (measuredGain (f, 250.0, 48000.0), std::sqrt (0.5), 2.0e-3);
    EXPECT_LT (measuredGain (f, 5000.0, 48000.0), 0.01);

    // The default record passes its input through; a rate that is not positive means 48 kHz.
    Biquad through;
    EXPECT_EQ (through.process (0.37), 0.37);

    BandSplitter atZero, at48k;
    atZero.prepare (0.0);
    at48k.prepare (48000.0);
    EXPECT_EQ (atZero.high.b0, at48k.high.b0);
    EXPECT_EQ (atZero.low.a2, at48k.low.a2);
}

TEST (BandSplitter, bandsAddUpToTheInputAndColourItsMix)
{
    BandSplitter s;
    s.prepare (44100.0);
    for (int i = 0; i < 500; ++i)
    {
        const double x = std::sin (i * 0.37) * 0.8;
        const auto b = s.split (x);
        EXPECT_NEAR (b.low + b.mid + b.high, (float) x, 1.0e-6f);
    }

    struct Case { float low, mid, high; float r, g, b; };
    const Case cases[] {
        { 1.0f, 0.0f, 0.0f, 1.0f, 0.22f, 0.18f },
        { 0.0f, 1.0f, 0.0f, 0.3f, 0.95f, 0.4f },
        { 0.0f, 0.0f, 1.0f, 0.22f, 0.6f, 1.0f },
        { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f },
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bandColour (c.low, c.mid, c.high), juce::Colour::fromFloatRGBA (c.r, c.g, c.b, 1.0f));

    // A sample's colour weighs the bands by their magnitudes.
    EXPECT_EQ (bandMixColour ({ -0.5f, 0.0f, 0.0f }), bandColour (1.0f, 0.0f, 0.0f));
    EXPECT_TRUE (bandMixColour ({}).isOpaque());
    EXPECT_FALSE (bandRateChanged (48000.0, 48000.4));
    EXPECT_TRUE (bandRateChanged (0.0, 44100.0));
}
