/*
 * Checks how note pills, the key badge and the chromatic strip turn a height and width into sizes,
 * places and pixels. The plain TEST cases call the geometry functions directly, while the TEST_F
 * cases build components under a fixed accent and read bounds, state or painted pixels. A single
 * row of pills is worked out in steps: the height gives base width, gap and font size, these and
 * the text give the pill width, and that gives the first pill's x. The later layout tests pass
 * text widths as multiples of the font size, so their results do not depend on an installed font.
 */
#include <gtest/gtest.h>

#include "tests/support/UiTestHelpers.h"
#include "ui/NoteDisplayControls.h"

namespace
{
    // pillPaintsHighlightInTheAccent spells this accent out again, so the two values must change
    // together.
    class NoteDisplayTest : public uitest::ThemedTest<0xFF5B8CFFu> {};
}

// Heights 0 and -10 give the same metrics, so a row without a size still gets a base width of 24
// and a font of 9. From 20 down to 0 the width and gap stay put while the font still falls from 10
// to 9: each value has its own lower limit.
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

    // Height 40 gives a font size of 20, and 0.9 of that is the 18 px of padding. A 3 px text
    // would need only 21, so the base width wins; with the last argument false the text width is
    // ignored.
    const auto m = getPillMetrics (40);
    EXPECT_EQ (getPillWidth (m, 100.0f, true), 100 + 18);
    EXPECT_EQ (getPillWidth (m, 3.0f, true), m.baseWidth);
    EXPECT_EQ (getPillWidth (m, 100.0f, false), m.baseWidth);
}

// Three pills take 3 * 40 + 2 * 8 = 136 of 200, which leaves 64: alignment 0 starts at the left, 1
// skips half the rest and 2 all of it. Values outside 0 to 2 are clamped, so 5 acts as 2 and -1 as
// 0.
TEST (PillMetrics, firstPillFollowsTheAlignment)
{
    EXPECT_EQ (getFirstPillX (0, 200, 3, 40, 8), 0);
    EXPECT_EQ (getFirstPillX (1, 200, 3, 40, 8), 32);
    EXPECT_EQ (getFirstPillX (2, 200, 3, 40, 8), 64);
    EXPECT_EQ (getFirstPillX (5, 200, 3, 40, 8), 64);
    EXPECT_EQ (getFirstPillX (-1, 200, 3, 40, 8), 0);
    // Too many pills overflow to the left when right-aligned.
    EXPECT_EQ (getFirstPillX (2, 100, 3, 40, 8), -36);
    // No pills means a total of 0, not minus one gap: counting (0 - 1) * 8 would give 54 instead
    // of 50.
    EXPECT_EQ (getFirstPillX (1, 100, 0, 40, 8), 50);
}

TEST_F (NoteDisplayTest, rowKeepsItsPillsUntilSomethingChanges)
{
    NotePillRow row;
    row.setSize (300, 40);
    row.setPills ({ "C", "E", "G" }, { true, false, true });
    ASSERT_EQ (row.getNumPills(), 3);
    // The address stands for the pill's identity: an equal call must leave the same component in
    // place. It is not compared after the highlights change, as nothing here promises that a pill
    // survives that.
    auto* first = row.getPill (0);

    row.setPills ({ "C", "E", "G" }, { true, false, true });
    EXPECT_EQ (row.getPill (0), first);

    // The labels equal those of the last call, so the row has to compare the highlight bits too,
    // or the middle pill would stay unlit.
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
    // The size is set after the pills and the alignment, so resizing must place pills that already
    // exist.
    row.setSize (200, 20);

    // Height 20: pills 24 wide, gap 5, total 82, centred at (200 - 82) / 2 = 59.
    EXPECT_EQ (row.getPreferredWidth(), 82);
    EXPECT_EQ (row.getPill (0)->getBounds(), juce::Rectangle<int> (59, 0, 24, 20));
    EXPECT_EQ (row.getPill (2)->getX(), 59 + 2 * 29);

    // 7 is clamped to 2, and the setter places the pills again without a resize.
    row.setAlignment (7);
    EXPECT_EQ (row.getAlignment(), 2);
    EXPECT_EQ (row.getPill (0)->getX(), 200 - 82);

    // A sizing text widens every pill to its measured width plus 0.9 × font size.
    row.setSizingText ("Gbmaj7");
    // Measured at size 10, the font size for height 20, so the padding is 9. The base width of 24
    // remains the lower limit.
    const float measured = getNoteFont (10.0f, 500).getStringWidthFloat ("Gbmaj7");
    EXPECT_EQ (row.getPill (0)->getWidth(), std::max (24, juce::roundToInt (measured) + 9));

    NotePillRow empty;
    empty.setSize (100, 30);
    EXPECT_EQ (empty.getPreferredWidth(), 0);
}

