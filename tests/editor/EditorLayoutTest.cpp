/*
 * Checks the arithmetic that places the editor's header, bars, panels and canvas, without opening
 * a window. A layout test fills an Input, passes it to layOut and compares the returned rectangles
 * with exact pixels, so a changed margin or width has to be changed here too. The last tests cover
 * backdrop dimming, window size limits and keeping a window on screen, which work on plain numbers
 * and rectangles. No state is shared between tests.
 */
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

using namespace EditorLayout;

namespace
{
    // Describes a standalone window with label widths fixed by hand, so the expected pixels do not
    // depend on fonts. The wordmark gets 8 px in a narrow header and 92 otherwise, and the source
    // controls are placed relative to it. Fields not set here keep Input's defaults, which some
    // tests rely on to get the plug-in button.
    Input makeInput (int w, int h = 740)
    {
        Input in;
        in.width = w;
        in.height = h;
        in.standalone = true;
        in.wordmarkWidth = isNarrow (w) ? 8 : 92;
        in.editPreferred = 50;
        in.savePreferred = 48;
        in.layoutPreferred = 80;
        in.pluginPreferred = 100;
        in.instrumentPreferred = 100;
        in.openPreferred = 44;
        in.scanPreferred = 50;
        in.midiInPreferred = 90;
        in.audioPreferred = 90;
        return in;
    }
}

// With F at 92 the left side is a chain with 8 px gaps: the source selector covers 117 to 225, the
// mode selector 233 to 305, and the instrument button starts at 313.
TEST (EditorLayout, WideHeaderWithInternalInstrument)
{
    auto in = makeInput (1100);
    in.pluginMode = 0;
    const auto r = layOut (in);
    const auto F = in.wordmarkWidth;

    EXPECT_EQ (r.headerArea, juce::Rectangle<int> (0, 0, 1100, 46));
    EXPECT_EQ (r.sourceSelector.bounds, juce::Rectangle<int> (F + 25, 9, 108, 28));
    EXPECT_EQ (r.pluginModeSelector.bounds, juce::Rectangle<int> (F + 141, 9, 72, 28));
    EXPECT_TRUE (r.instrumentButton.visible);
    EXPECT_EQ (r.instrumentButton.bounds.getX(), F + 221);
    EXPECT_EQ (r.instrumentButton.bounds.getWidth(), 120);
    EXPECT_EQ (r.volumeSlider.bounds.getX(), r.instrumentButton.bounds.getRight() + 8);
    EXPECT_EQ (r.volumeSlider.bounds.getWidth(), 160);
    EXPECT_FALSE (r.pluginButton.visible);

    // Right side, from the right: settings, full screen, focus, then EDIT and Layout.
    EXPECT_EQ (r.settings.bounds, juce::Rectangle<int> (1060, 9, 28, 28));
    EXPECT_EQ (r.fullScreen.bounds.getX(), 1026);
    EXPECT_EQ (r.focus.bounds.getX(), 992);
    // Three 28 px icon buttons with 6 px gaps take 3 * 34 = 102 px. A further 7 px separate them
    // from EDIT, which therefore spans 923 to 979.
    EXPECT_EQ (r.edit.bounds, juce::Rectangle<int> (1088 - 102 - 7 - 56, 9, 56, 28));
    EXPECT_FALSE (r.save.visible);
    EXPECT_EQ (r.layout.bounds.getRight(), r.edit.bounds.getX() - 6);
    EXPECT_EQ (r.layout.bounds.getWidth(), 110);
    EXPECT_FALSE (r.more.visible);

    EXPECT_EQ (r.canvas, juce::Rectangle<int> (0, 46, 1100, 740 - 46 - 48));
    EXPECT_EQ (r.statusBarArea, juce::Rectangle<int> (0, 740 - 48, 1100, 48));
}

