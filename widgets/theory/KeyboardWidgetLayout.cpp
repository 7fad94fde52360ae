#include "widgets/theory/KeyboardWidgetLayout.h"

#include <algorithm>
#include <cmath>

const std::array<KeyboardSizePreset, 6> keyboardSizePresets { {
    { 25, 48 }, { 37, 48 }, { 49, 36 }, { 61, 36 }, { 76, 28 }, { 88, 21 }
} };

namespace KeyboardWidgetLayout
{
namespace
{
    bool isWhite (int note) noexcept
    {
        const auto pc = ((note % 12) + 12) % 12;
        return ! (pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10);
    }
}

KeyRange clampKeyRange (int low, int high) noexcept
{
    low = juce::jlimit (0, 126, low);
    high = high < low + 1 ? low + 1 : juce::jmin (high, 127);
    return { low, high };
}

int countWhiteKeys (int low, int high) noexcept
{
    int n = 0;
    for (int note = juce::jmax (0, low); note <= juce::jmin (127, high); ++note)
        if (isWhite (note))
            ++n;
    return n;
}

float getLabelFontSize (float keyWidth) noexcept
{
    return juce::jlimit (9.0f, 28.0f, 0.62f * keyWidth);
}

int getLabelBandHeight (bool showSustain, bool showNoteNames, int width, int height, int low, int high) noexcept
{
    if (! showSustain && ! showNoteNames)
        return 0;

    if (! showNoteNames)
        return juce::jlimit (16, 44, (int) std::round (0.16 * height));

    const auto whites = countWhiteKeys (low, high);
    const auto w = (whites == 0 || width < 1) ? 12.0f : (float) (width - 1) / (float) whites;
    const auto f = getLabelFontSize (w);
    const auto c = (int) std::round (2.5f * f);
    return c < 24 ? 24 : juce::jmin (c, juce::jmax (24, height / 2));
}

int getLabelRowCapacity (int bandHeight, float fontSize) noexcept
{
    const auto rowHeight = juce::jmax (1.0f, fontSize + 2.0f);
    return juce::jmax (1, (int) std::floor ((float) bandHeight / rowHeight));
}

float getSustainDotDiameter (int bandHeight) noexcept
{
    // The ring's 1.5 px stroke lies half outside the dot.
    const auto row = (float) juce::jlimit (0, 20, bandHeight);
    return juce::jmax (0.0f, std::min ({ 0.4f * (float) bandHeight, 20.0f, row - 2.0f }));
}

float getFittingKeyWidth (int width, int low, int high) noexcept
{
    const auto whites = countWhiteKeys (low, high);
    if (whites < 1 || width <= 0)
        return 0.0f;
    return juce::jmax (4.0f, (float) (width - 1) / (float) whites);
}

std::vector<int> assignLabelRows (const std::vector<LabelSpan>& labels, int& rowCount)
{
    std::vector<size_t> order (labels.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return labels[a].centreX < labels[b].centreX; });

    std::vector<int> rows (labels.size(), 0);
    std::vector<float> rowEnds;

    for (auto i : order)
    {
        const auto left = labels[i].centreX - labels[i].halfWidth;
        size_t row = 0;
        while (row < rowEnds.size() && rowEnds[row] > left)
            ++row;

        if (row == rowEnds.size())
            rowEnds.push_back (labels[i].centreX + labels[i].halfWidth);
        else
            rowEnds[row] = juce::jmax (rowEnds[row], labels[i].centreX + labels[i].halfWidth);

        rows[i] = (int) row;
    }

    rowCount = juce::jmax (1, (int) rowEnds.size());
    return rows;
}

KeyRange rangeForSizePreset (const KeyboardSizePreset& preset, int currentLowest) noexcept
{
    auto low = currentLowest;
    if (low % 12 != 0 || low <= 20 || low + preset.numKeys - 1 > defaultHighestNote)
        low = preset.lowestNote;
    return clampKeyRange (low, low + preset.numKeys - 1);
}

int findSizePresetIndex (int low, int high) noexcept
{
    for (size_t i = 0; i < keyboardSizePresets.size(); ++i)
        if (keyboardSizePresets[i].numKeys == high - low + 1)
            return (int) i;
    return -1;
}

std::vector<int> getStartNoteChoices (int low, int high)
{
    const auto numKeys = high - low + 1;
    std::vector<int> notes;

    for (const auto& p : keyboardSizePresets)
        if (p.numKeys == numKeys && p.lowestNote % 12 != 0)
            notes.push_back (p.lowestNote);

    for (int c = 24; c + numKeys - 1 <= defaultHighestNote; c += 12)
        notes.push_back (c);

    if (std::find (notes.begin(), notes.end(), low) == notes.end())
        notes.push_back (low);

    std::sort (notes.begin(), notes.end());
    notes.erase (std::unique (notes.begin(), notes.end()), notes.end());
    return notes;
}
}
