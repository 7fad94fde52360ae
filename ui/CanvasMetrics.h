/*
 * Sets compile-time defaults, limits and timings; each grid default lies between its own minimum
 * and maximum, so a canvas started from the defaults is already in range.
 */
#pragma once

#include <juce_core/juce_core.h>

/** Sizes and timings of the canvas, in one place. */
namespace CanvasMetrics
{
    constexpr int defaultCols = 12, minCols = 2, maxCols = 48;
    constexpr int defaultRows = 8, minRows = 2, maxRows = 32;
    constexpr int defaultGridSize = 24, minGridSize = 8, maxGridSize = 48;
    constexpr int maxGutter = 24;
    constexpr int longPressMs = 550;
    constexpr float gridDotSize = 1.9f;
    constexpr juce::uint8 gridDotAlpha = 0x47;
    constexpr juce::uint8 spacingMarkAlpha = 0xE6;
    constexpr int maxUndoSteps = 50;
}
