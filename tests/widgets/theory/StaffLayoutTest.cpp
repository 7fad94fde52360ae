/*
 * Checks the arithmetic that lays out notes on a treble and a bass staff. Held notes are first
 * spelled in a key and arranged, then placed as heads with accidentals and ledger lines; clefs,
 * key signatures and the geometry come from separate functions. Heights are counted in steps, 7 *
 * octave + letter with C as 0, so middle C is 4 * 7 = 28 and the B above it 34. On that scale the
 * bass staff's lines are the even steps 18 to 26 and the treble staff's 30 to 38.
 */
#include "widgets/theory/StaffLayout.h"

#include <gtest/gtest.h>

using namespace StaffLayout;

namespace
{
    // Major keys count from 0 in semitones above C and minor keys likewise from 12, so A minor is
    // 12 + 9.
    constexpr int cMajor = 0, dMajor = 2, gMajor = 7, aMinor = 21, gSharpMinor = 20;

    struct ExpectedHead
    {
        int step;
        bool shifted;
        juce::juce_wchar accidental;   // 0 when none is printed
        // Column 0 is the rightmost, nearest to the heads, and -1 goes with a head that prints no
        // accidental.
        int column;
        std::vector<int> ledgers;
    };

    struct PlacementCase
    {
        const char* what;
        std::vector<StaffNote> arranged;
        std::vector<ExpectedHead> heads;
    };

    std::vector<StaffNote> held (std::vector<int> midi, int keyIndex)
    {
        return collectStaffNotes (midi, getKeyInfo (keyIndex));
    }

    // A written note given directly, for spellings that no key of the table produces.
    StaffNote written (int letter, int accidental, int octave, int shown)
    {
        NoteSpelling s;
        s.letter = letter;
        s.accidental = accidental;
        s.octave = octave;
        // Kept apart from the accidental itself, as it says what is printed: 0 is a natural sign
        // and -1 a flat, while notShown is a value of its own.
        s.shownAccidental = shown;
        return makeStaffNote (s);
    }

    constexpr int B = 6;
    constexpr auto none = juce::juce_wchar (0);
}