TEST (EditorLayout, ExternalPluginShowsOpenAndScanOnlyWhenWide)
{
    auto in = makeInput (1300);
    in.pluginLoaded = true;
    auto r = layOut (in);
    EXPECT_TRUE (r.pluginButton.visible);
    EXPECT_TRUE (r.openButton.visible);
    EXPECT_TRUE (r.openEnabled);
    EXPECT_TRUE (r.scanButton.visible);
    EXPECT_EQ (r.openButton.bounds.getX(), r.pluginButton.bounds.getRight() + 8);
    EXPECT_EQ (r.scanButton.bounds.getX(), r.openButton.bounds.getRight() + 8);

    in.pluginLoaded = false;
    EXPECT_FALSE (layOut (in).openEnabled);

    // Compact width: no Open and Scan even with a plug-in loaded.
    auto narrowIn = makeInput (900);
    narrowIn.pluginLoaded = true;
    r = layOut (narrowIn);
    EXPECT_TRUE (r.pluginButton.visible);
    EXPECT_FALSE (r.openButton.visible);
    EXPECT_FALSE (r.scanButton.visible);
    const auto looks = getHeaderLooks (900, true);
    EXPECT_TRUE (looks.pluginIconOnly);
    EXPECT_TRUE (looks.pluginHasDot);
    EXPECT_TRUE (looks.layoutIconOnly);
    EXPECT_TRUE (looks.wordmarkShown);
}

// The 28 px overflow button takes the right edge, at 600 - 12 - 28 = 560, in place of settings and
// full screen, and focus moves next to it. With the wordmark at 8 the source selector starts at 8
// + 25 = 33.
TEST (EditorLayout, NarrowHeader)
{
    auto in = makeInput (600);
    in.layoutDirty = true;
    in.savePreferred = 28;
    const auto r = layOut (in);
    const auto looks = getHeaderLooks (600, true);

    EXPECT_TRUE (r.more.visible);
    EXPECT_EQ (r.more.bounds.getX(), 560);
    EXPECT_FALSE (r.settings.visible);
    EXPECT_FALSE (r.fullScreen.visible);
    EXPECT_EQ (r.focus.bounds.getX(), 554 - 28);
    EXPECT_TRUE (looks.saveIconOnly);
    EXPECT_TRUE (looks.layoutIconOnly);
    EXPECT_FALSE (looks.wordmarkShown);
    EXPECT_TRUE (r.save.visible);
    EXPECT_EQ (r.save.bounds.getWidth(), 30);
    EXPECT_EQ (r.sourceSelector.bounds.getX(), 33);
}

TEST (EditorLayout, PluginNeverGetsFullScreen)
{
    auto in = makeInput (1100);
    in.standalone = false;
    const auto r = layOut (in);
    EXPECT_FALSE (r.fullScreen.visible);
    EXPECT_EQ (r.focus.bounds.getX(), 1026);
}

TEST (EditorLayout, SourceControlsCollapseWhenThereIsNoRoom)
{
    // At 460 px with an ordinary EDIT label the plug-in button still fits, cut to the room left.
    auto small = makeInput (460);
    auto r0 = layOut (small);
    EXPECT_FALSE (r0.compactSources);
    EXPECT_EQ (r0.layout.bounds.getWidth(), 40);
    EXPECT_EQ (r0.pluginButton.bounds, juce::Rectangle<int> (8 + 141, 9, 100, 28));

    // A wide EDIT label leaves under 34 px: only the source selector stays.
    for (int mode : { 0, 1, 2 })
    {
        auto in = makeInput (460);
        in.editPreferred = 150;
        in.sourceMode = mode;
        const auto r = layOut (in);
        EXPECT_TRUE (r.compactSources) << mode;
        EXPECT_TRUE (r.sourceSelector.visible);
        EXPECT_FALSE (r.midiInButton.visible || r.audioButton.visible || r.pluginButton.visible);
    }

    auto in = makeInput (1100);
    in.sourceMode = 0;
    auto r = layOut (in);
    EXPECT_FALSE (r.compactSources);
    EXPECT_EQ (r.midiInButton.bounds, juce::Rectangle<int> (in.wordmarkWidth + 141, 9, 150, 28));
    in.sourceMode = 1;
    r = layOut (in);
    EXPECT_EQ (r.audioButton.bounds.getWidth(), 160);
}

