/*
 * Checks the key table, the key signatures and the spelling of notes as letter, accidental and
 * octave. A key's fifths value gives its signature, and the speller's printed accidental is
 * compared with that signature. Listed cases pin down single spellings, then sweeps over the whole
 * table check rules that must hold in every key. The last tests use hand-made keys and negative
 * notes to show that the octave follows the written letter and that odd input still yields a
 * consistent spelling.
 */
#include <gtest/gtest.h>

#include "theory/NoteSpelling.h"

namespace
{
    // Letters are numbered by staff position from C, not by semitones, so F is 3 here although its
    // pitch class is 5.
    constexpr int C = 0, D = 1, E = 2, F = 3, G = 4, A = 5, B = 6;

    // Looks at the first character only, so "Db" gives 1 and "C#m" gives 0.
    int letterOfName (const juce::String& keyName)
    {
        return juce::String ("CDEFGAB").indexOfChar (keyName[0]);
    }

    // Returns -1 for a name that is not in the table, so callers must check before using the
    // result as an index.
    int keyIndexNamed (const char* name)
    {
        const auto& table = getKeyTable();

        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].name == name)
                return (int) i;

        return -1;
    }
}

TEST (KeyTable, holdsTheTwentyFourKeysInIndexOrder)
{
    // Positive fifths count sharps and negative ones count flats. A minor key has the value of its
    // relative major: "Am" has 0 like "C", and "Cm" has -3 like "Eb".
    struct Row { const char* name; int tonic; bool minor; int fifths; };
    const Row expected[] {
        { "C", 0, false, 0 },   { "Db", 1, false, -5 }, { "D", 2, false, 2 },    { "Eb", 3, false, -3 },
        { "E", 4, false, 4 },   { "F", 5, false, -1 },  { "F#", 6, false, 6 },   { "G", 7, false, 1 },
        { "Ab", 8, false, -4 }, { "A", 9, false, 3 },   { "Bb", 10, false, -2 }, { "B", 11, false, 5 },
        { "Cm", 0, true, -3 },  { "C#m", 1, true, 4 },  { "Dm", 2, true, -1 },   { "D#m", 3, true, 6 },
        { "Em", 4, true, 1 },   { "Fm", 5, true, -4 },  { "F#m", 6, true, 3 },   { "Gm", 7, true, -2 },
        { "G#m", 8, true, 5 },  { "Am", 9, true, 0 },   { "Bbm", 10, true, -5 }, { "Bm", 11, true, 2 },
    };

    const auto& table = getKeyTable();
    // This has to stop the test on failure, since the loop below uses the table's size to index
    // expected.
    ASSERT_EQ (table.size(), 24u);
    // Each call must return the same table object, because the clamping test compares addresses of
    // its entries.
    EXPECT_EQ (&table, &getKeyTable());

    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ (table[i].name, juce::String (expected[i].name)) << i;
        EXPECT_EQ (table[i].tonic, expected[i].tonic) << i;
        EXPECT_EQ (table[i].minor, expected[i].minor) << i;
        EXPECT_EQ (table[i].fifths, expected[i].fifths) << i;
        // Other tests rely on this rule when they pick keys by number: entry 21 is tonic 9 plus 12
        // for minor, which is A minor.
        EXPECT_EQ ((int) i, table[i].tonic + (table[i].minor ? 12 : 0));
    }
}

TEST (KeyTable, storedIndicesAreClamped)
{
    // Anything below the range gives the first key and anything above it the last, so a bad stored
    // index still yields a usable key.
    EXPECT_EQ (&getKeyInfo (-1), &getKeyTable()[0]);
    EXPECT_EQ (&getKeyInfo (-1000), &getKeyTable()[0]);
    EXPECT_EQ (&getKeyInfo (24), &getKeyTable()[23]);
    EXPECT_EQ (getKeyInfo (21).name, juce::String ("Am"));
}

