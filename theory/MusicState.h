#pragma once

#include <vector>

#include "theory/ChordRecognition.h"

/** What every widget receives: the held notes and the chord they form. */
struct MusicState
{
    std::vector<int> notes;         // held MIDI notes, ascending, each once
    std::vector<int> pitchClasses;  // distinct pitch classes of notes, in order of first appearance
    ChordMatch chord;               // recognizeChord (notes)
    int chordRoot = -1;             // chord.root when it is >= 0 and the kind is not chordKindNone, else -1
};

/** Builds the state for a list of held MIDI notes (ascending; the list is sorted and
    de-duplicated first, so a careless caller still gets a well-formed state). */
MusicState makeMusicState (const std::vector<int>& heldNotes);
