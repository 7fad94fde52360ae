/*
 * Picks the text for a played pitch class: the two degree modes try a degree first, and an empty
 * result falls through to the note name.
 */
#include "theory/NoteLabels.h"

#include "theory/DegreeLabels.h"

juce::String getNoteOrDegreeLabel (int pitchClass, int chordRoot, ChordKind kind, int keyTonic, int labelMode)
{
    const auto pc = wrapPitchClass (pitchClass);

    if (labelMode == noteLabelRomanDegrees || labelMode == noteLabelArabicDegrees)
    {
        // Root 0 is C, so only negative values mean no chord.
        const auto reference = chordRoot >= 0 ? chordRoot : wrapPitchClass (keyTonic);
        const auto text = formatDegreeLabel (pc, reference, kind, labelMode == noteLabelArabicDegrees);

        if (text.isNotEmpty())
            return text;
    }

    return getNoteName (pc);
}
