#include "widgets/audio/BandSplitter.h"

#include <cmath>

void designLowPass (double sampleRate, Biquad& out, double frequency)
{
    const double w0 = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const double alpha = std::sin (w0) / 1.41421356;
    const double cosW0 = std::cos (w0);
    const double a0 = 1.0 + alpha;

    out.b0 = (1.0 - cosW0) / 2.0 / a0;
    out.b1 = (1.0 - cosW0) / a0;
    out.b2 = out.b0;
    out.a1 = -2.0 * cosW0 / a0;
    out.a2 = (1.0 - alpha) / a0;
    out.z1 = 0.0;
    out.z2 = 0.0;
}

void BandSplitter::prepare (double sampleRate)
{
    const double rate = sampleRate > 0.0 ? sampleRate : fallbackRate;
    designLowPass (rate, low, lowSplitHz);
    designLowPass (rate, high, highSplitHz);
}

juce::Colour bandColour (float low, float mid, float high)
{
    const auto r = juce::jlimit (0.0f, 1.0f, low + 0.3f * mid + 0.22f * high);
    const auto g = juce::jlimit (0.0f, 1.0f, 0.22f * low + 0.95f * mid + 0.6f * high);
    const auto b = juce::jlimit (0.0f, 1.0f, 0.18f * low + 0.4f * mid + high);
    return juce::Colour::fromFloatRGBA (r, g, b, 1.0f);
}

juce::Colour bandMixColour (BandSample bands)
{
    const float lo = std::abs (bands.low), mid = std::abs (bands.mid), hi = std::abs (bands.high);
    const float sum = lo + mid + hi + 1.0e-9f;
    return bandColour (lo / sum, mid / sum, hi / sum);
}
