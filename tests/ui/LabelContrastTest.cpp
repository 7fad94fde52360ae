#include "ui/LabelContrast.h"

#include <gtest/gtest.h>

#include <vector>

TEST (LabelContrast, RatiosOfKnownPairs)
{
    struct Case
    {
        juce::uint32 a, b;
        double ratio;
    };

    const Case cases[] = {
        { 0xFF000000u, 0xFFFFFFFFu, 21.0 },
        { 0xFFFFFFFFu, 0xFF000000u, 21.0 },   // either order
        { 0xFF5B8CFFu, 0xFF5B8CFFu, 1.0 },
        { 0xFF777777u, 0xFFFFFFFFu, 4.48 },   // the usual grey that just misses 4.5 on white
        { 0xFFFF5B5Bu, 0xFFFFFFFFu, 3.04 },   // the default accent behind a white label
        { 0x00FFFFFFu, 0xFFFFFFFFu, 1.0 },    // alpha plays no part
    };

    for (const auto& c : cases)
        EXPECT_NEAR (LabelContrast::contrastRatio (juce::Colour (c.a), juce::Colour (c.b)), c.ratio, 0.01)
            << juce::String::toHexString ((juce::int64) c.a) << " / " << juce::String::toHexString ((juce::int64) c.b);
}

TEST (LabelContrast, KeepsTheWantedColourWhileReadableElseTakesTheStrongerInk)
{
    struct Case
    {
        const char* what;
        juce::uint32 fill, wanted, expected;
    };

    const Case cases[] = {
        { "white on the default accent stays", 0xFFFF5B5Bu, 0xFFFFFFFFu, 0xFFFFFFFFu },
        { "white on blue stays", 0xFF5B8CFFu, 0xFFFFFFFFu, 0xFFFFFFFFu },
        { "white on a white accent turns dark", 0xFFFFFFFFu, 0xFFFFFFFFu, LabelContrast::darkInk },
        { "white on yellow turns dark", 0xFFFFE14Du, 0xFFFFFFFFu, LabelContrast::darkInk },
        { "dark text on near-black turns white", 0xFF101014u, 0xFF1A1A1Eu, 0xFFFFFFFFu },
        { "light text on a dim fill stays", 0xFF3A3A40u, 0xFFEDEDF0u, 0xFFEDEDF0u },
        { "accent text on a pale tint of itself turns dark", 0xFFE8EEFFu, 0xFF5B8CFFu, LabelContrast::darkInk },
    };

    for (const auto& c : cases)
    {
        const auto chosen = LabelContrast::textColourOn (juce::Colour (c.fill), juce::Colour (c.wanted));
        EXPECT_EQ (chosen.getARGB(), c.expected) << c.what;
        EXPECT_GE (LabelContrast::contrastRatio (juce::Colour (c.fill), chosen), LabelContrast::minimumRatio) << c.what;
    }
}

TEST (LabelContrast, LinesOnlyNeedTellingApartFromTheCanvas)
{
    const juce::Colour white (0xFFFFFFFFu);
    // A green accent is faint on white for text but stays as a line; white on white does not.
    EXPECT_EQ (LabelContrast::textColourOn (white, juce::Colour (0xFF3DDC8Au), LabelContrast::minimumGraphicRatio).getARGB(), 0xFF3DDC8Au);
    EXPECT_EQ (LabelContrast::textColourOn (white, juce::Colour (0xFF3DDC8Au)).getARGB(), LabelContrast::darkInk);
    EXPECT_EQ (LabelContrast::textColourOn (white, white, LabelContrast::minimumGraphicRatio).getARGB(), LabelContrast::darkInk);
}

