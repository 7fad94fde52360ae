#include <gtest/gtest.h>

#include "theory/ChordRecognition.h"

#include <algorithm>
#include <random>

namespace
{
    struct NamedChord
    {
        std::vector<int> notes;
        const char* name;
        int root;
        ChordKind kind;
    };

    void PrintTo (const NamedChord& c, std::ostream* os)
    {
        *os << c.name << " {";
        for (auto n : c.notes)
            *os << " " << n;
        *os << " }";
    }

    // The voicing used by the property tests: the bass an octave below, the rest above it.
    std::vector<int> voicing (int pitchClassMask, int bassPitchClass, int transpose = 0)
    {
        std::vector<int> notes { 48 + wrapPitchClass (bassPitchClass + transpose) };

        for (int pc = 0; pc < 12; ++pc)
            if ((pitchClassMask & (1 << pc)) != 0)
                notes.push_back (60 + wrapPitchClass (pc + transpose));

        return notes;
    }

    // The name without its root and without its "/bass" part: what must survive transposing.
    juce::String suffixOf (const ChordMatch& m)
    {
        auto s = m.name.substring (getNoteName (m.root).length());
        const auto bassPart = "/" + getNoteName (wrapPitchClass (m.bass));

        if (wrapPitchClass (m.bass) != m.root && s.endsWith (bassPart))
            s = s.dropLastCharacters (bassPart.length());

        return s;
    }

    template <typename Fn>
    void forEveryPitchClassSetAndBass (Fn&& fn)
    {
        for (int mask = 1; mask < (1 << 12); ++mask)
            for (int bass = 0; bass < 12; ++bass)
                if ((mask & (1 << bass)) != 0)
                    fn (mask, bass);
    }
}

class NamedChords : public ::testing::TestWithParam<NamedChord> {};

TEST_P (NamedChords, recognisedAsListed)
{
    const auto& c = GetParam();
    const auto m = recognizeChord (c.notes);

    EXPECT_EQ (m.name, juce::String (c.name));
    EXPECT_EQ (m.root, c.root);
    EXPECT_EQ (m.kind, c.kind);
    EXPECT_EQ (m.bass, *std::min_element (c.notes.begin(), c.notes.end()));
}

INSTANTIATE_TEST_SUITE_P (EdgeCases, NamedChords, ::testing::Values (
    NamedChord { { 60, 64, 67 }, "C", 0, 0 },
    NamedChord { { 64, 67, 72 }, "C/E", 0, 0 },
    NamedChord { { 60, 64, 67, 70 }, "C7", 0, 6 },
    NamedChord { { 60, 64, 70 }, "C7", 0, 6 },
    NamedChord { { 60, 67, 70 }, "C7sus4", 0, 39 },
    NamedChord { { 60, 64 }, "C", 0, 0 },
    NamedChord { { 60, 63 }, "Cm", 0, 1 },
    NamedChord { { 60, 64, 69 }, "C6", 0, 4 },
    NamedChord { { 57, 60, 64, 67 }, "Am7", 9, 8 },
    NamedChord { { 62, 65, 69, 72 }, "Dm7", 2, 8 },
    NamedChord { { 60, 66 }, "Cdim(no3)", 0, 2 },
    NamedChord { { 60, 67 }, "Gsus4/C", 7, 38 },
    NamedChord { { 55, 60 }, "Gsus4", 7, 38 },
    NamedChord { { 60, 62, 67 }, "Csus2", 0, 37 },
    NamedChord { { 60, 65, 67 }, "Csus4", 0, 38 },
    NamedChord { { 60, 65 }, "Csus4", 0, 38 },
    NamedChord { { 60, 64, 67, 74 }, "Cadd9", 0, 35 },
    NamedChord { { 60, 64, 67, 71, 74 }, "Cmaj9", 0, 19 },
    NamedChord { { 60, 63, 67, 70, 74 }, "Cm9", 0, 20 },
    NamedChord { { 60, 63, 65, 70 }, "Cm11", 0, 23 },
    NamedChord { { 60, 64, 66, 71 }, "Cmaj7#11", 0, 24 },
    NamedChord { { 60, 64, 68 }, "Caug", 0, 3 },
    NamedChord { { 60, 63, 66, 69 }, "Cdim7", 0, 10 },
    NamedChord { { 59, 62, 65 }, "Bdim", 11, 2 },
    NamedChord { { 60, 62, 64, 65, 67, 69, 71 }, "Cmaj13", 0, 31 },
    NamedChord { { 60, 61, 64, 67 }, "C7b9", 0, 14 },
    NamedChord { { 60, 61, 62 }, "C13(b9)", 0, 30 },
    NamedChord { { 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71 }, "C13(b9)(b3/#9)(#11/b5)(#5/b13)(7)", 0, 30 }));

