/*
 * Runs the canvas's editing operations on frames and checks three results: the frames' grid
 * coordinates, the undo and redo stacks, and the layoutEdits count of announced edits. Drags go
 * through a helper that repeats the mouse-gesture calls in order, while the other operations are
 * called on the canvas directly. At the fixture's size a column and a row are each 100 pixels
 * while the grid is 12 by 8, so pixel and grid values convert by a factor of 100. Several tests
 * delete the layout file first, so that its presence afterwards shows whether a call saved.
 */
#include "tests/support/LayoutCanvasFixture.h"
#include "canvas/CanvasEditing.h"

namespace
{
    // Takes a copy of the four values, so the result can still be compared after an undo has run
    // on the canvas.
    CanvasEditing::GridRect gridOf (const WidgetFrame& f) { return { f.gx, f.gy, f.gw, f.gh }; }

    // Grid values are floats worked out from pixels, so they are compared within a small tolerance
    // rather than exactly.
    void expectGrid (const WidgetFrame& f, CanvasEditing::GridRect expected, const char* what)
    {
        EXPECT_NEAR (f.gx, expected.gx, 1.0e-4f) << what;
        EXPECT_NEAR (f.gy, expected.gy, 1.0e-4f) << what;
        EXPECT_NEAR (f.gw, expected.gw, 1.0e-4f) << what;
        EXPECT_NEAR (f.gh, expected.gh, 1.0e-4f) << what;
    }

    // What a frame does on a mouse gesture: select at mouse-down, move in pixels, commit at mouse-up.
    void dragFrame (WidgetCanvas& canvas, WidgetFrame& frame, juce::Rectangle<int> to, int edges = 0,
                    bool ctrl = false, juce::ModifierKeys mods = {})
    {
        // Selecting a frame that is already in the selection, without modifiers, must keep the
        // others selected. The group move test relies on this, since it selects all and then drags
        // one.
        canvas.selectFrame (&frame, mods);
        // With no edges the gesture is a move, which carries the selection along; with an edge it
        // is a resize of this frame alone.
        frame.resizeEdges = edges;
        frame.snapSuppressed = ctrl;
        frame.setBounds (to);
        canvas.updateAlignmentGuides (&frame);
        // With snapping off, the guide update may itself shift the frame onto a line, so the
        // bounds are set again and the commit measures exactly the rectangle asked for.
        frame.setBounds (to);
        canvas.commitFrameBounds (&frame);
    }
}

TEST_F (LayoutCanvasTest, DragCommitsSnappedAndIsOneUndoStep)
{
    canvas->setEditMode (true);
    canvas->addWidget ("keyboard", 0, 0, 2, 1, {});
    canvas->layoutFrames();
    auto& frame = *canvas->frames[0];

    // 130 lies between the 24-pixel steps 120 and 144 and is nearer to 120, which is 1.2 columns
    // of 100 pixels.
    dragFrame (*canvas, frame, { 130, 0, 200, 100 });
    expectGrid (frame, { 1.2f, 0, 2, 1 }, "snapped to 24 px");
    EXPECT_EQ (frame.getBounds(), juce::Rectangle<int> (120, 0, 200, 100));
    EXPECT_EQ (canvas->undoStack.size(), 1u);
    EXPECT_EQ (layoutEdits, 1);
    // The closing quote is left out of the search, so further digits of the float in the file do
    // not matter.
    EXPECT_TRUE (layoutFileText().contains ("gx=\"1.2"));

    dragFrame (*canvas, frame, { 130, 0, 200, 100 }, 0, true);
    expectGrid (frame, { 1.3f, 0, 2, 1 }, "ctrl held");
    EXPECT_EQ (canvas->undoStack.size(), 2u);

    // A click that changes nothing adds no step.
    canvas->selectFrame (&frame, {});
    canvas->handleFrameClick (&frame);
    EXPECT_EQ (canvas->undoStack.size(), 2u);

    // The frame is looked up in the canvas after each step, so the checks do not depend on the
    // earlier reference outliving an undo.
    canvas->undo();
    expectGrid (*canvas->frames[0], { 1.2f, 0, 2, 1 }, "undone once");
    canvas->undo();
    expectGrid (*canvas->frames[0], { 0, 0, 2, 1 }, "undone twice");
    canvas->redo();
    expectGrid (*canvas->frames[0], { 1.2f, 0, 2, 1 }, "redone");
}

