#pragma once

#include "canvas/CanvasMetrics.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The arithmetic of editing the widget canvas: moving, resizing, guides, align,
// distribute and tidy-up, all as pure functions over rectangles so that they test
// without a window. The canvas feeds them its frames and applies the results.
namespace CanvasEditing
{
    // Limits and tolerances of canvas editing, in one place.
    namespace Limits
    {
        constexpr int minCols = CanvasMetrics::minCols, maxCols = CanvasMetrics::maxCols;
        constexpr int minRows = CanvasMetrics::minRows, maxRows = CanvasMetrics::maxRows;
        constexpr int minGridSize = CanvasMetrics::minGridSize, maxGridSize = CanvasMetrics::maxGridSize;
        constexpr int minGutter = LayoutGrid::minGutter, maxGutter = LayoutGrid::maxGutter;
        constexpr float minFramePixels = 18.0f;     // smallest committed frame side
        constexpr float guideThreshold = 6.0f;      // distance at which an edge snaps to a guide
        constexpr float equalGapTolerance = 12.0f;  // gaps this close count as equal spacing
        constexpr float equalSizeTolerance = 6.0f;  // sizes this close snap to each other
        constexpr float spacingMarkWidth = 6.0f, spacingMarkHeight = 4.0f;
        constexpr float minReadCells = 0.05f;       // smallest grid size accepted from a file
    }

    // Resize edge bits, as a frame reports them.
    enum Edge
    {
        leftEdge = 1,
        rightEdge = 2,
        topEdge = 4,
        bottomEdge = 8
    };

    using LayoutGrid::GridRect;

    struct GuideLine
    {
        bool vertical = false;
        float position = 0.0f;
        float from = 0.0f;
        float to = 0.0f;

        bool operator== (const GuideLine&) const = default;
    };

    struct SpacingMark
    {
        juce::Rectangle<float> area;
    };

    // What commitFrameBounds needs to know about the canvas.
    struct CanvasGeometry
    {
        float width = 0.0f, height = 0.0f;
        int cols = 12, rows = 8;
        int gutter = 0;
        bool snapToGrid = true;
        int gridSize = 24;

        float cellWidth() const  { return cols > 0 ? width / (float) cols : 0.0f; }
        float cellHeight() const { return rows > 0 ? height / (float) rows : 0.0f; }
        float snapStep() const   { return (float) juce::jmax (gridSize, Limits::minGridSize); }
    };

    // A clamp that never asserts when the upper bound falls below the lower one
    // (a frame wider than the grid): the lower bound wins.
    float clampToRange (float value, float lo, float hi);

    // Rounds to the nearest multiple of step, halves away from zero.
    float snapToStep (float value, float step);

    // The grid rectangle of a frame whose pixel bounds the user dragged to `bounds`.
    // `start` is its grid rectangle before the gesture and `resizeEdges` the edges
    // grabbed (0 for a move). A move keeps the size and snaps the position; a resize
    // snaps only the grabbed edges and leaves the others where they were. Bounds are
    // the frame's visible bounds, which sit half a gutter inside the cell rectangle.
    GridRect commitFrameBounds (juce::Rectangle<int> bounds, GridRect start, int resizeEdges,
                                bool snapSuppressed, const CanvasGeometry& canvas);

    // Where the other frames of a group go when the dragged one moved from
    // draggedStart to draggedNow: the same offset, each clamped into the grid alone.
    GridRect moveWithGroup (GridRect memberStart, GridRect memberNow, GridRect draggedStart,
                            GridRect draggedNow, int cols, int rows);

    // Keeps a grid rectangle inside cols x rows: size at most the grid, position inside it.
    GridRect clampIntoGrid (GridRect r, int cols, int rows);

    // Grid values read from a file: non-finite values become the given defaults, sizes
    // are held between minCells and the grid, positions inside the grid.
    GridRect sanitiseReadGridRect (GridRect r, GridRect defaults, int cols, int rows,
                                   float minCellsW, float minCellsH);

    // The result of one drag event while snapping is off.
    struct GuideResult
    {
        juce::Rectangle<float> bounds;  // the dragged frame's new bounds (before rounding)
        std::vector<GuideLine> guides;
        std::vector<SpacingMark> spacing;
    };

    // Alignment guides and equal spacing for a dragged frame. `candidates` are the frames
    // it may align to (for a group move, neither it nor the other selected frames);
    // `others` are every other frame, used for equal sizes while resizing.
    GuideResult computeGuides (juce::Rectangle<float> dragged, int resizeEdges,
                               float canvasWidth, float canvasHeight,
                               const std::vector<juce::Rectangle<float>>& candidates,
                               const std::vector<juce::Rectangle<float>>& others);

    // Horizontal alignment against the whole grid: 0 left, 1 centre, anything else right.
    float alignedGx (int mode, float gw, int cols);

    // Spreads frames evenly along one axis; returns new rectangles in the input order.
    std::vector<GridRect> distribute (const std::vector<GridRect>& frames, bool vertical, int cols, int rows);

    // Tiles frames in reading order over the whole grid; returns new rectangles in input order.
    std::vector<GridRect> tidyUp (const std::vector<GridRect>& frames, int cols, int rows);

    // Where a new widget of a registry default size goes: centred, and never larger than the grid.
    GridRect placeNewWidget (int defaultCols, int defaultRows, int cols, int rows);

    // Where a duplicate of a frame goes: one cell right and down, inside the grid.
    GridRect placeDuplicate (GridRect source, int cols, int rows);

    // Grid dimensions as the canvas accepts them.
    using LayoutGrid::clampCols;
    using LayoutGrid::clampRows;
}
