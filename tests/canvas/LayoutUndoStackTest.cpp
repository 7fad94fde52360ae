/*
 * Exercises the undo and redo rules with short strings in place of real layouts. A snapshot is the
 * state before an edit, pushed directly for single operations or through a begin and commit pair
 * for mouse gestures. Undo and redo take the current state, file it on the opposite list and
 * return the state to restore, so each call must be given what is on the canvas at that moment.
 */
#include "canvas/LayoutUndoStack.h"

#include <gtest/gtest.h>

namespace
{
    // Each number gives a different string, so a comparison shows exactly which step came back.
    juce::String state (int i) { return "<HarmoluxLayout step=\"" + juce::String (i) + "\"/>"; }

    // The storage a canvas would own, with the rules over it.
    struct History
    {
        std::vector<juce::String> undoSnapshots, redoSnapshots;
        juce::String baseline;
        bool pending = false;
        // Built from the four members above, which must stay declared before it so that they exist
        // by then.
        LayoutUndoStack stack { undoSnapshots, redoSnapshots, baseline, pending };
    };
}

TEST (LayoutUndoStack, KeepsOnlyTheLastFiftySteps)
{
    History history;
    auto& stack = history.stack;

    // Pushes states 0 to 50, one more than the limit, so state 0 falls out.
    for (int i = 0; i < 51; ++i)
        stack.push (state (i));

    EXPECT_EQ (stack.getNumUndoSteps(), 50u);

    // Undoing everything ends at the second snapshot: the first was dropped.
    juce::String current = state (51);
    juce::String last;

    // An empty result ends the loop. Each restored state becomes the current one for the next
    // call, as it would on a canvas, and each undo adds one redo step.
    while (auto s = stack.undo (current))
    {
        last = *s;
        current = *s;
    }

    EXPECT_EQ (last, state (1));
    EXPECT_EQ (stack.getNumRedoSteps(), 50u);
}

TEST (LayoutUndoStack, UndoRedoRoundTripAndANewEditClearsRedo)
{
    History history;
    auto& stack = history.stack;
    EXPECT_FALSE (stack.undo (state (0)).has_value());
    EXPECT_FALSE (stack.redo (state (0)).has_value());

    stack.push (state (0));
    stack.push (state (1));

    EXPECT_EQ (stack.undo (state (2)).value(), state (1));
    EXPECT_EQ (stack.undo (state (1)).value(), state (0));
    EXPECT_EQ (stack.redo (state (0)).value(), state (1));
    // Two undos filed states 2 and 1 for redo; one redo took state 1, so state 2 is left.
    EXPECT_EQ (stack.getNumRedoSteps(), 1u);

    stack.push (state (1));
    EXPECT_FALSE (stack.canRedo());
    EXPECT_EQ (stack.getNumUndoSteps(), 2u);
}

TEST (LayoutUndoStack, OneGestureIsOneStepAndAClickIsNone)
{
    History history;
    auto& stack = history.stack;

    stack.beginGesture (state (0));
    // Begin and commit see equal states, so no step is stored.
    EXPECT_FALSE (stack.commitGesture (state (0)));   // a click that changed nothing
    EXPECT_EQ (stack.getNumUndoSteps(), 0u);

    stack.beginGesture (state (0));
    EXPECT_TRUE (stack.commitGesture (state (1)));
    EXPECT_FALSE (stack.commitGesture (state (2)));   // the same gesture cannot commit twice
    EXPECT_EQ (stack.getNumUndoSteps(), 1u);
    EXPECT_EQ (stack.undo (state (1)).value(), state (0));
}

TEST (LayoutUndoStack, AnOperationCancelsAPendingGestureAndClearsRedo)
{
    History history;
    auto& stack = history.stack;
    stack.push (state (0));
    // Only there to fill the redo list, so that its clearing can be observed.
    stack.undo (state (1));
    ASSERT_TRUE (stack.canRedo());

    stack.beginGesture (state (0));
    stack.push (state (0));   // e.g. "remove" pressed while the mouse was down
    EXPECT_FALSE (stack.isGesturePending());
    EXPECT_FALSE (stack.commitGesture (state (5)));
    EXPECT_FALSE (stack.canRedo());
    // The single step is the operation's own; the cancelled gesture added none.
    EXPECT_EQ (stack.getNumUndoSteps(), 1u);

    // A gesture that changes something clears the redo history too.
    stack.undo (state (2));
    stack.beginGesture (state (0));
    EXPECT_TRUE (stack.commitGesture (state (3)));
    EXPECT_FALSE (stack.canRedo());
}