TEST (KeySignature, marksTheLettersInOrderOfSharpsAndFlats)
{
    using Sig = std::array<int, 7>;
    //                                           C  D  E  F  G  A  B
    EXPECT_EQ (getKeySignatureAccidentals (0),  (Sig { 0, 0, 0, 0, 0, 0, 0 }));
    // Sharps arrive in the order F C G D A E B, so two of them mark F and C. Flats arrive in the
    // reverse order, so -3 marks B, E and A.
    EXPECT_EQ (getKeySignatureAccidentals (2),  (Sig { 1, 0, 0, 1, 0, 0, 0 }));
    EXPECT_EQ (getKeySignatureAccidentals (6),  (Sig { 1, 1, 1, 1, 1, 1, 0 }));
    // Counts beyond seven stop at seven, since each letter can be marked only once. The -99 case
    // does the same for flats.
    EXPECT_EQ (getKeySignatureAccidentals (9),  (Sig { 1, 1, 1, 1, 1, 1, 1 }));
    EXPECT_EQ (getKeySignatureAccidentals (-3), (Sig { 0, 0, -1, 0, 0, -1, -1 }));
    EXPECT_EQ (getKeySignatureAccidentals (-5), (Sig { 0, -1, -1, 0, -1, -1, -1 }));
    EXPECT_EQ (getKeySignatureAccidentals (-99), (Sig { -1, -1, -1, -1, -1, -1, -1 }));
}

// One expected spelling. The accidental is the one the note really has, while shown is what gets
// printed beside it, or hidden when the signature already supplies it.
struct SpellingCase
{
    int note;
    const char* key;
    int letter, accidental, octave, shown;
};

// Needs no members: it only ties the value lists below to the one test body.
class Spellings : public ::testing::TestWithParam<SpellingCase> {};

TEST_P (Spellings, spelledAsListed)
{
    const auto& c = GetParam();
    const int index = keyIndexNamed (c.key);
    // Stops here if the key name is mistyped, because -1 cast to size_t would index far outside
    // the table.
    ASSERT_GE (index, 0) << c.key;

    const auto s = spellNoteInKey (c.note, getKeyTable()[(size_t) index]);
    EXPECT_EQ (s.letter, c.letter) << c.note << " in " << c.key;
    EXPECT_EQ (s.accidental, c.accidental) << c.note << " in " << c.key;
    EXPECT_EQ (s.octave, c.octave) << c.note << " in " << c.key;
    EXPECT_EQ (s.shownAccidental, c.shown) << c.note << " in " << c.key;
}

constexpr int hidden = NoteSpelling::notShown;

// A shown value of 0 is a printed natural and differs from hidden. Note 71 in F needs one, because
// the signature flattens B, while 65 in F# is an E# that the signature already covers.
INSTANTIATE_TEST_SUITE_P (EdgeCases, Spellings, ::testing::Values (
    SpellingCase { 60, "C", C, 0, 4, hidden },
    SpellingCase { 61, "C", D, -1, 4, -1 },
    SpellingCase { 61, "G", C, 1, 4, 1 },
    SpellingCase { 65, "F#", E, 1, 4, hidden },
    SpellingCase { 70, "F", B, -1, 4, hidden },
    SpellingCase { 71, "F", B, 0, 4, 0 },
    SpellingCase { 68, "Am", G, 1, 4, 1 },
    SpellingCase { 68, "C", A, -1, 4, -1 },
    SpellingCase { 71, "Cm", B, 0, 4, 0 },
    SpellingCase { 61, "Dm", C, 1, 4, 1 },
    SpellingCase { 66, "C", G, -1, 4, -1 },
    SpellingCase { 66, "D", F, 1, 4, hidden },
    SpellingCase { 71, "Db", B, 0, 4, 0 }));

