/*
 * Names a chord from MIDI notes by trying the played pitch classes as roots and scoring a fixed
 * table of interval templates against them. The notes become a 12-bit mask, rotated so that bit 0
 * is the root under trial and comparable with a template by bit operations. A first pass accepts a
 * template when it holds all the played intervals; if none does, a second pass takes partial
 * covers and spells the leftover notes as added tones. The winner's root and kind are turned into
 * a display name through lookup tables, and the template table also answers queries for a kind's
 * intervals.
 */
#include "theory/ChordRecognition.h"

#include <array>

namespace
{
    // Scoring of the first pass: a base that every candidate shares, what a missing tone,
    // a missing fifth and a missing third cost, and what playing the root in the bass earns.
    constexpr int baseScore = 1000;
    // Multiplied by the number of distinct pitch classes played, which is the same for all
    // candidates of one call, so it shifts the scores without changing their order.
    constexpr int perPitchClassScore = 10;
    constexpr int missingToneCost = 100;
    constexpr int missingFifthCost = 2;
    // Charged once in place of missingToneCost when neither third is played. C G B over C fits the
    // major seventh template with 1000 + 30 - 150 + 30 = 910 and is named Cmaj7(no3).
    constexpr int missingThirdCost = 150;
    // Separates readings of the same notes: C E G A over C scores 1070 as C6 and 1040 as Am7, and
    // with A in the bass the two totals swap.
    constexpr int rootInBassBonus = 30;

    // Scoring of the fallback pass over templates that cover only part of the notes.
    constexpr int coveredToneScore = 10;
    // With the number of played notes fixed, covering one more of them gains 13 points: 10 for the
    // cover and 3 for the extra it no longer is.
    constexpr int extraToneCost = 3;
    // The root counts as covered, so two means the root and at least one other tone.
    constexpr int minimumCoveredTones = 2;

    struct KindRow
    {
        const char* suffix;
        int characteristicTone;
    };

    // Indexed by ChordKind, so a row's position is its identity. The template rows refer to these
    // numbers and decorationTable in DegreeLabels.cpp follows the same order, so a row can't be
    // moved or inserted here alone.
    constexpr std::array<KindRow, chordKindCount> kindTable { {
        { "", -1 },              //  0 major triad
        { "m", -1 },             //  1 minor triad
        { "dim", -1 },           //  2 diminished triad
        { "aug", -1 },           //  3 augmented triad
        { "6", 9 },              //  4 major sixth
        { "m6", 9 },             //  5 minor sixth
        { "7", -1 },             //  6 dominant seventh
        { "maj7", -1 },          //  7 major seventh
        { "m7", -1 },            //  8 minor seventh
        { "m(maj7)", -1 },       //  9 minor-major seventh
        { "dim7", -1 },          // 10 diminished seventh
        { "m7b5", -1 },          // 11 half-diminished seventh
        { "7b5", -1 },           // 12
        { "7#5", -1 },           // 13
        { "7b9", -1 },           // 14
        { "7b9#5", -1 },         // 15
        { "7#9", -1 },           // 16
        { "7alt", -1 },          // 17 altered dominant
        { "9", 2 },              // 18
        { "maj9", 2 },           // 19
        { "m9", 2 },             // 20
        { "m(maj9)", 2 },        // 21
        { "11", -1 },            // 22 dominant eleventh: no template row
        { "m11", 5 },            // 23
        { "maj7#11", 6 },        // 24
        { "maj9#11", 6 },        // 25
        { "maj13#11", 6 },       // 26
        { "maj7#11(add6)", 6 },  // 27
        { "maj7(add6)", 9 },     // 28
        { "9(add4)", 2 },        // 29
        { "13", 9 },             // 30
        { "maj13", 9 },          // 31
        { "m13", 9 },            // 32
        { "6/9", 2 },            // 33
        { "m6/9", 2 },           // 34
        { "add9", 2 },           // 35
        { "m(add9)", 2 },        // 36
        { "sus2", -1 },          // 37
        { "sus4", -1 },          // 38
        { "7sus4", -1 },         // 39
        { "9sus4", 2 },          // 40
        { "?", -1 },             // 41 no chord
    } };

