/*
 * Drives an open editor by calling its button callback, canvas callback and key handler directly,
 * then checks that the canvas, the buttons and the processor agree. Edit mode is the shared state:
 * it sets the edit button's text and style, the canvas position and whether shortcuts are taken.
 * Tests that need known frames call showWidgets before they select or edit.
 */
#include "tests/support/EditorTestHelpers.h"

using namespace EditorTest;

namespace
{
    struct EditorWiringTest : OpenEditorFixture
    {
    };
}

TEST_F (EditorWiringTest, EditButtonTogglesEditModeAndShowsItsState)
{
    auto& edit = editor->getEditButton();
    ASSERT_TRUE (edit.onClick != nullptr);
    EXPECT_EQ (edit.getButtonText(), "EDIT");
    // Copied before the first click, so it serves both the 44 px offset check and the exact return
    // to the old bounds.
    const auto viewingCanvas = canvas->getBounds();

    edit.onClick();
    EXPECT_TRUE (canvas->isEditMode());
    EXPECT_EQ (edit.getButtonText(), "DONE");
    EXPECT_EQ (edit.getStyle(), buttonStylePrimary);
    // The window is laid out again: the edit bar's strip comes off the canvas.
    EXPECT_EQ (canvas->getY(), viewingCanvas.getY() + 44);

    edit.onClick();
    EXPECT_FALSE (canvas->isEditMode());
    EXPECT_EQ (edit.getButtonText(), "EDIT");
    EXPECT_EQ (edit.getStyle(), buttonStyleField);
    EXPECT_EQ (canvas->getBounds(), viewingCanvas);

    // Edit mode entered on the canvas itself (a long press) reaches the button too.
    canvas->setEditMode (true);
    EXPECT_EQ (edit.getButtonText(), "DONE");
}

TEST_F (EditorWiringTest, CanvasEditsMarkTheLayoutUnsavedAndShowSave)
{
    showWidgets ({ "chordName", "keyboard" });
    canvas->setEditMode (true);
    // Entering edit mode alone must not count as a change, so what turns the layout dirty below is
    // the duplicate.
    ASSERT_FALSE (editor->isLayoutDirty());
    EXPECT_FALSE (editor->getSaveButton().isVisible());

    canvas->selectOnly (canvas->frames[0]);
    canvas->duplicateSelected();

    EXPECT_TRUE (editor->isLayoutDirty());
    EXPECT_TRUE (editor->getSaveButton().isVisible());
    // A button can be visible yet have no width if the header was not laid out again, hence the
    // size check.
    EXPECT_GT (editor->getSaveButton().getWidth(), 0);
}

TEST_F (EditorWiringTest, KeyPickedOnTheCanvasBecomesTheGlobalKey)
{
    ASSERT_TRUE (canvas->onKeyPicked != nullptr);
    canvas->onKeyPicked (9);
    EXPECT_EQ (processor.globalKeyIndex, 9);
    EXPECT_EQ (canvas->globalKeyIndex, 9);
}

namespace
{
    juce::KeyPress keyOf (int code, int mods = 0)
    {
        // The text character stays 0, so shortcuts must be recognised from key code and modifiers
        // alone.
        return juce::KeyPress (code, juce::ModifierKeys (mods), 0);
    }

    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
}

TEST_F (EditorWiringTest, EditModeShortcutsActOnTheCanvas)
{
    showWidgets ({ "chordName", "keyboard", "chordName" });
    canvas->setEditMode (true);

    EXPECT_TRUE (editor->keyPressed (keyOf ('a', ctrl)));
    EXPECT_EQ (canvas->selection.size(), 3);
    for (auto* f : canvas->frames)
        EXPECT_TRUE (f->selected);

    EXPECT_TRUE (editor->keyPressed (keyOf (juce::KeyPress::deleteKey)));
    EXPECT_EQ (canvas->frames.size(), 0);

    // An upper-case code without shift still undoes: the shift modifier, not the letter's case,
    // selects redo. The frame count goes 3, 0, 3, 0, 3 through this test's delete, undo, redo and
    // undo.
    EXPECT_TRUE (editor->keyPressed (keyOf ('Z', ctrl)));
    EXPECT_EQ (canvas->frames.size(), 3);

    EXPECT_TRUE (editor->keyPressed (keyOf ('z', ctrl | shift)));
    EXPECT_EQ (canvas->frames.size(), 0);

    EXPECT_TRUE (editor->keyPressed (keyOf ('z', ctrl)));
    ASSERT_EQ (canvas->frames.size(), 3);

    // Backspace removes the selection like Delete; with a modifier neither is a shortcut.
    canvas->selectOnly (canvas->frames[1]);
    EXPECT_FALSE (editor->keyPressed (keyOf (juce::KeyPress::backspaceKey, shift)));
    EXPECT_FALSE (editor->keyPressed (keyOf (juce::KeyPress::deleteKey, ctrl)));
    EXPECT_EQ (canvas->frames.size(), 3);
    EXPECT_TRUE (editor->keyPressed (keyOf (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (canvas->frames.size(), 2);
}

TEST_F (EditorWiringTest, ShortcutsOutsideEditModeLeaveTheCanvasAlone)
{
    showWidgets ({ "chordName", "keyboard" });
    // With a frame selected, a delete that slipped through would have something to remove.
    canvas->selectOnly (canvas->frames[0]);

    for (const auto& key : { keyOf (juce::KeyPress::deleteKey), keyOf (juce::KeyPress::backspaceKey),
                             keyOf ('a', ctrl), keyOf ('z', ctrl), keyOf ('z', ctrl | shift), keyOf ('y', ctrl) })
        EXPECT_FALSE (editor->keyPressed (key)) << key.getTextDescription();

    EXPECT_EQ (canvas->frames.size(), 2);
    EXPECT_EQ (canvas->selection.size(), 1);
}

TEST_F (EditorWiringTest, UndoWithAnEmptyHistoryIsConsumedAndChangesNothing)
{
    showWidgets ({ "chordName" });
    // Cleared after showWidgets, so no step from the set-up is left to undo.
    canvas->undoStack.clear();
    canvas->redoStack.clear();
    canvas->setEditMode (true);

    // Returning true keeps the key from passing on to parent components even though there is
    // nothing to undo.
    EXPECT_TRUE (editor->keyPressed (keyOf ('z', ctrl)));
    EXPECT_TRUE (editor->keyPressed (keyOf ('z', ctrl | shift)));
    EXPECT_EQ (canvas->frames.size(), 1);
    EXPECT_FALSE (editor->isLayoutDirty());
}
