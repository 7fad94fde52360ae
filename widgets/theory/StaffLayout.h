#pragma once

#include "theory/NoteSpelling.h"

#include <juce_core/juce_core.h>

#include <vector>

// Where the staff widget puts things, without a window: notes to staff steps, which accidentals
// print and in which column, ledger lines, key-signature positions and the grand staff's geometry.
// A step is octave * 7 + letter (middle C is 28); a higher step is drawn higher.
namespace StaffLayout
{
    constexpr int middleCStep = 28;
    constexpr int trebleBottomLine = 30;   // E4
    constexpr int trebleTopLine = 38;      // F5
    constexpr int bassBottomLine = 18;     // G2
    constexpr int bassTopLine = 26;        // A3
    constexpr int trebleClefStep = 32;     // the G clef curls round G4
    constexpr int bassClefStep = 24;       // the F clef's dots sit round F3
    constexpr int lowestMidiNote = 0;
    constexpr int highestMidiNote = 127;

    // SMuFL code points of the glyphs the staff draws.
    namespace Glyph
    {
        constexpr juce::juce_wchar gClef = 0xE050;
        constexpr juce::juce_wchar fClef = 0xE062;
        constexpr juce::juce_wchar noteheadWhole = 0xE0A2;
        constexpr juce::juce_wchar flat = 0xE260;
        constexpr juce::juce_wchar natural = 0xE261;
        constexpr juce::juce_wchar sharp = 0xE262;
        constexpr juce::juce_wchar doubleSharp = 0xE263;
        constexpr juce::juce_wchar doubleFlat = 0xE264;
    }

    enum class Clef { treble, bass };

    // The staff of the grand staff a note is read on: middle C and above belong to the treble.
    Clef getClefForStep (int step) noexcept;

    struct StaffNote
    {
        int step = middleCStep;
        int shownAccidental = NoteSpelling::notShown;  // as NoteSpelling::shownAccidental
        int accidental = 0;                            // the note's own alteration, -2..+2
    };

    StaffNote makeStaffNote (const NoteSpelling&) noexcept;

    // The printed form of an alteration: a double flat has its own value, apart from "not shown".
    int getShownValueOfAccidental (int accidental) noexcept;

    bool printsAccidental (const StaffNote&) noexcept;

    // Orders notes by step (stably, so one step keeps the incoming order) and makes two notes on
    // one line or space print their accidentals even where the key signature gives them.
    std::vector<StaffNote> arrangeStaffNotes (std::vector<StaffNote> notes);

    // The held notes spelled in the key and arranged; notes outside MIDI 0..127 are left out.
    std::vector<StaffNote> collectStaffNotes (const std::vector<int>& midiNotes, const KeyInfo& key);

    // Per note, the accidental column (0 next to the heads, growing leftwards) or -1 without a
    // printed accidental. A column takes a note only when its last note lies more than 5 steps above.
    std::vector<int> assignAccidentalColumns (const std::vector<StaffNote>& arranged);

    // Per note, whether its head moves one head width right: every other note of a run of seconds.
    std::vector<bool> getShiftedHeads (const std::vector<StaffNote>& arranged);

    // Steps of the ledger lines a note at this step needs, nearest the staff first.
    std::vector<int> getLedgerSteps (int step);

    // The glyph for a printed accidental, or 0 for "not shown".
    juce::juce_wchar getAccidentalGlyph (int shownAccidental) noexcept;

    // Steps of the key signature's accidentals on one staff, in writing order (at most seven).
    std::vector<int> getKeySignatureSteps (int fifths, Clef staff);

    // The signature's glyph: sharp for positive fifths, flat for negative, 0 for none.
    juce::juce_wchar getKeySignatureGlyph (int fifths) noexcept;

    // One note as drawn.
    struct PlacedNote
    {
        int step = middleCStep;
        bool shifted = false;
        juce::juce_wchar accidentalGlyph = 0;   // 0 when nothing is printed
        int accidentalColumn = -1;
        std::vector<int> ledgerSteps;
    };

    std::vector<PlacedNote> placeStaffNotes (const std::vector<StaffNote>& arranged);

    // How far left of the note column each accidental column starts, for step spacing G. A column
    // holding a double flat is wider by doubleFlatExtra (its width beyond a flat's), so that its
    // right edge stays where a flat's would be and the columns to its left move aside.
    std::vector<float> getAccidentalColumnOffsets (const std::vector<PlacedNote>& placed, float G,
                                                   float doubleFlatExtra);

    // The grand staff in a widget of this size with this many key-signature accidentals, whose
    // glyph inks this wide. The signature's accidentals stand 1.7 steps apart, or further where
    // the face's glyph is wider, so that they never run into each other.
    struct Geometry
    {
        float labelFontSize = 18.0f;   // the base size s; the label text is 0.72 * s
        int labelHeight = 0;
        float G = 2.0f;                // step spacing: half the distance between two staff lines
        float yTop = 0.0f;             // y of the top treble line
        float xL = 0.0f, xR = 0.0f;    // staff left and right
        float xClef = 0.0f, xKey = 0.0f, xNotes = 0.0f;
        float keyPitch = 0.0f;         // from one key-signature accidental to the next
        float lineThickness = 1.0f;

        float yOfStep (int step) const noexcept { return yTop + (float) (trebleTopLine - step) * G; }
    };

    Geometry computeGeometry (int width, int height, int signatureCount, float signatureGlyphWidth = 0.0f) noexcept;
}