// Marks and overlays keep the wanted colour where it shows, else the nearest shade of it that
// does: darker on light fills, lighter on dark ones, never past what the ratio needs.
TEST (LabelContrast, ShadesTheWantedColourOnlyAsFarAsTheRatioNeeds)
{
    struct Case
    {
        const char* what;
        std::vector<juce::uint32> fills;
        juce::uint32 wanted;
        double ratio;
        int direction;   // 0 kept, -1 darker, +1 lighter
    };

    const auto graphic = LabelContrast::minimumGraphicRatio, text = LabelContrast::minimumRatio;
    const std::vector<juce::uint32> lightBars { 0xFFF4F4F6u, 0xFFFFFFFFu }, darkBars { 0xFF0E0E11u, 0xFF000000u };

    const Case cases[] = {
        { "the default accent on the light bars stays", lightBars, 0xFFFF5B5Bu, graphic, 0 },
        { "green on the light bars stays", lightBars, 0xFF3DDC8Au, graphic, 0 },
        { "white on the dark bars stays", darkBars, 0xFFFFFFFFu, graphic, 0 },
        { "white on the light bars turns grey", lightBars, 0xFFFFFFFFu, graphic, -1 },
        { "a pale pink on the light bars darkens", lightBars, 0xFFFFE0E8u, graphic, -1 },
        { "yellow text on white darkens", { 0xFFFFFFFFu }, 0xFFFFE14Du, text, -1 },
        { "navy on the dark bars lightens", darkBars, 0xFF1A237Eu, graphic, +1 },
        { "the default accent on its own pale tint darkens", { 0xFFF8E1E3u }, 0xFFFF5B5Bu, text, -1 },
        { "a translucent white overlay on a white key darkens", { 0xFFFFFFFFu }, 0xBBFFFFFFu, graphic, -1 },
        { "a translucent red overlay on a white key stays", { 0xFFFFFFFFu }, 0xBBFF5B5Bu, graphic, 0 },
    };

    for (const auto& c : cases)
    {
        const juce::Colour wanted (c.wanted);
        juce::Colour fillColours[3];
        ASSERT_LE (c.fills.size(), 3u);
        for (size_t i = 0; i < c.fills.size(); ++i)
            fillColours[i] = juce::Colour (c.fills[i]);

        const auto shade = c.fills.size() == 1 ? LabelContrast::shadeOn ({ fillColours[0] }, wanted, c.ratio)
                                               : LabelContrast::shadeOn ({ fillColours[0], fillColours[1] }, wanted, c.ratio);

        auto weakest = 21.0;
        for (size_t i = 0; i < c.fills.size(); ++i)
            weakest = juce::jmin (weakest, LabelContrast::contrastRatio (fillColours[i], fillColours[i].overlaidWith (shade)));

        EXPECT_GE (weakest, c.ratio) << c.what;
        EXPECT_EQ (shade.getAlpha(), wanted.getAlpha()) << c.what;

        if (c.direction == 0)
        {
            EXPECT_EQ (shade.getARGB(), c.wanted) << c.what;
            continue;
        }

        const auto brightness = [] (juce::Colour x) { return x.getRed() + x.getGreen() + x.getBlue(); };
        EXPECT_TRUE (c.direction < 0 ? brightness (shade) < brightness (wanted) : brightness (shade) > brightness (wanted)) << c.what;
        // Only as far as needed: a ratio well past the one asked for means a shade too heavy.
        EXPECT_LT (weakest, c.ratio + 0.25) << c.what;
        // A coloured accent keeps its hue.
        if (wanted.getSaturation() > 0.1f)
        {
            EXPECT_NEAR (shade.getHue(), wanted.getHue(), 0.02f) << c.what;
        }
    }
}

TEST (LabelContrast, WhereNoShadeHoldsTheStrongerInkIsTaken)
{
    // On a mid grey neither black nor white reaches 5:1; white comes closer.
    const juce::Colour grey (0xFF777777u);
    EXPECT_EQ (LabelContrast::shadeOn ({ grey }, grey, 5.0).getARGB(), 0xFFFFFFFFu);
    // The same with a translucent colour: the ink keeps the colour's alpha.
    EXPECT_EQ (LabelContrast::shadeOn ({ grey }, grey.withAlpha ((juce::uint8) 0xBB), 5.0).getARGB(), 0xBBFFFFFFu);
}