TEST_F (LayoutCanvasTest, GroupMoveClampsEachFrameAndResizeTouchesOnlyOne)
{
    canvas->setEditMode (true);
    // With snapping on, x = 500 would go to 504, the nearest multiple of 24, and the expected
    // columns would not be whole.
    canvas->setSnapToGrid (false);
    canvas->addWidget ("keyboard", 2, 1, 2, 1, {});
    canvas->addWidget ("chordName", 9, 0, 2, 1, {});
    canvas->addWidget ("keyBadge", 0, 4, 3, 2, {});
    canvas->layoutFrames();
    canvas->selectAll();

    auto& dragged = *canvas->frames[0];
    // The drag goes from x = 200 to 500, an offset of 3 columns. The second frame would reach 9 +
    // 3 = 12, but being 2 wide it stops at 10; the third moves from 0 to 3. Clamping is per frame,
    // so one held at the edge does not hold back the others.
    dragFrame (*canvas, dragged, { 500, 100, 200, 100 });
    expectGrid (dragged, { 5, 1, 2, 1 }, "dragged");
    expectGrid (*canvas->frames[1], { 10, 0, 2, 1 }, "held at the right edge");
    expectGrid (*canvas->frames[2], { 3, 4, 3, 2 }, "moved by the whole offset");
    EXPECT_EQ (canvas->undoStack.size(), 1u);

    // All three frames are still selected here, so the unchanged second frame shows that a resize
    // ignores the selection.
    dragFrame (*canvas, dragged, { 500, 100, 300, 100 }, CanvasEditing::rightEdge);
    expectGrid (dragged, { 5, 1, 3, 1 }, "resized");
    expectGrid (*canvas->frames[1], { 10, 0, 2, 1 }, "untouched by a resize");
}

TEST_F (LayoutCanvasTest, GuidesOnlyWithSnappingOff)
{
    canvas->setEditMode (true);
    canvas->addWidget ("keyboard", 1, 1, 2, 1, {});   // pixels 100..300 x 100..200
    canvas->addWidget ("chordName", 4, 5, 1.2f, 0.5f, {});
    canvas->layoutFrames();
    auto& moving = *canvas->frames[1];

    canvas->selectFrame (&moving, {});
    // The left edge is put 4 pixels right of the keyboard's right edge at 300, close enough for a
    // guide to catch it.
    moving.setBounds (304, 500, 120, 50);
    canvas->updateAlignmentGuides (&moving);
    EXPECT_TRUE (canvas->guideLines.empty());   // snapping is on
    EXPECT_EQ (moving.getX(), 304);

    canvas->setSnapToGrid (false);
    canvas->updateAlignmentGuides (&moving);
    ASSERT_EQ (canvas->guideLines.size(), 1u);
    EXPECT_TRUE (canvas->guideLines[0].vertical);
    // The line stands on the keyboard's right edge and spans both frames, from the keyboard's top
    // at 100 to the moving frame's bottom at 500 + 50 = 550.
    EXPECT_FLOAT_EQ (canvas->guideLines[0].position, 300.0f);
    EXPECT_FLOAT_EQ (canvas->guideLines[0].from, 100.0f);
    EXPECT_FLOAT_EQ (canvas->guideLines[0].to, 550.0f);
    EXPECT_EQ (moving.getX(), 300);

    canvas->commitFrameBounds (&moving);
    EXPECT_TRUE (canvas->guideLines.empty());
    EXPECT_FLOAT_EQ (moving.gx, 3.0f);
}

