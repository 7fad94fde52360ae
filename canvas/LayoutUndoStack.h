#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The rules of the canvas's undo history, over storage that the canvas owns: whole layout
// snapshots as XML text. A mouse gesture is one step: its baseline is taken at mouse-down
// and kept only when the gesture changed something. A new step clears the redo history.
class LayoutUndoStack
{
public:
    LayoutUndoStack (std::vector<juce::String>& undoSnapshots, std::vector<juce::String>& redoSnapshots,
                     juce::String& gestureBaseline, bool& gesturePending) noexcept
        : undoStack (undoSnapshots), redoStack (redoSnapshots),
          undoBaseline (gestureBaseline), baselinePending (gesturePending)
    {
    }

    // Records a step whose "before" state is `snapshot`; cancels a pending gesture baseline.
    void push (const juce::String& snapshot);

    // A gesture begins: `snapshot` is the state before it.
    void beginGesture (const juce::String& snapshot);

    // The gesture ended in state `current`; records it when it changed anything.
    // Returns true when a step was recorded.
    bool commitGesture (const juce::String& current);

    bool isGesturePending() const noexcept { return baselinePending; }

    // Takes the newest undo snapshot and keeps `current` for redo; none when empty.
    std::optional<juce::String> undo (const juce::String& current);

    // The mirror image of undo.
    std::optional<juce::String> redo (const juce::String& current);

    size_t getNumUndoSteps() const noexcept { return undoStack.size(); }
    size_t getNumRedoSteps() const noexcept { return redoStack.size(); }
    bool canUndo() const noexcept { return ! undoStack.empty(); }
    bool canRedo() const noexcept { return ! redoStack.empty(); }

    void clear();

private:
    void pushUndo (const juce::String& snapshot);

    std::vector<juce::String>& undoStack;
    std::vector<juce::String>& redoStack;
    juce::String& undoBaseline;
    bool& baselinePending;
};
