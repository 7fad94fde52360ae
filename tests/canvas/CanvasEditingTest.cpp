/*
 * Checks the pure layout arithmetic of the canvas editor: pixel bounds from a drag or resize go
 * in, and rectangles in grid cells, guide lines or spacing marks come out. No component or window
 * is created, so each case is only numbers in and numbers out. Commit cases run through one shared
 * geometry of 100 px cells, which lets pixels be read as hundredths of a cell. Arranging and
 * placing functions take the column and row counts directly, and their results keep the order of
 * the input frames.
 */
#include "canvas/CanvasEditing.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace CanvasEditing;

namespace
{
    // 100 px cells on a 12 x 8 grid unless a case says otherwise.
    CanvasGeometry hundredPixelCells (bool snap = true, int gutter = 0)
    {
        CanvasGeometry g;
        g.width = 1200.0f;
        g.height = 800.0f;
        g.cols = 12;
        g.rows = 8;
        g.snapToGrid = snap;
        g.gridSize = 24;
        g.gutter = gutter;
        return g;
    }

    // Compares with a small tolerance because pixels divided by the cell size rarely give exact
    // floats. The text names the table row that failed, since the same lines check every case.
    void expectRect (GridRect actual, GridRect expected, const std::string& what)
    {
        constexpr float eps = 1.0e-4f;
        EXPECT_NEAR (actual.gx, expected.gx, eps) << what;
        EXPECT_NEAR (actual.gy, expected.gy, eps) << what;
        EXPECT_NEAR (actual.gw, expected.gw, eps) << what;
        EXPECT_NEAR (actual.gh, expected.gh, eps) << what;
    }
}

TEST (CanvasEditingCommit, TableOfMovesAndResizes)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> bounds;
        GridRect start;
        int edges;
        bool snap, ctrl;
        GridRect expected;
    };

    // Edges of 0 mean a move, otherwise the flags name the edge being dragged. Snapping rounds
    // pixels to multiples of 24: x = 130 becomes 120, which is 1.2 cells. In a resize the opposite
    // edge is the anchor. For the left edge, right = 130 + 170 = 300 stays and the width is 300 -
    // 120 = 180. For the right edge, 110 + 185 = 295 snaps to 288, so the width is 178. The 18 px
    // minimum applies after snapping: a 10 px width snaps to 0 and is then raised to 18.
    const Case cases[] = {
        { "move snaps the position to 24 px", { 130, 0, 200, 100 }, { 0, 0, 2, 1 }, 0, true, false, { 1.2f, 0, 2, 1 } },
        { "ctrl suppresses snapping", { 130, 0, 200, 100 }, { 0, 0, 2, 1 }, 0, true, true, { 1.3f, 0, 2, 1 } },
        { "a move keeps the size exactly", { 130, 0, 205, 97 }, { 0, 0, 2.05f, 0.97f }, 0, true, false, { 1.2f, 0, 2.05f, 0.97f } },
        { "move past the right edge clamps", { 1150, 790, 200, 100 }, { 0, 0, 2, 1 }, 0, false, false, { 10, 7, 2, 1 } },
        { "move past the top left clamps", { -80, -300, 200, 100 }, { 3, 3, 2, 1 }, 0, false, false, { 0, 0, 2, 1 } },
        { "resize to 10 px gives 18 px", { 0, 0, 10, 100 }, { 0, 0, 2, 1 }, rightEdge, false, false, { 0, 0, 0.18f, 1 } },
        { "snapped resize to nothing gives 18 px", { 0, 0, 10, 100 }, { 0, 0, 2, 1 }, rightEdge, true, false, { 0, 0, 0.18f, 1 } },
        { "never wider than the grid", { 0, 0, 5000, 100 }, { 0, 0, 2, 1 }, rightEdge, false, false, { 0, 0, 12, 1 } },
        { "right edge stops at the grid", { 500, 0, 5000, 100 }, { 5, 0, 2, 1 }, rightEdge, false, false, { 5, 0, 7, 1 } },
        { "left edge snaps, right edge stays", { 130, 0, 170, 100 }, { 1, 0, 2, 1 }, leftEdge, true, false, { 1.2f, 0, 1.8f, 1 } },
        { "right edge snaps, left edge stays", { 110, 0, 185, 100 }, { 1.1f, 0, 2, 1 }, rightEdge, true, false, { 1.1f, 0, 1.78f, 1 } },
        { "bottom edge snaps, top stays", { 0, 50, 200, 120 }, { 0, 0.5f, 2, 1 }, bottomEdge, true, false, { 0, 0.5f, 2, 1.18f } },
        { "a too small top resize keeps the bottom", { 0, 495, 200, 5 }, { 0, 0, 2, 5 }, topEdge, false, false, { 0, 4.82f, 2, 0.18f } },
    };

    for (const auto& c : cases)
        expectRect (commitFrameBounds (c.bounds, c.start, c.edges, c.ctrl, hundredPixelCells (c.snap)), c.expected, c.what);
}

