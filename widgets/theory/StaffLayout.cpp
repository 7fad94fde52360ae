/*
 * Turns held MIDI notes into drawable positions on a grand staff. Notes are filtered, spelled in
 * the key and sorted by step; that ascending order is what the column, head-shift and placement
 * code relies on, so it must come first. Placement then merges the per-note results, matched by
 * index, into one record per note, from which the accidental column offsets are measured. Key
 * signature and widget geometry are computed independently of the notes. The functions keep no
 * state between calls.
 */
#include "widgets/theory/StaffLayout.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace StaffLayout
{
    namespace
    {
        // Key-signature steps in writing order: sharps F C G D A E B, flats B E A D G C F.
        constexpr std::array<int, 7> trebleSharps { 38, 35, 39, 36, 33, 37, 34 };
        // Each bass entry is its treble counterpart minus 14, two octaves of seven steps, so a
        // change to one table needs the same change in the other.
        constexpr std::array<int, 7> bassSharps { 24, 21, 25, 22, 19, 23, 20 };
        constexpr std::array<int, 7> trebleFlats { 34, 37, 33, 36, 32, 35, 31 };
        constexpr std::array<int, 7> bassFlats { 20, 23, 19, 22, 18, 21, 17 };

        // A column accepts a note when its last accidental lies more than this many steps higher,
        // so that two accidentals in one column never touch.
        constexpr int columnClearance = 5;

        constexpr float accidentalColumnWidth = 2.8f;   // in steps
        constexpr float keySignatureGap = 0.4f;         // in steps, between two signature accidentals
    }

    Clef getClefForStep (int step) noexcept
    {
        return step >= middleCStep ? Clef::treble : Clef::bass;
    }

    StaffNote makeStaffNote (const NoteSpelling& s) noexcept
    {
        return { getDiatonicStep (s), s.shownAccidental, s.accidental };
    }

    int getShownValueOfAccidental (int accidental) noexcept
    {
        return accidental == -2 ? NoteSpelling::shownDoubleFlat : accidental;
    }

    bool printsAccidental (const StaffNote& n) noexcept
    {
        return n.shownAccidental != NoteSpelling::notShown;
    }

    std::vector<StaffNote> arrangeStaffNotes (std::vector<StaffNote> notes)
    {
        std::stable_sort (notes.begin(), notes.end(),
                          [] (const StaffNote& a, const StaffNote& b) { return a.step < b.step; });

        // Decided on the steps alone, so the order of the visits does not matter.
        std::vector<bool> sharesStep (notes.size(), false);

        // Sorting has put equal steps side by side, so looking at both neighbours finds every
        // shared step.
        for (size_t i = 0; i < notes.size(); ++i)
            sharesStep[i] = (i > 0 && notes[i - 1].step == notes[i].step)
                         || (i + 1 < notes.size() && notes[i + 1].step == notes[i].step);

        // With an F natural and an F sharp on step 31 in G major, the sharp arrives as "not shown"
        // because the signature covers it; here it gets its own value 1, so the two heads can be
        // told apart.
        for (size_t i = 0; i < notes.size(); ++i)
            if (sharesStep[i] && ! printsAccidental (notes[i]))
                notes[i].shownAccidental = getShownValueOfAccidental (notes[i].accidental);

        return notes;
    }

    std::vector<StaffNote> collectStaffNotes (const std::vector<int>& midiNotes, const KeyInfo& key)
    {
        std::vector<StaffNote> notes;
        notes.reserve (midiNotes.size());

        for (auto note : midiNotes)
            if (note >= lowestMidiNote && note <= highestMidiNote)
                notes.push_back (makeStaffNote (spellNoteInKey (note, key)));

        return arrangeStaffNotes (std::move (notes));
    }

    std::vector<int> assignAccidentalColumns (const std::vector<StaffNote>& arranged)
    {
        std::vector<int> columnOf (arranged.size(), -1);
        std::vector<int> lastStepOfColumn;

        // Runs from the highest note down, so each column's stored step is its lowest so far and
        // one comparison is enough. With accidentals on steps 28, 30 and 35, 35 opens column 0, 30
        // is only 5 below and opens column 1, and 28 is 7 below 35 and goes back to column 0.
        for (size_t i = arranged.size(); i-- > 0;)
        {
            if (! printsAccidental (arranged[i]))
                continue;

            const auto step = arranged[i].step;
            auto column = std::find_if (lastStepOfColumn.begin(), lastStepOfColumn.end(),
                                        [step] (int last) { return last - step > columnClearance; });

            // insert returns an iterator to the new element, which stays valid for the distance
            // below even when the vector has reallocated.
            if (column == lastStepOfColumn.end())
                column = lastStepOfColumn.insert (lastStepOfColumn.end(), step);
            else
                *column = step;

            columnOf[i] = (int) std::distance (lastStepOfColumn.begin(), column);
        }

        return columnOf;
    }

    std::vector<bool> getShiftedHeads (const std::vector<StaffNote>& arranged)
    {
        std::vector<bool> shifted (arranged.size(), false);

        // A difference of 0 counts like a second, so two heads on one step also stand side by
        // side. Steps 28, 29, 30 give false, true, false: the third can return because its
        // neighbour has moved away.
        for (size_t i = 1; i < arranged.size(); ++i)
            shifted[i] = arranged[i].step - arranged[i - 1].step <= 1 && ! shifted[i - 1];

        return shifted;
    }

    std::vector<int> getLedgerSteps (int step)
    {
        std::vector<int> steps;

        if (getClefForStep (step) == Clef::treble)
        {
            // Stepping by 2 from a line stays on lines: step 28 gives {28}, while 29 hangs below
            // the staff and gives none.
            if (step < trebleBottomLine)
                for (int s = middleCStep; s >= step; s -= 2)
                    steps.push_back (s);
            else if (step > trebleTopLine)
                for (int s = trebleTopLine + 2; s <= step; s += 2)
                    steps.push_back (s);
        }
        else if (step < bassBottomLine)
        {
            // Step 14 gives {16, 14}. Nothing is needed above the bass staff, since step 27 sits
            // just over its top line and 28 already counts as treble.
            for (int s = bassBottomLine - 2; s >= step; s -= 2)
                steps.push_back (s);
        }

        return steps;
    }

    juce::juce_wchar getAccidentalGlyph (int shownAccidental) noexcept
    {
        switch (shownAccidental)
        {
            case NoteSpelling::shownDoubleFlat: return Glyph::doubleFlat;
            case -1: return Glyph::flat;
            case 0:  return Glyph::natural;
            case 1:  return Glyph::sharp;
            case 2:  return Glyph::doubleSharp;
            default: return 0;
        }
    }

    std::vector<int> getKeySignatureSteps (int fifths, Clef staff)
    {
        // Zero fifths falls to the flat table, but the count is then 0 and the result is empty.
        const auto& table = fifths > 0 ? (staff == Clef::treble ? trebleSharps : bassSharps)
                                       : (staff == Clef::treble ? trebleFlats : bassFlats);
        const auto count = (size_t) juce::jmin (std::abs (fifths), (int) table.size());
        return { table.begin(), table.begin() + (std::ptrdiff_t) count };
    }

    juce::juce_wchar getKeySignatureGlyph (int fifths) noexcept
    {
        return fifths > 0 ? Glyph::sharp : (fifths < 0 ? Glyph::flat : 0);
    }

    std::vector<PlacedNote> placeStaffNotes (const std::vector<StaffNote>& arranged)
    {
        const auto columns = assignAccidentalColumns (arranged);
        const auto shifted = getShiftedHeads (arranged);

        std::vector<PlacedNote> placed (arranged.size());

        for (size_t i = 0; i < arranged.size(); ++i)
        {
            auto& p = placed[i];
            p.step = arranged[i].step;
            p.shifted = shifted[i];
            p.accidentalColumn = columns[i];
            p.accidentalGlyph = columns[i] >= 0 ? getAccidentalGlyph (arranged[i].shownAccidental) : 0;
            p.ledgerSteps = getLedgerSteps (p.step);
        }

        return placed;
    }

    std::vector<float> getAccidentalColumnOffsets (const std::vector<PlacedNote>& placed, float G,
                                                   float doubleFlatExtra)
    {
        // A column of -1 adds nothing here, so notes without accidentals yield an empty result.
        int columnCount = 0;
        for (const auto& p : placed)
            columnCount = juce::jmax (columnCount, p.accidentalColumn + 1);

        std::vector<bool> holdsDoubleFlat ((size_t) columnCount, false);
        for (const auto& p : placed)
            if (p.accidentalColumn >= 0 && p.accidentalGlyph == Glyph::doubleFlat)
                holdsDoubleFlat[(size_t) p.accidentalColumn] = true;

        std::vector<float> offsets ((size_t) columnCount, 0.0f);
        float offset = 0.0f;

        for (size_t c = 0; c < offsets.size(); ++c)
        {
            // The offset accumulates, so a wide column also pushes those after it. With G = 10, an
            // extra of 4 and a double flat in column 1 only, the offsets are 28 and 60.
            offset += accidentalColumnWidth * G + (holdsDoubleFlat[c] ? juce::jmax (doubleFlatExtra, 0.0f) : 0.0f);
            offsets[c] = offset;
        }

        return offsets;
    }

    Geometry computeGeometry (int width, int height, int signatureCount, float signatureGlyphWidth) noexcept
    {
        Geometry g;

        // Leaves 8 pixels above and below, and never goes negative for a tiny widget.
        const auto a0 = juce::jmax (height - 16, 0);
        g.labelFontSize = juce::jlimit (18.0f, 64.0f, 0.08f * (float) a0);
        g.labelHeight = juce::jmin (a0, juce::roundToInt (g.labelFontSize));

        const auto a1 = (float) (a0 - g.labelHeight);
        // The 30 steps are the 20 from the top treble line to the bottom bass line plus 5 spare on
        // either side. A height of 316 leaves 300, the label takes 24, and 276 / 30 gives G = 9.2.
        g.G = juce::jlimit (2.0f, 13.0f, a1 / 30.0f);

        // Slack is positive once G hits its upper limit, and centres the staff. At the lower limit
        // it can be negative; clamping it keeps the staff from moving up into the label.
        const auto slack = (a1 - 30.0f * g.G) / 2.0f;
        g.yTop = (float) g.labelHeight + 8.0f + juce::jmax (slack, 0.0f) + 5.0f * g.G;

        g.xL = 2.0f * g.G + 8.0f;
        g.xR = width <= 16 ? 8.0f : (float) width - 8.0f;
        g.xClef = g.xL + 1.5f * g.G;
        g.xKey = g.xL + 7.5f * g.G;

        // At G = 10 the minimum pitch is 17, so the glyph width takes over once it exceeds 13.
        g.keyPitch = juce::jmax (1.7f * g.G, signatureGlyphWidth + keySignatureGap * g.G);

        const auto n = (float) juce::jlimit (0, 7, signatureCount);
        // Notes keep a fixed distance from the right edge unless the signature reaches too far.
        // With G = 10, pitch 17 and seven accidentals the signature side needs 252: a width of 400
        // gives 288 from the right, but 300 gives only 188, so 252 is used.
        g.xNotes = juce::jmax (g.xR - 10.4f * g.G, g.xKey + n * g.keyPitch + 3.0f * g.G);
        g.lineThickness = juce::jmax (0.18f * g.G, 1.0f);

        return g;
    }
}
