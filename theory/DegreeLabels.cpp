/*
 * Turns chord data into text for harmonic analysis: the degree of a note within a chord, and the
 * Roman numeral of a chord within a key. Degree labels depend on the tones in the first template
 * row of the kind, so the same interval can read as 2 or 9. Roman numerals combine the root's
 * distance from the tonic with a per-kind decoration row that gives letter case, quality mark and
 * seventh or extension text. The functions keep no state, and the tables are constant.
 */
#include "theory/DegreeLabels.h"

#include <algorithm>
#include <array>

namespace
{
    struct RomanDegree { const char* accidental; const char* numeral; };

    // Indexed by semitones above the tonic. The tritone is spelled as a raised fourth, the other
    // chromatic steps as flats.
    constexpr RomanDegree romanDegreeNames[pitchClassCount] {
        { "", "I" },   { "b", "II" },  { "", "II" },   { "b", "III" }, { "", "III" }, { "", "IV" },
        { "#", "IV" }, { "", "V" },    { "b", "VI" },  { "", "VI" },   { "b", "VII" }, { "", "VII" },
    };

    enum QualityMark { plain, diminished, halfDiminished, augmented };

    // How a kind alters the bare numeral. seventhMode 0 adds no text and ignores the suffix, 1
    // writes the suffix followed by "7", and 2 writes the suffix alone.
    struct DecorationRow
    {
        bool lowercase;
        QualityMark mark;
        int seventhMode;
        const char* suffix;
    };

    // Indexed by ChordKind in the same order as kindTable in ChordRecognition.cpp. Minor kinds
    // carry no "m" in the suffix because the lowercase numeral already says it. The last row
    // doubles as the neutral fallback for values out of range.
    constexpr std::array<DecorationRow, chordKindCount> decorationTable { {
        { false, plain, 0, "" },                       //  0 ""
        { true, plain, 0, "" },                        //  1 "m"
        { true, diminished, 0, "" },                   //  2 "dim"
        { false, augmented, 0, "" },                   //  3 "aug"
        { false, plain, 2, "6" },                      //  4 "6"
        { true, plain, 2, "6" },                       //  5 "m6"
        { false, plain, 1, "" },                       //  6 "7"
        { false, plain, 1, "maj" },                    //  7 "maj7"
        { true, plain, 1, "" },                        //  8 "m7"
        { true, plain, 1, "maj" },                     //  9 "m(maj7)"
        { true, diminished, 1, "" },                   // 10 "dim7"
        { true, halfDiminished, 1, "" },               // 11 "m7b5"
        { false, plain, 2, "7b5" },                    // 12
        { false, plain, 2, "7#5" },                    // 13
        { false, plain, 2, "7b9" },                    // 14
        { false, plain, 2, "7b9#5" },                  // 15
        { false, plain, 2, "7#9" },                    // 16
        { false, plain, 2, "7alt" },                   // 17
        { false, plain, 2, "9" },                      // 18
        { false, plain, 2, "maj9" },                   // 19
        { true, plain, 2, "9" },                       // 20 "m9"
        { true, plain, 2, "maj9" },                    // 21 "m(maj9)"
        { false, plain, 2, "11" },                     // 22
        { true, plain, 2, "11" },                      // 23 "m11"
        { false, plain, 2, "maj7#11" },                // 24
        { false, plain, 2, "maj9#11" },                // 25
        { false, plain, 2, "maj13#11" },               // 26
        { false, plain, 2, "maj7#11add6" },            // 27
        { false, plain, 2, "maj7add6" },               // 28
        { false, plain, 2, "9add4" },                  // 29
        { false, plain, 2, "13" },                     // 30
        { false, plain, 2, "maj13" },                  // 31
        { true, plain, 2, "13" },                      // 32 "m13"
        { false, plain, 2, "6/9" },                    // 33
        { true, plain, 2, "6/9" },                     // 34 "m6/9"
        { false, plain, 2, "add9" },                   // 35
        { true, plain, 2, "add9" },                    // 36 "m(add9)"
        { false, plain, 2, "sus2" },                   // 37
        { false, plain, 2, "sus4" },                   // 38
        { false, plain, 2, "7sus4" },                  // 39
        { false, plain, 2, "9sus4" },                  // 40
        { false, plain, 0, "" },                       // 41 no chord
    } };

    // The degree sign and the stroked o lie outside ASCII, so their bytes have to be decoded as
    // UTF-8 explicitly; juce::String's plain char constructor is meant for ASCII text.
    juce::String qualityMarkText (QualityMark mark)
    {
        switch (mark)
        {
            case diminished:     return juce::String::fromUTF8 ("\xc2\xb0");  // degree sign
            case halfDiminished: return juce::String::fromUTF8 ("\xc3\xb8");  // o with stroke
            case augmented:      return "+";
            case plain:          break;
        }

        return {};
    }

    bool contains (const std::vector<int>& intervals, int i)
    {
        return std::find (intervals.begin(), intervals.end(), i) != intervals.end();
    }

    // Covers the numbers that getDegreeLabel produces. Others give an empty string, which
    // formatDegreeLabel takes as a signal to keep the Arabic label.
    juce::String romanNumber (int number)
    {
        switch (number)
        {
            case 1:  return "I";
            case 2:  return "II";
            case 3:  return "III";
            case 4:  return "IV";
            case 5:  return "V";
            case 6:  return "VI";
            case 7:  return "VII";
            case 9:  return "IX";
            case 11: return "XI";
            case 13: return "XIII";
            default: break;
        }

        return {};
    }
}

