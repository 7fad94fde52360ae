#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <vector>

#include "theory/PitchClass.h"

/** One of the 24 keys; its row in getKeyTable is the persisted key index. */
struct KeyInfo
{
    juce::String name;  // "C", "Db", ... "Bbm", "Bm"
    int tonic = 0;      // pitch class of the tonic
    bool minor = false;
    int fifths = 0;     // sharps (positive) or flats (negative) of the signature
};

constexpr int keyCount = 24;

/** The 24 keys: majors by tonic (index = tonic), then minors (index = 12 + tonic).
    Built once on first use from any thread. */
const std::vector<KeyInfo>& getKeyTable();

/** Clamps a stored key index into 0..23 (an unset -1 reads as C major) and returns that row. */
const KeyInfo& getKeyInfo (int keyIndex);

/** Letters are 0..6 for C, D, E, F, G, A, B. */
constexpr int letterCount = 7;

/** Natural pitch class of a letter 0..6 (C D E F G A B -> 0 2 4 5 7 9 11); wraps other values. */
int getLetterPitchClass (int letter);

/** Per letter, -1 (flat), 0 or +1 (sharp) as the signature with this many fifths gives it. */
std::array<int, letterCount> getKeySignatureAccidentals (int fifths);