// No background is passed to paintToImage, so the pixels keep the pill's own alpha. On the left
// edge the outline covers the fill: 102 + 36 * 153 / 255 = 123 in integers, checked to within 2.
TEST_F (NoteDisplayTest, pillPaintsHighlightInTheAccent)
{
    NotePill pill;
    pill.setText ("Eb", true);
    const auto lit = uitest::paintToImage (pill, 40, 30);
    const auto expectedFill = juce::Colour (0xFF5B8CFFu).withAlpha ((juce::uint8) 0x24);
    EXPECT_TRUE (uitest::near (lit.getPixelAt (3, 3), expectedFill, 3));
    // The 0x66 outline over the 0x24 fill.
    EXPECT_NEAR (lit.getPixelAt (0, 15).getAlpha(), 0x66 + 0x24 * (255 - 0x66) / 255, 2);

    // The same pill is used again, so an equal text with another highlight flag has to change the
    // paint.
    pill.setText ("Eb", false);
    const auto plain = uitest::paintToImage (pill, 40, 30);
    EXPECT_TRUE (uitest::near (plain.getPixelAt (3, 3), ThemePalette::controlBackground));
}

// With an inset of 12 px at each side, a 15 px badge has no room for text. The row at half height,
// where glyphs would cross, must therefore show the bare fill; two pixels at each end are left out
// because of the outline.
TEST_F (NoteDisplayTest, narrowBadgeOnlyFillsAndOutlines)
{
    KeyBadge badge;
    badge.setText ("F#m");
    const auto narrow = uitest::paintToImage (badge, 15, 40);
    const auto fill = ThemePalette::accent.withAlpha ((juce::uint8) 0x1F);
    for (int x = 2; x < 13; ++x)
        EXPECT_TRUE (uitest::near (narrow.getPixelAt (x, 20), fill, 3)) << x;

    // The inset stays wide for the rest of the test, so the 140 px picture is painted with it too.
    badge.setWideInset();
    EXPECT_TRUE (badge.hasWideInset());
    const auto wideNarrow = uitest::paintToImage (badge, 23, 40);
    for (int x = 2; x < 21; ++x)
        EXPECT_TRUE (uitest::near (wideNarrow.getPixelAt (x, 20), fill, 3)) << x;

    // Wide enough, the caption and value draw in the accent over the fill.
    const auto wide = uitest::paintToImage (badge, 140, 40);
    // The fill alone has an alpha of 0x1F, far below 0x80, so it cannot add to this count. Asking
    // for more than 5 pixels shows that text was drawn without relying on exact glyph shapes.
    int brighter = 0;
    for (int x = 12; x < 130; ++x)
        brighter += wide.getPixelAt (x, 20).getAlpha() > 0x80 ? 1 : 0;
    EXPECT_GT (brighter, 5);
}