TEST (CanvasEditingCommit, GutterNeverShiftsOrShrinksACommittedFrame)
{
    // 1200 x 640 with 12 x 8 cells and gutter 8 places (3, 2, 6, 2) at (304, 164, 592, 152).
    auto g = hundredPixelCells (false, 8);
    g.height = 640.0f;
    // Cells are 100 x 80 px here, so the cell rectangle is (300, 160, 600, 160), and half the
    // gutter, 4 px, comes off each side. A commit has to add those 4 px back, or each click on a
    // frame would move and shrink it a little.
    const GridRect start { 3, 2, 6, 2 };

    expectRect (commitFrameBounds ({ 304, 164, 592, 152 }, start, 0, false, g), start, "click-sized move");
    expectRect (commitFrameBounds ({ 304, 164, 592, 152 }, start, rightEdge, false, g), start, "unchanged resize");

    // Snapping acts on the cell rectangle, not on the visible one. The visible x = 404 means a
    // cell edge at 400, which snaps to 408, or 4.08 cells; y = 160 snaps to 168, and 168 / 80 =
    // 2.1. Snapping the visible bounds first would give 4.04 and 2.05 instead.
    g.snapToGrid = true;
    expectRect (commitFrameBounds ({ 304 + 100, 164, 592, 152 }, start, 0, false, g), { 4.08f, 2.1f, 6, 2 },
                "a snapped move of the visible bounds snaps the cell rectangle");
}

TEST (CanvasEditingCommit, EmptyCanvasKeepsTheGridRectangle)
{
    // Width and height are left at their defaults, so there is no cell size to divide by. The
    // start rectangle has to come back unchanged instead of infinities or NaN.
    CanvasGeometry g;
    const GridRect start { 1.5f, 2.5f, 3, 1 };
    expectRect (commitFrameBounds ({ 10, 10, 50, 50 }, start, 0, false, g), start, "0 x 0 canvas");
}

TEST (CanvasEditingGroup, EachMemberIsClampedOnItsOwn)
{
    // The dragged frame moved three cells right; a member near the right edge stops there.
    const GridRect draggedStart { 2, 1, 2, 1 }, draggedNow { 5, 1, 2, 1 };
    // The offset is 5 - 2 = 3 columns. This member would land on 12, but with a width of 2 it can
    // go no further than 12 - 2 = 10, while the other one still gets the full offset. A group can
    // therefore change its inner spacing at an edge.
    const auto near = moveWithGroup ({ 9, 0, 2, 1 }, { 9, 0, 2, 1 }, draggedStart, draggedNow, 12, 8);
    const auto far = moveWithGroup ({ 0, 4, 3, 2 }, { 0, 4, 3, 2 }, draggedStart, draggedNow, 12, 8);

    expectRect (near, { 10, 0, 2, 1 }, "clamped at the edge");
    expectRect (far, { 3, 4, 3, 2 }, "moved by the full offset");
}

