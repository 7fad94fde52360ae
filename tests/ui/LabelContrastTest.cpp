#include "ui/LabelContrast.h"

#include <gtest/gtest.h>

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
