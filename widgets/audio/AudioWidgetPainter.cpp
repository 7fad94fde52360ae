#include "widgets/audio/AudioWidgetPainter.h"

#include "ui/OpaqueFrame.h"
#include "ui/RasterWide.h"

namespace
{
    // Whether some tile of the picture holds no pixel at all: laid down over a flat backdrop,
    // such a tile would be left out and show whatever lies under the widget.
    bool hasEmptyTile (const juce::Image& picture)
    {
        if (! picture.isValid() || picture.getFormat() != juce::Image::ARGB)
            return true;

        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
        constexpr int tile = TileComposite::tileSize;

        for (int y = 0; y < pixels.height; y += tile)
        {
            for (int x = 0; x < pixels.width; x += tile)
            {
                bool empty = true;
                for (int row = y; row < juce::jmin (y + tile, pixels.height) && empty; ++row)
                {
                    const auto* p = reinterpret_cast<const std::uint32_t*> (pixels.getLinePointer (row)) + x;
                    for (int i = 0; i < juce::jmin (tile, pixels.width - x) && empty; ++i)
                        empty = (p[i] >> 24) == 0;
                }

                if (empty)
                    return true;
            }
        }

        return false;
    }
}

bool AudioWidgetPainter::begin (juce::Graphics& g, VizWidget& widget, const PaintKey& backgroundKey,
                                const PaintKey& frameKey)
{
    // Over a flat backdrop every pixel of the widget's area is laid down opaque (see draw).
    widget.setCoversItsAreaOverAFlatBackdrop (true);
    scale = getPaintScale (g);
    backgroundStale = background.needsRedraw ({ widget.getWidth(), widget.getHeight() }, scale, backgroundKey);

    // A scaled frame is resampled at its edges, where it would mix with the colour composed in.
    const auto backdrop = scale == 1.0f ? getFlatBackdropContext() : std::nullopt;
    const auto newBackdropPixel = backdrop.has_value() ? backdrop->getPixelARGB().getNativeARGB() : 0u;
    const bool backdropChanged = newBackdropPixel != backdropPixel;
    backdropPixel = newBackdropPixel;

    const auto& image = background.getImage();
    const bool sizeChanged = ! frame.isValid() || frame.getWidth() != image.getWidth() || frame.getHeight() != image.getHeight();

    if (sizeChanged)
    {
        frame = juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        opaqueFrame = makeOpaqueView (frame);
    }

    const bool stale = backgroundStale || sizeChanged || backdropChanged || ! frameValid || frameKey != lastFrameKey;
    lastFrameKey = frameKey;
    frameValid = true;
    return stale;
}

void AudioWidgetPainter::drawBackground (const std::function<void (juce::Graphics&)>& painter)
{
    background.redraw (painter);
    backgroundStale = false;
    backgroundHasEmptyTiles = hasEmptyTile (background.getImage());
}

juce::Image::BitmapData& AudioWidgetPainter::startFrame()
{
    ++frameRenders;
    pixels.emplace (frame, juce::Image::BitmapData::readWrite);
    Raster::copyImage (*pixels, background.getImage());
    return *pixels;
}

void AudioWidgetPainter::endFrame()
{
    // Over a flat backdrop only the tiles JUCE would blend need the colour composed in: empty
    // tiles are still left out and opaque ones filled, so the pixels on screen stay the same.
    if (backdropPixel != 0 && pixels.has_value())
    {
        tiles.analyse (frame);
        for (const auto& r : tiles.getBlendedArea())
            RasterWide::composeOverColour (*pixels, Raster::pixelFromNative (backdropPixel), r);

        pixels.reset();
        return;
    }

    pixels.reset();
    tiles.analyse (frame);
}

void AudioWidgetPainter::draw (juce::Graphics& g) const
{
    // Tiles only where frame pixels are the target's pixels; a scaled frame is drawn whole.
    if (scale != 1.0f)
    {
        drawPicture (g, frame, scale, {});
        return;
    }

    if (backdropPixel == 0 || ! opaqueFrame.isValid())
    {
        tiles.draw (g, frame, 0, 0);
        return;
    }

    // What lies under the widget may not have been filled (the canvas leaves out the areas that
    // widgets cover): tiles left out as empty get the backdrop's colour here. Only a background
    // with an empty tile can give a frame one, and the usual plate covers every tile.
    if (backgroundHasEmptyTiles)
    {
        g.setColour (juce::Colour (Raster::pixelFromNative (backdropPixel)));
        g.fillRect (frame.getBounds());
    }

    tiles.draw (g, opaqueFrame, 0, 0);
}

//==============================================================================
bool ColourRamp::needsRebuild (int size, const PaintKey& newKey)
{
    size = juce::jmax (0, size);

    if (valid && (int) entries.size() == size && newKey.get() == key)
        return false;

    entries.resize ((size_t) size);
    key = newKey.get();
    valid = true;
    return true;
}

void ColourRamp::fillFromGradient (const juce::ColourGradient& gradient, float from, float to, float pixelScale)
{
    // Entry i is the pixel whose centre is at (i + 0.5) / scale in the widget's units.
    const float span = to - from;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const float position = ((float) i + 0.5f) / pixelScale;
        const double t = std::abs (span) < 1.0e-6f ? 0.0 : (double) juce::jlimit (0.0f, 1.0f, (position - from) / span);
        entries[i] = gradient.getColourAtPosition (t).getPixelARGB();
    }
}

//==============================================================================
namespace AudioWidgetRaster
{
    void glowRoundedRectangle (ShadowStyle& glow, juce::Image::BitmapData& pixels, float scale,
                               juce::Rectangle<int> cacheArea, int featherPixels, juce::Colour colour, float size,
                               juce::Rectangle<float> rect, float cornerRadius)
    {
        glow.setCacheArea (cacheArea, featherPixels);
        glow.configure (colour, size);
        auto& field = glow.beginGlowInto (scale);
        const auto toShape = glow.getGlowShapeTransform();
        field.getRaster().addRoundedRectangle (rect.transformedBy (toShape), cornerRadius * toShape.mat00);
        field.getRaster().resolveInto (field.getShapePlane());
        glow.finishGlowInto (pixels);
    }

    void fillRoundedRectangle (juce::Image::BitmapData& pixels, CoverageRaster& raster, CoveragePlane& plane,
                               juce::Rectangle<float> rect, float cornerRadius, juce::PixelARGB colour)
    {
        plane.setSize (pixels.width, pixels.height);
        raster.setSize (pixels.width, pixels.height);
        raster.addRoundedRectangle (rect, cornerRadius);
        raster.resolveInto (plane);
        Raster::blendPlane (pixels, plane, colour);
    }
}