TEST (EditorLayout, BarsPanelsAndFocusMode)
{
    auto in = makeInput (1100, 740);
    in.editMode = true;
    in.statusBarVisible = false;
    in.paletteVisible = true;
    // Far taller than the canvas on purpose: the palette is cut to the canvas height less 14 px
    // above and below, 650 - 28 = 622, while the inspector's 222 fits and is kept.
    in.palettePreferredHeight = 2000;
    in.inspectorVisible = true;
    in.inspectorPreferredHeight = 222;
    auto r = layOut (in);
    EXPECT_EQ (r.editBarArea, juce::Rectangle<int> (0, 46, 1100, 44));
    EXPECT_TRUE (r.statusBarArea.isEmpty());
    EXPECT_EQ (r.canvas, juce::Rectangle<int> (0, 90, 1100, 650));
    EXPECT_EQ (r.palette.bounds, juce::Rectangle<int> (14, 104, 210, 650 - 28));
    EXPECT_EQ (r.inspector.bounds, juce::Rectangle<int> (1100 - 276, 104, 262, 222));

    // At this width the inspector leaves the right side and lies along the bottom with 10 px
    // margins, 480 wide with its top at 508.
    in.width = 500;
    r = layOut (in);
    EXPECT_EQ (r.inspector.bounds, juce::Rectangle<int> (10, 90 + 650 - 222 - 10, 480, 222));

    const auto f = layOutFocusMode (800, 600);
    EXPECT_EQ (f.canvas, juce::Rectangle<int> (0, 0, 800, 600));
    EXPECT_EQ (f.focus.bounds, juce::Rectangle<int> (760, 8, 28, 28));
    EXPECT_TRUE (f.headerArea.isEmpty());
}

TEST (EditorLayout, BackdropFitAndDim)
{
    // A 4:3 picture fitted into a 16:9 canvas leaves undimmed bars left and right.
    const auto dim = getBackdropDimArea (400, 300, 1600, 900, 1);
    // Fit takes the smaller of the scales 1600 / 400 = 4 and 900 / 300 = 3. The picture becomes
    // 1200 by 900, and the 400 px left over split into 200 on each side.
    EXPECT_FLOAT_EQ (dim.getHeight(), 900.0f);
    EXPECT_FLOAT_EQ (dim.getWidth(), 1200.0f);
    EXPECT_FLOAT_EQ (dim.getX(), 200.0f);
    // 0.5 * 255 is 127.5, which rounds up to 128. Values above 1 are clamped, and NaN has to be
    // caught before the conversion, since turning it into an integer is undefined in C++.
    EXPECT_EQ (getBackdropDimAlpha (0.5f), 128);
    EXPECT_EQ (getBackdropDimAlpha (1.5f), 255);
    EXPECT_EQ (getBackdropDimAlpha (0.0f), 0);
    EXPECT_EQ (getBackdropDimAlpha (std::numeric_limits<float>::quiet_NaN()), 0);

    // Fill covers and is clipped to the canvas; Tile and Stretch dim everything.
    EXPECT_EQ (getBackdropDimArea (400, 300, 1600, 900, 0), juce::Rectangle<float> (0, 0, 1600, 900));
    EXPECT_EQ (getBackdropDimArea (400, 300, 1600, 900, 2), juce::Rectangle<float> (0, 0, 1600, 900));
    EXPECT_EQ (getBackdropDimArea (400, 300, 1600, 900, 3), juce::Rectangle<float> (0, 0, 1600, 900));
}

// The limits rectangle is not a place on screen: x and y hold the smallest width and height, and
// its own width and height the largest. A small or empty display area still allows 1920 by 1080.
TEST (EditorLayout, WindowSizeRules)
{
    const auto limits = getWindowSizeLimits ({ 0, 0, 2560, 1400 });
    EXPECT_EQ (limits, juce::Rectangle<int> (460, 300, 2560, 1400));
    EXPECT_EQ (getWindowSizeLimits ({ 0, 0, 1280, 720 }), juce::Rectangle<int> (460, 300, 1920, 1080));
    EXPECT_EQ (getWindowSizeLimits ({}), juce::Rectangle<int> (460, 300, 1920, 1080));

    EXPECT_EQ (clampWindowSize (100, 5000, limits), juce::Point<int> (460, 1400));
    EXPECT_EQ (clampWindowSize (1200, 800, limits), juce::Point<int> (1200, 800));

    const juce::Rectangle<int> area (0, 0, 1920, 1080);
    // Just a position comes back, so the window keeps its size: 1920 - 800 = 1120 and 1080 - 600 =
    // 480. A window wider than the area cannot fit, so its left edge goes to 0 and the right side
    // hangs over.
    EXPECT_EQ (keepOnScreen ({ 1500, 900, 800, 600 }, area), juce::Point<int> (1120, 480));
    EXPECT_EQ (keepOnScreen ({ -50, 10, 800, 600 }, area), juce::Point<int> (0, 10));
    EXPECT_EQ (keepOnScreen ({ 100, 100, 2500, 600 }, area), juce::Point<int> (0, 100));
}
