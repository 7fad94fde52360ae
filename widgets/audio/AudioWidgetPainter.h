#pragma once

#include "canvas/VizWidget.h"
#include "ui/Glow.h"
#include "ui/PaintCache.h"
#include "ui/Raster.h"
#include "ui/TileComposite.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// How an audio widget paints a large area every frame cheaply. What does not move (the plate,
// grids, scales, labels, tracks) is a background picture drawn once per size, look and setting;
// each frame starts as a copy of it, the moving parts are drawn into that copy with our own
// raster code, and the result is one image for the graphics context, laid down tile by tile so
// that its empty and flat parts cost a fill instead of a per-pixel blend. A paint whose content
// has not changed since the last one (another part of the window was repainted) only draws that image.
// When the frame behind the widget hands it the opaque pixels it stands on (a flat colour, or a
// backdrop picture), the tiles to be blended are composed over them here and go to JUCE as an
// opaque picture: the same pixels for about a third of JUCE's blend.
class AudioWidgetPainter
{
public:
    // Starts a paint: true when the frame must be drawn again because the background key, the
    // frame key, the size or the pixel scale changed; call drawBackground (when needsBackground)
    // and startFrame ... endFrame then. Always finish with draw.
    bool begin (juce::Graphics& g, VizWidget& widget, const PaintKey& backgroundKey, const PaintKey& frameKey);

    bool needsBackground() const noexcept { return backgroundStale; }
    void drawBackground (const std::function<void (juce::Graphics&)>& painter);

    // The frame's pixels, a copy of the background; its pixels are the widget's units times getScale().
    juce::Image::BitmapData& startFrame();
    void endFrame();

    void draw (juce::Graphics& g) const;

    float getScale() const noexcept { return scale; }
    juce::Rectangle<int> getPixelBounds() const noexcept { return { frame.getWidth(), frame.getHeight() }; }

    // Widget units to frame pixels.
    juce::Rectangle<float> toPixels (juce::Rectangle<float> r) const noexcept { return r * scale; }
    juce::Point<float> toPixels (juce::Point<float> p) const noexcept { return p * scale; }

    // How often the frame and the background were drawn (tests use them to see the caches at work).
    int getFrameRenderCount() const noexcept { return frameRenders; }
    int getBackgroundRenderCount() const noexcept { return background.getRedrawCount(); }

    // How the last frame is laid down, for tests and benchmarks.
    const TileComposite& getTiles() const noexcept { return tiles; }

private:
    CachedPicture background;
    juce::Image frame;
    juce::Image composedFrame;  // the frame's blended tiles composed over its backdrop (made when first needed)
    juce::Image opaqueFrame;    // those seen as an opaque picture
    TileComposite tiles;
    std::uint32_t backdropPixel = 0;  // the flat backdrop's native pixel, 0 for none
    juce::Image backdropPicture;      // or the picture behind, held so that its identity stays its own
    juce::Image backdropPictureView;  // the same seen as an opaque picture
    juce::Point<int> backdropOffset;  // where the widget's top-left lies in it

    bool composesOverBackdrop() const noexcept { return backdropPixel != 0 || backdropPicture.isValid(); }
    bool takeBackdrop (const VizWidget& widget);
    bool backgroundHasEmptyTiles = false;
    std::optional<juce::Image::BitmapData> pixels;
    PaintKey lastFrameKey;
    bool frameValid = false;
    bool backgroundStale = false;
    float scale = 1.0f;
    int frameRenders = 0;
};

// Colours by row or column of a frame, rebuilt only when what they come from changes.
class ColourRamp
{
public:
    // True when the ramp must be filled again for this many entries and key.
    bool needsRebuild (int size, const PaintKey& key);

    juce::PixelARGB* data() noexcept { return entries.data(); }
    int size() const noexcept { return (int) entries.size(); }

    // Fills every entry from a gradient between two coordinates of the ramp's axis, as a
    // gradient fill would colour that row or column.
    void fillFromGradient (const juce::ColourGradient& gradient, float from, float to, float pixelScale);

private:
    std::vector<juce::PixelARGB> entries;
    std::uint64_t key = 0;
    bool valid = false;
};

// Shapes the meters draw into their frames.
namespace AudioWidgetRaster
{
    // The glow of a rounded rectangle given in widget units, its cache area and feather as
    // ShadowStyle takes them, drawn into a frame whose pixels are those units times scale.
    void glowRoundedRectangle (ShadowStyle& glow, juce::Image::BitmapData& pixels, float scale,
                               juce::Rectangle<int> cacheArea, int featherPixels, juce::Colour colour, float size,
                               juce::Rectangle<float> rect, float cornerRadius);

    // A rounded rectangle given in frame pixels, filled in one colour through a raster and a plane
    // the widget keeps.
    void fillRoundedRectangle (juce::Image::BitmapData& pixels, CoverageRaster& raster, CoveragePlane& plane,
                               juce::Rectangle<float> rect, float cornerRadius, juce::PixelARGB colour);
}
