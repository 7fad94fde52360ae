#include <gtest/gtest.h>

#include "tests/support/UiTestHelpers.h"
#include "ui/ColourMaps.h"

#include <limits>

namespace
{
    juce::uint32 argb (juce::Colour c) { return c.getARGB(); }
}

TEST (ColourMaps, namesInIndexOrder)
{
    EXPECT_EQ (getColorMapNames(), juce::StringArray ({ "Accent", "Magma", "Viridis", "Ice", "Mono" }));
}

TEST (ColourMaps, stopsAndInterpolation)
{
    struct Case { int map; float t; juce::uint32 expected; };
    const Case cases[] = {
        { 3, 0.4f, 0xFF0C286E },
        { 2, -1.0f, 0xFF440154 },
        { 2, 0.0f, 0xFF440154 },
        { 2, 1.0f, 0xFFFDE725 },
        { 2, 5.0f, 0xFFFDE725 },
        { 1, 0.25f, 0xFF50127B },
        { 4, 2.0f, 0xFFFFFFFF },
        { 4, 0.0f, 0xFF000000 },
        { 4, -3.0f, 0xFF000000 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (argb (getColorMapColour (c.map, c.t)), c.expected) << c.map << " " << c.t;

    const auto mid = juce::Colour (0xFF50127Bu).interpolatedWith (juce::Colour (0xFFB63679u), 0.5f);
    EXPECT_EQ (argb (getColorMapColour (1, 0.375f)), argb (mid));
    EXPECT_TRUE (uitest::near (getColorMapColour (4, 0.5f), juce::Colour (0xFF7F7F7Fu), 1));
}

TEST (ColourMaps, notANumberReadsAsTheFirstStop)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (argb (getColorMapColour (1, nan)), 0xFF000004u);
    EXPECT_EQ (argb (getColorMapColour (2, nan)), 0xFF440154u);
    EXPECT_EQ (argb (getColorMapColour (3, nan)), 0xFF000000u);
    EXPECT_EQ (argb (getColorMapColour (4, nan)), 0xFF000000u);
    EXPECT_EQ (argb (getColorMapColour (0, nan)), argb (ThemePalette::background));

    const ColorMapStop stops[] = { { 0.2f, juce::Colours::red }, { 0.8f, juce::Colours::blue } };
    EXPECT_EQ (argb (interpolateGradient (stops, 2, nan)), argb (juce::Colours::red));
}

TEST (ColourMaps, accentMapFollowsTheTheme)
{
    uitest::LookReset reset;
    applyTheme (1, 0xFF5B8CFFu);

    EXPECT_EQ (argb (getColorMapColour (0, 0.0f)), 0xFFEDEDEFu);
    EXPECT_EQ (argb (getColorMapColour (0, 0.6f)), 0xFF5B8CFFu);
    EXPECT_EQ (argb (getColorMapColour (0, 1.0f)), 0xFFFFFFFFu);
    EXPECT_EQ (argb (getColorMapColour (0, 0.3f)),
               argb (juce::Colour (0xFFEDEDEFu).interpolatedWith (juce::Colour (0xFF5B8CFFu), 0.5f)));

    // Indices outside 1..4 behave as "Accent".
    for (int map : { 7, -1, 5 })
        EXPECT_EQ (argb (getColorMapColour (map, 0.8f)), argb (getLevelColour (0.8f))) << map;
}

TEST (ColourMaps, gradientClampsAndComesOutOpaque)
{
    const ColorMapStop stops[] = {
        { 0.2f, juce::Colour (0x80FF0000u) },
        { 0.5f, juce::Colour (0xFF00FF00u) },
        { 0.5f, juce::Colour (0xFF0000FFu) }, // a zero gap never divides by zero
        { 0.9f, juce::Colour (0xFFFFFFFFu) },
    };

    EXPECT_EQ (argb (interpolateGradient (stops, 4, 0.0f)), 0xFFFF0000u);
    EXPECT_EQ (argb (interpolateGradient (stops, 4, 0.5f)), 0xFF00FF00u);
    EXPECT_EQ (argb (interpolateGradient (stops, 4, 1.0f)), 0xFFFFFFFFu);
    EXPECT_EQ (argb (interpolateGradient (stops, 4, 0.95f)), 0xFFFFFFFFu);
    EXPECT_EQ (interpolateGradient (stops, 4, 0.35f).getAlpha(), 0xFF);
    EXPECT_EQ (argb (interpolateGradient (nullptr, 0, 0.5f)), 0xFF000000u);
}