TEST (StaffLayout, NotesInKeysBecomeHeadsAccidentalsAndLedgerLines)
{
    // A head on the same step as an unshifted one, or a second above it, moves aside, but not
    // twice in a row: of steps 28, 29 and 30 only 29 shifts. Accidentals take columns from the top
    // head down: flats on 29, 30 and 32 are too close and get 2, 1 and 0, while 29 and 36 share
    // column 0. Ledger lines fall on even steps, 28 alone, 16 and below or 40 and above, and stop
    // at the head or just before it: G9 on 67 ends with 66.
    const std::vector<PlacementCase> cases {
        { "C E G in C major: one column, middle C on its ledger line",
          held ({ 60, 64, 67 }, cMajor),
          { { 28, false, none, -1, { 28 } }, { 30, false, none, -1, {} }, { 32, false, none, -1, {} } } },

        { "C D: the second moves aside, C keeps its ledger line",
          held ({ 60, 62 }, cMajor),
          { { 28, false, none, -1, { 28 } }, { 29, true, none, -1, {} } } },

        { "C D E: only the middle note of the run of seconds moves",
          held ({ 60, 62, 64 }, cMajor),
          { { 28, false, none, -1, { 28 } }, { 29, true, none, -1, {} }, { 30, false, none, -1, {} } } },

        { "F and F# in G major share a space and both print",
          held ({ 65, 66 }, gMajor),
          { { 31, false, Glyph::natural, 1, {} }, { 31, true, Glyph::sharp, 0, {} } } },

        { "G# in A minor prints its sharp",
          held ({ 68 }, aMinor),
          { { 32, false, Glyph::sharp, 0, {} } } },

        { "the raised leading note of G# minor is F double sharp on F's space",
          held ({ 67, 68 }, gSharpMinor),
          { { 31, false, Glyph::doubleSharp, 0, {} }, { 32, true, none, -1, {} } } },

        { "a double flat prints its own glyph",
          arrangeStaffNotes ({ written (B, -2, 4, NoteSpelling::shownDoubleFlat) }),
          { { 34, false, Glyph::doubleFlat, 0, {} } } },

        { "a double flat that the signature would give still prints beside a note on its line",
          arrangeStaffNotes ({ written (B, -2, 4, NoteSpelling::notShown), written (B, -1, 4, -1) }),
          { { 34, false, Glyph::doubleFlat, 1, {} }, { 34, true, Glyph::flat, 0, {} } } },

        { "F# in D major is given by the signature",
          held ({ 66, 73 }, dMajor),
          { { 31, false, none, -1, {} }, { 35, false, none, -1, {} } } },

        { "flats close together take a column each, from the top one leftwards",
          held ({ 61, 63, 66 }, cMajor),
          { { 29, false, Glyph::flat, 2, {} }, { 30, true, Glyph::flat, 1, {} }, { 32, false, Glyph::flat, 0, {} } } },

        { "flats more than five steps apart share a column",
          held ({ 61, 73 }, cMajor),
          { { 29, false, Glyph::flat, 0, {} }, { 36, false, Glyph::flat, 0, {} } } },

        { "B0 far below the bass staff",
          held ({ 23 }, cMajor),
          { { 6, false, none, -1, { 16, 14, 12, 10, 8, 6 } } } },

        { "C7 far above the treble staff",
          held ({ 96 }, cMajor),
          { { 49, false, none, -1, { 40, 42, 44, 46, 48 } } } },

        { "the piano's ends, A0 and C8",
          held ({ 21, 108 }, cMajor),
          { { 5, false, none, -1, { 16, 14, 12, 10, 8, 6 } },
            { 56, false, none, -1, { 40, 42, 44, 46, 48, 50, 52, 54, 56 } } } },

        { "MIDI's ends, C-1 and G9; notes outside MIDI are dropped",
          held ({ -1, 0, 127, 128, 100000 }, cMajor),
          { { -7, false, none, -1, { 16, 14, 12, 10, 8, 6, 4, 2, 0, -2, -4, -6 } },
            { 67, false, none, -1, { 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64, 66 } } } },

        { "next to the staves: B3, D4, F2 need none; A5 and E2 one",
          held ({ 40, 41, 59, 62, 81 }, cMajor),
          { { 16, false, none, -1, { 16 } }, { 17, true, none, -1, {} }, { 27, false, none, -1, {} },
            { 29, false, none, -1, {} }, { 40, false, none, -1, { 40 } } } },

        { "nothing held", held ({}, cMajor), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto placed = placeStaffNotes (c.arranged);
        ASSERT_EQ (placed.size(), c.heads.size());

        for (size_t i = 0; i < placed.size(); ++i)
        {
            SCOPED_TRACE ("head " + std::to_string (i));
            EXPECT_EQ (placed[i].step, c.heads[i].step);
            EXPECT_EQ (placed[i].shifted, c.heads[i].shifted);
            EXPECT_EQ (placed[i].accidentalGlyph, c.heads[i].accidental);
            EXPECT_EQ (placed[i].accidentalColumn, c.heads[i].column);
            EXPECT_EQ (placed[i].ledgerSteps, c.heads[i].ledgers);
        }
    }
}

TEST (StaffLayout, OneStepKeepsTheOrderOfTheHeldNotes)
{
    // F# major spells F as E#, so E and F held together sit on one line, in the order played.
    const auto notes = held ({ 64, 65 }, 6);
    ASSERT_EQ (notes.size(), 2u);
    // E4 is 4 * 7 + 2 = 30, and E# keeps the letter E, so both land on one step although they
    // sound a semitone apart.
    EXPECT_EQ (notes[0].step, 30);
    EXPECT_EQ (notes[1].step, 30);
    EXPECT_EQ (notes[0].accidental, 0);
    EXPECT_EQ (notes[1].accidental, 1);
    // Both print: a natural for E, a sharp for the E# the signature would otherwise give.
    EXPECT_EQ (notes[0].shownAccidental, 0);
    EXPECT_EQ (notes[1].shownAccidental, 1);
}

TEST (StaffLayout, KeySignaturesOnBothStaves)
{
    struct Case { int fifths; std::vector<int> treble, bass; juce::juce_wchar glyph; };
    // The steps follow the order of a signature, F C G D A E B for sharps and the reverse for
    // flats, and a bass step is the treble one minus 14, two octaves. Beyond seven fifths the
    // count is held at seven: 9 gives seven sharps and -12 seven flats.
    const std::vector<Case> cases {
        { 0, {}, {}, none },
        { 2, { 38, 35 }, { 24, 21 }, Glyph::sharp },
        { 6, { 38, 35, 39, 36, 33, 37 }, { 24, 21, 25, 22, 19, 23 }, Glyph::sharp },
        { -3, { 34, 37, 33 }, { 20, 23, 19 }, Glyph::flat },
        { -5, { 34, 37, 33, 36, 32 }, { 20, 23, 19, 22, 18 }, Glyph::flat },
        { 9, { 38, 35, 39, 36, 33, 37, 34 }, { 24, 21, 25, 22, 19, 23, 20 }, Glyph::sharp },
        { -12, { 34, 37, 33, 36, 32, 35, 31 }, { 20, 23, 19, 22, 18, 21, 17 }, Glyph::flat },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fifths);
        EXPECT_EQ (getKeySignatureSteps (c.fifths, Clef::treble), c.treble);
        EXPECT_EQ (getKeySignatureSteps (c.fifths, Clef::bass), c.bass);
        EXPECT_EQ (getKeySignatureGlyph (c.fifths), c.glyph);
    }
}

