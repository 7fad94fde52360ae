#include "widgets/theory/PadGridGeometry.h"

#include <algorithm>
#include <cmath>

PadGridGeometry PadGridGeometry::compute (float width, float height, int cols, int rows)
{
    PadGridGeometry g;
    g.cols = juce::jlimit (1, maxSide, cols);
    g.rows = juce::jlimit (1, maxSide, rows);
    const auto w = juce::jmax (0.0f, width), h = juce::jmax (0.0f, height);
    g.cell = juce::jmin (h / (float) g.rows, w / (float) g.cols);
    g.left = w / 2.0f - (float) g.cols * g.cell / 2.0f;
    g.top = h / 2.0f - (float) g.rows * g.cell / 2.0f;
    g.gap = juce::jlimit (2.0f, 10.0f, 0.1f * g.cell);
    g.corner = juce::jlimit (3.0f, 12.0f, 0.14f * g.cell);
    g.labelSize = juce::jlimit (8.0f, 16.0f, 0.16f * g.cell);
    return g;
}

juce::Rectangle<float> PadGridGeometry::getPadBounds (int index) const
{
    const auto column = index % cols;
    const auto rowFromBottom = index / cols;
    const auto side = juce::jmax (cell - gap, 0.0f);
    return { left + (float) column * cell + gap / 2.0f, top + (float) (rows - 1 - rowFromBottom) * cell + gap / 2.0f,
             side, side };
}

int PadGridGeometry::getPadIndexAt (juce::Point<float> p) const
{
    if (! (cell > 0.0f) || ! std::isfinite (p.x) || ! std::isfinite (p.y))
        return -1;

    if (p.x < left || p.y < top || p.x >= left + (float) cols * cell || p.y >= top + (float) rows * cell)
        return -1;

    const auto column = juce::jlimit (0, cols - 1, (int) ((p.x - left) / cell));
    const auto row = juce::jlimit (0, rows - 1, (int) ((p.y - top) / cell));
    const auto index = column + cols * (rows - 1 - row);
    return getPadBounds (index).contains (p) ? index : -1;
}

//==============================================================================
int PadPointers::holders (int note) const
{
    int n = 0;
    for (const auto& [source, held] : pressed)
        if (held == note)
            ++n;
    return n;
}

bool PadPointers::isHeld (int note) const
{
    return note >= 0 && holders (note) > 0;
}

int PadPointers::getNote (int source) const
{
    const auto it = pressed.find (source);
    return it == pressed.end() ? -1 : it->second;
}

PadPointers::Change PadPointers::moveTo (int source, int note)
{
    Change change;
    auto& held = pressed[source];
    if (held == note)
        return change;

    const auto old = held;
    held = note;

    if (old >= 0 && holders (old) == 0)
        change.released = old;
    if (note >= 0 && holders (note) == 1)
        change.played = note;
    return change;
}

PadPointers::Change PadPointers::press (int source, int note)
{
    if (! isTracking (source))
        pressed[source] = -1;
    return moveTo (source, note < 0 ? -1 : note);
}

PadPointers::Change PadPointers::move (int source, int note)
{
    if (! isTracking (source))
        return {};
    return moveTo (source, note < 0 ? -1 : note);
}

PadPointers::Change PadPointers::release (int source)
{
    Change change;
    const auto it = pressed.find (source);
    if (it == pressed.end())
        return change;

    const auto note = it->second;
    pressed.erase (it);
    if (note >= 0 && holders (note) == 0)
        change.released = note;
    return change;
}

std::vector<int> PadPointers::releaseAll()
{
    std::vector<int> notes;
    for (const auto& [source, note] : pressed)
        if (note >= 0 && std::find (notes.begin(), notes.end(), note) == notes.end())
            notes.push_back (note);
    pressed.clear();
    return notes;
}