// Shapes that are easy to get wrong: unsorted and doubled input, symmetric chords, the
// added-tone fallback, extended chords, and the tie that once depended on the key of C.
INSTANTIATE_TEST_SUITE_P (TrickySets, NamedChords, ::testing::Values (
    NamedChord { { 67, 60, 64 }, "C", 0, 0 },
    NamedChord { { 72, 64, 60, 67, 48, 76 }, "C", 0, 0 },
    NamedChord { { 64, 60, 67, 72, 55 }, "C/G", 0, 0 },
    NamedChord { { 60, 67, 72, 79 }, "Gsus4/C", 7, 38 },
    NamedChord { { 63, 66, 69, 72 }, "Ebdim7", 3, 10 },
    NamedChord { { 66, 69, 72, 75 }, "Gbdim7", 6, 10 },
    NamedChord { { 64, 68, 72 }, "Eaug", 4, 3 },
    NamedChord { { 68, 72, 76 }, "Abaug", 8, 3 },
    NamedChord { { 64, 67, 69, 72 }, "Am7/E", 9, 8 },
    NamedChord { { 69, 72, 74, 77 }, "Dm7/A", 2, 8 },
    NamedChord { { 60, 64, 67, 70, 74 }, "C9", 0, 18 },
    NamedChord { { 60, 63, 67, 70, 74, 77 }, "Cm11", 0, 23 },
    NamedChord { { 60, 64, 67, 70, 74, 81 }, "C13", 0, 30 },
    NamedChord { { 60, 64, 66, 67, 71, 74 }, "Cmaj9#11", 0, 25 },
    NamedChord { { 60, 64, 67, 69, 71 }, "Cmaj7(add6)", 0, 28 },
    NamedChord { { 60, 63, 66, 70 }, "Cm7b5", 0, 11 },
    NamedChord { { 60, 64, 68, 70 }, "C7#5", 0, 13 },
    NamedChord { { 60, 63, 64, 67, 70 }, "C7#9", 0, 16 },
    NamedChord { { 60, 61, 63, 64, 68, 70 }, "C7alt", 0, 17 },
    NamedChord { { 60, 62, 65, 67, 70 }, "C9sus4", 0, 40 },
    NamedChord { { 60, 62, 64, 67, 69 }, "C6/9", 0, 33 },
    NamedChord { { 60, 64, 67, 68 }, "C13(#5/b13)", 0, 30 },
    NamedChord { { 60, 63, 67, 71 }, "Cm(maj7)", 0, 9 },
    NamedChord { { 62, 66 }, "D", 2, 0 },
    NamedChord { { 61, 62 }, "Dmaj7(no3)/Db", 2, 7 }));

TEST (ChordRecognition, tooFewNotesGiveNoChord)
{
    const ChordMatch fresh;
    EXPECT_EQ (fresh.root, -1);
    EXPECT_EQ (fresh.kind, chordKindNone);
    EXPECT_EQ (fresh.bass, -1);
    EXPECT_TRUE (fresh.name.isEmpty());

    EXPECT_EQ (recognizeChord ({}), fresh);
    EXPECT_EQ (recognizeChord ({ 60 }), fresh);

    for (const auto& octaves : { std::vector<int> { 60, 72 }, std::vector<int> { 72, 60, 48 }, std::vector<int> { 60, 60 } })
    {
        const auto m = recognizeChord (octaves);
        EXPECT_EQ (m.root, -1);
        EXPECT_EQ (m.kind, chordKindNone);
        EXPECT_EQ (m.bass, *std::min_element (octaves.begin(), octaves.end()));
        EXPECT_TRUE (m.name.isEmpty());
    }
}