TEST (CanvasEditingGuides, LeftEdgeMeetsAnotherFramesRightEdge)
{
    const std::vector<juce::Rectangle<float>> others { { 100, 100, 200, 100 } };
    const auto result = computeGuides ({ 304, 500, 120, 50 }, 0, 1200, 800, others, others);

    // The left edge at 304 is 4 px from the other frame's right edge at 100 + 200 = 300, so x is
    // pulled there and y stays.
    EXPECT_FLOAT_EQ (result.bounds.getX(), 300.0f);
    EXPECT_FLOAT_EQ (result.bounds.getY(), 500.0f);
    ASSERT_EQ (result.guides.size(), 1u);
    // The vertical guide covers both frames: it runs from the other frame's top at 100 to the
    // dragged frame's bottom at 500 + 50 = 550.
    EXPECT_EQ (result.guides[0], (GuideLine { true, 300.0f, 100.0f, 550.0f }));
    EXPECT_TRUE (result.spacing.empty());
}

TEST (CanvasEditingGuides, CanvasThirdsComeBeforeFramesAndNothingFarAway)
{
    const auto thirds = computeGuides ({ 396, 700, 100, 40 }, 0, 1200, 900, {}, {});
    ASSERT_EQ (thirds.guides.size(), 1u);
    // A canvas line spans the full height, 0 to 900, unlike a guide between two frames. The third
    // of 1200 is 400, and 396 lies 4 px away.
    EXPECT_EQ (thirds.guides[0], (GuideLine { true, 400.0f, 0.0f, 900.0f }));
    EXPECT_FLOAT_EQ (thirds.bounds.getX(), 400.0f);

    const auto none = computeGuides ({ 120, 700, 100, 40 }, 0, 1200, 900, {}, {});
    EXPECT_TRUE (none.guides.empty());
    // With no line in reach the bounds must come back exactly as given, so this compares without a
    // tolerance.
    EXPECT_EQ (none.bounds, (juce::Rectangle<float> { 120, 700, 100, 40 }));
}

TEST (CanvasEditingGuides, NearlyEqualGapsCentreTheFrameAndMarkBothGaps)
{
    const std::vector<juce::Rectangle<float>> others { { 0, 210, 100, 100 }, { 400, 210, 100, 100 } };
    const auto result = computeGuides ({ 195, 232, 100, 40 }, 0, 1200, 900, others, others);

    // The gaps are 195 - 100 = 95 and 400 - 295 = 105, a difference of 10. Sharing the free 200 px
    // equally gives 100 on each side, so x becomes 200.
    EXPECT_FLOAT_EQ (result.bounds.getX(), 200.0f);
    EXPECT_TRUE (result.guides.empty());
    ASSERT_EQ (result.spacing.size(), 2u);
    // Each mark is 6 x 4 px and centred in its gap, measured after the snap: the gap 100 to 200
    // has its middle at 150, so the mark starts at 147. Vertically it sits at the dragged frame's
    // centre, 232 + 20 = 252.
    EXPECT_EQ (result.spacing[0].area, (juce::Rectangle<float> { 147, 250, 6, 4 }));
    EXPECT_EQ (result.spacing[1].area, (juce::Rectangle<float> { 347, 250, 6, 4 }));

    // Gaps of 80 and 120 px differ by more than 12: no centring.
    const auto uneven = computeGuides ({ 180, 232, 100, 40 }, 0, 1200, 900, others, others);
    EXPECT_TRUE (uneven.spacing.empty());
    EXPECT_FLOAT_EQ (uneven.bounds.getX(), 180.0f);
}

TEST (CanvasEditingGuides, ResizeSnapsOnlyTheGrabbedEdgeAndMatchesSizes)
{
    const std::vector<juce::Rectangle<float>> others { { 500, 100, 200, 150 } };

    // The right edge at 503 snaps to the other frame's left edge; the left edge stays.
    const auto right = computeGuides ({ 200, 400, 303, 80 }, rightEdge, 1300, 900, others, others);
    // A move would shift the whole frame by 3 px; a resize must change only the width, here from
    // 303 to 300.
    EXPECT_FLOAT_EQ (right.bounds.getX(), 200.0f);
    EXPECT_FLOAT_EQ (right.bounds.getRight(), 500.0f);

    // A width within 6 px of another frame's becomes equal; grabbing the left keeps the right.
    const auto left = computeGuides ({ 253, 400, 197, 80 }, leftEdge, 1300, 900, {}, others);
    // The first frame list is empty in this call, so the matching width can only come from the
    // second list. The width goes from 197 to 200 and x from 253 to 250, which keeps the right
    // edge at 450. A size match draws no guide.
    EXPECT_FLOAT_EQ (left.bounds.getWidth(), 200.0f);
    EXPECT_FLOAT_EQ (left.bounds.getRight(), 450.0f);
    EXPECT_TRUE (left.guides.empty());
}

