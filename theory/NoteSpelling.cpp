#include "theory/NoteSpelling.h"

namespace
{
    struct LetterAndAccidental { int letter; int accidental; };

    constexpr LetterAndAccidental sharpSpellings[pitchClassCount] {
        { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 }, { 2, 0 }, { 3, 0 },
        { 3, 1 }, { 4, 0 }, { 4, 1 }, { 5, 0 }, { 5, 1 }, { 6, 0 },
    };

    constexpr LetterAndAccidental flatSpellings[pitchClassCount] {
        { 0, 0 }, { 1, -1 }, { 1, 0 }, { 2, -1 }, { 2, 0 }, { 3, 0 },
        { 4, -1 }, { 4, 0 }, { 5, -1 }, { 5, 0 }, { 6, -1 }, { 6, 0 },
    };

    // The first letter that the signature already turns into this pitch class, or -1.
    int findSignatureLetter (int pc, const std::array<int, letterCount>& sig)
    {
        for (int l = 0; l < letterCount; ++l)
            if (wrapPitchClass (getLetterPitchClass (l) + sig[(size_t) l]) == pc)
                return l;

        return -1;
    }

    int floorDivide (int value, int divisor)
    {
        const int q = value / divisor;
        return (value % divisor != 0 && value < 0) ? q - 1 : q;
    }
}

NoteSpelling spellNoteInKey (int midiNote, const KeyInfo& key)
{
    const int pc = wrapPitchClass (midiNote);
    const auto sig = getKeySignatureAccidentals (key.fifths);
    const int tonic = wrapPitchClass (key.tonic);

    NoteSpelling s;

    if (const int l = findSignatureLetter (pc, sig); l >= 0)
    {
        s.letter = l;
        s.accidental = sig[(size_t) l];
    }
    else if (key.minor && pc == wrapPitchClass (tonic - 1))
    {
        // The raised leading note keeps the letter below the tonic's letter (E# in F# minor,
        // F## in G# minor), so the scale stays one letter per step.
        int tonicLetter = findSignatureLetter (tonic, sig);

        if (tonicLetter < 0)
            tonicLetter = sharpSpellings[tonic].letter;

        s.letter = (tonicLetter + letterCount - 1) % letterCount;
        s.accidental = sig[(size_t) s.letter] + 1;
    }
    else
    {
        const auto& spelling = key.fifths > 0 ? sharpSpellings[pc] : flatSpellings[pc];
        s.letter = spelling.letter;
        s.accidental = spelling.accidental;
    }

    // The written octave follows the letter, not the sounding pitch: B#3 sounds as C4 and
    // Cb4 as B3. Counting from the letter's natural pitch gives both rules and the doubles.
    const int naturalMidi = midiNote - s.accidental;
    s.octave = floorDivide (naturalMidi - getLetterPitchClass (s.letter), pitchClassCount) - 1;

    if (s.accidental == sig[(size_t) s.letter])
        s.shownAccidental = NoteSpelling::notShown;
    else
        s.shownAccidental = s.accidental == -2 ? NoteSpelling::shownDoubleFlat : s.accidental;

    return s;
}

int getDiatonicStep (const NoteSpelling& spelling)
{
    return spelling.octave * letterCount + spelling.letter;
}
