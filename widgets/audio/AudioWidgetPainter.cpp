#include "widgets/audio/AudioWidgetPainter.h"

#include "ui/BackdropCompose.h"
#include "ui/OpaqueFrame.h"
#include "ui/RasterWide.h"

#include <type_traits>

namespace
{
    // The opaque backdrop (a picture seen as opaque, whose top-left lies at -offset, or else one
    // colour) drawn over an area of the widget.
    template <typename Area>
    void drawBackdropOver (juce::Graphics& g, const Area& area, const juce::Image& pictureView, juce::Point<int> offset,
                           std::uint32_t colourPixel)
    {
        if (pictureView.isValid())
        {
            juce::Graphics::ScopedSaveState saved (g);
            if (g.reduceClipRegion (area))
            {
                g.setOpacity (1.0f);
                g.drawImageAt (pictureView, -offset.x, -offset.y);
            }
        }
        else
        {
            g.setColour (juce::Colour (Raster::pixelFromNative (colourPixel)));
            if constexpr (std::is_same_v<Area, juce::Rectangle<int>>)
                g.fillRect (area);
            else
                g.fillRectList (area);
        }
    }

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

    const bool backdropChanged = takeBackdrop (widget);

    const auto& image = background.getImage();
    const bool sizeChanged = ! frame.isValid() || frame.getWidth() != image.getWidth() || frame.getHeight() != image.getHeight();

    if (sizeChanged)
    {
        frame = juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        composedFrame = {};
        opaqueFrame = {};
    }

    if (composesOverBackdrop() && ! composedFrame.isValid())
    {
        composedFrame = juce::Image (juce::Image::ARGB, frame.getWidth(), frame.getHeight(), true);
        opaqueFrame = makeOpaqueView (composedFrame);
    }

    const bool stale = backgroundStale || sizeChanged || backdropChanged || ! frameValid || frameKey != lastFrameKey;
    lastFrameKey = frameKey;
    frameValid = true;
    return stale;
}

bool AudioWidgetPainter::takeBackdrop (const VizWidget& widget)
{
    // A scaled frame is resampled at its edges, where it would mix with the pixels composed in.
    const auto& backdrop = getOpaqueBackdropContext();
    const auto colour = scale == 1.0f ? backdrop.colour : std::nullopt;
    const auto newPixel = colour.has_value() ? colour->getPixelARGB().getNativeARGB() : 0u;

    // A picture only where the widget lies whole on it, untransformed.
    juce::Image picture;
    juce::Point<int> offset;
    if (scale == 1.0f && newPixel == 0 && backdrop.hasPicture())
    {
        if (const auto at = findPlainOffset (widget, *backdrop.origin);
            at.has_value() && backdrop.picture.getBounds().contains (widget.getLocalBounds() + *at))
        {
            picture = backdrop.picture;
            offset = *at;
        }
    }

    const bool changed = newPixel != backdropPixel || picture != backdropPicture || (picture.isValid() && offset != backdropOffset);
    backdropPixel = newPixel;
    backdropOffset = offset;

    if (picture != backdropPicture)
    {
        backdropPicture = picture;
        backdropPictureView = picture.isValid() ? makeOpaqueView (picture) : juce::Image();
    }

    return changed;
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
    // Over an opaque backdrop only the tiles JUCE would blend need it composed in: empty tiles
    // are still left out and opaque ones filled, so the pixels on screen stay the same.
    if (composesOverBackdrop() && pixels.has_value() && composedFrame.isValid())
    {
        tiles.analyse (frame);
        juce::Image::BitmapData composed (composedFrame, juce::Image::BitmapData::writeOnly);

        if (backdropPicture.isValid())
        {
            const juce::Image::BitmapData behind (backdropPicture, juce::Image::BitmapData::readOnly);
            for (const auto& r : tiles.getBlendedArea())
                BackdropCompose::composeOverPixels (composed, *pixels, behind, backdropOffset, r);
        }
        else
        {
            for (const auto& r : tiles.getBlendedArea())
                BackdropCompose::composeOverColour (composed, *pixels, Raster::pixelFromNative (backdropPixel), r);
        }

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

    if (! composesOverBackdrop() || ! opaqueFrame.isValid())
    {
        tiles.draw (g, frame, 0, 0);
        return;
    }

    // What lies under the widget may not have been painted (the canvas leaves out the areas that
    // widgets cover): tiles left out as empty get the backdrop here. Only a background with an
    // empty tile can give a frame one, and the usual plate covers every tile.
    if (backgroundHasEmptyTiles)
        for (int i = 0; i < tiles.getNumColours(); ++i)
            if (tiles.getColourPixel (i).getNativeARGB() == 0)
                drawBackdropOver (g, tiles.getColourArea (i), backdropPictureView, backdropOffset, backdropPixel);

    tiles.draw (g, opaqueFrame, 0, 0);

    // JUCE's clip to the blended tiles' outline covers the column at the clip's right edge a
    // 256th short of whole, so there the picture is blended rather than copied, and a copy of
    // pixels composed in advance would land a level or two away from JUCE's blend of the frame.
    // That column gets the backdrop and then the frame blended as JUCE blends it.
    const auto clip = g.getClipBounds().getIntersection (frame.getBounds());
    const juce::Rectangle<int> edge (clip.getRight() - 1, clip.getY(), 1, clip.getHeight());

    if (! clip.isEmpty() && tiles.getBlendedArea().intersectsRectangle (edge))
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (edge);
        drawBackdropOver (g, edge, backdropPictureView, backdropOffset, backdropPixel);
        tiles.draw (g, frame, 0, 0);
    }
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
