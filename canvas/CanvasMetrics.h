#pragma once

#include "layouts/LayoutGrid.h"

#include <juce_core/juce_core.h>

/** Sizes and timings of the canvas, in one place. */
namespace CanvasMetrics
{
    using LayoutGrid::defaultCols, LayoutGrid::minCols, LayoutGrid::maxCols;
    using LayoutGrid::defaultRows, LayoutGrid::minRows, LayoutGrid::maxRows;
    using LayoutGrid::defaultGridSize, LayoutGrid::minGridSize, LayoutGrid::maxGridSize;
    using LayoutGrid::maxGutter;
    constexpr int longPressMs = 550;
    constexpr float gridDotSize = 1.9f;
    constexpr juce::uint8 gridDotAlpha = 0x47;
    constexpr juce::uint8 spacingMarkAlpha = 0xE6;
    constexpr int maxUndoSteps = 50;   // the undo history drops its oldest step beyond this
}
