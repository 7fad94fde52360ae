#pragma once

#include <juce_graphics/juce_graphics.h>

// The five colour maps that meters, spectra, pads and traces use to turn 0..1 into a colour.
// Their index is what layouts store: 0 "Accent", 1 "Magma", 2 "Viridis", 3 "Ice", 4 "Mono".
enum ColorMapIndex
{
    colorMapAccent = 0,
    colorMapMagma = 1,
    colorMapViridis = 2,
    colorMapIce = 3,
    colorMapMono = 4,
    numColorMaps = 5
};

struct ColorMapStop
{
    float position;     // 0..1
    juce::Colour colour; // opaque
};

// Map indices outside 1..4 give the "Accent" map, which follows the current theme and accent.
// A t that is not a number reads as the map's low end.
juce::Colour getColorMapColour (int mapIndex, float t);

juce::StringArray getColorMapNames();

// The "Accent" map: the level ramp of meters.
juce::Colour getLevelColour (float t);

// Linear interpolation between sorted stops; t is clamped to 0..1 and the result is opaque.
juce::Colour interpolateGradient (const ColorMapStop* stops, int stopCount, float t);
