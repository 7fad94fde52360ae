/*
 * Checks the arithmetic behind the keyboard without building a component: the table of looks,
 * where each key lies and how it is shaped, and how the widget shares its height between label
 * band and keys. The functions take plain numbers and return plain values, so each test stands
 * alone and needs no theme or window. Expected values are mostly worked out by hand for ordinary
 * sizes and for the limits, such as reversed ranges, zero width and keys too narrow to round.
 */
#include "widgets/theory/KeyboardGeometry.h"
#include "widgets/theory/KeyboardWidgetLayout.h"

#include <gtest/gtest.h>

// Looks are found by exact name, case included. An unknown or empty name gives the first row, so
// the order of the table decides the fallback.
TEST (KeyboardLooks, TableRowsAndFallback)
{
    const auto& looks = getKeyboardLooks();
    ASSERT_EQ (looks.size(), 4u);
    EXPECT_EQ (looks[0].name, "Console Light");
    EXPECT_EQ (looks[1].name, "Classic Ivory");
    EXPECT_EQ (looks[2].name, "Graphite");
    EXPECT_EQ (looks[3].name, "Flat Mono");
    EXPECT_EQ (looks[2].whiteTop, 0xFF3C3C42u);
    EXPECT_FLOAT_EQ (looks[2].whiteInset, 0.8f);
    EXPECT_EQ (looks[3].bedColour, 0xFF000000u);

    EXPECT_EQ (findKeyboardLook ("Graphite").name, "Graphite");
    EXPECT_EQ (findKeyboardLook ("graphite").name, "Console Light");
    EXPECT_EQ (findKeyboardLook ("").name, "Console Light");
}

TEST (KeyboardGeometry, KeyEdgesAreWholePixelsAndWhiteKeysTile)
{
    // Most of these widths are fractional, so unrounded edges would fall between pixels and show
    // as seams.
    for (float keyWidth : { 16.5f, 13.37f, 7.0f, 4.0f, 29.9f })
    {
        // Negative means that no white key has been seen yet, so the first one has nothing to join
        // on to.
        float previousEnd = -1.0f;
        for (int note = 21; note <= 108; ++note)
        {
            const auto pos = KeyboardGeometry::getKeyPosition (note, keyWidth);
            EXPECT_EQ (pos.getStart(), std::round (pos.getStart()));
            EXPECT_EQ (pos.getEnd(), std::round (pos.getEnd()));
            EXPECT_GE (pos.getEnd(), pos.getStart());

            // Black keys lie over the white ones and would break the chain, so only white keys are
            // compared with the previous end.
            if (! KeyboardGeometry::isBlackKey (note))
            {
                if (previousEnd >= 0.0f)
                {
                    EXPECT_EQ (pos.getStart(), previousEnd) << "gap or overlap before note " << note << " at width " << keyWidth;
                }
                previousEnd = pos.getEnd();
            }
        }
    }
}

TEST (KeyboardGeometry, BlackKeysSitBetweenTheirNeighbours)
{
    const float w = 20.0f;
    // C# starts at (1 - 0.6 * 0.7) white widths, 0.7 of a white key wide.
    const auto cs = KeyboardGeometry::getKeyPosition (61, w);
    // Note 61 is in the sixth octave counted from note 0, so 5 * 7 = 35 white keys come before its
    // C. (35 + 1 - 0.42) * 20 = 711.6, which rounds to 712, and the length is 0.7 * 20 = 14.
    EXPECT_EQ (cs.getStart(), std::round ((5 * 7 + 1 - 0.42f) * w));
    EXPECT_EQ (cs.getLength(), 14.0f);

    // The five black keys of one octave; the notes on either side of each are white.
    for (int note : { 61, 63, 66, 68, 70 })
    {
        const auto black = KeyboardGeometry::getKeyPosition (note, w);
        const auto below = KeyboardGeometry::getKeyPosition (note - 1, w);
        const auto above = KeyboardGeometry::getKeyPosition (note + 1, w);
        EXPECT_GT (black.getStart(), below.getStart());
        EXPECT_LT (black.getEnd(), above.getEnd());
        // The seam between the two white keys must lie under the black key. A JUCE range excludes
        // its end, so a seam exactly at the right edge needs the second test.
        EXPECT_TRUE (black.contains (below.getEnd()) || black.getEnd() == below.getEnd());
    }
}