TEST (CanvasEditingArrange, AlignModes)
{
    struct Case { int mode; float gw; int cols; float expected; };

    // Mode 1 centres, (12 - 4) / 2 = 4, and mode 2 aligns right, 12 - 4 = 8. An unknown mode such
    // as 7 acts like 2. A frame of 14 on 12 columns would get -1 or -2, so the result is held at
    // 0.
    for (const auto& c : { Case { 0, 4, 12, 0 }, Case { 1, 4, 12, 4 }, Case { 2, 4, 12, 8 }, Case { 7, 4, 12, 8 },
                           Case { 1, 14, 12, 0 }, Case { 2, 14, 12, 0 } })
        EXPECT_FLOAT_EQ (alignedGx (c.mode, c.gw, c.cols), c.expected) << "mode " << c.mode << " gw " << c.gw;
}

TEST (CanvasEditingArrange, DistributeSpreadsAllFramesInSortedOrder)
{
    // The input is deliberately unsorted. By gx the order is 0.5, 4, 9; each frame gets a slot of
    // 12 / 3 = 4 columns and is centred in it, at 2, 6 and 10. Subtracting half the width gives 1,
    // 5 and 9, stored at the original indices.
    const std::vector<GridRect> frames { { 9, 1, 2, 1 }, { 0.5f, 2, 2, 1 }, { 4, 3, 2, 1 } };
    const auto result = distribute (frames, false, 12, 8);

    EXPECT_FLOAT_EQ (result[1].gx, 1.0f);
    EXPECT_FLOAT_EQ (result[2].gx, 5.0f);
    EXPECT_FLOAT_EQ (result[0].gx, 9.0f);
    EXPECT_FLOAT_EQ (result[0].gy, 1.0f);   // the other axis does not change

    const auto vertical = distribute ({ { 0, 5, 2, 6 }, { 0, 0, 2, 1 } }, true, 12, 8);
    EXPECT_FLOAT_EQ (vertical[1].gy, 1.5f);
    EXPECT_FLOAT_EQ (vertical[0].gy, 2.0f);   // centre 6 - 3, limited to 8 - 6

    // A lone frame has nothing to be spaced from, so it stays where it is instead of being
    // centred.
    const std::vector<GridRect> one { { 3, 3, 2, 1 } };
    EXPECT_EQ (distribute (one, false, 12, 8), one);
}

TEST (CanvasEditingArrange, TidyUpTilesInReadingOrder)
{
    // One frame gets the whole grid as its tile and fills 85 percent of it: 12 * 0.85 = 10.2 and 8
    // * 0.85 = 6.8, centred with margins of 0.9 and 0.6.
    const auto single = tidyUp ({ { 5, 5, 1, 1 } }, 12, 8);
    expectRect (single[0], { 0.9f, 0.6f, 10.2f, 6.8f }, "one frame");

    // Five frames: the first two lie within half a cell of each other, so they form one row by gx.
    const std::vector<GridRect> five { { 6, 0.4f, 1, 1 }, { 1, 0, 1, 1 }, { 0, 3, 1, 1 }, { 2, 3.2f, 1, 1 }, { 0, 7, 1, 1 } };
    const auto tiled = tidyUp (five, 12, 8);

    // Five frames make three columns and two rows, so a tile is 4 x 4 cells and a frame 3.4 with a
    // margin of 0.3. Index 1 comes first because its gx of 1 is less than 6, although index 0 was
    // listed earlier.
    expectRect (tiled[1], { 0.3f, 0.3f, 3.4f, 3.4f }, "first in reading order");
    expectRect (tiled[0], { 4.3f, 0.3f, 3.4f, 3.4f }, "second");
    expectRect (tiled[2], { 8.3f, 0.3f, 3.4f, 3.4f }, "third");
    expectRect (tiled[3], { 0.3f, 4.3f, 3.4f, 3.4f }, "fourth");
    expectRect (tiled[4], { 4.3f, 4.3f, 3.4f, 3.4f }, "fifth");
    EXPECT_TRUE (tidyUp ({}, 12, 8).empty());
}

