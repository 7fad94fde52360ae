/*
 * Turns a window size and the editor's state into rectangles and visibility flags, without
 * touching a component. layOut works with running edges: the right-hand buttons push r leftwards,
 * the source controls share what remains after the wordmark, and the bars then reduce the height H
 * left for the canvas. Whatever it does not place keeps an empty rectangle and visible = false.
 * The other functions fit the backdrop picture to its image and keep the window's size and
 * position within bounds.
 */
#include "editor/EditorLayout.h"

#include "engine/EngineConfig.h"

#include <cmath>

namespace EditorLayout
{
HeaderLooks getHeaderLooks (int w, bool standalone) noexcept
{
    // Narrow (below 620) implies compact (below 1040): at 500 both groups of flags apply, at 800
    // only the compact ones, at 1040 neither.
    const auto narrow = isNarrow (w);
    const auto compact = isCompact (w);

    HeaderLooks looks {};
    looks.settingsShown = ! narrow;
    looks.fullScreenShown = standalone && ! narrow;
    looks.moreShown = narrow;
    looks.saveIconOnly = narrow;
    looks.layoutIconOnly = compact;
    looks.pluginIconOnly = compact;
    looks.pluginHasDot = compact;
    looks.midiIconOnly = compact;
    looks.audioIconOnly = compact;
    looks.wordmarkShown = ! narrow;
    return looks;
}

Result layOut (const Input& in)
{
    Result res;
    const auto w = in.width;
    const auto h = in.height;
    const auto narrow = isNarrow (w);
    const auto compact = isCompact (w);
    const auto looks = getHeaderLooks (w, in.standalone);
    const auto F = in.wordmarkWidth;

    res.headerArea = { 0, 0, w, juce::jmin (h, headerHeight) };
    auto H = h - res.headerArea.getHeight();
    // Centres the 28-pixel buttons vertically, which gives 9 in a header of the full 46 pixels.
    const auto y0 = res.headerArea.getY() + (res.headerArea.getHeight() - buttonHeight) / 2;

    auto square = [&] (int x) { return juce::Rectangle<int> (x, y0, buttonHeight, buttonHeight); };

    // Right-hand buttons, from the right edge towards the left.
    auto r = w - 12;
    if (looks.moreShown)
    {
        res.more = { square (w - 40), true };
        r = w - 46;
    }

    // Each square moves r by 34, its 28 pixels and a gap of 6. A hidden button takes no room, so
    // the order of the calls below is the order on screen from right to left.
    auto placeSquare = [&] (Placed& p, bool shown)
    {
        if (! shown)
            return;
        p = { square (r - buttonHeight), true };
        r -= 34;
    };

    placeSquare (res.settings, looks.settingsShown);
    placeSquare (res.fullScreen, looks.fullScreenShown);
    placeSquare (res.focus, true);
    r -= 7;

    // The button's right edge sits at r, and r moves to 6 pixels left of it, ready for the next
    // one.
    auto placeEndingAtR = [&] (Placed& p, int width)
    {
        p = { { r - width, y0, width, buttonHeight }, true };
        r = p.bounds.getX() - 6;
    };

    placeEndingAtR (res.edit, juce::jmax (56, in.editPreferred));

    if (in.layoutDirty)
        placeEndingAtR (res.save, juce::jmax (narrow ? 30 : 52, in.savePreferred));

    {
        const auto wanted = juce::jmax (compact ? 40 : 110, in.layoutPreferred);
        // Caps the Layout button so that it does not grow over the left-hand controls. In a narrow
        // window the extra 156 keeps its left edge at F + 265 or beyond, which leaves A at least
        // 110 unless the floor of 40 takes over.
        const auto room = juce::jmax (40, r - F - 109 - (narrow ? 156 : 0));
        placeEndingAtR (res.layout, juce::jmin (wanted, room));
    }

    // Source controls on the left, after the mark and wordmark.
    res.sourceSelector = { { F + 25, y0, 108, buttonHeight }, true };
    // Room for the source buttons, from F + 141 (8 past the selector) to 8 short of r. A
    // standalone window 1100 wide with F = 100, no Save button and preferred widths of 0 ends with
    // r = 801, so A = 552.
    const auto A = r - F - 149;
    res.compactSources = false;

    auto at = [&] (int x, int width) { return juce::Rectangle<int> (x, y0, width, buttonHeight); };

    if (in.sourceMode == 2)
    {
        const auto plugW = juce::jmax (compact ? 34 : 120, in.pluginPreferred);
        const auto instW = juce::jmax (compact ? 34 : 120, in.instrumentPreferred);
        const auto sliderMax = compact ? 64 : 160;
        // The 80 is the mode selector's 72 and a gap of 8; 72 or 168 is the slider at its full
        // width and another gap. A 120-pixel instrument button in a wide window needs 80 + 120 +
        // 168 = 368.
        const auto needed = 80 + (in.pluginMode == 1 ? plugW : instW + (compact ? 72 : 168));

        if (A >= needed)
        {
            res.pluginModeSelector = { at (F + 141, 72), true };

            if (in.pluginMode == 1)
            {
                const auto p = juce::jmin (plugW, juce::jmax (24, r - 8 - (F + 221)));
                res.pluginButton = { at (F + 221, p), true };

                if (! compact)
                {
                    const auto openW = juce::jmax (46, in.openPreferred);
                    const auto scanW = juce::jmax (40, in.scanPreferred);

                    // Open and Scan appear as a pair or not at all: the test is whether Scan's
                    // right edge stays within r.
                    if (F + p + openW + 237 + scanW <= r)
                    {
                        res.openButton = { at (F + p + 229, openW), true };
                        res.openEnabled = in.pluginLoaded;
                        res.scanButton = { at (F + p + openW + 237, scanW), true };
                    }
                }
            }
            else
            {
                const auto i = juce::jmin (instW, juce::jmax (24, r - 8 - (F + 221)));
                res.instrumentButton = { at (F + 221, i), true };
                const auto sx = F + 229 + i;
                res.volumeSlider = { at (sx, juce::jmin (sliderMax, juce::jmax (24, r - 8 - sx))), true };
            }
        }
        else if (A < 34)
        {
            // Not even the smallest icon button fits, so only the source selector is placed and
            // the flag reports it.
            res.compactSources = true;
        }
        else if (in.pluginMode == 1)
        {
            // The mode selector gives way first; the button takes its place and may shrink down to
            // A.
            res.pluginButton = { at (F + 141, juce::jmin (A, plugW)), true };
        }
        else
        {
            res.instrumentButton = { at (F + 141, juce::jmin (A, instW)), true };
        }
    }
    else
    {
        const auto midi = in.sourceMode == 0;
        const auto wanted = midi ? juce::jmax (compact ? 44 : 150, in.midiInPreferred)
                                 : juce::jmax (compact ? 44 : 160, in.audioPreferred);

        auto& button = midi ? res.midiInButton : res.audioButton;

        if (A < 34)
            res.compactSources = true;
        else
            button = { at (F + 141, juce::jmin (A, wanted)), true };
    }

    // Bars and the canvas below the header.
    auto top = res.headerArea.getBottom();

    if (in.editMode)
    {
        res.editBarArea = { 0, top, w, juce::jmin (H, editBarHeight) };
        H -= res.editBarArea.getHeight();
        top = res.editBarArea.getBottom();
    }

    if (in.statusBarVisible)
    {
        // Each bar is limited to the height still free. With h = 740 and both bars shown, top is
        // 90, the status bar starts at 692 and the canvas gets 602.
        const auto sh = juce::jmin (H, statusBarHeight);
        res.statusBarArea = { 0, top + H - sh, w, sh };
        H -= sh;
    }

    res.overlayArea = { 0, top, w, H };
    res.canvas = { 0, top, w, H };

    if (in.paletteVisible)
        res.palette = { { 14, top + 14, 210, juce::jmin (H - 28, in.palettePreferredHeight) }, true };

    if (in.inspectorVisible)
    {
        if (narrow)
        {
            // In a narrow window the inspector lies along the bottom and takes at most 62% of the
            // canvas height, for example 372 of 600.
            const auto ih = juce::jmin ((int) ((double) H * 0.62), in.inspectorPreferredHeight);
            res.inspector = { { 10, top + H - ih - 10, juce::jmax (180, w - 20), ih }, true };
        }
        else
        {
            res.inspector = { { w - 276, top + 14, 262, in.inspectorPreferredHeight }, true };
        }
    }

    return res;
}

Result layOutFocusMode (int width, int height)
{
    Result res;
    res.canvas = { 0, 0, width, height };
    res.overlayArea = res.canvas;
    res.focus = { { width - 40, 8, buttonHeight, buttonHeight }, true };
    return res;
}

juce::Rectangle<float> getBackdropPlacement (int sourceW, int sourceH, int destW, int destH, int fit)
{
    const juce::Rectangle<float> dest (0.0f, 0.0f, (float) destW, (float) destH);
    const juce::Rectangle<float> source (0.0f, 0.0f, (float) sourceW, (float) sourceH);

    namespace Fit = EngineConfig::BackdropFit;

    if (fit == Fit::tile || sourceW <= 0 || sourceH <= 0)
        return dest;

    // A 400 x 200 picture in a 200 x 200 image becomes 200 x 100 at y = 50 with Fit, and stays 400
    // x 200 at x = -100 with Fill. Unknown fit values act as Fill.
    const auto flags = fit == Fit::fit ? juce::RectanglePlacement::centred
                     : fit == Fit::stretch ? juce::RectanglePlacement::stretchToFit
                                           : juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination;
    return juce::RectanglePlacement (flags).appliedTo (source, dest);
}

juce::Rectangle<float> getBackdropDimArea (int sourceW, int sourceH, int destW, int destH, int fit)
{
    const juce::Rectangle<float> dest (0.0f, 0.0f, (float) destW, (float) destH);
    if (fit == EngineConfig::BackdropFit::tile)
        return dest;

    const auto placed = getBackdropPlacement (sourceW, sourceH, destW, destH, fit);
    // Fill can reach past the image's edges, so the dimmed part is cut back to the image.
    const auto clipped = placed.getIntersection (dest);
    if (clipped.getWidth() < 0.0f || clipped.getHeight() < 0.0f)
        return {};
    return clipped;
}

juce::uint8 getBackdropDimAlpha (float dim) noexcept
{
    // NaN and both infinities count as no dimming, so they never reach the rounding below.
    if (! std::isfinite (dim) || dim <= 0.0f)
        return 0;
    if (dim >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (dim * 255.0f);
}

juce::Point<int> clampWindowSize (int w, int h, juce::Rectangle<int> limits) noexcept
{
    const auto minW = limits.getX(), minH = limits.getY();
    // Raises a maximum that lies below its minimum, since jlimit needs its limits in order.
    const auto maxW = juce::jmax (minW, limits.getWidth()), maxH = juce::jmax (minH, limits.getHeight());
    return { juce::jlimit (minW, maxW, w), juce::jlimit (minH, maxH, h) };
}

juce::Rectangle<int> getWindowSizeLimits (juce::Rectangle<int> area) noexcept
{
    const auto maxW = area.isEmpty() ? 1920 : juce::jmax (1920, area.getWidth());
    const auto maxH = area.isEmpty() ? 1080 : juce::jmax (1080, area.getHeight());
    return { minWidth, minHeight, maxW, maxH };
}

juce::Point<int> keepOnScreen (juce::Rectangle<int> win, juce::Rectangle<int> area) noexcept
{
    auto x = win.getX(), y = win.getY();

    // A window that fits is pulled back from the right edge: 1100 wide at x = 1500 on a 1920-pixel
    // area moves to 820. One that is too wide, or starts left of the area, goes to the area's left
    // edge. The vertical axis works the same way.
    if (win.getWidth() <= area.getWidth() && x >= area.getX())
        x = juce::jmin (x, area.getRight() - win.getWidth());
    else
        x = area.getX();

    if (win.getHeight() <= area.getHeight() && y >= area.getY())
        y = juce::jmin (y, area.getBottom() - win.getHeight());
    else
        y = area.getY();

    return { x, y };
}
}
