#pragma once

#include <juce_core/juce_core.h>
#include <vector>

#include "theory/PitchClass.h"

/** The quality of a chord: 0..40 name a kind (see getChordSuffix), 41 means no chord. */
using ChordKind = int;

/** The value of ChordKind that means "no chord". */
constexpr ChordKind chordKindNone = 41;

/** Number of ChordKind values including chordKindNone (0..41). */
constexpr int chordKindCount = 42;

/** The result of recognizeChord, passed by value. */
struct ChordMatch
{
    int root = -1;                   // pitch class of the root, -1 when no chord was found
    ChordKind kind = chordKindNone;  // chordKindNone when no chord was found
    int bass = -1;                   // lowest MIDI note of the input (a note number), -1 for fewer than two notes
    juce::String name;               // display name such as "G7/B"; empty when no chord was found

    bool operator== (const ChordMatch& other) const
    {
        return root == other.root && kind == other.kind && bass == other.bass && name == other.name;
    }

    bool operator!= (const ChordMatch& other) const { return ! operator== (other); }
};

/** One row of the template table. */
struct ChordTemplate
{
    std::vector<int> intervals;  // ascending semitones above the root, always holding 0
    ChordKind kind = chordKindNone;
    int mask = 0;                // the same intervals as bits (1 << interval)
};

/** Names the chord formed by MIDI notes given in any order, duplicates allowed. */
ChordMatch recognizeChord (const std::vector<int>& notes);

/** The 54 template rows in search order, built once on first use from any thread. */
const std::vector<ChordTemplate>& getChordTemplates();

/** The interval a template of this kind must have played to be chosen, or -1 for none. */
int getCharacteristicTone (ChordKind kind);

/** The display suffix of a kind ("m7", "maj9#11"); "?" for chordKindNone and for values outside 0..41. */
juce::String getChordSuffix (ChordKind kind);

/** The flat-spelled name of a pitch class ("C", "Db", ... "B"); "?" outside 0..11. */
juce::String getNoteName (int pitchClass);

/** Root name + suffix + extras, then "/" + bass name when the bass pitch class is >= 0 and not the root. */
juce::String formatChordName (int root, ChordKind kind, const juce::String& extras, int bassPitchClass);

/** Ascending intervals of the first template row of this kind; just {0} when no row has it. */
std::vector<int> getTemplateIntervals (ChordKind kind);
