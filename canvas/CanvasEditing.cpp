/*
 * Works out where frames land on the canvas, in two units: computeGuides stays in canvas pixels,
 * commitFrameBounds converts pixels to grid cells, and the group, placing and arranging functions
 * use cells throughout. No state is kept between calls, so each result depends on the arguments
 * alone. While a frame is dragged, computeGuides lists candidate lines, lets findSnapOffset pick
 * the nearest one for each axis or grabbed edge, and then applies equal spacing or equal sizes.
 * Functions that limit both size and position settle the size first, because the highest allowed
 * position is the grid extent minus the size.
 */
#include "canvas/CanvasEditing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace CanvasEditing
{
namespace
{
    // A line that an edge or centre may snap to. For a vertical line, position is an x and from
    // and to are y values; for a horizontal line the axes are swapped.
    struct Candidate
    {
        float position, from, to;
    };

    // Visits candidates in list order and probes in the order given; the first of equally
    // near pairs wins. Appends the guide of the winner and returns the offset to apply.
    float findSnapOffset (const std::vector<Candidate>& candidates, std::initializer_list<float> probes,
                          bool vertical, std::vector<GuideLine>& guides)
    {
        float bestDistance = Limits::guideThreshold;
        const Candidate* best = nullptr;
        float bestProbe = 0.0f;

        for (const auto& c : candidates)
        {
            for (auto probe : probes)
            {
                const auto distance = std::abs (c.position - probe);

                // The null test admits a first match exactly at the threshold: bestDistance starts
                // at that same value, so the strict less-than alone would refuse it. Later pairs
                // must be strictly nearer, which keeps the earliest of a tie.
                if (distance <= Limits::guideThreshold && (best == nullptr || distance < bestDistance))
                {
                    bestDistance = distance;
                    best = &c;
                    bestProbe = probe;
                }
            }
        }

        if (best == nullptr)
            return 0.0f;

        guides.push_back ({ vertical, best->position, best->from, best->to });
        // A signed shift for the caller to add to its edge: a line at 400 and a right edge at 396
        // give +4.
        return best->position - bestProbe;
    }

    std::vector<Candidate> verticalCandidates (juce::Rectangle<float> dragged, float w, float h,
                                               const std::vector<juce::Rectangle<float>>& frames)
    {
        std::vector<Candidate> result;

        // The canvas borders, thirds and middle go in before any frame edges, so they win when a
        // frame edge is equally near. Their guides run the full canvas height.
        for (auto f : { 0.0f, w / 3.0f, w / 2.0f, 2.0f * w / 3.0f, w })
            result.push_back ({ f, 0.0f, h });

        for (const auto& r : frames)
        {
            // The guide has to reach across both frames, so it runs from the higher top to the
            // lower bottom of the two.
            const auto from = juce::jmin (r.getY(), dragged.getY());
            const auto to = juce::jmax (r.getBottom(), dragged.getBottom());

            for (auto p : { r.getX(), r.getCentreX(), r.getRight() })
                result.push_back ({ p, from, to });
        }

        return result;
    }

    std::vector<Candidate> horizontalCandidates (juce::Rectangle<float> dragged, float w, float h,
                                                 const std::vector<juce::Rectangle<float>>& frames)
    {
        std::vector<Candidate> result;

        // Same order as for the vertical lines, canvas first, but here position is a y and the
        // guide runs across the width.
        for (auto f : { 0.0f, h / 3.0f, h / 2.0f, 2.0f * h / 3.0f, h })
            result.push_back ({ f, 0.0f, w });

        for (const auto& r : frames)
        {
            const auto from = juce::jmin (r.getX(), dragged.getX());
            const auto to = juce::jmax (r.getRight(), dragged.getRight());

            for (auto p : { r.getY(), r.getCentreY(), r.getBottom() })
                result.push_back ({ p, from, to });
        }

        return result;
    }

    // Centres a moved frame between its nearest left and right neighbours when the two
    // gaps are nearly equal, and marks both gaps.
    void applyEqualSpacing (float& x, float y, float w, float h,
                            const std::vector<juce::Rectangle<float>>& candidates,
                            std::vector<SpacingMark>& marks)
    {
        const juce::Rectangle<float>* left = nullptr;
        const juce::Rectangle<float>* right = nullptr;
        float leftGap = 0.0f, rightGap = 0.0f;

        for (const auto& r : candidates)
        {
            // Only frames that share some height with the moved one count as neighbours. The
            // comparisons are strict, so a frame that merely touches its top or bottom edge is
            // skipped.
            if (! (y < r.getBottom() && y + h > r.getY()))
                continue;

            // The threshold lets a neighbour overlap the moved frame by up to 6 pixels and still
            // count, in which case its gap is negative.
            if (r.getRight() <= x + Limits::guideThreshold)
            {
                const auto gap = x - r.getRight();

                if (left == nullptr || gap < leftGap)
                {
                    left = &r;
                    leftGap = gap;
                }
            }
            else if (r.getX() >= x + w - Limits::guideThreshold)
            {
                const auto gap = r.getX() - (x + w);

                if (right == nullptr || gap < rightGap)
                {
                    right = &r;
                    rightGap = gap;
                }
            }
        }

        // Without a neighbour on both sides there is nothing to centre between. The tolerance
        // applies to the difference of the gaps, so centring shifts the frame by at most half of
        // it, 6 pixels.
        if (left == nullptr || right == nullptr || std::abs (leftGap - rightGap) > Limits::equalGapTolerance)
            return;

        // With the left neighbour ending at 100, the right one starting at 300 and a width of 80,
        // a frame at 155 has gaps of 55 and 65. It moves to (300 + 100 - 80) / 2 = 160, which
        // makes both gaps 60.
        x = (right->getX() + left->getRight() - w) / 2.0f;

        const auto markY = y + h / 2.0f - Limits::spacingMarkHeight / 2.0f;
        // The gap middles are taken from the new x, so the marks sit in the evened gaps: 130 and
        // 270 in the example above.
        const auto leftMiddle = (left->getRight() + x) / 2.0f;
        const auto rightMiddle = (x + w + right->getX()) / 2.0f;

        for (auto middle : { leftMiddle, rightMiddle })
            marks.push_back ({ { middle - Limits::spacingMarkWidth / 2.0f, markY,
                                 Limits::spacingMarkWidth, Limits::spacingMarkHeight } });
    }

    // Insertion sort: the reading-order comparison is not a strict weak ordering (rows
    // within half a cell are one row), which std::sort must not be given.
    template <typename Less>
    std::vector<size_t> orderBy (size_t n, Less less)
    {
        std::vector<size_t> order (n);
        std::iota (order.begin(), order.end(), size_t { 0 });

        for (size_t i = 1; i < n; ++i)
        {
            const auto item = order[i];
            auto j = i;

            // Stops at the first predecessor that item does not precede, so equal items keep their
            // input order. The j > 0 test bounds the walk whatever less answers, and the result is
            // always a permutation of the indices.
            while (j > 0 && less (item, order[j - 1]))
            {
                order[j] = order[j - 1];
                --j;
            }

            order[j] = item;
        }

        return order;
    }
}

float clampToRange (float value, float lo, float hi)
{
    // The outer jmax is applied last, which is what makes lo win: a value of 3 in the range 0 to
    // -2 gives 0.
    return juce::jmax (lo, juce::jmin (value, hi));
}

float snapToStep (float value, float step)
{
    // Guards the division below; a zero or negative step means no snapping.
    if (step <= 0.0f)
        return value;

    return std::round (value / step) * step;
}

GridRect commitFrameBounds (juce::Rectangle<int> bounds, GridRect start, int resizeEdges,
                            bool snapSuppressed, const CanvasGeometry& canvas)
{
    const auto cellW = canvas.cellWidth();
    const auto cellH = canvas.cellHeight();

    // A canvas without size or cells gives no scale to convert with, so the frame keeps its old
    // rectangle. Written as a negated test, it also catches NaN.
    if (! (cellW > 0.0f && cellH > 0.0f))
        return start;

    const auto cols = (float) canvas.cols;
    const auto rows = (float) canvas.rows;
    const bool snap = canvas.snapToGrid && ! snapSuppressed;
    const auto step = canvas.snapStep();
    const auto snapped = [&] (float v) { return snap ? snapToStep (v, step) : v; };

    // The visible bounds lie half a gutter inside the cell rectangle; work on the latter
    // so that committing a frame never shifts or shrinks it by the gutter.
    const auto g = (float) (canvas.gutter / 2);
    // The halving above is an integer division, so a gutter of 5 counts as 2 pixels a side. With a
    // gutter of 8, visible bounds at x 28 and width 92 become a cell rectangle at 24 and width
    // 100.
    const auto x = (float) bounds.getX() - g;
    const auto y = (float) bounds.getY() - g;
    const auto w = (float) bounds.getWidth() + 2.0f * g;
    const auto h = (float) bounds.getHeight() + 2.0f * g;

    // The minimum is fixed in pixels, so its size in cells depends on the canvas: 18 pixels is
    // 0.18 of a 100-pixel cell.
    const auto minW = Limits::minFramePixels / cellW;
    const auto minH = Limits::minFramePixels / cellH;

    GridRect r;

    if (resizeEdges == 0)
    {
        // Snapping happens in pixels before the division, so the snap step is independent of the
        // cell size. With cells of 100 pixels and a step of 24, x = 130 snaps to 120 and gives 1.2
        // cells.
        r.gx = snapped (x) / cellW;
        r.gy = snapped (y) / cellH;
        // The size is copied rather than derived from the pixel bounds, so repeated moves cannot
        // change it through rounding.
        r.gw = start.gw;
        r.gh = start.gh;
    }
    else
    {
        // One axis of a resize: the grabbed edge follows the mouse (snapped and kept on
        // the grid), the other edge stays exactly where the frame had it.
        const auto resizeAxis = [&] (bool lowGrabbed, bool highGrabbed, float pos, float size, float cell,
                                     float startPos, float startSize, float extent, float minSize,
                                     float& outPos, float& outSize)
        {
            // Both edges start from the rectangle before the gesture, in cells. An edge that is
            // not grabbed therefore never goes through pixels and picks up no rounding.
            auto lo = startPos;
            auto hi = startPos + startSize;

            if (lowGrabbed)
                lo = clampToRange (snapped (pos) / cell, 0.0f, extent);

            if (highGrabbed)
                hi = clampToRange (snapped (pos + size) / cell, 0.0f, extent);

            auto s = hi - lo;

            // Also catches an edge dragged past the opposite one, where s is negative. If only the
            // low edge is grabbed it gives way: with hi at 5, lo dragged to 4.95 and a minimum of
            // 0.18, lo becomes 4.82. Otherwise lo stays and the size grows upwards.
            if (s < minSize)
            {
                s = minSize;

                if (lowGrabbed && ! highGrabbed)
                    lo = hi - s;
            }
            else if (s > extent)
            {
                s = extent;

                if (lowGrabbed && ! highGrabbed)
                    lo = hi - s;
            }

            outPos = lo;
            outSize = s;
        };

        resizeAxis ((resizeEdges & leftEdge) != 0, (resizeEdges & rightEdge) != 0, x, w, cellW,
                    start.gx, start.gw, cols, minW, r.gx, r.gw);
        resizeAxis ((resizeEdges & topEdge) != 0, (resizeEdges & bottomEdge) != 0, y, h, cellH,
                    start.gy, start.gh, rows, minH, r.gy, r.gh);
    }

    // The minimum is tested first and wins even where it exceeds the grid; the position then
    // clamps to 0.
    r.gw = r.gw < minW ? minW : juce::jmin (r.gw, cols);
    r.gh = r.gh < minH ? minH : juce::jmin (r.gh, rows);
    // This can move the edge that was held still. A right edge pushed back to a left edge at 11.9
    // on 12 columns gets the minimum 0.18, and gx drops to 11.82 so that the frame fits.
    r.gx = clampToRange (r.gx, 0.0f, cols - r.gw);
    r.gy = clampToRange (r.gy, 0.0f, rows - r.gh);
    return r;
}

GridRect moveWithGroup (GridRect memberStart, GridRect memberNow, GridRect draggedStart,
                        GridRect draggedNow, int cols, int rows)
{
    GridRect r = memberNow;
    // Measured from the starting positions, not from memberNow, so repeated calls during one drag
    // do not add up. A member held at the border returns to its place when the dragged frame comes
    // back. Only the size comes from memberNow.
    r.gx = clampToRange (memberStart.gx + (draggedNow.gx - draggedStart.gx), 0.0f, (float) cols - r.gw);
    r.gy = clampToRange (memberStart.gy + (draggedNow.gy - draggedStart.gy), 0.0f, (float) rows - r.gh);
    return r;
}

GridRect clampIntoGrid (GridRect r, int cols, int rows)
{
    // The size must be limited before the position, whose upper bound uses it. There is no lower
    // bound on the size here; callers that need one apply it first.
    r.gw = juce::jmin (r.gw, (float) cols);
    r.gh = juce::jmin (r.gh, (float) rows);
    r.gx = clampToRange (r.gx, 0.0f, (float) cols - r.gw);
    r.gy = clampToRange (r.gy, 0.0f, (float) rows - r.gh);
    return r;
}

GridRect sanitiseReadGridRect (GridRect r, GridRect defaults, int cols, int rows,
                               float minCellsW, float minCellsH)
{
    const auto finiteOr = [] (float v, float fallback) { return std::isfinite (v) ? v : fallback; };

    // Non-finite values are replaced before any clamping, since comparisons with NaN are false and
    // would give arbitrary results.
    r.gx = finiteOr (r.gx, defaults.gx);
    r.gy = finiteOr (r.gy, defaults.gy);
    r.gw = finiteOr (r.gw, defaults.gw);
    r.gh = finiteOr (r.gh, defaults.gh);

    // The minimum is raised to minReadCells and then capped at the grid, so that the range below
    // is never inverted: a minimum of 3 cells on a grid of 2 columns becomes 2.
    const auto minW = juce::jmin (juce::jmax (minCellsW, Limits::minReadCells), (float) cols);
    const auto minH = juce::jmin (juce::jmax (minCellsH, Limits::minReadCells), (float) rows);
    r.gw = clampToRange (r.gw, minW, (float) cols);
    r.gh = clampToRange (r.gh, minH, (float) rows);
    return clampIntoGrid (r, cols, rows);
}

GuideResult computeGuides (juce::Rectangle<float> dragged, int resizeEdges,
                           float canvasWidth, float canvasHeight,
                           const std::vector<juce::Rectangle<float>>& candidates,
                           const std::vector<juce::Rectangle<float>>& others)
{
    GuideResult result;
    auto x = dragged.getX(), y = dragged.getY(), w = dragged.getWidth(), h = dragged.getHeight();

    const auto vCands = verticalCandidates (dragged, canvasWidth, canvasHeight, candidates);
    const auto hCands = horizontalCandidates (dragged, canvasWidth, canvasHeight, candidates);

    if (resizeEdges == 0)
    {
        // All three probes are read before x changes, so one offset moves the frame as a whole and
        // its width is kept. At most one guide is added per axis.
        x += findSnapOffset (vCands, { x, x + w / 2.0f, x + w }, true, result.guides);
        y += findSnapOffset (hCands, { y, y + h / 2.0f, y + h }, false, result.guides);
        // Runs on the already snapped position, and has the last word on x when it finds two
        // nearly equal gaps.
        applyEqualSpacing (x, y, w, h, candidates, result.spacing);
    }
    else
    {
        if ((resizeEdges & leftEdge) != 0)
        {
            // The right edge is remembered first so that it stays put while x snaps; the width is
            // whatever remains, never below zero.
            const auto right = x + w;
            x += findSnapOffset (vCands, { x }, true, result.guides);
            w = juce::jmax (right - x, 0.0f);
        }

        if ((resizeEdges & rightEdge) != 0)
        {
            const auto right = x + w + findSnapOffset (vCands, { x + w }, true, result.guides);
            // If snapping carries the right edge past the left one, x follows it and the width
            // becomes zero instead of negative.
            x = juce::jmin (right, x);
            w = right - x;
        }

        if ((resizeEdges & topEdge) != 0)
        {
            const auto bottom = y + h;
            y += findSnapOffset (hCands, { y }, false, result.guides);
            h = juce::jmax (bottom - y, 0.0f);
        }

        if ((resizeEdges & bottomEdge) != 0)
        {
            const auto bottom = y + h + findSnapOffset (hCands, { y + h }, false, result.guides);
            y = juce::jmin (bottom, y);
            h = bottom - y;
        }

        const bool horizontal = (resizeEdges & (leftEdge | rightEdge)) != 0;
        const bool vertical = (resizeEdges & (topEdge | bottomEdge)) != 0;

        for (const auto& other : others)
        {
            // Equal sizes are tried after the guides and only on an axis being resized. They add
            // no guide or mark to the result.
            if (horizontal && std::abs (w - other.getWidth()) <= Limits::equalSizeTolerance)
            {
                // With the left edge grabbed the right edge must not move, so x takes up the
                // difference: x = 50 and w = 97 against a width of 100 give x = 47.
                if ((resizeEdges & leftEdge) != 0)
                    x = x + w - other.getWidth();

                w = other.getWidth();
            }

            if (vertical && std::abs (h - other.getHeight()) <= Limits::equalSizeTolerance)
            {
                if ((resizeEdges & topEdge) != 0)
                    y = y + h - other.getHeight();

                h = other.getHeight();
            }
        }
    }

    result.bounds = { x, y, w, h };
    return result;
}

float alignedGx (int mode, float gw, int cols)
{
    // Negative when the frame is wider than the grid; every mode then returns 0.
    const auto spare = (float) cols - gw;

    if (mode == 0)
        return 0.0f;

    if (mode == 1)
        return clampToRange (spare * 0.5f, 0.0f, spare);

    return juce::jmax (spare, 0.0f);
}

std::vector<GridRect> distribute (const std::vector<GridRect>& frames, bool vertical, int cols, int rows)
{
    auto result = frames;
    const auto n = frames.size();

    if (n < 2)
        return result;

    const auto key = [&] (size_t i) { return vertical ? frames[i].gy : frames[i].gx; };
    std::vector<size_t> order (n);
    std::iota (order.begin(), order.end(), size_t { 0 });
    // Stable, so frames at the same position keep their input order and the result is predictable.
    std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return key (a) < key (b); });

    const auto extent = (float) (vertical ? rows : cols);
    const auto slot = extent / (float) n;

    for (size_t j = 0; j < n; ++j)
    {
        // order maps a slot to an input index; writing through it keeps the output in input order.
        auto& r = result[order[j]];
        // Frames are centred in equal slots and keep their sizes: three frames 2 wide on 12
        // columns have centres 2, 6 and 10, so gx is 1, 5 and 9. Frames larger than a slot can
        // overlap.
        const auto centre = ((float) j + 0.5f) * slot;

        if (vertical)
            r.gy = clampToRange (centre - r.gh / 2.0f, 0.0f, extent - r.gh);
        else
            r.gx = clampToRange (centre - r.gw / 2.0f, 0.0f, extent - r.gw);
    }

    return result;
}