TEST (StaffLayout, MiddleCAndAboveAreReadInTheTrebleClef)
{
    EXPECT_EQ (getClefForStep (28), Clef::treble);
    // Step 27, the B just below middle C, is the highest one read in the bass clef.
    EXPECT_EQ (getClefForStep (27), Clef::bass);
    EXPECT_EQ (getClefForStep (60), Clef::treble);
    EXPECT_EQ (getClefForStep (-10), Clef::bass);
}

TEST (StaffLayout, AccidentalColumnsWidenOnlyForADoubleFlat)
{
    auto placed = placeStaffNotes (held ({ 61, 63, 66 }, cMajor));
    ASSERT_EQ (placed.size(), 3u);

    // Without a double flat the columns are evenly 28 apart. The extra 7 counts from the column
    // that holds one onwards, so 56 becomes 63 and 84 becomes 91, while column 0 stays.
    const auto plain = getAccidentalColumnOffsets (placed, 10.0f, 7.0f);
    ASSERT_EQ (plain.size(), 3u);
    EXPECT_FLOAT_EQ (plain[0], 28.0f);
    EXPECT_FLOAT_EQ (plain[1], 56.0f);
    EXPECT_FLOAT_EQ (plain[2], 84.0f);

    placed[1].accidentalGlyph = Glyph::doubleFlat;   // column 1
    const auto wide = getAccidentalColumnOffsets (placed, 10.0f, 7.0f);
    EXPECT_FLOAT_EQ (wide[0], 28.0f);
    EXPECT_FLOAT_EQ (wide[1], 63.0f);
    EXPECT_FLOAT_EQ (wide[2], 91.0f);

    // No accidentals means no columns, so callers must expect an empty result.
    EXPECT_TRUE (getAccidentalColumnOffsets (placeStaffNotes (held ({ 60 }, cMajor)), 10.0f, 7.0f).empty());
}

TEST (StaffLayout, GeometryFollowsTheWidgetSize)
{
    struct Case { int w, h, n; int labelHeight; float G, yTop, xNotes; float glyphWidth = 0.0f; float keyPitch = 0.0f; };
    // Expected values are written as sums to show their parts. In the first row 326 less the
    // label's 26 leaves 300, and 300 / 30 gives G 10; at 1016 high 936 / 30 would be 31.2 and is
    // cut to 13. The note column takes the larger of a place measured from the right edge and one
    // behind the signature: 592 - 104 = 488 in the first row, but 235 in the second, where the
    // right edge would give only 192 - 104 = 88.
    const std::vector<Case> cases {
        // 342 high: a0 326, s 26.08, label 26, 300 left: G 10, no slack.
        { 600, 342, 0, 26, 10.0f, 26 + 8 + 50.0f, 592 - 104.0f },
        // A wide key signature pushes the note column right of the signature.
        { 200, 342, 6, 26, 10.0f, 84.0f, 28 + 75 + 6 * 17 + 30.0f, 0.0f, 17.0f },
        // A face whose sharp is wider than 1.7 steps spreads the signature to keep a gap.
        { 200, 342, 6, 26, 10.0f, 84.0f, 28 + 75 + 6 * 24 + 30.0f, 20.0f, 24.0f },
        { 200, 342, 6, 26, 10.0f, 84.0f, 28 + 75 + 6 * 17 + 30.0f, 12.0f, 17.0f },
        // Very tall: G stops at 13 and the system is centred in the slack.
        { 600, 1016, 0, 64, 13.0f, 64 + 8 + (936 - 390) / 2.0f + 65.0f, 592 - 135.2f },
        // 30 high: G is 2 and the system is taller than the widget.
        { 300, 30, 0, 14, 2.0f, 14 + 8 + 10.0f, 292 - 20.8f },
        { 10, 10, 0, 0, 2.0f, 18.0f, 12 + 15 + 6.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        const auto g = computeGeometry (c.w, c.h, c.n, c.glyphWidth);
        EXPECT_EQ (g.labelHeight, c.labelHeight);
        EXPECT_FLOAT_EQ (g.G, c.G);
        EXPECT_FLOAT_EQ (g.yTop, c.yTop);
        EXPECT_FLOAT_EQ (g.xNotes, c.xNotes);
        EXPECT_FLOAT_EQ (g.yOfStep (28), g.yTop + 10.0f * g.G);
        // Lines stay at least one pixel thick, even in the rows where G is down to 2.
        EXPECT_GE (g.lineThickness, 1.0f);
        if (c.keyPitch > 0.0f)
        {
            EXPECT_FLOAT_EQ (g.keyPitch, c.keyPitch);
        }
    }
}
