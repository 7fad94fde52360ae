/*
 * Checks that held notes become one state: notes sorted without repeats, pitch classes from the
 * lowest note up, the recognised chord and its root.
 */
#include <gtest/gtest.h>

#include "theory/MusicState.h"

TEST (MusicState, builtFromHeldNotes)
{
    const auto s = makeMusicState ({ 55, 60, 64, 67 });

    EXPECT_EQ (s.notes, (std::vector<int> { 55, 60, 64, 67 }));
    // The order follows the notes, not the pitch classes. 67 adds nothing, because 55 has already
    // given 7.
    EXPECT_EQ (s.pitchClasses, (std::vector<int> { 7, 0, 4 }));
    EXPECT_EQ (s.chord, recognizeChord ({ 55, 60, 64, 67 }));
    EXPECT_EQ (s.chord.name, juce::String ("C/G"));
    EXPECT_EQ (s.chordRoot, 0);
}

TEST (MusicState, noNotesOrNoChordGiveNoRoot)
{
    const auto empty = makeMusicState ({});
    EXPECT_TRUE (empty.notes.empty());
    EXPECT_TRUE (empty.pitchClasses.empty());
    EXPECT_EQ (empty.chord, ChordMatch());
    EXPECT_EQ (empty.chordRoot, -1);

    const auto single = makeMusicState ({ 62 });
    EXPECT_EQ (single.pitchClasses, (std::vector<int> { 2 }));
    EXPECT_EQ (single.chord.bass, -1);
    EXPECT_EQ (single.chordRoot, -1);

    const auto octave = makeMusicState ({ 60, 72 });
    EXPECT_EQ (octave.pitchClasses, (std::vector<int> { 0 }));
    // Two Cs have a bass but form no chord, so a valid bass doesn't imply a root. A single note
    // has neither.
    EXPECT_EQ (octave.chord.bass, 60);
    EXPECT_EQ (octave.chordRoot, -1);
}

TEST (MusicState, unsortedOrDoubledInputIsPutInOrder)
{
    const auto s = makeMusicState ({ 67, 64, 67, 52, 60 });

    EXPECT_EQ (s.notes, (std::vector<int> { 52, 60, 64, 67 }));
    EXPECT_EQ (s.pitchClasses, (std::vector<int> { 4, 0, 7 }));
    EXPECT_EQ (s.chord.name, juce::String ("C/E"));
    EXPECT_EQ (s.chordRoot, 0);
}
