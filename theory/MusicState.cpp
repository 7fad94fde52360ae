/*
 * Turns a list of held MIDI notes into one consistent state: the notes are sorted and made unique
 * first, because both the pitch classes and the chord are then read from that cleaned list.
 */
#include "theory/MusicState.h"

#include <algorithm>

MusicState makeMusicState (const std::vector<int>& heldNotes)
{
    MusicState state;
    state.notes = heldNotes;

    // The held-note list is already ascending and unique; this only guards other callers.
    std::sort (state.notes.begin(), state.notes.end());
    state.notes.erase (std::unique (state.notes.begin(), state.notes.end()), state.notes.end());

    bool seen[pitchClassCount] {};

    for (auto note : state.notes)
    {
        const int pc = wrapPitchClass (note);

        // Notes 60, 64, 72 give 0, 4: the second C adds nothing.
        if (! seen[pc])
        {
            seen[pc] = true;
            state.pitchClasses.push_back (pc);
        }
    }

    state.chord = recognizeChord (state.notes);
    state.chordRoot = (state.chord.root >= 0 && state.chord.kind != chordKindNone) ? state.chord.root : -1;
    return state;
}
