#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// Rules of the keyboard widget that need no window: key ranges, the label band and its rows,
// and the keys-count and start-note choices of its settings editor.
struct KeyboardSizePreset
{
    int numKeys;
    int lowestNote;
};

extern const std::array<KeyboardSizePreset, 6> keyboardSizePresets;

namespace KeyboardWidgetLayout
{
    constexpr int defaultLowestNote = 21;
    constexpr int defaultHighestNote = 108;

    struct KeyRange
    {
        int low, high;
        bool operator== (const KeyRange& o) const noexcept { return low == o.low && high == o.high; }
    };

    // low into 0..126, high at least low + 1 and at most 127.
    KeyRange clampKeyRange (int low, int high) noexcept;

    int countWhiteKeys (int low, int high) noexcept;

    // Height of the band above the keys for a widget of that size and range.
    int getLabelBandHeight (bool showSustain, bool showNoteNames, int width, int height, int low, int high) noexcept;

    // Font size of the note labels for a key width.
    float getLabelFontSize (float keyWidth) noexcept;

    // Key width that makes the range fill the width, or 0 when there is nothing to fill.
    float getFittingKeyWidth (int width, int low, int high) noexcept;

    struct LabelSpan
    {
        float centreX, halfWidth;
    };

    // Row of each label (in input order): labels are packed left to right in ascending
    // order of centre, each into the first row whose right end does not pass its left end.
    std::vector<int> assignLabelRows (const std::vector<LabelSpan>& labels, int& rowCount);

    // How many label rows a band holds without their texts overlapping one another or leaving
    // the band: rows at least a font size plus 2 px high; always at least one.
    int getLabelRowCapacity (int bandHeight, float fontSize) noexcept;

    // Diameter of the sustain dot in a band, small enough that its ring stays inside the band.
    float getSustainDotDiameter (int bandHeight) noexcept;

    // The range after choosing a keys-count preset in the settings editor.
    KeyRange rangeForSizePreset (const KeyboardSizePreset&, int currentLowest) noexcept;

    // Index of the preset whose key count matches the range, or -1.
    int findSizePresetIndex (int low, int high) noexcept;

    // Candidate start notes for the current key count, ascending, each once.
    std::vector<int> getStartNoteChoices (int low, int high);
}
