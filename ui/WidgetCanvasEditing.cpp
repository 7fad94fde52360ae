#include "ui/WidgetCanvas.h"

// Moving, resizing, arranging and the undo history of the canvas.

void WidgetCanvas::pushUndoSnapshot()
{
    baselinePending = false;
}

void WidgetCanvas::beginUndoableChange()
{
    baselinePending = true;
}

void WidgetCanvas::commitUndoableChange()
{
    baselinePending = false;
}

void WidgetCanvas::undo()
{
}

void WidgetCanvas::redo()
{
}

void WidgetCanvas::updateAlignmentGuides (WidgetFrame*)
{
    guideLines.clear();
    spacingMarks.clear();
    repaint();
}

void WidgetCanvas::commitFrameBounds (WidgetFrame*)
{
    layoutFrames();
    guideLines.clear();
    spacingMarks.clear();
    commitUndoableChange();
    repaint();
}

void WidgetCanvas::handleFrameClick (WidgetFrame*)
{
    layoutFrames();
    guideLines.clear();
    spacingMarks.clear();
    commitUndoableChange();
    repaint();
}

void WidgetCanvas::addWidgetOfType (const juce::String&)
{
}

void WidgetCanvas::duplicateSelected()
{
}

void WidgetCanvas::removeSelected()
{
    if (selection.isEmpty())
        return;

    pushUndoSnapshot();
    const auto removed = selection;
    selection.clear();

    for (auto* f : removed)
    {
        // A popped-out widget comes back first, so no window is left showing a deleted widget.
        bringBack (f);
        frames.removeObject (f);
    }

    selectionChanged();
    saveLayout();

    if (onLayoutEdited != nullptr)
        onLayoutEdited();
}

void WidgetCanvas::alignSelected (int)
{
}

void WidgetCanvas::distribute (bool)
{
}

void WidgetCanvas::tidyUp()
{
}

void WidgetCanvas::setGutter (int px)
{
    gutter = juce::jlimit (0, CanvasMetrics::maxGutter, px);
    layoutFrames();
    repaint();
}

void WidgetCanvas::setGridSize (int px)
{
    gridSize = juce::jlimit (CanvasMetrics::minGridSize, CanvasMetrics::maxGridSize, px);
    repaint();
}

void WidgetCanvas::setGridDimensions (int newCols, int newRows)
{
    cols = juce::jlimit (CanvasMetrics::minCols, CanvasMetrics::maxCols, newCols);
    rows = juce::jlimit (CanvasMetrics::minRows, CanvasMetrics::maxRows, newRows);
    layoutFrames();
    repaint();
}