TEST (ChordRecognition, negativeNotesWrapInsteadOfIndexingOutside)
{
    const auto m = recognizeChord ({ -12, -8, -5 });
    EXPECT_EQ (m.name, juce::String ("C"));
    EXPECT_EQ (m.bass, -12);
    EXPECT_EQ (recognizeChord ({ -1, 2, 5 }).name, juce::String ("Bdim"));
}

TEST (ChordRecognition, templateTableIsExactlyTheListedRows)
{
    const auto& t = getChordTemplates();
    ASSERT_EQ (t.size(), 54u);
    EXPECT_EQ (&t, &getChordTemplates());

    const std::vector<ChordKind> kinds { 30, 31, 32, 30, 31, 32, 33, 34, 18, 29, 19, 28, 20, 21, 14, 15, 15, 17,
                                         16, 40, 39, 23, 23, 23, 23, 24, 24, 25, 25, 26, 26, 27, 27, 30, 31, 32,
                                         7, 6, 8, 9, 11, 10, 13, 12, 4, 5, 35, 36, 0, 1, 2, 3, 37, 38 };

    for (size_t row = 0; row < t.size(); ++row)
    {
        EXPECT_EQ (t[row].kind, kinds[row]) << "row " << row;
        ASSERT_FALSE (t[row].intervals.empty());
        EXPECT_EQ (t[row].intervals.front(), 0) << "row " << row;
        EXPECT_TRUE (std::is_sorted (t[row].intervals.begin(), t[row].intervals.end())) << "row " << row;

        int mask = 0;
        for (auto i : t[row].intervals)
            mask |= 1 << i;
        EXPECT_EQ (t[row].mask, mask) << "row " << row;
    }

    // Spot checks of interval lists whose order matters for ties.
    EXPECT_EQ (t[0].intervals, (std::vector<int> { 0, 2, 4, 5, 7, 9, 10 }));
    EXPECT_EQ (t[16].intervals, (std::vector<int> { 0, 1, 8, 10 }));
    EXPECT_EQ (t[17].intervals, (std::vector<int> { 0, 1, 3, 4, 8, 10 }));
    EXPECT_EQ (t[29].intervals, (std::vector<int> { 0, 2, 4, 6, 7, 9, 11 }));
    EXPECT_EQ (t[35].intervals, (std::vector<int> { 0, 2, 3, 9, 10 }));
    EXPECT_EQ (t[53].intervals, (std::vector<int> { 0, 5, 7 }));
}

TEST (ChordRecognition, kindTableSuffixesAndCharacteristicTones)
{
    const char* suffixes[] { "", "m", "dim", "aug", "6", "m6", "7", "maj7", "m7", "m(maj7)", "dim7", "m7b5", "7b5", "7#5",
                             "7b9", "7b9#5", "7#9", "7alt", "9", "maj9", "m9", "m(maj9)", "11", "m11", "maj7#11",
                             "maj9#11", "maj13#11", "maj7#11(add6)", "maj7(add6)", "9(add4)", "13", "maj13", "m13",
                             "6/9", "m6/9", "add9", "m(add9)", "sus2", "sus4", "7sus4", "9sus4", "?" };
    const int tones[] { -1, -1, -1, -1, 9, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 2, 2, 2, -1, 5, 6, 6, 6,
                        6, 9, 2, 9, 9, 9, 2, 2, 2, 2, -1, -1, -1, 2, -1 };

    for (int k = 0; k < chordKindCount; ++k)
    {
        EXPECT_EQ (getChordSuffix (k), juce::String (suffixes[k])) << "kind " << k;
        EXPECT_EQ (getCharacteristicTone (k), tones[k]) << "kind " << k;
    }

    for (int k : { -1, 42, 1000 })
    {
        EXPECT_EQ (getChordSuffix (k), juce::String ("?"));
        EXPECT_EQ (getCharacteristicTone (k), -1);
    }
}

TEST (ChordRecognition, templateIntervalsOfTheFirstRowOfAKind)
{
    EXPECT_EQ (getTemplateIntervals (30), (std::vector<int> { 0, 2, 4, 5, 7, 9, 10 }));
    EXPECT_EQ (getTemplateIntervals (15), (std::vector<int> { 0, 1, 4, 8, 10 }));
    EXPECT_EQ (getTemplateIntervals (0), (std::vector<int> { 0, 4, 7 }));
    EXPECT_EQ (getTemplateIntervals (23), (std::vector<int> { 0, 2, 3, 5, 10 }));

    for (int k : { 22, chordKindNone, -1, 42 })
        EXPECT_EQ (getTemplateIntervals (k), (std::vector<int> { 0 })) << "kind " << k;
}