TEST (CanvasEditingArrange, TidyUpOfOverlappingRowsGivesEveryFrameItsOwnTile)
{
    // Positions chosen so that the row rule is not transitive; the result must still be a tiling.
    std::vector<GridRect> frames;

    // The rows lie 0.3 apart: 0 and 0.3 count as one row, 0.3 and 0.6 as well, but 0 and 0.6 do
    // not. Such a rule is no valid ordering for std::sort by itself. Positions also repeat every
    // 55 frames, so exact ties occur.
    for (int i = 0; i < 200; ++i)
        frames.push_back ({ (float) ((i * 7) % 11), (float) (i % 5) * 0.3f, 1, 1 });

    const auto tiled = tidyUp (frames, 48, 32);
    // Scaling to whole hundredths gives keys that compare exactly. Two frames on the same tile
    // would collapse into one entry and make the set smaller than the input.
    std::set<std::pair<int, int>> tiles;

    for (const auto& r : tiled)
        tiles.insert ({ juce::roundToInt (r.gx * 100), juce::roundToInt (r.gy * 100) });

    EXPECT_EQ (tiles.size(), frames.size());
}

TEST (CanvasEditingPlacement, NewWidgetsAndDuplicatesStayInsideTheGrid)
{
    // (12 - 3) / 2 = 4.5 is kept as it is; a new widget is not rounded to whole cells.
    expectRect (placeNewWidget (3, 2, 12, 8), { 4.5f, 3, 3, 2 }, "centred on half cells");
    expectRect (placeNewWidget (12, 4, 6, 3), { 0, 0, 6, 3 }, "no larger than the grid");

    expectRect (placeDuplicate ({ 2, 2, 4, 2 }, 12, 8), { 3, 3, 4, 2 }, "one cell right and down");
    expectRect (placeDuplicate ({ 8, 6, 4, 2 }, 12, 8), { 8, 6, 4, 2 }, "held at the edge");
    // The largest allowed gx would be 12 - 14 = -2, so the lower limit of 0 has to win. The width
    // itself is not cut here, unlike in clampIntoGrid.
    expectRect (placeDuplicate ({ 0, 0, 14, 2 }, 12, 8), { 0, 1, 14, 2 }, "wider than the grid stays at 0");
}

TEST (CanvasEditingPlacement, GridDimensionsAndReadValues)
{
    EXPECT_EQ (clampCols (1), 2);
    EXPECT_EQ (clampCols (100), 48);
    EXPECT_EQ (clampRows (40), 32);
    expectRect (clampIntoGrid ({ 10, 0, 4, 1 }, 6, 8), { 2, 0, 4, 1 }, "columns shrink to 6");
    expectRect (clampIntoGrid ({ 0, 0, 20, 1 }, 6, 8), { 0, 0, 6, 1 }, "size at most the grid");

    const GridRect defaults { 0, 0, 2, 1 };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    expectRect (sanitiseReadGridRect ({ nan, inf, nan, -inf }, defaults, 12, 8, 0.2f, 0.2f), defaults, "non-finite");
    // Sizes are settled before positions, because the largest position depends on the size: the
    // height 0 is raised to 0.25, and then gy is limited to 8 - 0.25 = 7.75. The other order would
    // leave the frame partly outside.
    expectRect (sanitiseReadGridRect ({ -5, 1e9f, -3, 0 }, defaults, 12, 8, 0.2f, 0.25f), { 0, 7.75f, 0.2f, 0.25f },
                "negative and huge");
    expectRect (sanitiseReadGridRect ({ 1, 1, 1e9f, 1e9f }, defaults, 12, 8, 0, 0), { 0, 0, 12, 8 }, "huge sizes");
}
