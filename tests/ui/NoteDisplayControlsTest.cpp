#include <gtest/gtest.h>

#include "tests/support/UiTestHelpers.h"
#include "ui/NoteDisplayControls.h"

namespace
{
    class NoteDisplayTest : public uitest::ThemedTest<0xFF5B8CFFu> {};
}

TEST (PillMetrics, clampedFromTheRowHeight)
{
    struct Case { int h; int base; int gap; float font; };
    const Case cases[] = {
        { 20, 24, 5, 10.0f },
        { 120, 72, 14, 30.0f },
        { 50, 36, 7, 25.0f },
        { 0, 24, 5, 9.0f },
        { -10, 24, 5, 9.0f },
    };

    for (const auto& c : cases)
    {
        const auto m = getPillMetrics (c.h);
        EXPECT_EQ (m.baseWidth, c.base) << c.h;
        EXPECT_EQ (m.gap, c.gap) << c.h;
        EXPECT_FLOAT_EQ (m.fontSize, c.font) << c.h;
    }

    const auto m = getPillMetrics (40);
    EXPECT_EQ (getPillWidth (m, 100.0f, true), 100 + 18);
    EXPECT_EQ (getPillWidth (m, 3.0f, true), m.baseWidth);
    EXPECT_EQ (getPillWidth (m, 100.0f, false), m.baseWidth);
}

TEST (PillMetrics, firstPillFollowsTheAlignment)
{
    EXPECT_EQ (getFirstPillX (0, 200, 3, 40, 8), 0);
    EXPECT_EQ (getFirstPillX (1, 200, 3, 40, 8), 32);
    EXPECT_EQ (getFirstPillX (2, 200, 3, 40, 8), 64);
    EXPECT_EQ (getFirstPillX (5, 200, 3, 40, 8), 64);
    EXPECT_EQ (getFirstPillX (-1, 200, 3, 40, 8), 0);
    // Too many pills overflow to the left when right-aligned.
    EXPECT_EQ (getFirstPillX (2, 100, 3, 40, 8), -36);
    EXPECT_EQ (getFirstPillX (1, 100, 0, 40, 8), 50);
}

TEST_F (NoteDisplayTest, rowKeepsItsPillsUntilSomethingChanges)
{
    NotePillRow row;
    row.setSize (300, 40);
    row.setPills ({ "C", "E", "G" }, { true, false, true });
    ASSERT_EQ (row.getNumPills(), 3);
    auto* first = row.getPill (0);

    row.setPills ({ "C", "E", "G" }, { true, false, true });
    EXPECT_EQ (row.getPill (0), first);

    row.setPills ({ "C", "E", "G" }, { true, true, true });
    ASSERT_EQ (row.getNumPills(), 3);
    EXPECT_TRUE (row.getPill (1)->isHighlighted());

    // Bits shorter than the labels leave the rest unhighlighted.
    row.setPills ({ "C", "E", "G", "B" }, { true });
    EXPECT_TRUE (row.getPill (0)->isHighlighted());
    EXPECT_FALSE (row.getPill (1)->isHighlighted());
    EXPECT_FALSE (row.getPill (3)->isHighlighted());
    EXPECT_EQ (row.getPill (3)->getLabel(), juce::String ("B"));
}

TEST_F (NoteDisplayTest, rowLaysOutPillsFromItsHeight)
{
    NotePillRow row;
    row.setPills ({ "C", "E", "G" }, {});
    row.setAlignment (1);
    row.setSize (200, 20);

    // Height 20: pills 24 wide, gap 5, total 82, centred at (200 - 82) / 2 = 59.
    EXPECT_EQ (row.getPreferredWidth(), 82);
    EXPECT_EQ (row.getPill (0)->getBounds(), juce::Rectangle<int> (59, 0, 24, 20));
    EXPECT_EQ (row.getPill (2)->getX(), 59 + 2 * 29);

    row.setAlignment (7);
    EXPECT_EQ (row.getAlignment(), 2);
    EXPECT_EQ (row.getPill (0)->getX(), 200 - 82);

    // A sizing text widens every pill to its measured width plus 0.9 × font size.
    row.setSizingText ("Gbmaj7");
    const float measured = getNoteFont (10.0f, 500).getStringWidthFloat ("Gbmaj7");
    EXPECT_EQ (row.getPill (0)->getWidth(), std::max (24, juce::roundToInt (measured) + 9));

    NotePillRow empty;
    empty.setSize (100, 30);
    EXPECT_EQ (empty.getPreferredWidth(), 0);
}