std::vector<GridRect> tidyUp (const std::vector<GridRect>& frames, int cols, int rows)
{
    auto result = frames;
    const auto n = frames.size();

    if (n == 0)
        return result;

    // Rows at 0, 0.4 and 0.8 show why orderBy is needed: each neighbouring pair counts as one row,
    // but the first and last do not.
    const auto order = orderBy (n, [&] (size_t a, size_t b)
    {
        const auto& ra = frames[a];
        const auto& rb = frames[b];
        const auto dy = std::abs (ra.gy - rb.gy);
        return dy > 0.5f ? ra.gy < rb.gy : ra.gx < rb.gx;
    });

    // The smallest near-square tiling that holds all frames, with the row count rounded up. Five
    // frames give 3 columns and 2 rows, leaving the last tile empty.
    const auto c = juce::jmax (1, (int) std::ceil (std::sqrt ((double) n)));
    const auto r = ((int) n + c - 1) / c;
    const auto cw = (float) cols / (float) c;
    const auto ch = (float) rows / (float) r;

    for (size_t j = 0; j < n; ++j)
    {
        auto& f = result[order[j]];
        const auto col = (int) j % c;
        const auto row = (int) j / c;
        // A margin of 0.075 on each side plus 0.85 for the frame fills the tile exactly. Unlike
        // distribute, this replaces the frame's size: a tile 4 cells wide gives a frame 3.4 wide,
        // starting 0.3 in.
        f.gx = (float) col * cw + 0.075f * cw;
        f.gy = (float) row * ch + 0.075f * ch;
        f.gw = 0.85f * cw;
        f.gh = 0.85f * ch;
    }

    return result;
}