TEST (ChordRecognition, noteNamesAndNameFormat)
{
    const char* names[] { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

    for (int pc = 0; pc < 12; ++pc)
        EXPECT_EQ (getNoteName (pc), juce::String (names[pc]));

    EXPECT_EQ (getNoteName (-1), juce::String ("?"));
    EXPECT_EQ (getNoteName (12), juce::String ("?"));

    EXPECT_EQ (formatChordName (7, 6, "", 11), juce::String ("G7/B"));
    EXPECT_EQ (formatChordName (7, 6, "", 7), juce::String ("G7"));
    EXPECT_EQ (formatChordName (7, 6, "", -1), juce::String ("G7"));
    EXPECT_EQ (formatChordName (0, 2, "(no3)", 0), juce::String ("Cdim(no3)"));
    EXPECT_EQ (formatChordName (12, 0, "", 0), juce::String ("?/C"));
    EXPECT_EQ (formatChordName (0, 99, "", 12), juce::String ("C?/?"));
}

TEST (ChordRecognitionProperties, namesAreWellFormedForEverySetAndBass)
{
    const juce::String noteNameList[] { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

    forEveryPitchClassSetAndBass ([&] (int mask, int bass)
    {
        const auto notes = voicing (mask, bass);
        const auto m = recognizeChord (notes);
        const bool single = (mask & (mask - 1)) == 0;

        ASSERT_EQ (m.bass, 48 + bass);

        if (single)
        {
            EXPECT_EQ (m.root, -1);
            EXPECT_TRUE (m.name.isEmpty());
            return;
        }

        // Every interval belongs to some template, so two or more pitch classes always name a chord.
        ASSERT_GE (m.root, 0) << "mask " << mask;
        ASSERT_NE (m.kind, chordKindNone) << "mask " << mask;
        EXPECT_NE (m.kind, 22);
        EXPECT_TRUE ((mask & (1 << m.root)) != 0) << "root not played, mask " << mask;
        EXPECT_FALSE (m.name.containsChar (' ')) << m.name;
        EXPECT_TRUE (m.name.startsWith (getNoteName (m.root) + getChordSuffix (m.kind))) << m.name;

        if (m.root != bass)
        {
            EXPECT_TRUE (m.name.endsWith ("/" + getNoteName (bass))) << m.name;
        }
        else
        {
            for (const auto& n : noteNameList)
                EXPECT_FALSE (m.name.endsWith ("/" + n)) << m.name;
        }
    });
}

TEST (ChordRecognitionProperties, shufflingAndDoublingChangeNothing)
{
    std::mt19937 rng (1234);

    forEveryPitchClassSetAndBass ([&] (int mask, int bass)
    {
        auto notes = voicing (mask, bass);
        const auto expected = recognizeChord (notes);

        // Doubled notes and extra octaves above the bass, in a random order.
        auto varied = notes;
        for (size_t i = 1; i < notes.size(); ++i)
        {
            varied.push_back (notes[i] + 12);
            if (i % 2 == 0)
                varied.push_back (notes[i]);
        }
        varied.push_back (notes.front());
        std::shuffle (varied.begin(), varied.end(), rng);

        ASSERT_EQ (recognizeChord (varied), expected) << "mask " << mask << " bass " << bass;
    });
}

TEST (ChordRecognitionProperties, transposingKeepsKindAndSuffix)
{
    forEveryPitchClassSetAndBass ([&] (int mask, int bass)
    {
        if ((mask & (mask - 1)) == 0)
            return;

        const auto m = recognizeChord (voicing (mask, bass));

        for (int t = 1; t < 12; ++t)
        {
            const auto moved = recognizeChord (voicing (mask, bass, t));

            ASSERT_EQ (moved.kind, m.kind) << m.name << " moved by " << t << " became " << moved.name;
            ASSERT_EQ (moved.root, wrapPitchClass (m.root + t)) << m.name << " -> " << moved.name;
            ASSERT_EQ (suffixOf (moved), suffixOf (m)) << m.name << " -> " << moved.name;
        }
    });
}