// The raised leading note of the sharp minor keys keeps the letter below the tonic.
INSTANTIATE_TEST_SUITE_P (SharpMinorLeadingNotes, Spellings, ::testing::Values (
    SpellingCase { 65, "F#m", E, 1, 4, 1 },          // E#4
    SpellingCase { 72, "C#m", B, 1, 4, 1 },          // B#4 sounds as C5
    SpellingCase { 60, "C#m", B, 1, 3, 1 },          // B#3 sounds as C4
    SpellingCase { 67, "G#m", F, 2, 4, 2 },          // F##4
    SpellingCase { 62, "D#m", C, 2, 4, 2 },          // C##4
    SpellingCase { 63, "Em", D, 1, 4, 1 },
    SpellingCase { 70, "Bm", A, 1, 4, 1 },
    SpellingCase { 64, "Fm", E, 0, 4, 0 },
    SpellingCase { 69, "Bbm", A, 0, 4, 0 },
    SpellingCase { 66, "Gm", F, 1, 4, 1 }));

TEST (NoteSpelling, everyNoteInEveryKeySoundsAtItsOwnPitch)
{
    for (const auto& key : getKeyTable())
    {
        const auto sig = getKeySignatureAccidentals (key.fifths);

        for (int note = 0; note < 128; ++note)
        {
            const auto s = spellNoteInKey (note, key);
            // The letter bounds are asserted, not just expected, because the letter indexes sig
            // further down.
            ASSERT_GE (s.letter, 0);
            ASSERT_LT (s.letter, 7);
            ASSERT_GE (s.accidental, -2);
            ASSERT_LE (s.accidental, 2);
            // Turns the spelling back into a note number. B#3 gives 12 * 4 + 11 + 1 = 60, the same
            // sound as C4 although its octave is one lower.
            ASSERT_EQ (12 * (s.octave + 1) + getLetterPitchClass (s.letter) + s.accidental, note)
                << note << " in " << key.name;
            EXPECT_EQ (getDiatonicStep (s), s.octave * 7 + s.letter);

            // An accidental is printed exactly when it differs from the signature's mark for that
            // letter, so a natural on a flattened letter counts as a difference.
            if (s.accidental == sig[(size_t) s.letter])
                EXPECT_EQ (s.shownAccidental, NoteSpelling::notShown);
            else
                EXPECT_EQ (s.shownAccidental, s.accidental);
        }
    }
}

TEST (NoteSpelling, scalesUseOneLetterPerStepInEveryKey)
{
    const int majorSteps[] { 0, 2, 4, 5, 7, 9, 11 };
    // The last step is 11 and not 10: this is the harmonic form, whose raised seventh the minor
    // signature doesn't contain.
    const int harmonicMinorSteps[] { 0, 2, 3, 5, 7, 8, 11 };

    for (const auto& key : getKeyTable())
    {
        const int tonicLetter = letterOfName (key.name);
        const int tonicNote = 60 + key.tonic;

        for (int degree = 0; degree < 7; ++degree)
        {
            const int note = tonicNote + (key.minor ? harmonicMinorSteps : majorSteps)[degree];
            const auto s = spellNoteInKey (note, key);

            // Letters must advance one by one even if that takes a double sharp. In G#m the
            // seventh degree is (4 + 6) % 7 = 3, so the note is F## and not G.
            EXPECT_EQ (s.letter, (tonicLetter + degree) % 7) << key.name << " degree " << degree + 1;

            // Only the raised leading note of a minor key is printed; the rest come from the signature.
            if (key.minor && degree == 6)
                EXPECT_NE (s.shownAccidental, NoteSpelling::notShown) << key.name;
            else
                EXPECT_EQ (s.shownAccidental, NoteSpelling::notShown) << key.name << " degree " << degree + 1;
        }

        // The written tonic goes up one staff step per scale step.
        EXPECT_EQ (getDiatonicStep (spellNoteInKey (tonicNote + 12, key)), getDiatonicStep (spellNoteInKey (tonicNote, key)) + 7);
    }
}

