#pragma once

#include <juce_core/juce_core.h>

#include "theory/ChordRecognition.h"

/** How a chord kind dresses its roman numeral. */
struct RomanDecoration
{
    bool lowercase = false;   // minor and diminished qualities
    juce::String qualityMark; // degree sign, o with stroke, "+" or empty, right after the numeral
    int seventhMode = 0;      // 0 nothing follows; 1 suffix + "7"; 2 suffix alone
    juce::String suffix;
};

/** What an interval above a chord root of this kind is called ("1", "b3", "#11", "13"). */
juce::String getDegreeLabel (int interval, ChordKind kind);

/** Degree label of a played pitch class against a reference root, arabic ("b3") or roman
    ("bIII"); empty when either pitch class is negative. */
juce::String formatDegreeLabel (int pitchClass, int rootPitchClass, ChordKind kind, bool arabic);

/** Accidental + upper-case numeral of a pitch class above a tonic ("bIII", "#IV", "V"). */
juce::String getRomanDegreeName (int pitchClass, int tonic);

/** Decoration of a kind; values outside 0..41 decorate like chordKindNone. */
RomanDecoration getRomanDecoration (ChordKind kind);

/** Roman numeral of a chord in the key with this tonic ("V7", "vii" + degree sign, "I/III"); empty without a chord. */
juce::String getRomanNumeral (const ChordMatch& chord, int tonicPitchClass);