GridRect placeNewWidget (int defaultCols, int defaultRows, int cols, int rows)
{
    GridRect r;
    // The inner jmax keeps the upper limit at 1 or more, because jlimit needs a range that is not
    // inverted.
    r.gw = (float) juce::jlimit (1, juce::jmax (1, cols), defaultCols);
    r.gh = (float) juce::jlimit (1, juce::jmax (1, rows), defaultRows);
    const auto spareX = juce::jmax ((float) cols - r.gw, 0.0f);
    const auto spareY = juce::jmax ((float) rows - r.gh, 0.0f);
    // The centre need not fall on a cell boundary: 3 columns on a grid of 12 start at 4.5.
    r.gx = clampToRange (((float) cols - r.gw) * 0.5f, 0.0f, spareX);
    r.gy = clampToRange (((float) rows - r.gh) * 0.5f, 0.0f, spareY);
    return r;
}

GridRect placeDuplicate (GridRect source, int cols, int rows)
{
    GridRect r = source;
    // Each axis clamps separately, so a source already against the right border is offset only
    // downwards, and one in the bottom right corner gets a duplicate at its own position.
    r.gx = clampToRange (source.gx + 1.0f, 0.0f, (float) cols - source.gw);
    r.gy = clampToRange (source.gy + 1.0f, 0.0f, (float) rows - source.gh);
    return r;
}
}
