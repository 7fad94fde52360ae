#pragma once

#include "theory/KeyTable.h"

/** How one MIDI note is written in a key. */
struct NoteSpelling
{
    /** shownAccidental when the key signature already gives the accidental: nothing is printed. */
    static constexpr int notShown = -2;

    /** shownAccidental for a printed double flat (kept apart from notShown). No key of the
        table produces one; the value exists so the staff can tell the two apart. */
    static constexpr int shownDoubleFlat = -3;

    int letter = 0;           // 0..6 for C..B
    int accidental = 0;       // sounding alteration of the letter: -2..+2 (double flat .. double sharp)
    int octave = 4;           // scientific octave of the written note (MIDI 60 is C4)
    int shownAccidental = notShown;  // notShown, or the accidental to print (0 = natural sign, +2 = double sharp)
};

/** Spells a MIDI note in a key: letter, accidental, written octave and what must be printed. */
NoteSpelling spellNoteInKey (int midiNote, const KeyInfo& key);

/** Vertical staff position of a written note: octave * 7 + letter (middle C is 28). */
int getDiatonicStep (const NoteSpelling& spelling);
