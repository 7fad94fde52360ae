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