// Twelve cells have eleven gaps of 3 px, 33 in all, so a width of 33 leaves cells of 0, and a
// width of 10 is held at 0 instead of going negative.
TEST (ChromaticStripGeometry, neverNegativeAndFollowsGlow)
{
    auto g = ChromaticStrip::getGeometry (33, 100, false);
    EXPECT_FLOAT_EQ (g.cellWidth, 0.0f);
    EXPECT_FLOAT_EQ (g.top, 0.0f);
    EXPECT_EQ (g.labelHeight, 22);

    // Glow takes 14 px at the top and the labels 22 at the bottom: 100 - 14 - 22 = 64.
    g = ChromaticStrip::getGeometry (100, 100, true);
    EXPECT_FLOAT_EQ (g.top, 14.0f);
    EXPECT_EQ (g.labelHeight, 22);
    EXPECT_FLOAT_EQ (g.cellHeight, 64.0f);

    g = ChromaticStrip::getGeometry (10, 5, true);
    EXPECT_FLOAT_EQ (g.cellWidth, 0.0f);
    EXPECT_FLOAT_EQ (g.cellHeight, 0.0f);

    // (393 - 33) / 12 = 30, and the last cell starts at 11 * 33 = 363, so it ends exactly on the
    // right edge.
    g = ChromaticStrip::getGeometry (393, 100, false);
    EXPECT_FLOAT_EQ (g.cellWidth, 30.0f);
    EXPECT_FLOAT_EQ (g.cellX (11) + g.cellWidth, 393.0f);
}

TEST_F (NoteDisplayTest, stripLightsRootAndPitchClassesAndGlowsAroundThem)
{
    ChromaticStrip strip;
    // The root is lit although it is not in the list of pitch classes.
    strip.setNotes (0, { 4, 7 });
    EXPECT_TRUE (strip.isLit (0));
    EXPECT_TRUE (strip.isLit (7));
    EXPECT_FALSE (strip.isLit (1));

    // The scope has to live across the paint, because the glow setting decides both the light and
    // where the cells start.
    const auto withGlow = [&] (bool on)
    {
        GlowScope scope (on, 1.0f);
        return uitest::paintToImage (strip, 393, 100, 1.0f, ThemePalette::background);
    };

    // Cells are 30 wide and 3 apart; glow on reserves 14 px above them.
    const auto lit = withGlow (true);
    // Cell n starts at n * 33, so + 15 samples its middle, and y 40 lies inside the cells, which
    // run from 14 to 78. Cell 11 is the unlit control: the nearest lit cell, 7, ends at 261.
    EXPECT_TRUE (uitest::near (lit.getPixelAt (15, 40), ThemePalette::accent));
    EXPECT_TRUE (uitest::near (lit.getPixelAt (4 * 33 + 15, 40), ThemePalette::accent));
    EXPECT_TRUE (uitest::near (lit.getPixelAt (11 * 33 + 15, 40), ThemePalette::controlBackground));
    // An unlit neighbour of a lit cell shows the glow over its fill.
    EXPECT_FALSE (uitest::near (lit.getPixelAt (33 + 15, 40), ThemePalette::controlBackground, 1));

    // The glow shows above a lit cell but not above an unlit one far from the lit ones.
    EXPECT_FALSE (uitest::near (lit.getPixelAt (15, 8), ThemePalette::background, 1));
    EXPECT_TRUE (uitest::near (lit.getPixelAt (10 * 33 + 15, 3), ThemePalette::background, 1));

    // Without glow the cells start at 0, so y 5 is already inside the lit cell rather than above
    // it.
    const auto plain = withGlow (false);
    EXPECT_TRUE (uitest::near (plain.getPixelAt (15, 5), ThemePalette::accent));

    // Nothing lit, cells of width 0: no glow and nothing out of place.
    ChromaticStrip empty;
    empty.setNotes (-1, {});
    GlowScope scope (true, 1.0f);
    // Row 3 lies in the space reserved for glow, and as no background is passed, alpha 0 shows
    // that nothing was painted there.
    const auto image = uitest::paintToImage (empty, 33, 60, 1.0f);
    EXPECT_EQ (image.getPixelAt (16, 3).getAlpha(), 0);
}

namespace
{
    // A text as wide as a face's two-letter flat name: 1.25 of the font size.
    const SizingTextWidth twoLetters = [] (float size) { return 1.25f * size; };
}