TEST_F (LayoutCanvasTest, AddDuplicateAndRemove)
{
    // This canvas makes widgets with a setting of their own, and it replaces the fixture's, so the
    // callbacks below have to be attached after this line.
    canvas = makeCanvas (true);
    int selectedCalls = 0, clearedCalls = 0;
    canvas->onWidgetSelected = [&] (VizWidget*, const juce::String&, const juce::String&) { ++selectedCalls; };
    canvas->onSelectionCleared = [&] { ++clearedCalls; };

    canvas->addWidgetOfType ("notAType");
    EXPECT_TRUE (canvas->frames.isEmpty());
    EXPECT_TRUE (canvas->undoStack.empty());

    const auto* info = findWidgetType ("keyboard");
    ASSERT_NE (info, nullptr);
    canvas->setGridDimensions (4, 2);   // smaller than a keyboard's default size
    canvas->addWidgetOfType ("keyboard");
    ASSERT_EQ (canvas->frames.size(), 1);
    EXPECT_LE (canvas->frames[0]->gw, 4.0f);
    EXPECT_LE (canvas->frames[0]->gh, 2.0f);
    EXPECT_EQ (canvas->selection.getFirst(), canvas->frames[0]);
    EXPECT_EQ (selectedCalls, 1);
    EXPECT_EQ (canvas->undoStack.size(), 1u);
    // Adding a widget takes an undo step but is not announced as a layout edit, unlike duplicating
    // and removing below.
    EXPECT_EQ (layoutEdits, 0);

    canvas->setGridDimensions (12, 8);
    canvas->frames[0]->getWidget()->setFontName ("IBM Plex Mono");
    settingsWidgetAt (*canvas, 0)->setting = 9;
    canvas->duplicateSelected();
    ASSERT_EQ (canvas->frames.size(), 2);
    EXPECT_EQ (canvas->frames[1]->typeId, "keyboard");
    EXPECT_EQ (canvas->frames[1]->getWidget()->getFontName(), "IBM Plex Mono");
    EXPECT_EQ (settingsWidgetAt (*canvas, 1)->setting, 0);   // own settings are not copied
    // The copy goes one column to the right, or less if it would pass the last of the 12 columns.
    EXPECT_FLOAT_EQ (canvas->frames[1]->gx, juce::jmin (canvas->frames[0]->gx + 1, 12 - canvas->frames[0]->gw));
    EXPECT_EQ (canvas->selection.size(), 1);
    EXPECT_EQ (layoutEdits, 1);

    canvas->selectAll();
    clearedCalls = 0;
    canvas->removeSelected();
    EXPECT_TRUE (canvas->frames.isEmpty());
    EXPECT_EQ (clearedCalls, 1);
    EXPECT_EQ (layoutEdits, 2);

    // The removal left nothing selected, so the next three calls must neither add a step nor
    // announce an edit.
    const auto steps = canvas->undoStack.size();
    canvas->removeSelected();
    canvas->duplicateSelected();
    canvas->alignSelected (0);
    EXPECT_EQ (canvas->undoStack.size(), steps);
    EXPECT_EQ (layoutEdits, 2);

    // Both frames return at once, because removing a selection is a single step.
    canvas->undo();
    EXPECT_EQ (canvas->frames.size(), 2);
}

TEST_F (LayoutCanvasTest, AlignDistributeAndTidyUp)
{
    canvas->addWidget ("keyboard", 3, 0, 4, 1, {});
    canvas->distribute (false);
    EXPECT_TRUE (canvas->undoStack.empty());   // needs two frames

    canvas->tidyUp();
    // A margin of 7.5% stays on each side: 12 * 0.075 = 0.9 and 8 * 0.075 = 0.6, leaving 10.2 by
    // 6.8.
    expectGrid (*canvas->frames[0], { 0.9f, 0.6f, 10.2f, 6.8f }, "one frame tidied");

    canvas->addWidget ("chordName", 9, 3, 2, 1, {});
    canvas->addWidget ("keyBadge", 0.5f, 5, 2, 1, {});
    canvas->frames[0]->gx = 4;
    canvas->frames[0]->gw = 2;
    // Frames are taken from left to right by position, not by index. With three frames 2 wide,
    // each gets 12 / 3 = 4 columns and sits in the middle of them, at 1, 5 and 9.
    canvas->distribute (false);
    EXPECT_FLOAT_EQ (canvas->frames[2]->gx, 1.0f);
    EXPECT_FLOAT_EQ (canvas->frames[0]->gx, 5.0f);
    EXPECT_FLOAT_EQ (canvas->frames[1]->gx, 9.0f);

    canvas->selectOnly (canvas->frames[1]);
    canvas->alignSelected (0);
    EXPECT_FLOAT_EQ (canvas->frames[1]->gx, 0.0f);
    canvas->alignSelected (1);
    EXPECT_FLOAT_EQ (canvas->frames[1]->gx, 5.0f);
    canvas->alignSelected (2);
    EXPECT_FLOAT_EQ (canvas->frames[1]->gx, 10.0f);
    EXPECT_EQ (canvas->frames[1]->getBounds().getX(), 1000);   // laid out again
    // One tidy, one distribute and three alignments; the distribute call with a single frame does
    // not count.
    EXPECT_EQ (layoutEdits, 5);
    EXPECT_EQ (canvas->undoStack.size(), 5u);
}