// The corner is the smallest of the look's corner, half the width and half the height: a width of
// 4 limits 5 to 2, a height of 3 limits it to 1.5, and a large key keeps its 2.5.
TEST (KeyboardGeometry, CornerIsLimitedByHalfTheKey)
{
    EXPECT_FLOAT_EQ (KeyboardGeometry::getKeyCorner ({ 0, 0, 4, 100 }, 5.0f), 2.0f);
    EXPECT_FLOAT_EQ (KeyboardGeometry::getKeyCorner ({ 0, 0, 40, 3 }, 5.0f), 1.5f);
    EXPECT_FLOAT_EQ (KeyboardGeometry::getKeyCorner ({ 0, 0, 40, 100 }, 2.5f), 2.5f);

    // At 0.5 or less the key is a plain rectangle: its path fills the whole box.
    const auto plain = KeyboardGeometry::getKeyPath ({ 0, 0, 1, 50 }, 2.5f);
    // A key 1 px wide has a corner of 0.5, so even a point right beside the bottom left corner is
    // inside.
    EXPECT_TRUE (plain.contains (0.01f, 49.99f));

    // Rounded: square top corners, bottom corners cut away.
    const auto rounded = KeyboardGeometry::getKeyPath ({ 0, 0, 20, 100 }, 4.0f);
    EXPECT_TRUE (rounded.contains (0.1f, 0.1f));
    EXPECT_TRUE (rounded.contains (19.9f, 0.1f));
    // With radius 4 the bottom left arc is centred on (4, 96). This point is about 5.4 away from
    // it, outside the arc.
    EXPECT_FALSE (rounded.contains (0.2f, 99.8f));
    EXPECT_FALSE (rounded.contains (19.8f, 99.8f));
    EXPECT_TRUE (rounded.contains (10.0f, 99.8f));
}

TEST (KeyboardGeometry, InsetShadeAndShadowRules)
{
    const auto look = findKeyboardLook ("Console Light");
    // The gap around a white key closes only when both flags are set; either one alone leaves the
    // look's own 0.6.
    EXPECT_FLOAT_EQ (KeyboardGeometry::getWhiteKeyInset (look, true, true), 0.0f);
    EXPECT_FLOAT_EQ (KeyboardGeometry::getWhiteKeyInset (look, false, true), 0.6f);
    EXPECT_FLOAT_EQ (KeyboardGeometry::getWhiteKeyInset (look, true, false), 0.6f);

    EXPECT_FLOAT_EQ (KeyboardGeometry::getTopShadeHeight (200.0f, false), 12.0f);
    // Not a plain proportion: if 200 gives 12, a quarter of that height would give 3, but 7 is
    // expected.
    EXPECT_FLOAT_EQ (KeyboardGeometry::getTopShadeHeight (50.0f, false), 7.0f);
    EXPECT_FLOAT_EQ (KeyboardGeometry::getTopShadeHeight (200.0f, true), 8.0f);

    EXPECT_EQ (KeyboardGeometry::getBlackShadowRadius (3.0f), 2);
    EXPECT_EQ (KeyboardGeometry::getBlackShadowRadius (14.0f), 4);
    EXPECT_EQ (KeyboardGeometry::getBlackShadowOffset (5.0f), 1);
    EXPECT_EQ (KeyboardGeometry::getBlackShadowOffset (25.0f), 2);
    EXPECT_FLOAT_EQ (KeyboardGeometry::getOctaveLabelHeight (5.0f), 8.0f);
    EXPECT_FLOAT_EQ (KeyboardGeometry::getOctaveLabelHeight (100.0f), 26.0f);
}

using namespace KeyboardWidgetLayout;

// The low note is limited to 0..126 first, which leaves room for a second key, then the high note
// to low + 1..127. So 130, 10 becomes 126, 127 and the reversed 40, 20 becomes 40, 41.
TEST (KeyboardWidgetLayout, KeyRangeClamps)
{
    struct Case { int low, high, wantLow, wantHigh; };
    for (const auto& c : { Case { 60, 60, 60, 61 }, Case { -5, 200, 0, 127 }, Case { 130, 10, 126, 127 },
                           Case { 21, 108, 21, 108 }, Case { 40, 20, 40, 41 } })
    {
        const auto r = clampKeyRange (c.low, c.high);
        EXPECT_EQ (r.low, c.wantLow) << c.low << ".." << c.high;
        EXPECT_EQ (r.high, c.wantHigh) << c.low << ".." << c.high;
    }
}

// A preset keeps the current low note if it is one of the preset's starts and the range ends by
// 108: 49 keys from 60 end at exactly 108. From 72 they would reach 120, so the preset's own start
// of 36 is used.
TEST (KeyboardWidgetLayout, SizePresetsAndStartChoices)
{
    struct Case { int presetKeys, currentLow, wantLow, wantHigh; };
    for (const auto& c : { Case { 88, 36, 21, 108 }, Case { 61, 36, 36, 96 }, Case { 25, 28, 48, 72 },
                           Case { 49, 60, 60, 108 }, Case { 49, 72, 36, 84 } })
    {
        // The index is found from the span, 0 to keys - 1. Each case must name a real preset size,
        // because the -1 for no match cannot index the table.
        const auto preset = keyboardSizePresets[(size_t) findSizePresetIndex (0, c.presetKeys - 1)];
        const auto r = rangeForSizePreset (preset, c.currentLow);
        EXPECT_EQ (r.low, c.wantLow) << c.presetKeys << " keys from " << c.currentLow;
        EXPECT_EQ (r.high, c.wantHigh) << c.presetKeys << " keys from " << c.currentLow;
    }

    EXPECT_EQ (getStartNoteChoices (21, 108), std::vector<int> ({ 21 }));
    // 61 keys span 60 semitones, so the highest C they can start from is 48, ending at 108.
    EXPECT_EQ (getStartNoteChoices (36, 96), std::vector<int> ({ 24, 36, 48 }));
    // 76 keys fit from 24, but from 36 they would end at 111; 28 is this size's own start.
    EXPECT_EQ (getStartNoteChoices (28, 103), std::vector<int> ({ 24, 28 }));
    // A range of no preset size keeps its own start in the list.
    EXPECT_EQ (getStartNoteChoices (50, 59), (std::vector<int> { 24, 36, 48, 50, 60, 72, 84, 96 }));
    EXPECT_EQ (findSizePresetIndex (50, 59), -1);
}