// The expected rectangles come from the single-row functions, so layOutPills has to agree with
// them while the pills fit. For 3 in 200x20 the text is 12.5 wide plus 9 of padding, under the
// base of 24, which puts the pills at 59, 88 and 117.
TEST (PillLayout, pillsThatFitKeepTheirHeightDerivedSizeOnOneLine)
{
    struct Case { int count, w, h, alignment; };
    for (const auto& c : { Case { 3, 200, 20, 1 }, Case { 6, 600, 60, 0 }, Case { 12, 1600, 120, 2 }, Case { 1, 50, 40, 1 } })
    {
        SCOPED_TRACE (juce::String (c.count) + " in " + juce::String (c.w) + "x" + juce::String (c.h));
        const auto m = getPillMetrics (c.h);
        const auto width = getPillWidth (m, twoLetters (m.fontSize), true);
        const auto layout = layOutPills (c.count, c.w, c.h, c.alignment, twoLetters);

        EXPECT_EQ (layout.lines, 1);
        EXPECT_FLOAT_EQ (layout.fontSize, m.fontSize);
        ASSERT_EQ ((int) layout.pills.size(), c.count);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ (layout.pills[(size_t) i],
                       juce::Rectangle<int> (getFirstPillX (c.alignment, c.w, c.count, width, m.gap) + i * (width + m.gap), 0, width, c.h));
    }
}

TEST (PillLayout, tooManyPillsShrinkOrWrapButStayInsideAndReadable)
{
    // The sizes TIDY UP and the smallest frames give the Now Playing widget.
    struct Case { int count, w, h; int lines; };
    for (const auto& c : { Case { 12, 183, 78, 2 }, Case { 7, 183, 78, 2 }, Case { 12, 186, 131, 3 },
                           Case { 12, 120, 200, 4 }, Case { 12, 400, 30, 1 }, Case { 5, 100, 26, 2 } })
    {
        // Alignment may move the pills but must not change the number of lines.
        for (int alignment : { 0, 1, 2 })
        {
            SCOPED_TRACE (juce::String (c.count) + " in " + juce::String (c.w) + "x" + juce::String (c.h)
                          + " align " + juce::String (alignment));
            const auto layout = layOutPills (c.count, c.w, c.h, alignment, twoLetters);
            ASSERT_EQ ((int) layout.pills.size(), c.count);
            EXPECT_EQ (layout.lines, c.lines);
            EXPECT_GE (layout.fontSize, 9.0f);

            for (size_t i = 0; i < layout.pills.size(); ++i)
            {
                const auto& r = layout.pills[i];
                EXPECT_TRUE (juce::Rectangle<int> (c.w, c.h).contains (r)) << r.toString();
                // Only the bare text has to fit, so a crowded row may give up padding.
                EXPECT_LE (twoLetters (layout.fontSize), (float) r.getWidth());
                EXPECT_LE (layout.fontSize, (float) r.getHeight());
                // Starting at i + 1 tests each pair once. Rectangles that merely share an edge do
                // not intersect, so pills may touch.
                for (size_t j = i + 1; j < layout.pills.size(); ++j)
                    EXPECT_FALSE (r.intersects (layout.pills[j])) << i << " and " << j;
            }
        }
    }

    // A row too small for any readable pill still keeps them inside.
    const auto tiny = layOutPills (12, 40, 6, 1, twoLetters);
    // A height of 6 cannot hold a font of 9, so neither size nor overlap is checked here.
    for (const auto& r : tiny.pills)
        EXPECT_TRUE (juce::Rectangle<int> (40, 6).contains (r)) << r.toString();
    EXPECT_TRUE (layOutPills (0, 100, 30, 1, twoLetters).pills.empty());
}

