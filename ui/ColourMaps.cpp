/*
 * Turns a level into a colour by linear interpolation between neighbouring stops. Three maps use
 * fixed tables, mono blends black into white, and the other indices take the accent ramp, which
 * reads ThemePalette on each call. Table lookups and gradients passed in by callers share one
 * search, which relies on those callers to have dealt with NaN and clamped t.
 */
#include "ui/ColourMaps.h"

#include "ui/ThemePalette.h"

#include <cmath>

namespace
{
    // Lower bound for the divisor, so that stops closer together than this still give a finite
    // proportion.
    constexpr float minimumStopGap = 0.000001f;

    const ColorMapStop magmaStops[] = {
        { 0.00f, juce::Colour (0xFF000004u) },
        { 0.25f, juce::Colour (0xFF50127Bu) },
        { 0.50f, juce::Colour (0xFFB63679u) },
        { 0.75f, juce::Colour (0xFFFC8961u) },
        { 1.00f, juce::Colour (0xFFFCFDBFu) },
    };

    const ColorMapStop viridisStops[] = {
        { 0.00f, juce::Colour (0xFF440154u) },
        { 0.25f, juce::Colour (0xFF3B528Bu) },
        { 0.50f, juce::Colour (0xFF21918Cu) },
        { 0.75f, juce::Colour (0xFF5EC962u) },
        { 1.00f, juce::Colour (0xFFFDE725u) },
    };

    const ColorMapStop iceStops[] = {
        { 0.00f, juce::Colour (0xFF000000u) },
        { 0.40f, juce::Colour (0xFF0C286Eu) },
        { 0.70f, juce::Colour (0xFF208CDCu) },
        { 1.00f, juce::Colour (0xFFE0F8FFu) },
    };

    // Interpolates towards the first stop at or beyond t; t must already be in (0, 1].
    juce::Colour interpolateBetweenStops (const ColorMapStop* stops, int count, float t)
    {
        // Starts at 1 so that stops[i - 1] exists. For magma at t = 0.3 the first stop at or
        // beyond t is 0.50, and the proportion is (0.3 - 0.25) / 0.25 = 0.2.
        for (int i = 1; i < count; ++i)
        {
            if (stops[i].position >= t)
            {
                const auto& previous = stops[i - 1];
                const float gap = std::max (stops[i].position - previous.position, minimumStopGap);
                const float proportion = juce::jlimit (0.0f, 1.0f, (t - previous.position) / gap);
                return previous.colour.interpolatedWith (stops[i].colour, proportion);
            }
        }

        // Reached when t lies beyond the last stop, or when there is only one stop.
        return stops[count - 1].colour;
    }

    template <size_t N>
    juce::Colour stopMapColour (const ColorMapStop (&stops)[N], float t)
    {
        if (! (t > 0.0f)) // also NaN
            return stops[0].colour;

        return interpolateBetweenStops (stops, (int) N, std::min (t, 1.0f));
    }
}

juce::Colour getColorMapColour (int mapIndex, float t)
{
    switch (mapIndex)
    {
        case colorMapMagma:   return stopMapColour (magmaStops, t);
        case colorMapViridis: return stopMapColour (viridisStops, t);
        case colorMapIce:     return stopMapColour (iceStops, t);
        case colorMapMono:
            if (! (t > 0.0f))
                return juce::Colours::black;
            return juce::Colours::black.interpolatedWith (juce::Colours::white, std::min (t, 1.0f));
        default:
            return getLevelColour (t);
    }
}

juce::StringArray getColorMapNames()
{
    // The order must follow ColorMapIndex, as a name's position is its map's index.
    return { "Accent", "Magma", "Viridis", "Ice", "Mono" };
}

juce::Colour getLevelColour (float t)
{
    constexpr float accentPosition = 0.6f;

    // Handled before the clamp, because NaN fails both comparisons in jlimit and would pass
    // through it.
    if (std::isnan (t))
        t = 0.0f;

    t = juce::jlimit (0.0f, 1.0f, t);

    // t = 0.3 lands halfway from background to accent, t = 0.8 halfway from accent to white.
    if (t < accentPosition)
        return ThemePalette::background.interpolatedWith (ThemePalette::accent, t / accentPosition);

    return ThemePalette::accent.interpolatedWith (juce::Colours::white,
                                                  (t - accentPosition) / (1.0f - accentPosition));
}

juce::Colour interpolateGradient (const ColorMapStop* stops, int stopCount, float t)
{
    if (stops == nullptr || stopCount <= 0)
        return juce::Colours::black;

    if (std::isnan (t))
        t = 0.0f;

    t = juce::jlimit (0.0f, 1.0f, t);

    if (t <= stops[0].position)
        return stops[0].colour.withAlpha ((juce::uint8) 0xFF);

    return interpolateBetweenStops (stops, stopCount, t).withAlpha ((juce::uint8) 0xFF);
}