    const char* const noteNames[pitchClassCount] { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

    // Names of the intervals that the fallback pass appends as added tones; 0 is never appended.
    const char* const addedToneNames[pitchClassCount] { "", "b9", "9", "b3/#9", "#3/b11", "11", "#11/b5", "5", "#5/b13", "13", "b7", "7" };

    // A kind may own several rows, such as voicings with and without the fifth. The first of them
    // is also what getTemplateIntervals returns, so reordering rows can change degree labels as
    // well as ties. Row 16 has no third at all, which lets 7b9#5 without its third score in full
    // and without the "(no3)" mark.
    std::vector<ChordTemplate> buildTemplates()
    {
        // Row order decides ties between equally good readings of one root.
        const std::vector<std::pair<std::vector<int>, ChordKind>> rows {
            { { 0, 2, 4, 5, 7, 9, 10 }, 30 },  //  0
            { { 0, 2, 4, 5, 7, 9, 11 }, 31 },  //  1
            { { 0, 2, 3, 5, 7, 9, 10 }, 32 },  //  2
            { { 0, 2, 4, 7, 9, 10 }, 30 },     //  3
            { { 0, 2, 4, 7, 9, 11 }, 31 },     //  4
            { { 0, 2, 3, 7, 9, 10 }, 32 },     //  5
            { { 0, 2, 4, 7, 9 }, 33 },         //  6
            { { 0, 2, 3, 7, 9 }, 34 },         //  7
            { { 0, 2, 4, 7, 10 }, 18 },        //  8
            { { 0, 2, 4, 5, 10 }, 29 },        //  9
            { { 0, 2, 4, 7, 11 }, 19 },        // 10
            { { 0, 4, 7, 9, 11 }, 28 },        // 11
            { { 0, 2, 3, 7, 10 }, 20 },        // 12
            { { 0, 2, 3, 7, 11 }, 21 },        // 13
            { { 0, 1, 4, 7, 10 }, 14 },        // 14
            { { 0, 1, 4, 8, 10 }, 15 },        // 15
            { { 0, 1, 8, 10 }, 15 },           // 16
            { { 0, 1, 3, 4, 8, 10 }, 17 },     // 17
            { { 0, 3, 4, 7, 10 }, 16 },        // 18
            { { 0, 2, 5, 7, 10 }, 40 },        // 19
            { { 0, 5, 7, 10 }, 39 },           // 20
            { { 0, 2, 3, 5, 10 }, 23 },        // 21
            { { 0, 3, 5, 7, 10 }, 23 },        // 22
            { { 0, 3, 5, 8, 10 }, 23 },        // 23
            { { 0, 2, 3, 5, 7, 10 }, 23 },     // 24
            { { 0, 4, 6, 7, 11 }, 24 },        // 25
            { { 0, 4, 6, 11 }, 24 },           // 26
            { { 0, 2, 4, 6, 7, 11 }, 25 },     // 27
            { { 0, 2, 4, 6, 11 }, 25 },        // 28
            { { 0, 2, 4, 6, 7, 9, 11 }, 26 },  // 29
            { { 0, 2, 4, 6, 9, 11 }, 26 },     // 30
            { { 0, 4, 6, 7, 9, 11 }, 27 },     // 31
            { { 0, 4, 6, 9, 11 }, 27 },        // 32
            { { 0, 2, 4, 9, 10 }, 30 },        // 33
            { { 0, 2, 4, 9, 11 }, 31 },        // 34
            { { 0, 2, 3, 9, 10 }, 32 },        // 35
            { { 0, 4, 7, 11 }, 7 },            // 36
            { { 0, 4, 7, 10 }, 6 },            // 37
            { { 0, 3, 7, 10 }, 8 },            // 38
            { { 0, 3, 7, 11 }, 9 },            // 39
            { { 0, 3, 6, 10 }, 11 },           // 40
            { { 0, 3, 6, 9 }, 10 },            // 41
            { { 0, 4, 8, 10 }, 13 },           // 42
            { { 0, 4, 6, 10 }, 12 },           // 43
            { { 0, 4, 7, 9 }, 4 },             // 44
            { { 0, 3, 7, 9 }, 5 },             // 45
            { { 0, 2, 4, 7 }, 35 },            // 46
            { { 0, 2, 3, 7 }, 36 },            // 47
            { { 0, 4, 7 }, 0 },                // 48
            { { 0, 3, 7 }, 1 },                // 49
            { { 0, 3, 6 }, 2 },                // 50
            { { 0, 4, 8 }, 3 },                // 51
            { { 0, 2, 7 }, 37 },               // 52
            { { 0, 5, 7 }, 38 },               // 53
        };

        std::vector<ChordTemplate> templates;
        templates.reserve (rows.size());

        for (const auto& [intervals, kind] : rows)
        {
            ChordTemplate t;
            t.intervals = intervals;
            t.kind = kind;

            // The mask must mirror the interval list, because scoring tests membership on the mask
            // but counts absent tones from the list. {0, 4, 7} gives 1 + 16 + 128 = 145.
            for (auto i : intervals)
                t.mask |= 1 << i;

            templates.push_back (std::move (t));
        }

        return templates;
    }

    constexpr bool hasInterval (int mask, int interval) noexcept  { return (mask & (1 << interval)) != 0; }

    // Masks hold 12 bits; counting them inline avoids a library call per template on
    // builds without a popcount instruction.
    constexpr int bitCount (int mask) noexcept
    {
        // Adds neighbouring bits into pairs, pairs into nibbles and nibbles into one total. For
        // 0x891, the intervals 0, 4, 7 and 11, v goes 0x451, 0x121, 0x103, and the last step gives
        // 0x104; the final mask drops the leftover upper count and leaves 4.
        auto v = (unsigned int) mask & 0xfffu;
        v = v - ((v >> 1) & 0x555u);
        v = (v & 0x333u) + ((v >> 2) & 0x333u);
        v = (v + (v >> 4)) & 0xf0fu;
        return (int) ((v + (v >> 8)) & 0x1fu);
    }

    // The played pitch classes seen from a root: bit i set when root + i is played.
    constexpr int rotateToRoot (int pitchClassMask, int root) noexcept
    {
        // Bits below the root wrap round to the top, and the left shift's overflow beyond bit 11
        // is cut off. G B D F is 0x8a4; from root 7 the right shift yields bits 0 and 4, the left
        // shift adds 7 and 10, and the result is 0x491. The root must lie in 0..11 to keep both
        // shift counts valid.
        const int full = (1 << pitchClassCount) - 1;
        return ((pitchClassMask >> root) | (pitchClassMask << (pitchClassCount - root))) & full;
    }

    constexpr int thirdsMask = (1 << 3) | (1 << 4);

    // The best reading so far. The starting score equals the rejection value of scoreCompleteFit,
    // so a rejected template can't replace it, and a root still at -1 after a pass means that
    // nothing was accepted.
    struct Candidate
    {
        int score = -1;
        int root = -1;
        ChordKind kind = chordKindNone;
        bool noThird = false;
        int extrasMask = 0;
    };

    // Scores a template that holds every played interval, or returns -1 when the rules reject it.
    int scoreCompleteFit (const ChordTemplate& t, int rel, int pitchClasses, bool rootInBass, bool& noThird)
    {
        // One played interval outside the template is enough to reject it; such notes are left to
        // the fallback pass.
        if ((rel & ~t.mask) != 0)
            return -1;

        const int c = getCharacteristicTone (t.kind);

        // A kind named after an added tone needs that tone to sound: C E G Bb can't be read as C9
        // while D is absent. The mask test exempts a row that doesn't hold the tone itself.
        if (c >= 0 && hasInterval (t.mask, c) && ! hasInterval (rel, c))
            return -1;

        // A template's seventh is never implied.
        if ((hasInterval (t.mask, 10) && ! hasInterval (rel, 10)) || (hasInterval (t.mask, 11) && ! hasInterval (rel, 11)))
            return -1;

        // Templates without a third, such as the suspended ones, don't count as lacking one. For a
        // template with both thirds, one played third is enough to keep this false.
        noThird = (t.mask & thirdsMask) != 0 && (rel & thirdsMask) == 0;

        int missing = 0;
        int fifthMissing = 0;

        for (auto i : t.intervals)
        {
            if (hasInterval (rel, i))
                continue;

            // Just the perfect fifth is cheap to leave out; an altered fifth counts as a full
            // missing tone. So C E Bb over C is C7 with 1058, while 7b5 and 7#5 reach 960. An
            // absent third is skipped here when noThird is set, since its own cost is subtracted
            // below.
            if (i == 7)
                fifthMissing = 1;
            else if ((i == 3 || i == 4) && noThird)
                continue;
            else
                ++missing;
        }

        return baseScore + perPitchClassScore * pitchClasses
               - missingToneCost * missing
               - missingFifthCost * fifthMissing
               - (noThird ? missingThirdCost : 0)
               + (rootInBass ? rootInBassBonus : 0);
    }

    juce::String addedToneText (int extrasMask)
    {
        juce::String text;

        for (int i = 1; i < pitchClassCount; ++i)
            if (hasInterval (extrasMask, i))
                text << "(" << addedToneNames[i] << ")";

        return text;
    }
}

// The function-local static is initialised once, even with concurrent first calls, and the
// returned reference stays valid for later use.
const std::vector<ChordTemplate>& getChordTemplates()
{
    static const std::vector<ChordTemplate> templates = buildTemplates();
    return templates;
}

int getCharacteristicTone (ChordKind kind)
{
    if (kind < 0 || kind >= chordKindCount)
        return -1;

    return kindTable[(size_t) kind].characteristicTone;
}

juce::String getChordSuffix (ChordKind kind)
{
    if (kind < 0 || kind >= chordKindCount)
        return "?";

    return kindTable[(size_t) kind].suffix;
}

juce::String getNoteName (int pitchClass)
{
    if (pitchClass < 0 || pitchClass >= pitchClassCount)
        return "?";

    return noteNames[pitchClass];
}

// The bass is compared with the root as it stands, so both must already be pitch classes. A note
// number such as 60 with root 0 would give "C/?" instead of "C".
juce::String formatChordName (int root, ChordKind kind, const juce::String& extras, int bassPitchClass)
{
    juce::String name = getNoteName (root) + getChordSuffix (kind) + extras;

    if (bassPitchClass >= 0 && bassPitchClass != root)
        name << "/" << getNoteName (bassPitchClass);

    return name;
}

// Kinds 22 and 41 have no row and therefore yield the root alone.
std::vector<int> getTemplateIntervals (ChordKind kind)
{
    for (const auto& t : getChordTemplates())
        if (t.kind == kind)
            return t.intervals;

    return { 0 };
}

ChordMatch recognizeChord (const std::vector<int>& notes)
{
    ChordMatch result;

    // Must come before notes.front(), which is undefined on an empty vector.
    if (notes.size() < 2)
        return result;

    int lowest = notes.front();
    int playedMask = 0;

    for (auto note : notes)
    {
        lowest = juce::jmin (lowest, note);
        playedMask |= 1 << wrapPitchClass (note);
    }

    // Set before the pitch classes are counted, so octaves such as 60 and 72 return with bass 60
    // but no root and an empty name.
    result.bass = lowest;
    const int bassPitchClass = wrapPitchClass (lowest);
    const int n = bitCount (playedMask);

    if (n < 2)
        return result;

    const auto& templates = getChordTemplates();

    // Roots are tried upwards from the bass, so that a tie between two readings is decided
    // by where the roots lie relative to the bass and a transposed voicing keeps its name.
    Candidate best;

    for (int step = 0; step < pitchClassCount; ++step)
    {
        const int r = (bassPitchClass + step) % pitchClassCount;
        const int rel = rotateToRoot (playedMask, r);

        // A root has to be played, so rootless voicings are named from one of their sounding
        // notes. It also means bit 0 is set whenever a template is scored.
        if (! hasInterval (rel, 0))
            continue;

        for (const auto& t : templates)
        {
            bool noThird = false;
            const int score = scoreCompleteFit (t, rel, n, r == bassPitchClass, noThird);

            // The strict comparison keeps the earlier candidate on a tie. In C G B over C, maj7
            // and m(maj7) both score 910, and maj7 wins by its earlier row.
            if (score > best.score)
                best = { score, r, t.kind, noThird, 0 };
        }
    }

    // Returning here keeps the two scoring scales apart: the fallback pass starts with an
    // untouched best candidate.
    if (best.root >= 0)
    {
        result.root = best.root;
        result.kind = best.kind;
        result.name = formatChordName (best.root, best.kind, best.noThird ? "(no3)" : "", bassPitchClass);
        return result;
    }

    // No template holds every played note: take the template that covers the most of them
    // and name the rest as added tones.
    for (int step = 0; step < pitchClassCount; ++step)
    {
        const int r = (bassPitchClass + step) % pitchClassCount;
        const int rel = rotateToRoot (playedMask, r);

        if (! hasInterval (rel, 0))
            continue;

        for (const auto& t : templates)
        {
            // Template tones that aren't played cost nothing in this pass, and the checks for
            // characteristic tones and sevenths don't apply. C Db D over C first reaches 2 * 10 -
            // 3 + 30 = 47 with row 0, leaving Db as an extra, and is named C13(b9).
            const int covered = bitCount (rel & t.mask);

            if (covered < minimumCoveredTones)
                continue;

            // Every played interval is either covered or an extra.
            const int score = coveredToneScore * covered - extraToneCost * (n - covered)
                              + (r == bassPitchClass ? rootInBassBonus : 0);

            // The leftover bits are kept relative to the root, as addedToneText expects. Bit 0
            // can't be among them, because the templates all hold the root.
            if (score > best.score)
                best = { score, r, t.kind, false, rel & ~t.mask };
        }
    }

    if (best.root >= 0)
    {
        result.root = best.root;
        result.kind = best.kind;
        result.name = formatChordName (best.root, best.kind, addedToneText (best.extrasMask), bassPitchClass);
    }

    return result;
}
