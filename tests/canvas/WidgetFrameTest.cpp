/*
 * Exercises a WidgetFrame inside a plain parent component by calling its mouse handlers with
 * made-up events, then reads back its bounds, gesture fields and callback counts. The fixture
 * wires the callbacks to counters, so a test can tell a drag, a click and a menu choice apart
 * without an editor around the frame. Gesture tests go press, drag, release in that order, because
 * the press decides what the later events may do. Two tests check static geometry on plain
 * numbers, and the last two paint into images and read pixels.
 */
#include <gtest/gtest.h>

#include "tests/support/FakeWidget.h"
#include "tests/support/MouseEvents.h"
#include "canvas/WidgetFrame.h"
#include "ui/LabelContrast.h"
#include "ui/ThemePalette.h"

namespace
{
struct FrameFixture : public ::testing::Test
{
    FrameFixture()
    {
        // The raw pointer is taken before the move, since w is empty afterwards. The frame owns
        // the widget, so the pointer is good only while the frame lives.
        auto w = std::make_unique<FakeWidget>();
        widget = w.get();
        frame = std::make_unique<WidgetFrame> ("padGrid", std::move (w));
        parent.setSize (800, 600);
        parent.addAndMakeVisible (*frame);
        frame->setBounds (100, 100, 200, 120);

        frame->onSelect = [this] (WidgetFrame*, const juce::ModifierKeys&) { ++selects; };
        frame->onDragging = [this] (WidgetFrame*) { ++draggings; };
        frame->onDragEnd = [this] (WidgetFrame*) { ++dragEnds; };
        frame->onClick = [this] (WidgetFrame*) { ++clicks; };
        frame->onOptions = [this] (WidgetFrame*) { ++options; };
        frame->onPopOut = [this] (WidgetFrame*) { ++popOuts; };
        frame->onBringBack = [this] (WidgetFrame*) { ++bringBacks; };
    }

    ~FrameFixture() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods)
    {
        frame->mouseDown (makeMouseEvent (*frame, at, mods));
    }

    // The from point is passed as the event's mouse-down position, so the frame sees the whole
    // distance since the press. From (100, 60) to (130, 70) means 30 right and 10 down.
    void dragTo (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods)
    {
        frame->mouseDrag (makeMouseEvent (*frame, to, mods, from, true));
    }

    void release (juce::Point<float> from, juce::Point<float> at, juce::ModifierKeys mods, bool dragged)
    {
        frame->mouseUp (makeMouseEvent (*frame, at, mods, from, dragged));
    }

    juce::Component parent;
    FakeWidget* widget = nullptr;
    std::unique_ptr<WidgetFrame> frame;
    int selects = 0, draggings = 0, dragEnds = 0, clicks = 0, options = 0, popOuts = 0, bringBacks = 0;
};
} // namespace

TEST_F (FrameFixture, takesTitleAndMinimumFromTheRegistry)
{
    EXPECT_EQ (frame->title, "Pad Grid");
    EXPECT_EQ (frame->minCols, 2);
    EXPECT_EQ (frame->minRows, 2);

    WidgetFrame unknown ("someday", std::make_unique<FakeWidget>());
    EXPECT_EQ (unknown.title, "someday");
    EXPECT_EQ (unknown.minCols, 1);
    EXPECT_EQ (unknown.minRows, 1);
}

