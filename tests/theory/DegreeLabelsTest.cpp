/*
 * Checks the text that names a note's degree within a chord and a chord's roman numeral within a
 * key. The label tests pair an interval with a chord kind, because the kind decides how the same
 * interval reads. The numeral tests start with bare degree names and per-kind decorations, then
 * expect the two joined, first for chords built by hand and then for chords recognised from notes.
 * Roots and tonics are counted in semitones from C, whereas a chord's bass is a whole note number,
 * or -1 for none.
 */
#include <gtest/gtest.h>

#include "theory/DegreeLabels.h"
#include "theory/KeyTable.h"

namespace
{
    // juce::String reads a plain char literal as ASCII, so these multi-byte signs have to go
    // through fromUTF8.
    const juce::String degreeSign = juce::String::fromUTF8 ("\xc2\xb0");
    const juce::String halfDiminishedSign = juce::String::fromUTF8 ("\xc3\xb8");

    // Builds a match without running the recogniser, so a test can pair any root with any kind.
    // The bass stays a full note number in the match.
    ChordMatch chord (int root, ChordKind kind, int bass = -1)
    {
        ChordMatch m;
        m.root = root;
        m.kind = kind;
        m.bass = bass;
        // The name needs the bass as a pitch class. A missing bass is tested first because
        // wrapPitchClass (-1) gives 11, which would name a real note.
        m.name = formatChordName (root, kind, "", bass < 0 ? -1 : wrapPitchClass (bass));
        return m;
    }
}