TEST_F (LayoutCanvasTest, GridSettings)
{
    canvas->addWidget ("keyboard", 10, 0, 4, 1, {});

    // Columns are held to at least 2 and rows to at most 32, and the frame 4 wide has to shrink to
    // fit.
    canvas->setGridDimensions (1, 40);
    EXPECT_EQ (canvas->cols, 2);
    EXPECT_EQ (canvas->rows, 32);
    expectGrid (*canvas->frames[0], { 0, 0, 2, 1 }, "held inside 2 columns");

    canvas->setGridDimensions (12, 8);
    canvas->frames[0]->gx = 10;
    canvas->frames[0]->gw = 4;
    canvas->setGridDimensions (6, 8);
    EXPECT_FLOAT_EQ (canvas->frames[0]->gx, 2.0f);

    getLayoutFile().deleteFile();
    canvas->setGridDimensions (6, 8);   // unchanged: nothing happens
    EXPECT_FALSE (getLayoutFile().exists());

    canvas->setGutter (99);
    EXPECT_EQ (canvas->gutter, 24);
    EXPECT_TRUE (getLayoutFile().existsAsFile());
    canvas->setGutter (5);
    // A column is now 1200 / 6 = 200 pixels wide, and half the gutter of 5, rounded down to 2, is
    // added on the left.
    EXPECT_EQ (canvas->frames[0]->getX(), 2 * 200 + 2);

    canvas->setGridSize (2);
    EXPECT_EQ (canvas->gridSize, 8);
    canvas->setGridSize (100);
    EXPECT_EQ (canvas->gridSize, 48);
    EXPECT_TRUE (canvas->undoStack.empty());
    EXPECT_EQ (layoutEdits, 0);
}

TEST_F (LayoutCanvasTest, UndoHistoryLimitRedoClearingAndBrokenSnapshots)
{
    canvas->addWidget ("keyboard", 0, 0, 2, 1, {});
    canvas->selectOnly (canvas->frames[0]);

    // The frame alternates between right and left, so each call really changes something: 51
    // steps, of which the stack keeps 50.
    for (int i = 0; i < 51; ++i)
        canvas->alignSelected (i % 2 == 0 ? 2 : 0);

    EXPECT_EQ (canvas->undoStack.size(), 50u);

    canvas->undo();
    EXPECT_EQ (canvas->redoStack.size(), 1u);
    canvas->selectOnly (canvas->frames[0]);
    canvas->alignSelected (1);
    EXPECT_TRUE (canvas->redoStack.empty());

    // A snapshot that does not parse is dropped; the canvas stays and the step is announced.
    canvas->undoStack.push_back ("<<< not xml");
    const auto edits = layoutEdits;
    const auto shown = gridOf (*canvas->frames[0]);
    // With the file gone, finding it again below proves that the failed undo still saved the
    // layout.
    getLayoutFile().deleteFile();
    canvas->undo();
    EXPECT_EQ (canvas->frames.size(), 1);
    expectGrid (*canvas->frames[0], shown, "unchanged");
    EXPECT_EQ (layoutEdits, edits + 1);
    EXPECT_TRUE (getLayoutFile().existsAsFile());
    // The current state goes onto the redo stack even though the snapshot could not be restored.
    EXPECT_EQ (canvas->redoStack.size(), 1u);

    // Empty stacks do nothing.
    canvas->undoStack.clear();
    canvas->undo();
    EXPECT_EQ (layoutEdits, edits + 1);
}