TEST (NoteSpelling, chromaticNotesOutsideTheSignature)
{
    const auto& cMajor = getKeyTable()[0];
    const auto& aMinor = getKeyTable()[21];
    const auto& eMajor = getKeyTable()[4];

    // A key without accidentals spells chromatic notes with flats, except A minor's leading note.
    for (int pc : { 1, 3, 6, 8, 10 })
        EXPECT_EQ (spellNoteInKey (60 + pc, cMajor).accidental, -1) << pc;

    // The same key goes both ways: 66 becomes Gb, but 68 becomes G# because it leads up to A.
    EXPECT_EQ (spellNoteInKey (66, aMinor).accidental, -1);
    EXPECT_EQ (spellNoteInKey (68, aMinor).accidental, 1);

    // Sharp keys spell them with sharps.
    const auto s = spellNoteInKey (70, eMajor);
    // E major's four sharps are F, C, G and D. A is not among them, so its sharp has to be
    // printed.
    EXPECT_EQ (s.letter, A);
    EXPECT_EQ (s.accidental, 1);
    EXPECT_EQ (s.shownAccidental, 1);
}

TEST (NoteSpelling, writtenOctaveFollowsTheLetter)
{
    // No key of the table has seven flats or seven sharps; these two show the octave rule.
    const KeyInfo cFlatMajor { "Cb", 11, false, -7 };
    const auto cFlat = spellNoteInKey (71, cFlatMajor);
    EXPECT_EQ (cFlat.letter, C);
    EXPECT_EQ (cFlat.accidental, -1);
    // Cb5 sounds as 71, one below C5, yet takes its octave from the letter C: 12 * 6 + 0 - 1 = 71.
    EXPECT_EQ (cFlat.octave, 5);
    EXPECT_EQ (cFlat.shownAccidental, NoteSpelling::notShown);

    const KeyInfo cSharpMajor { "C#", 1, false, 7 };
    const auto bSharp = spellNoteInKey (72, cSharpMajor);
    EXPECT_EQ (bSharp.letter, B);
    EXPECT_EQ (bSharp.accidental, 1);
    EXPECT_EQ (bSharp.octave, 4);
}

TEST (NoteSpelling, middleCIsStepTwentyEightAndNegativeNotesWrap)
{
    EXPECT_EQ (getDiatonicStep (spellNoteInKey (60, getKeyTable()[0])), 28);

    // The octave has to round down, not towards zero: 12 * (-2 + 1) + 11 gives -1, whereas octave
    // -1 would give 11.
    const auto low = spellNoteInKey (-1, getKeyTable()[0]);
    EXPECT_EQ (low.letter, B);
    EXPECT_EQ (low.accidental, 0);
    EXPECT_EQ (low.octave, -2);

    // Both the tonic and the fifths lie outside their normal ranges. No particular spelling is
    // expected, only a valid letter and the right pitch.
    KeyInfo odd { "odd", -3, true, 40 };
    const auto s = spellNoteInKey (-15, odd);
    EXPECT_GE (s.letter, 0);
    EXPECT_LT (s.letter, 7);
    EXPECT_EQ (12 * (s.octave + 1) + getLetterPitchClass (s.letter) + s.accidental, -15);
}

TEST (PitchClass, wrapsIntoZeroToEleven)
{
    EXPECT_EQ (wrapPitchClass (0), 0);
    EXPECT_EQ (wrapPitchClass (11), 11);
    EXPECT_EQ (wrapPitchClass (12), 0);
    EXPECT_EQ (wrapPitchClass (127), 7);
    // The C++ remainder of a negative number is zero or negative, so -1 % 12 is -1 and must be
    // lifted to 11.
    EXPECT_EQ (wrapPitchClass (-1), 11);
    EXPECT_EQ (wrapPitchClass (-12), 0);
    EXPECT_EQ (wrapPitchClass (-13), 11);
}