TEST_F (FrameFixture, gearShowsOnlyOnASelectedFrameLargeEnoughInEditMode)
{
    struct Case { int w, h; bool edit, selected, poppedOut, visible; };
    // 66 x 44 is the smallest size here that shows the gear. Four of the failing rows miss it by
    // one condition: a pixel of width, a pixel of height, edit mode or selection. The last row is
    // large enough, but popped out.
    const Case cases[] = {
        { 65, 44, true, true, false, false },
        { 66, 44, true, true, false, true },
        { 66, 43, true, true, false, false },
        { 66, 44, false, true, false, false },
        { 66, 44, true, false, false, false },
        { 300, 200, true, true, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        frame->selected = c.selected;
        frame->poppedOut = c.poppedOut;
        frame->setSize (c.w, c.h);
        frame->setEditMode (c.edit);
        EXPECT_EQ (frame->gearButton.isVisible(), c.visible);

        if (c.visible)
        {
            EXPECT_EQ (frame->gearButton.getBounds(), juce::Rectangle<int> (36, 8, 22, 22));
        }
    }

    frame->poppedOut = false;
}

TEST_F (FrameFixture, resizeEdgesFollowTheEightPixelZones)
{
    frame->setSize (100, 60);
    struct Case { int x, y, edges; };
    // The result adds one bit per edge: 1 left, 2 right, 4 top, 8 bottom. On a 100 x 60 frame x =
    // 8 is still in the left zone and 9 is not, while the right zone starts at 100 - 8 = 92 and
    // the bottom one at 60 - 8 = 52. A corner joins two bits, so (99, 59) gives 2 + 8 = 10.
    const Case cases[] = {
        { 50, 30, 0 }, { 8, 30, 1 }, { 9, 30, 0 }, { 92, 30, 2 }, { 91, 30, 0 },
        { 50, 8, 4 }, { 50, 52, 8 }, { 0, 0, 5 }, { 99, 59, 10 }, { 0, 59, 9 }, { 99, 0, 6 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (frame->getResizeEdges ({ c.x, c.y }), c.edges) << c.x << "," << c.y;
}

TEST (WidgetFrameGeometry, resizeNeverGoesBelowTheDragMinimum)
{
    // The start has its right edge at 200 and its bottom at 150. A result is at least 20 wide and
    // 16 high, and the edge opposite the dragged one stays put: moving the top down by 80 would
    // put it at 180, so it stops at 150 - 16 = 134.
    const juce::Rectangle<int> start (100, 100, 100, 50);
    struct Case { int edges, dx, dy; juce::Rectangle<int> expected; };
    const Case cases[] = {
        { 1, 100, 0, { 180, 100, 20, 50 } },   // left edge past the right: 20 wide, right edge stays
        { 1, -30, 0, { 70, 100, 130, 50 } },
        { 2, -500, 0, { 100, 100, 20, 50 } },
        { 4, 0, 80, { 100, 134, 100, 16 } },
        { 8, 0, -80, { 100, 100, 100, 16 } },
        { 10, 25, 15, { 100, 100, 125, 65 } },
        { 5, -10, -10, { 90, 90, 110, 60 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WidgetFrame::resizeFromEdges (start, c.edges, c.dx, c.dy), c.expected) << c.edges;
}

TEST (WidgetFrameGeometry, popBackButtonIsCentredBelowTheMiddle)
{
    struct Case { int w, h; juce::Rectangle<int> expected; };
    // In these rows the width is w - 24 held between 96 and 150, and the height is h - 8 but at
    // most 30, so 130 x 20 gives 106 x 12. The button stays centred even where it is wider than
    // the frame: at 90 wide, x is (90 - 96) / 2 = -3.
    const Case cases[] = {
        { 100, 60, { 2, 38, 96, 30 } },
        { 300, 100, { 75, 58, 150, 30 } },
        { 130, 20, { 12, 13, 106, 12 } },
        { 200, 8, { 25, 5, 150, 0 } },
        { 90, 8, { -3, 5, 96, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WidgetFrame::getPopBackButtonBounds (c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST_F (FrameFixture, widgetTakesTheMouseOnlyOutsideEditModeAndIsInsetInIt)
{
    frame->setEditMode (false);
    EXPECT_EQ (widget->getBounds(), juce::Rectangle<int> (0, 0, 200, 120));
    {
        // The hit test depends on the held mouse button, as the right-click test below shows, so
        // the button is fixed here instead of read from the real mouse.
        ScopedCurrentModifiers held (leftButton);
        EXPECT_EQ (frame->getComponentAt (juce::Point<int> (50, 50)), widget);
    }

    frame->setEditMode (true);
    EXPECT_EQ (widget->getBounds(), juce::Rectangle<int> (1, 1, 198, 118));
    {
        ScopedCurrentModifiers held (leftButton);
        EXPECT_EQ (frame->getComponentAt (juce::Point<int> (50, 50)), frame.get());
    }
}

TEST_F (FrameFixture, aRightClickReachesTheFrameInViewingModeAndOpensItsMenu)
{
    frame->setEditMode (false);

    ScopedCurrentModifiers held (rightButton);
    EXPECT_EQ (frame->getComponentAt (juce::Point<int> (50, 50)), frame.get());

    press ({ 50, 50 }, rightButton);
    EXPECT_EQ (selects, 0);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());

    // Result 1 pops the widget out or brings it back, depending on the second argument. 0 is what
    // a dismissed menu returns, so popOuts stays at 1.
    frame->handleContextMenuResult (1, false);
    frame->handleContextMenuResult (0, false);
    EXPECT_EQ (popOuts, 1);
    frame->handleContextMenuResult (1, true);
    EXPECT_EQ (bringBacks, 1);
}

TEST_F (FrameFixture, aLeftDragMovesAndAReleaseCommits)
{
    frame->setEditMode (true);
    press ({ 100, 60 }, leftButton);
    EXPECT_EQ (selects, 1);
    EXPECT_EQ (frame->resizeEdges, 0);
    EXPECT_EQ (frame->mouseDownBounds, juce::Rectangle<int> (100, 100, 200, 120));

    dragTo ({ 100, 60 }, { 130, 70 }, leftButton);
    EXPECT_EQ (draggings, 1);
    // The exact position is left open, because without ctrl snapping is not suppressed and may
    // alter the plain offset.
    EXPECT_NE (frame->getPosition(), juce::Point<int> (100, 100));
    EXPECT_FALSE (frame->snapSuppressed);

    release ({ 100, 60 }, { 130, 70 }, {}, true);
    EXPECT_EQ (dragEnds, 1);
    EXPECT_EQ (clicks, 0);
}

TEST_F (FrameFixture, aResizeFromTheLeftEdgeKeepsTheRightEdge)
{
    frame->setEditMode (true);
    press ({ 2, 60 }, leftButton);
    EXPECT_EQ (frame->resizeEdges, 1);

    // A drag of 300 would put the left edge at 400, beyond the right edge at 300. The width stops
    // at 20, so x becomes 300 - 20 = 280. Ctrl suppresses snapping, which allows the exact bounds
    // to be compared.
    dragTo ({ 2, 60 }, { 302, 60 }, leftButton.withFlags (juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (frame->getBounds(), juce::Rectangle<int> (280, 100, 20, 120));
    EXPECT_TRUE (frame->snapSuppressed);
}

TEST_F (FrameFixture, aClickWithoutADragIsAClick)
{
    frame->setEditMode (true);
    press ({ 100, 60 }, leftButton);
    release ({ 100, 60 }, { 100, 60 }, {}, false);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (dragEnds, 0);
}

TEST_F (FrameFixture, onlyAnAcceptedLeftPressCanDragOrClick)
{
    struct Case { const char* what; bool edit; bool poppedOut; juce::ModifierKeys pressMods; };
    // Each case opens with a press the frame turns down. The later events look like a proper left
    // drag and click in edit mode, so they would take effect if they were judged by themselves and
    // not by the press.
    const Case cases[] = {
        { "right-click in edit mode", true, false, rightButton },
        { "left press on a placeholder", true, true, leftButton },
        { "left press in viewing mode", false, false, leftButton },
        { "middle button", true, false, juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        frame->poppedOut = c.poppedOut;
        frame->setEditMode (c.edit);
        frame->setBounds (100, 100, 200, 120);
        draggings = dragEnds = clicks = 0;

        press ({ 100, 60 }, c.pressMods);
        juce::PopupMenu::dismissAllActiveMenus();
        frame->setEditMode (true);  // even when edit mode starts meanwhile
        dragTo ({ 100, 60 }, { 160, 90 }, leftButton);
        release ({ 100, 60 }, { 160, 90 }, {}, true);
        release ({ 100, 60 }, { 100, 60 }, {}, false);

        EXPECT_FALSE (frame->isGestureActive());
        EXPECT_EQ (frame->getBounds(), juce::Rectangle<int> (100, 100, 200, 120));
        EXPECT_EQ (draggings, 0);
        EXPECT_EQ (dragEnds, 0);
        EXPECT_EQ (clicks, 0);
    }

    frame->poppedOut = false;
}

TEST_F (FrameFixture, doubleClickOpensOptionsInEditModeAndBringsAPlaceholderBack)
{
    frame->setEditMode (false);
    frame->mouseDoubleClick (makeMouseEvent (*frame, { 50, 50 }, leftButton));
    EXPECT_EQ (options, 0);

    frame->setEditMode (true);
    frame->mouseDoubleClick (makeMouseEvent (*frame, { 50, 50 }, leftButton));
    EXPECT_EQ (options, 1);

    frame->poppedOut = true;
    frame->mouseDoubleClick (makeMouseEvent (*frame, { 50, 50 }, leftButton));
    EXPECT_EQ (bringBacks, 1);
    frame->poppedOut = false;
}

TEST_F (FrameFixture, buttonsCallTheFrameCallbacksOnAClickWithoutADrag)
{
    frame->gearButton.mouseUp (makeMouseEvent (frame->gearButton, { 5, 5 }, {}, { 5, 5 }, false));
    // This press began at (1, 1) and was dragged to (5, 5), so it is not a click, and options
    // stays at 1.
    frame->gearButton.mouseUp (makeMouseEvent (frame->gearButton, { 5, 5 }, {}, { 1, 1 }, true));
    frame->popBackButton.mouseUp (makeMouseEvent (frame->popBackButton, { 5, 5 }, {}, { 5, 5 }, false));
    EXPECT_EQ (options, 1);
    EXPECT_EQ (bringBacks, 1);
}

TEST_F (FrameFixture, paintsInEveryStateWithoutFailing)
{
    juce::Image image (juce::Image::ARGB, 200, 120, true);
    juce::Graphics g (image);

    for (bool edit : { false, true })
        for (bool sel : { false, true })
            for (bool popped : { false, true })
            {
                frame->selected = sel;
                frame->poppedOut = popped;
                frame->setEditMode (edit);
                frame->paintEntireComponent (g, true);
                // The buttons are painted directly as well, because the frame's own pass skips
                // hidden children, and their paint code would then not run in those states.
                frame->popBackButton.paintEntireComponent (g, true);
                frame->gearButton.paintEntireComponent (g, true);
            }

    frame->poppedOut = false;

    // The selected outline is drawn in the accent at the frame's edge.
    juce::Image plain (juce::Image::ARGB, 200, 120, true);
    {
        juce::Graphics pg (plain);
        frame->selected = true;
        frame->setEditMode (true);
        frame->paintEntireComponent (pg, true);
    }
    EXPECT_GT (plain.getPixelAt (1, 60).getAlpha(), 0);
}

// The selected outline shows on the light edit canvas with a white accent too (as the Mobile
// Layout has), and keeps the accent itself where that shows.
TEST_F (FrameFixture, theSelectedOutlineShowsOnTheEditCanvasWhateverTheAccent)
{
    for (const auto accent : { 0xFFFFFFFFu, 0xFFFF5B5Bu })
        for (const int mode : { 0, 1 })
        {
            applyTheme (mode, accent);
            juce::Image image (juce::Image::ARGB, 200, 120, true);
            {
                juce::Graphics g (image);
                g.fillAll (ThemePalette::editCanvasBackground);
                frame->selected = true;
                frame->setEditMode (true);
                frame->paintEntireComponent (g, true);
            }

            // Three quarters of this pixel lie under the 1.5 px line (a white accent gave 1.07).
            const auto outline = image.getPixelAt (1, 60);
            EXPECT_GE (LabelContrast::contrastRatio (outline, ThemePalette::editCanvasBackground), 1.3)
                << juce::String::toHexString ((juce::int64) accent) << " theme " << mode;
            // An accent that reaches 1.5 by itself must be taken over unchanged as accentMark.
            // Below that the palette may choose another colour, and the painted pixel still has to
            // reach 1.3.
            if (LabelContrast::contrastRatio (juce::Colour (accent), ThemePalette::editCanvasBackground) >= 1.5)
            {
                EXPECT_EQ (ThemePalette::accentMark, juce::Colour (accent));
            }
        }

    // The loops end in mode 1 and the palette keeps its values after the test, so mode 0 is set
    // again for the tests that follow.
    applyTheme (0, 0xFFFF5B5Bu);
}
