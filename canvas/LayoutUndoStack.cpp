/*
 * Keeps undo and redo as two stacks of whole snapshots, newest at the back. Callers hand in the
 * state from before a change, by push or by beginGesture and commitGesture. undo and redo store
 * the current state on the opposite stack and return the one to restore.
 */
#include "canvas/LayoutUndoStack.h"

#include "canvas/CanvasMetrics.h"

namespace
{
    constexpr auto maxUndoSteps = (size_t) CanvasMetrics::maxUndoSteps;
}

void LayoutUndoStack::pushUndo (const juce::String& snapshot)
{
    undoStack.push_back (snapshot);

    if (undoStack.size() > maxUndoSteps)
        undoStack.erase (undoStack.begin(), undoStack.begin() + (std::ptrdiff_t) (undoStack.size() - maxUndoSteps));

    redoStack.clear();
}

void LayoutUndoStack::push (const juce::String& snapshot)
{
    pushUndo (snapshot);
    baselinePending = false;
    undoBaseline.clear();
}

void LayoutUndoStack::beginGesture (const juce::String& snapshot)
{
    undoBaseline = snapshot;
    baselinePending = true;
}

bool LayoutUndoStack::commitGesture (const juce::String& current)
{
    if (! baselinePending)
        return false;

    // The pending flag is dropped first, so a second commit adds nothing. An unchanged state
    // leaves both stacks alone, redo included.
    baselinePending = false;
    const auto baseline = std::move (undoBaseline);
    undoBaseline.clear();

    if (current == baseline)
        return false;

    pushUndo (baseline);
    return true;
}

std::optional<juce::String> LayoutUndoStack::undo (const juce::String& current)
{
    if (undoStack.empty())
        return std::nullopt;

    baselinePending = false;
    redoStack.push_back (current);
    auto snapshot = std::move (undoStack.back());
    undoStack.pop_back();
    return snapshot;
}

std::optional<juce::String> LayoutUndoStack::redo (const juce::String& current)
{
    if (redoStack.empty())
        return std::nullopt;

    baselinePending = false;
    // Not done through pushUndo, which would clear the redo stack before its newest entry is read
    // below.
    undoStack.push_back (current);

    if (undoStack.size() > maxUndoSteps)
        undoStack.erase (undoStack.begin());

    auto snapshot = std::move (redoStack.back());
    redoStack.pop_back();
    return snapshot;
}

void LayoutUndoStack::clear()
{
    undoStack.clear();
    redoStack.clear();
    undoBaseline.clear();
    baselinePending = false;
}