TEST (KeyboardWidgetLayout, BandHeight)
{
    EXPECT_EQ (getLabelBandHeight (false, false, 800, 300, 21, 108), 0);
    EXPECT_EQ (getLabelBandHeight (true, false, 800, 100, 21, 108), 16);
    EXPECT_EQ (getLabelBandHeight (true, false, 800, 300, 21, 108), 44);
    // 52 white keys over 800 px: w = 15.37, f = 9.53, c = 24.
    EXPECT_EQ (getLabelBandHeight (false, true, 800, 300, 21, 108), 24);
    // Wide keys: 15 white keys over 1200 px give f = 28, c = 70, limited by half the height.
    EXPECT_EQ (getLabelBandHeight (true, true, 1200, 100, 48, 72), 50);
    // With 400 px of height half of it is 200, so the 70 that the font asks for is kept.
    EXPECT_EQ (getLabelBandHeight (true, true, 1200, 400, 48, 72), 70);
    // A widget not yet laid out has no width, and the band must still come out at a usable 24.
    EXPECT_EQ (getLabelBandHeight (true, true, 0, 400, 48, 72), 24);
}

// Each label is given as centre and half width. The first three reach over 2..18, 12..28 and
// 32..48, so the second needs a new row and the third returns to row 0.
TEST (KeyboardWidgetLayout, LabelRows)
{
    int rows = 0;
    // The second label overlaps the first; the third fits after the first in row 0.
    const auto r = assignLabelRows ({ { 10.0f, 8.0f }, { 20.0f, 8.0f }, { 40.0f, 8.0f } }, rows);
    EXPECT_EQ (rows, 2);
    EXPECT_EQ (r, std::vector<int> ({ 0, 1, 0 }));

    // Touching extents share a row; input order does not matter.
    const auto t = assignLabelRows ({ { 26.0f, 8.0f }, { 10.0f, 8.0f } }, rows);
    // These reach over 18..34 and 2..18. Meeting at 18 does not count as an overlap.
    EXPECT_EQ (rows, 1);
    EXPECT_EQ (t, std::vector<int> ({ 0, 0 }));

    // The count left by the call above is also 1; without labels there is still one row, not zero.
    assignLabelRows ({}, rows);
    EXPECT_EQ (rows, 1);
}

TEST (KeyboardWidgetLayout, LabelRowsAndTheSustainDotStayInsideTheBand)
{
    // Rows at least a font size and 2 px high, and always one.
    struct RowCase { int band; float font; int rows; };
    // Capacity is the band divided by font size + 2, rounded down: 24 / 11 gives 2, 24 / 15 gives
    // 1 and 100 / 11 gives 9. A band of 10 would give 0 and is raised to 1.
    for (const auto& c : { RowCase { 24, 9.0f, 2 }, RowCase { 24, 13.0f, 1 }, RowCase { 70, 28.0f, 2 },
                           RowCase { 10, 9.0f, 1 }, RowCase { 0, 9.0f, 1 }, RowCase { 100, 9.0f, 9 } })
    {
        EXPECT_EQ (KeyboardWidgetLayout::getLabelRowCapacity (c.band, c.font), c.rows) << c.band << " " << c.font;
    }

    // The dot keeps its size in the usual bands; in tall ones its ring stays inside the 20 px row.
    EXPECT_FLOAT_EQ (KeyboardWidgetLayout::getSustainDotDiameter (24), 9.6f);
    EXPECT_FLOAT_EQ (KeyboardWidgetLayout::getSustainDotDiameter (33), 13.2f);
    // Two fifths of 48 would be 19.2, too large for the ring to fit into the 20 px row, so the dot
    // stops at 18.
    EXPECT_FLOAT_EQ (KeyboardWidgetLayout::getSustainDotDiameter (48), 18.0f);

    for (int band = 0; band <= 120; ++band)
    {
        const auto row = (float) juce::jlimit (0, 20, band);
        const auto d = KeyboardWidgetLayout::getSustainDotDiameter (band);
        EXPECT_GE (d, 0.0f) << band;
        // A diameter of 0 means no dot, so bands too low to hold one have no ring to check.
        if (d > 0.0f)
        {
            EXPECT_GE ((row - d) / 2.0f, 0.75f - 1e-4f) << band; // half the ring's stroke
        }
    }
}
