#pragma once

#include <juce_graphics/juce_graphics.h>

// The stereometer's numbers and geometry as pure functions, so that they can be checked without
// a window or a tap.
namespace StereometerAnalysis
{
    constexpr double windowSeconds = 0.05;
    constexpr int minWindow = 64;
    constexpr int maxWindow = 32768;
    constexpr double silencePower = 1.0e-7;
    constexpr float smoothing = 0.2f;
    constexpr int maxDrawnSamples = 900;

    // 50 ms of audio at the rate, rounded, kept to 64..32768 (a rate that is not a finite
    // positive number gives the shortest window).
    int windowLength (double sampleRate);

    struct Sums
    {
        double ll = 0.0, rr = 0.0, lr = 0.0;
    };

    Sums sumProducts (const float* left, const float* right, int n) noexcept;

    // The phase correlation of one window: +1 for mono, -1 for one channel inverted, 0 when
    // either channel is silent.
    float instantCorrelation (const Sums& sums) noexcept;

    // One frame's step of the shown correlation: towards the window's value while there is
    // sound, halved towards the centre in silence.
    float smoothCorrelation (float shown, const Sums& sums, int n) noexcept;

    // Every how many samples a point is drawn, so that about 900 are.
    int decimationStep (int n) noexcept;

    // Mono content goes up, out-of-phase content sideways.
    inline juce::Point<float> plotPoint (float l, float r, juce::Point<float> centre, float scale) noexcept
    {
        constexpr float k = 0.70710677f;
        return { centre.x + (l - r) * k * scale, centre.y - (l + r) * k * scale };
    }

    // Where everything goes in a widget of w × h; no size is ever negative.
    struct Layout
    {
        juce::Rectangle<float> inner;  // the bounds inset by 6 px
        juce::Rectangle<float> strip;  // the correlation bar's row along the bottom
        float plotHeight = 0.0f;       // what is left above the strip and its gap
        juce::Rectangle<float> square; // the Lissajous plot, centred at the top
        juce::Rectangle<float> minusLabel, plusLabel, track;

        juce::Point<float> centre() const noexcept { return square.getCentre(); }
        float scale() const noexcept { return square.getWidth() * 0.5f * 0.9f; }
    };

    Layout computeLayout (float width, float height) noexcept;

    // The filled part of the bar: from the track's centre to the clamped correlation.
    juce::Rectangle<float> barBetweenCentreAndValue (juce::Rectangle<float> track, float correlation) noexcept;
}
