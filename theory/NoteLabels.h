#pragma once

#include <juce_core/juce_core.h>

#include "theory/ChordRecognition.h"

/** Label modes shared by the widgets that label played notes. */
enum NoteLabelMode
{
    noteLabelNames = 0,
    noteLabelRomanDegrees = 1,
    noteLabelArabicDegrees = 2
};

/** The label of a played pitch class: its note name in mode 0; in modes 1 (roman) and 2 (arabic)
    its degree against the chord root of this kind, or against the key's tonic with no chord
    (chordRoot < 0); the note name whenever no degree can be given. */
juce::String getNoteOrDegreeLabel (int pitchClass, int chordRoot, ChordKind kind, int keyTonic, int labelMode);
