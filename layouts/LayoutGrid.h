#pragma once

#include <juce_core/juce_core.h>

// The grid a layout document describes: its limits and a frame's place in cells. The canvas and
// the layout reader share them, so a file is read to exactly what the canvas would accept.
namespace LayoutGrid
{
    constexpr int defaultCols = 12, minCols = 2, maxCols = 48;
    constexpr int defaultRows = 8, minRows = 2, maxRows = 32;
    constexpr int defaultGridSize = 24, minGridSize = 8, maxGridSize = 48;
    constexpr int minGutter = 0, maxGutter = 24;

    inline int clampCols (int cols) { return juce::jlimit (minCols, maxCols, cols); }
    inline int clampRows (int rows) { return juce::jlimit (minRows, maxRows, rows); }

    // A frame's place on the grid, in cells (fractions allowed).
    struct GridRect
    {
        float gx = 0.0f, gy = 0.0f, gw = 2.0f, gh = 1.0f;

        bool operator== (const GridRect&) const = default;
    };
}