TEST (DegreeLabels, namesIntervalsByTheChordsTemplate)
{
    // Intervals may lie outside one octave: -3 wraps to 9 and reads "6", and 15 wraps to 3 and
    // reads "b3". Three semitones read "b3" in kind 1 but "#9" in kind 16, so the interval alone
    // can't settle a label.
    struct Case { int interval; ChordKind kind; const char* label; };
    const Case cases[] {
        { 3, 1, "b3" },   { 3, 16, "#9" },  { 2, 0, "9" },    { 2, 37, "2" },  { 5, 38, "4" },
        { 5, 23, "11" },  { 9, 4, "6" },    { 9, 30, "13" },  { 6, 2, "b5" },  { 6, 24, "#11" },
        { 8, 15, "#5" },  { -3, 0, "6" },   { 0, 6, "1" },    { 1, 6, "b9" },  { 4, 6, "3" },
        { 7, 6, "5" },    { 10, 6, "b7" },  { 11, 7, "7" },   { 6, 10, "b5" }, { 6, 11, "b5" },
        { 6, 12, "b5" },  { 9, 8, "13" },   { 15, 1, "b3" },  { 5, 22, "4" },  { 2, 99, "2" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (getDegreeLabel (c.interval, c.kind), juce::String (c.label)) << c.interval << " in kind " << c.kind;

    // With no chord, intervals read as in a major triad.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (getDegreeLabel (i, chordKindNone), getDegreeLabel (i, 0)) << i;
}

TEST (DegreeLabels, arabicAndRomanStyles)
{
    // The arguments are the note, the chord root, the kind, and true for arabic or false for
    // roman. An accidental stays in front in both styles, so "#11" becomes "#XI".
    EXPECT_EQ (formatDegreeLabel (4, 0, 0, true), juce::String ("3"));
    EXPECT_EQ (formatDegreeLabel (4, 0, 0, false), juce::String ("III"));
    EXPECT_EQ (formatDegreeLabel (3, 0, 1, false), juce::String ("bIII"));
    EXPECT_EQ (formatDegreeLabel (1, 0, 0, false), juce::String ("bIX"));
    EXPECT_EQ (formatDegreeLabel (6, 0, 24, false), juce::String ("#XI"));
    EXPECT_EQ (formatDegreeLabel (9, 0, 30, false), juce::String ("XIII"));
    EXPECT_EQ (formatDegreeLabel (2, 0, 37, false), juce::String ("II"));
    // 0 - 7 is -7, which wraps to 5. Kind 6 reads that as an eleventh, while kind 38 below reads
    // it as a fourth.
    EXPECT_EQ (formatDegreeLabel (0, 7, 6, true), juce::String ("11"));   // C above the root of G7
    EXPECT_EQ (formatDegreeLabel (0, 7, 38, false), juce::String ("IV")); // C above the root of Gsus4
    // A note or root of -1 means there is none. It must give an empty label and not wrap round to
    // 11.
    EXPECT_TRUE (formatDegreeLabel (-1, 0, 0, true).isEmpty());
    EXPECT_TRUE (formatDegreeLabel (0, -1, 0, true).isEmpty());
    EXPECT_TRUE (formatDegreeLabel (0, -1, 0, false).isEmpty());
}

TEST (RomanNumerals, degreeNamesAboveTheTonic)
{
    const char* names[] { "I", "bII", "II", "bIII", "III", "IV", "#IV", "V", "bVI", "VI", "bVII", "VII" };

    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (getRomanDegreeName (i, 0), juce::String (names[i]));
        // Moving note and tonic up together leaves the name alone, even when the note passes 11:
        // 20 above 9 is still "VII". The next line does the same with notes below zero.
        EXPECT_EQ (getRomanDegreeName (i + 9, 9), juce::String (names[i]));
        EXPECT_EQ (getRomanDegreeName (i - 24, 0), juce::String (names[i]));
    }
}

TEST (RomanNumerals, decorationTable)
{
    const auto dim = getRomanDecoration (2);
    EXPECT_TRUE (dim.lowercase);
    EXPECT_EQ (dim.qualityMark, degreeSign);
    EXPECT_EQ (dim.seventhMode, 0);

    const auto half = getRomanDecoration (11);
    EXPECT_EQ (half.qualityMark, halfDiminishedSign);
    // Mode 1 puts a "7" after the quality mark, as in the half-diminished seventh on B in C. Mode
    // 0 adds nothing, as in the plain diminished triad.
    EXPECT_EQ (half.seventhMode, 1);

    EXPECT_EQ (getRomanDecoration (27).suffix, juce::String ("maj7#11add6"));
    EXPECT_EQ (getRomanDecoration (28).suffix, juce::String ("maj7add6"));
    EXPECT_EQ (getRomanDecoration (29).suffix, juce::String ("9add4"));

    // Kinds without an entry fall back to a neutral decoration instead of reading outside the
    // table.
    for (int k : { -1, 42, 500 })
    {
        const auto d = getRomanDecoration (k);
        EXPECT_FALSE (d.lowercase);
        EXPECT_TRUE (d.qualityMark.isEmpty());
        EXPECT_EQ (d.seventhMode, 0);
        EXPECT_TRUE (d.suffix.isEmpty());
    }

    // Minor and diminished qualities, and only those, are written in lower case.
    for (int k = 0; k < chordKindCount; ++k)
        EXPECT_EQ (getRomanDecoration (k).lowercase, getChordSuffix (k).startsWith ("m(") || (getChordSuffix (k).startsWith ("m") && ! getChordSuffix (k).startsWith ("maj")) || getChordSuffix (k).startsWith ("dim")) << k;
}

TEST (RomanNumerals, chordsInAKey)
{
    // The numeral is a juce::String, not a char pointer, because some rows join text with the
    // non-ASCII signs. A slash appears only when the bass differs from the root: in the row { 4,
    // 6, 52, 9 }, 52 wraps to 4, the root itself, and 4 - 9 wraps to 7, giving plain "V7".
    struct Case { int root; ChordKind kind; int bass; int tonic; juce::String numeral; };
    const Case cases[] {
        { 7, 6, -1, 0, "V7" },
        { 11, 2, -1, 0, "vii" + degreeSign },
        { 2, 8, -1, 0, "ii7" },
        { 11, 11, -1, 0, "vii" + halfDiminishedSign + "7" },
        { 0, 7, -1, 0, "Imaj7" },
        { 0, 9, -1, 0, "imaj7" },
        { 9, 1, -1, 0, "vi" },
        { 3, 0, -1, 0, "bIII" },
        { 0, 3, -1, 0, "I+" },
        { 11, 10, -1, 0, "vii" + degreeSign + "7" },
        { 5, 5, -1, 0, "iv6" },
        { 7, 38, -1, 0, "Vsus4" },
        { 0, 27, -1, 0, "Imaj7#11add6" },
        { 0, 0, 64, 0, "I/III" },
        { 9, 1, 57, 9, "i" },
        { 4, 6, 52, 9, "V7" },
        { 0, 0, 48, 9, "bIII" },
        { 7, 6, 59, 0, "V7/VII" },         // G7 over B: the bass numeral is plain upper case
        { 11, 2, 50, 0, "vii" + degreeSign + "/II" },
        { 2, 8, 60, 0, "ii7/I" },
        { 6, 0, -1, 0, "#IV" },
        { 7, 6, -1, -12, "V7" },           // tonics outside 0..11 wrap (G7 in C)
        { 0, 6, -1, -5, "IV7" },
        { 7, 6, -1, 12, "V7" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (getRomanNumeral (chord (c.root, c.kind, c.bass), c.tonic), c.numeral)
            << "root " << c.root << " kind " << c.kind << " bass " << c.bass << " tonic " << c.tonic;
}

TEST (RomanNumerals, noChordGivesNoNumeral)
{
    // Each line lacks something different: the whole match, the root, or the kind. A bass note on
    // its own is not enough for a numeral.
    EXPECT_TRUE (getRomanNumeral (ChordMatch(), 0).isEmpty());
    EXPECT_TRUE (getRomanNumeral (chord (-1, 0), 0).isEmpty());
    EXPECT_TRUE (getRomanNumeral (chord (0, chordKindNone, 60), 0).isEmpty());
}

TEST (RomanNumerals, fromRecognisedChords)
{
    const int cMajor = getKeyTable()[0].tonic;
    // Minor keys follow the twelve major ones, so A minor is 9 + 12 = 21. Only the tonic is handed
    // on, not the mode.
    const int aMinor = getKeyTable()[21].tonic;

    EXPECT_EQ (getRomanNumeral (recognizeChord ({ 55, 59, 62, 65 }), cMajor), juce::String ("V7"));
    // The notes are G7 with B lowest, and they are not in rising order. B is 11 above C, hence
    // "/VII".
    EXPECT_EQ (getRomanNumeral (recognizeChord ({ 59, 62, 67, 65 }), cMajor), juce::String ("V7/VII"));
    EXPECT_EQ (getRomanNumeral (recognizeChord ({ 52, 56, 59, 62 }), aMinor), juce::String ("V7"));
    EXPECT_EQ (getRomanNumeral (recognizeChord ({ 60, 72 }), cMajor), juce::String());
}