juce::String getDegreeLabel (int interval, ChordKind kind)
{
    // With no chord, notes read as degrees of a major triad on the reference.
    const std::vector<int> intervals = kind == chordKindNone ? std::vector<int> { 0, 4, 7 }
                                                             : getTemplateIntervals (kind);

    // A third in the chord turns the second and fourth into extensions: F over C7 is "11", but
    // over Csus4 it is "4". The triad substituted above for "no chord" makes these read as 9 and
    // 11 too, where the table lookup would have returned the root alone.
    const bool hasThird = contains (intervals, 3) || contains (intervals, 4);
    // Decides whether nine semitones read as a sixth or a thirteenth: A is "6" in C6 and "13" in
    // C13.
    const bool hasSeventh = contains (intervals, 10) || contains (intervals, 11);
    // Listed by kind because the intervals can't tell the two cases apart: 7b5 and maj7#11 both
    // hold 6, yet it is "b5" in the first and "#11" in the second.
    const bool flatFive = kind == 2 || kind == 10 || kind == 11 || kind == 12;

    switch (wrapPitchClass (interval))
    {
        case 0:  return "1";
        case 1:  return "b9";
        case 2:  return hasThird ? "9" : "2";
        // When the chord holds a major third, three semitones can't be its third. In 7#9, which
        // holds both, 3 reads "#9" and 4 reads "3".
        case 3:  return contains (intervals, 4) ? "#9" : "b3";
        case 4:  return "3";
        case 5:  return hasThird ? "11" : "4";
        case 6:  return flatFive ? "b5" : "#11";
        case 7:  return "5";
        case 8:  return "#5";
        case 9:  return hasSeventh ? "13" : "6";
        case 10: return "b7";
        case 11: return "7";
        default: break;
    }

    return {};
}

juce::String formatDegreeLabel (int pitchClass, int rootPitchClass, ChordKind kind, bool arabic)
{
    // A negative pitch class stands for "none", so it must be caught before the subtraction below
    // wraps it into a valid-looking interval.
    if (pitchClass < 0 || rootPitchClass < 0)
        return {};

    const auto label = getDegreeLabel (wrapPitchClass (pitchClass - rootPitchClass), kind);

    if (arabic || label.isEmpty())
        return label;

    // Splits the accidental from the number so that only the number is converted. "b7" splits
    // after one character and becomes "bVII"; "#11" has its remaining digits read together as 11
    // and becomes "#XI".
    int digitsStart = 0;

    while (digitsStart < label.length() && ! juce::CharacterFunctions::isDigit (label[digitsStart]))
        ++digitsStart;

    const auto numeral = romanNumber (label.substring (digitsStart).getIntValue());

    if (numeral.isEmpty())
        return label;

    return label.substring (0, digitsStart) + numeral;
}

juce::String getRomanDegreeName (int pitchClass, int tonic)
{
    const auto& degree = romanDegreeNames[wrapPitchClass (pitchClass - tonic)];
    // The first operand must be a juce::String, since two const char pointers can't be added.
    return juce::String (degree.accidental) + degree.numeral;
}

RomanDecoration getRomanDecoration (ChordKind kind)
{
    // Replacing an out-of-range kind by chordKindNone keeps the index valid and yields a plain
    // uppercase numeral without mark or suffix.
    const auto& row = decorationTable[(size_t) ((kind >= 0 && kind < chordKindCount) ? kind : chordKindNone)];
    return { row.lowercase, qualityMarkText (row.mark), row.seventhMode, row.suffix };
}

// Joins accidental, numeral, quality mark, seventh text and slash bass in that order. With tonic
// C, G7 over B has root distance 7 and seventhMode 1, giving "V7/VII"; Dm7 over D gives "ii7".
juce::String getRomanNumeral (const ChordMatch& chord, int tonicPitchClass)
{
    if (chord.root < 0 || chord.kind == chordKindNone)
        return {};

    const int t = wrapPitchClass (tonicPitchClass);
    const auto& degree = romanDegreeNames[wrapPitchClass (chord.root - t)];
    const auto decoration = getRomanDecoration (chord.kind);

    juce::String numeral (degree.numeral);

    // Applied before the other parts are joined, so the case change affects the numeral alone.
    if (decoration.lowercase)
        numeral = numeral.toLowerCase();

    juce::String seventh;

    // The suffix goes before the 7, so "maj" becomes "maj7"; an empty suffix leaves a bare "7".
    if (decoration.seventhMode == 1)
        seventh = decoration.suffix + "7";
    else if (decoration.seventhMode == 2)
        seventh = decoration.suffix;

    auto result = juce::String (degree.accidental) + numeral + decoration.qualityMark + seventh;

    // The bass is a MIDI note number and has to be wrapped before it is compared with the root.
    // Its degree counts from the tonic, not from the chord root, and stays uppercase whatever the
    // chord's quality.
    if (chord.bass >= 0 && wrapPitchClass (chord.bass) != wrapPitchClass (chord.root))
        result << "/" << getRomanDegreeName (wrapPitchClass (chord.bass), t);

    return result;
}