TEST_F (NoteDisplayTest, pillPaintsHighlightInTheAccent)
{
    NotePill pill;
    pill.setText ("Eb", true);
    const auto lit = uitest::paintToImage (pill, 40, 30);
    const auto expectedFill = juce::Colour (0xFF5B8CFFu).withAlpha ((juce::uint8) 0x24);
    EXPECT_TRUE (uitest::near (lit.getPixelAt (3, 3), expectedFill, 3));
    // The 0x66 outline over the 0x24 fill.
    EXPECT_NEAR (lit.getPixelAt (0, 15).getAlpha(), 0x66 + 0x24 * (255 - 0x66) / 255, 2);

    pill.setText ("Eb", false);
    const auto plain = uitest::paintToImage (pill, 40, 30);
    EXPECT_TRUE (uitest::near (plain.getPixelAt (3, 3), ThemePalette::controlBackground));
}

TEST_F (NoteDisplayTest, narrowBadgeOnlyFillsAndOutlines)
{
    KeyBadge badge;
    badge.setText ("F#m");
    const auto narrow = uitest::paintToImage (badge, 15, 40);
    const auto fill = ThemePalette::accent.withAlpha ((juce::uint8) 0x1F);
    for (int x = 2; x < 13; ++x)
        EXPECT_TRUE (uitest::near (narrow.getPixelAt (x, 20), fill, 3)) << x;

    badge.setWideInset();
    EXPECT_TRUE (badge.hasWideInset());
    const auto wideNarrow = uitest::paintToImage (badge, 23, 40);
    for (int x = 2; x < 21; ++x)
        EXPECT_TRUE (uitest::near (wideNarrow.getPixelAt (x, 20), fill, 3)) << x;

    // Wide enough, the caption and value draw in the accent over the fill.
    const auto wide = uitest::paintToImage (badge, 140, 40);
    int brighter = 0;
    for (int x = 12; x < 130; ++x)
        brighter += wide.getPixelAt (x, 20).getAlpha() > 0x80 ? 1 : 0;
    EXPECT_GT (brighter, 5);
}

TEST (ChromaticStripGeometry, neverNegativeAndFollowsGlow)
{
    auto g = ChromaticStrip::getGeometry (33, 100, false);
    EXPECT_FLOAT_EQ (g.cellWidth, 0.0f);
    EXPECT_FLOAT_EQ (g.top, 0.0f);
    EXPECT_EQ (g.labelHeight, 22);

    g = ChromaticStrip::getGeometry (100, 100, true);
    EXPECT_FLOAT_EQ (g.top, 14.0f);
    EXPECT_EQ (g.labelHeight, 22);
    EXPECT_FLOAT_EQ (g.cellHeight, 64.0f);

    g = ChromaticStrip::getGeometry (10, 5, true);
    EXPECT_FLOAT_EQ (g.cellWidth, 0.0f);
    EXPECT_FLOAT_EQ (g.cellHeight, 0.0f);

    g = ChromaticStrip::getGeometry (393, 100, false);
    EXPECT_FLOAT_EQ (g.cellWidth, 30.0f);
    EXPECT_FLOAT_EQ (g.cellX (11) + g.cellWidth, 393.0f);
}

TEST_F (NoteDisplayTest, stripLightsRootAndPitchClassesAndGlowsAroundThem)
{
    ChromaticStrip strip;
    strip.setNotes (0, { 4, 7 });
    EXPECT_TRUE (strip.isLit (0));
    EXPECT_TRUE (strip.isLit (7));
    EXPECT_FALSE (strip.isLit (1));

    const auto withGlow = [&] (bool on)
    {
        GlowScope scope (on, 1.0f);
        return uitest::paintToImage (strip, 393, 100, 1.0f, ThemePalette::background);
    };

    // Cells are 30 wide and 3 apart; glow on reserves 14 px above them.
    const auto lit = withGlow (true);
    EXPECT_TRUE (uitest::near (lit.getPixelAt (15, 40), ThemePalette::accent));
    EXPECT_TRUE (uitest::near (lit.getPixelAt (4 * 33 + 15, 40), ThemePalette::accent));
    EXPECT_TRUE (uitest::near (lit.getPixelAt (11 * 33 + 15, 40), ThemePalette::controlBackground));
    // An unlit neighbour of a lit cell shows the glow over its fill.
    EXPECT_FALSE (uitest::near (lit.getPixelAt (33 + 15, 40), ThemePalette::controlBackground, 1));

    // The glow shows above a lit cell but not above an unlit one far from the lit ones.
    EXPECT_FALSE (uitest::near (lit.getPixelAt (15, 8), ThemePalette::background, 1));
    EXPECT_TRUE (uitest::near (lit.getPixelAt (10 * 33 + 15, 3), ThemePalette::background, 1));

    const auto plain = withGlow (false);
    EXPECT_TRUE (uitest::near (plain.getPixelAt (15, 5), ThemePalette::accent));

    // Nothing lit, cells of width 0: no glow and nothing out of place.
    ChromaticStrip empty;
    empty.setNotes (-1, {});
    GlowScope scope (true, 1.0f);
    const auto image = uitest::paintToImage (empty, 33, 60, 1.0f);
    EXPECT_EQ (image.getPixelAt (16, 3).getAlpha(), 0);
}