TEST (KeyBadgeLayout, aValueTooWideShrinksBesideTheCaptionOrTakesItsRoom)
{
    // A two-letter value 1.25 font sizes wide.
    constexpr float perPixel = 1.25f;

    // Roomy: the sizes and places of the height, caption first.
    auto l = KeyBadge::layOut (220, 70, true, perPixel);
    // At 0.42 * 70 = 29.4 the value needs 36.75 px, which fits beside the caption, so nothing
    // shrinks. The value takes the room left after the caption and a gap of half the caption size.
    EXPECT_TRUE (l.showCaption);
    EXPECT_FLOAT_EQ (l.valueSize, 0.42f * 70.0f);
    EXPECT_EQ (l.caption, juce::Rectangle<int> (12, 0, juce::roundToInt (2.8f * l.captionSize), 70));
    EXPECT_EQ (l.value.getX(), l.caption.getRight() + juce::roundToInt (0.5f * l.captionSize));
    EXPECT_EQ (l.value.getRight(), 220 - 12);

    struct Case { int w, h; bool caption; };
    for (const auto& c : { Case { 98, 70, true },     // a little short: smaller beside the caption
                           Case { 89, 78, false },    // the smallest frame: the value alone
                           Case { 40, 40, false } })
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        // At 40x40 the height gives 0.42 * 40 = 16.8, which needs 21 px, but the insets leave 40 -
        // 24 = 16. The value must come down to about 12.8 even with the caption gone.
        l = KeyBadge::layOut (c.w, c.h, true, perPixel);
        EXPECT_EQ (l.showCaption, c.caption);
        EXPECT_LE (perPixel * l.valueSize, (float) l.value.getWidth() + 1e-3f);
        // Fitting may only reduce the size: the height-derived one, held between 12 and 44, stays
        // the upper limit.
        EXPECT_LE (l.valueSize, juce::jlimit (12.0f, 44.0f, 0.42f * (float) c.h));
        EXPECT_TRUE (juce::Rectangle<int> (c.w, c.h).contains (l.value)) << l.value.toString();
        if (! c.caption)
        {
            EXPECT_TRUE (l.caption.isEmpty());
            EXPECT_EQ (l.value, juce::Rectangle<int> (12, 0, c.w - 24, c.h));
        }
    }
}

TEST (ChromaticStripLabels, shrinkToTheirRoomThenDropTheFlatsThenAll)
{
    // Flats 1.3 and naturals 0.7 of the font size wide.
    const ChromaticStrip::LabelWidth widths = [] (float size, bool flat) { return (flat ? 1.3f : 0.7f) * size; };

    // A font of 0 in this table means that no exact size is expected, just the limits checked
    // below.
    struct Case { int w, h; float font; bool flats; };
    for (const auto& c : { Case { 600, 60, 0.72f * 13.0f, true },    // roomy: the height-derived size
                           Case { 202, 123, 0.0f, true },            // narrow and tall: smaller, flats kept
                           Case { 120, 70, 0.0f, false },            // too narrow for readable flats
                           Case { 40, 70, 0.0f, false } })           // not even the naturals
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        const auto geo = ChromaticStrip::getGeometry (c.w, c.h, false);
        const auto fit = ChromaticStrip::fitLabels (geo, c.w, widths);
        const auto natural = 0.72f * (float) geo.labelHeight;
        // Cell 1 stands for the inner cells, whose labels may reach into a gap on both sides.
        const auto room = (float) ChromaticStrip::getLabelBounds (geo, 1, c.w, c.h).getWidth();

        EXPECT_EQ (fit.showFlats, c.flats);
        if (c.font > 0.0f)
        {
            EXPECT_NEAR (fit.fontSize, c.font, 0.01f);
        }

        if (fit.fontSize > 0.0f)
        {
            EXPECT_GE (fit.fontSize, ChromaticStrip::minReadableLabelSize);
            EXPECT_LE (fit.fontSize, natural);
            EXPECT_LE (widths (fit.fontSize, fit.showFlats), room);
        }
        else
        {
            // A size of 0 means no labels, which is right only if even the naturals at the
            // smallest readable size overflow, give or take a pixel.
            EXPECT_GT (widths (ChromaticStrip::minReadableLabelSize, false), room - 1.0f);
        }
    }

    // Label rooms span the gaps beside their cell and never leave the strip.
    const auto geo = ChromaticStrip::getGeometry (393, 100, false);
    // Cell 1 covers 33 to 63 and its label room 31 to 65, 2 px more on each side. The first and
    // last cells keep their own 30 px.
    EXPECT_EQ (ChromaticStrip::getLabelBounds (geo, 1, 393, 100), juce::Rectangle<int> (31, 78, 34, 22));
    EXPECT_EQ (ChromaticStrip::getLabelBounds (geo, 0, 393, 100), juce::Rectangle<int> (0, 78, 30, 22));
    EXPECT_EQ (ChromaticStrip::getLabelBounds (geo, 11, 393, 100), juce::Rectangle<int> (363, 78, 30, 22));
}
