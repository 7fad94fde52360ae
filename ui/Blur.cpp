/*
 * Blurs single-channel masks and draws layered drop shadows from cached ones. render first
 * compares the path and stroke with the cached pair, then for each visible layer rebuilds the mask
 * if needed, tints it if needed and draws it moved by the layer's offset. Two flags carry this
 * state: valid covers the blurred mask, tintValid the coloured copy, and a new mask always makes
 * the tint stale. Setters only change parameters and flags, so the costly work waits for the next
 * render. The blur itself runs on float planes as three box passes, which spares it rounding to
 * bytes between passes.
 */
#include "ui/Blur.h"

#include <cmath>

namespace
{
    // Counts mask rebuilds across all DropShadow objects; blurSingleChannel does not add to it.
    int totalBlurCount = 0;

    // One box pass of half-width k along a line of n values spaced by step; scratch holds n values.
    void boxPass (float* line, int n, int step, int k, float* scratch)
    {
        if (k <= 0 || n <= 0)
            return;

        // The line is overwritten as the window moves, while the sum still has to subtract the
        // original values.
        for (int i = 0; i < n; ++i)
            scratch[i] = line[i * step];

        const float norm = 1.0f / (float) (2 * k + 1);
        // A running sum makes the cost independent of k; double keeps the error of many additions
        // and subtractions small.
        double sum = 0.0;

        // Window of i covers [i - k, i + k]; start with the part of [-k, k] inside the line.
        for (int j = 0; j <= std::min (k, n - 1); ++j)
            sum += scratch[j];

        for (int i = 0; i < n; ++i)
        {
            line[i * step] = (float) (sum * norm);

            const int entering = i + k + 1;
            const int leaving = i - k;

            if (entering < n)
                sum += scratch[entering];
            if (leaving >= 0)
                sum -= scratch[leaving];
        }
    }

    // Bilinear resampling of a plane by factor f; the destination's pixel (X, Y) sits at device
    // pixel (X + dx0, Y + dy0), the source's pixel (x, y) at (x + sx0) / f in the same units.
    std::vector<float> resamplePlane (const std::vector<float>& src, int sw, int sh, float f,
                                      int sx0, int sy0, int dx0, int dy0, int dw, int dh)
    {
        // Source index and weight of every destination column (and row); outside counts as zero.
        struct Tap { int index; float weight; };
        const auto taps = [f] (int count, int d0, int s0)
        {
            std::vector<Tap> t ((size_t) count);
            for (int i = 0; i < count; ++i)
            {
                // Positions are compared at pixel centres, hence the halves. With f = 2 and no
                // offsets, destination pixel 0 falls at 0.5 / 2 - 0.5 = -0.25.
                const float pos = ((float) (i + d0) + 0.5f) / f - 0.5f - (float) s0;
                // Floor, not a plain cast, so that -0.25 gives index -1 with weight 0.75: a
                // quarter of the empty outside and three quarters of source pixel 0.
                const int index = (int) std::floor (pos);
                t[(size_t) i] = { index, pos - (float) index };
            }
            return t;
        };

        const auto xTaps = taps (dw, dx0, sx0);
        const auto yTaps = taps (dh, dy0, sy0);

        // Horizontal first: every source row widened to dw columns.
        std::vector<float> wide ((size_t) dw * (size_t) sh);
        for (int y = 0; y < sh; ++y)
        {
            const float* in = src.data() + (size_t) y * (size_t) sw;
            float* out = wide.data() + (size_t) y * (size_t) dw;
            for (int x = 0; x < dw; ++x)
            {
                const auto [i, t] = xTaps[(size_t) x];
                const float a = (i >= 0 && i < sw) ? in[i] : 0.0f;
                const float b = (i + 1 >= 0 && i + 1 < sw) ? in[i + 1] : 0.0f;
                out[x] = a + (b - a) * t;
            }
        }

        std::vector<float> dst ((size_t) dw * (size_t) dh, 0.0f);
        for (int y = 0; y < dh; ++y)
        {
            // Each output row mixes two rows already widened, so the horizontal work is not
            // repeated for every destination row.
            const auto [i, t] = yTaps[(size_t) y];
            const float* a = (i >= 0 && i < sh) ? wide.data() + (size_t) i * (size_t) dw : nullptr;
            const float* b = (i + 1 >= 0 && i + 1 < sh) ? wide.data() + (size_t) (i + 1) * (size_t) dw : nullptr;
            float* out = dst.data() + (size_t) y * (size_t) dw;

            for (int x = 0; x < dw; ++x)
            {
                const float va = a != nullptr ? a[x] : 0.0f;
                const float vb = b != nullptr ? b[x] : 0.0f;
                out[x] = va + (vb - va) * t;
            }
        }

        return dst;
    }

    std::vector<float> readPlane (const juce::Image& image)
    {
        const int w = image.getWidth();
        const int h = image.getHeight();
        std::vector<float> plane ((size_t) w * (size_t) h);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < h; ++y)
        {
            const auto* row = data.getLinePointer (y);
            for (int x = 0; x < w; ++x)
                plane[(size_t) y * (size_t) w + (size_t) x] = (float) row[x * data.pixelStride];
        }

        return plane;
    }

    juce::Image writePlane (const std::vector<float>& plane, int w, int h)
    {
        // Not cleared, because the loops below write every pixel.
        juce::Image image (juce::Image::SingleChannel, w, h, false);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < h; ++y)
        {
            auto* row = data.getLinePointer (y);
            for (int x = 0; x < w; ++x)
            {
                const float v = plane[(size_t) y * (size_t) w + (size_t) x];
                // Adding 0.5 before the cast rounds to the nearest level; the clamp catches float
                // error at either end.
                row[x * data.pixelStride] = (juce::uint8) juce::jlimit (0, 255, (int) (v + 0.5f));
            }
        }

        return image;
    }

    // The mask in one colour, premultiplied, so that drawing a layer is a plain image blit.
    juce::Image tintMask (const juce::Image& mask, juce::Colour colour)
    {
        const int w = mask.getWidth();
        const int h = mask.getHeight();
        juce::Image tinted (juce::Image::ARGB, w, h, false);

        const juce::Image::BitmapData src (mask, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst (tinted, juce::Image::BitmapData::writeOnly);

        // Every mask level maps to one premultiplied pixel of the colour.
        juce::PixelARGB levels[256];
        const juce::uint32 ca = colour.getAlpha();
        const juce::uint32 cr = colour.getRed(), cg = colour.getGreen(), cb = colour.getBlue();

        for (juce::uint32 m = 0; m < 256; ++m)
        {
            // Adding 127 rounds the division by 255. The colour channels are scaled by this
            // combined alpha, so none can exceed it, as premultiplied pixels require. Mask level
            // 128 with colour alpha 128 gives alpha 64, and a red of 255 then becomes 64.
            const juce::uint32 a = (m * ca + 127) / 255;
            levels[m].setARGB ((juce::uint8) a, (juce::uint8) ((cr * a + 127) / 255),
                               (juce::uint8) ((cg * a + 127) / 255), (juce::uint8) ((cb * a + 127) / 255));
        }

        for (int y = 0; y < h; ++y)
        {
            const auto* in = src.getLinePointer (y);
            auto* out = reinterpret_cast<juce::PixelARGB*> (dst.getLinePointer (y));

            for (int x = 0; x < w; ++x)
                out[x] = levels[in[x * src.pixelStride]];
        }

        return tinted;
    }

    // One box pass of half-width k down every column at once, row by row, so memory is read in order.
    void verticalBoxPass (float* data, int w, int h, int k, std::vector<float>& copy, std::vector<double>& sums)
    {
        if (k <= 0 || w <= 0 || h <= 0)
            return;

        // Keeps the original plane, since rows written early still have to be subtracted later
        // when they leave the window.
        copy.assign (data, data + (size_t) w * (size_t) h);
        // One running sum per column; the window rules are those of boxPass, with zeros outside
        // and a fixed divisor.
        sums.assign ((size_t) w, 0.0);
        const float norm = 1.0f / (float) (2 * k + 1);

        const auto row = [&] (int y) { return copy.data() + (size_t) y * (size_t) w; };

        for (int y = 0; y <= std::min (k, h - 1); ++y)
            for (int x = 0; x < w; ++x)
                sums[(size_t) x] += row (y)[x];

        for (int y = 0; y < h; ++y)
        {
            auto* out = data + (size_t) y * (size_t) w;
            for (int x = 0; x < w; ++x)
                out[x] = (float) (sums[(size_t) x] * norm);

            const int entering = y + k + 1;
            const int leaving = y - k;

            if (entering < h)
            {
                const auto* in = row (entering);
                for (int x = 0; x < w; ++x)
                    sums[(size_t) x] += in[x];
            }

            if (leaving >= 0)
            {
                const auto* in = row (leaving);
                for (int x = 0; x < w; ++x)
                    sums[(size_t) x] -= in[x];
            }
        }
    }

    float getDeviceScale (juce::Graphics& g)
    {
        const auto s = g.getInternalContext().getPhysicalPixelScaleFactor();
        // The scale is later used as a divisor and to size the mask, so zero, negative or
        // non-finite factors are read as 1.
        return (std::isfinite (s) && s > 0.0f) ? s : 1.0f;
    }
}

// Splits the radius into three half-widths that add up to it, so the passes together carry a value
// exactly radius pixels and no further. Three boxes in a row come close to a Gaussian. Radius 8
// gives 3, 3, 2; radius 1 gives 1, 0, 0; negative values give no blur.
std::array<int, 3> getBoxBlurPasses (int radius)
{
    radius = std::max (radius, 0);
    const int base = radius / 3;
    const int rest = radius % 3;
    return { base + (rest > 0 ? 1 : 0), base + (rest > 1 ? 1 : 0), base };
}

// Blurs in place. Whatever spreads past the border is lost, so callers who need the full fade must
// leave at least radius empty pixels around the content.
void blurPlane (float* data, int width, int height, int radius)
{
    if (data == nullptr || width <= 0 || height <= 0 || radius <= 0)
        return;

    std::vector<float> scratch ((size_t) std::max (width, height));
    std::vector<float> copy;
    std::vector<double> sums;

    for (int k : getBoxBlurPasses (radius))
    {
        // Radii 1 and 2 leave some passes with nothing to do.
        if (k <= 0)
            continue;

        for (int y = 0; y < height; ++y)
            boxPass (data + (size_t) y * (size_t) width, width, 1, k, scratch.data());

        verticalBoxPass (data, width, height, k, copy, sums);
    }
}

void blurSingleChannel (juce::Image& image, int radius)
{
    if (! image.isValid() || radius <= 0)
        return;

    jassert (image.getFormat() == juce::Image::SingleChannel);

    auto plane = readPlane (image);
    blurPlane (plane.data(), image.getWidth(), image.getHeight(), radius);
    // The image is replaced by a new one rather than edited, so other handles to the old pixels
    // keep the unblurred picture.
    image = writePlane (plane, image.getWidth(), image.getHeight());
}

int getTotalBlurCount()
{
    return totalBlurCount;
}

DropShadow::DropShadow (std::initializer_list<ShadowParameters> initialLayers)
{
    for (const auto& p : initialLayers)
    {
        Layer layer;
        layer.parameters = p;
        layers.push_back (std::move (layer));
    }
}

void DropShadow::setNumLayers (int count)
{
    // Remaining layers keep their parameters and caches; layers are dropped from or added at the
    // end.
    layers.resize ((size_t) std::max (count, 0));
}

const ShadowParameters& DropShadow::getLayer (int index) const
{
    jassert (index >= 0 && index < getNumLayers());
    return layers[(size_t) juce::jlimit (0, std::max (0, getNumLayers() - 1), index)].parameters;
}

void DropShadow::setColour (int layer, juce::Colour colour)
{
    // No flag is touched: render compares the colour with the one last used and only tints again,
    // without a new blur.
    if (layer >= 0 && layer < getNumLayers())
        layers[(size_t) layer].parameters.colour = colour;
}

void DropShadow::setRadius (int layer, int radius)
{
    if (layer < 0 || layer >= getNumLayers())
        return;

    auto& l = layers[(size_t) layer];
    radius = std::max (radius, 0);

    // An unchanged value keeps the mask, so setting the same radius before every frame costs no
    // blur.
    if (l.parameters.radius != radius)
    {
        l.parameters.radius = radius;
        l.valid = false;
    }
}

void DropShadow::setSpread (int layer, int spread)
{
    if (layer < 0 || layer >= getNumLayers())
        return;

    auto& l = layers[(size_t) layer];
    spread = std::max (spread, 0);

    if (l.parameters.spread != spread)
    {
        l.parameters.spread = spread;
        l.valid = false;
    }
}

void DropShadow::setOffset (int layer, juce::Point<int> offset)
{
    // The offset only moves the drawn mask, so it never needs a new blur.
    if (layer >= 0 && layer < getNumLayers())
        layers[(size_t) layer].parameters.offset = offset;
}

juce::Point<int> DropShadow::getMaskSize (int layer) const
{
    // Gives 0, 0 for a bad index or a layer without a mask. After a parameter change it still
    // reports the old mask until the next render.
    if (layer < 0 || layer >= getNumLayers() || ! layers[(size_t) layer].mask.isValid())
        return {};

    const auto& mask = layers[(size_t) layer].mask;
    return { mask.getWidth(), mask.getHeight() };
}

void DropShadow::clearCache()
{
    for (auto& l : layers)
    {
        l.valid = false;
        l.tintValid = false;
        l.mask = {};
        l.tinted = {};
    }

    // With the stored path empty, the next render of a non-empty path counts as a change and
    // rebuilds the shape.
    cachedPath.clear();
    cachedShape.clear();
    cachedStroke.reset();
}

void DropShadow::rebuildMask (Layer& layer, const juce::Path& shape, float deviceScale)
{
    const auto& p = layer.parameters;
    const auto bounds = shape.getBounds();
    // Room for everything that can reach outward: the blur by its radius, the stroke by the
    // spread, and one unit to spare for soft edges.
    const float reach = (float) (p.radius + p.spread + 1);
    const auto padded = bounds.expanded (reach);

    // Reduce the resolution until the radius and the mask's sides are within their limits.
    float renderScale = deviceScale;
    const float deviceRadius = (float) p.radius * deviceScale;
    // A device radius twice the limit halves the scale, which brings the radius in mask pixels
    // down to the limit.
    if (deviceRadius > (float) BlurLimits::maxDeviceRadius)
        renderScale *= (float) BlurLimits::maxDeviceRadius / deviceRadius;

    // Measured at the already reduced scale, so the second limit shrinks the mask further only
    // where the first was not enough.
    const float longestSide = std::max (padded.getWidth(), padded.getHeight()) * renderScale;
    if (longestSide > (float) BlurLimits::maxMaskSide)
        renderScale *= (float) BlurLimits::maxMaskSide / longestSide;

    // Shapes far outside any window would overflow the pixel arithmetic; they draw nothing.
    constexpr float maxCoordinate = 1.0e7f;
    if (std::abs (padded.getX() * renderScale) > maxCoordinate || std::abs (padded.getY() * renderScale) > maxCoordinate
        || std::abs (padded.getRight() * renderScale) > maxCoordinate
        || std::abs (padded.getBottom() * renderScale) > maxCoordinate)
    {
        layer.mask = {};
        // An empty mask still counts as valid, so render skips the layer without trying again
        // every frame.
        layer.valid = true;
        layer.tintValid = false;
        layer.deviceScale = deviceScale;
        return;
    }

    // Rounded outward on all sides so that no partly covered pixel is cut off. This can add up to
    // two pixels to a side, hence the + 2 in the size limits below.
    const int x0 = (int) std::floor (padded.getX() * renderScale);
    const int y0 = (int) std::floor (padded.getY() * renderScale);
    const int x1 = (int) std::ceil (padded.getRight() * renderScale);
    const int y1 = (int) std::ceil (padded.getBottom() * renderScale);
    const int w = juce::jlimit (1, BlurLimits::maxMaskSide + 2, x1 - x0);
    const int h = juce::jlimit (1, BlurLimits::maxMaskSide + 2, y1 - y0);

    juce::Image mask (juce::Image::SingleChannel, w, h, true);

    {
        juce::Graphics mg (mask);
        // Scales first and then shifts by whole pixels, so the padded corner lands in the mask's
        // first pixel and the mask keeps the device grid's alignment.
        mg.addTransform (juce::AffineTransform::scale (renderScale).translated ((float) -x0, (float) -y0));
        mg.setColour (juce::Colours::white);
        mg.fillPath (shape);

        // Half of a stroke falls inside the shape, so a spread of 3 needs a width of 6 to grow the
        // outline by 3.
        if (p.spread > 0)
            mg.strokePath (shape, juce::PathStrokeType ((float) (2 * p.spread), juce::PathStrokeType::curved,
                                                         juce::PathStrokeType::rounded));
    }

    // The radius in mask pixels: 4 at scale 1.5 gives 6. It may round to 0, and the mask then
    // stays unblurred.
    const int radiusInPixels = (int) std::lround ((float) p.radius * renderScale);
    auto plane = readPlane (mask);
    blurPlane (plane.data(), w, h, radiusInPixels);
    ++blurCount;
    ++totalBlurCount;

    // These describe the mask at its rendered resolution, and are replaced below if it is
    // enlarged.
    layer.maskOrigin = { x0, y0 };
    layer.maskScale = renderScale;

    // A mask blurred at reduced resolution is brought back to device pixels once, so that every
    // frame draws it with a plain blit; only masks too big for that stay small and are scaled.
    const float f = deviceScale / renderScale;
    // The same area in device pixels, again rounded outward. With f = 2, x0 = -3 and w = 10, it
    // starts at -6 and is 20 wide.
    const int dx0 = (int) std::floor ((float) x0 * f);
    const int dy0 = (int) std::floor ((float) y0 * f);
    const int dw = (int) std::ceil ((float) (x0 + w) * f) - dx0;
    const int dh = (int) std::ceil ((float) (y0 + h) * f) - dy0;

    // The small margin above 1 keeps float noise from causing a pointless resampling when nothing
    // was reduced.
    if (f > 1.001f && dw <= BlurLimits::maxMaskSide && dh <= BlurLimits::maxMaskSide)
    {
        plane = resamplePlane (plane, w, h, f, x0, y0, dx0, dy0, dw, dh);
        layer.mask = writePlane (plane, dw, dh);
        layer.maskOrigin = { dx0, dy0 };
        layer.maskScale = deviceScale;
    }
    else
    {
        layer.mask = writePlane (plane, w, h);
    }

    // Stores the requested scale, not the reduced one: render compares it with the current device
    // scale, and a reduced value would force a new blur every frame.
    layer.deviceScale = deviceScale;
    layer.valid = true;
    layer.tintValid = false;
}

void DropShadow::render (juce::Graphics& g, const juce::Path& path,
                         const std::optional<juce::PathStrokeType>& stroke)
{
    if (path.isEmpty() || layers.empty())
        return;

    // Compared by content, so a caller may build an equal path anew each frame and keep the masks.
    // A moved path counts as a different one.
    if (! (path == cachedPath) || cachedStroke != stroke)
    {
        cachedPath = path;
        cachedStroke = stroke;
        cachedShape.clear();

        // With a stroke, the shadow follows the outline of the drawn line and not the filled
        // inside of the path.
        if (stroke.has_value())
            stroke->createStrokedPath (cachedShape, path);
        else
            cachedShape = path;

        for (auto& l : layers)
            l.valid = false;
    }

    const auto bounds = cachedShape.getBounds();
    // Infinite or NaN bounds would make the later conversions to int meaningless, so nothing is
    // drawn.
    if (! (std::isfinite (bounds.getX()) && std::isfinite (bounds.getY())
           && std::isfinite (bounds.getWidth()) && std::isfinite (bounds.getHeight())))
        return;

    const float deviceScale = getDeviceScale (g);

    // Images are drawn at the current colour's opacity; the caller's colour is left as it was.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);

    for (auto& l : layers)
    {
        // Checked before the mask, so an invisible layer costs no blur until it gets a visible
        // colour.
        if (l.parameters.colour.isTransparent())
            continue;

        // Must come before the tint check, because a rebuild clears tintValid. Moving to a display
        // with another scale also ends up here.
        if (! l.valid || l.deviceScale != deviceScale)
            rebuildMask (l, cachedShape, deviceScale);

        if (! l.mask.isValid())
            continue;

        if (! l.tintValid || l.tintColour != l.parameters.colour)
        {
            l.tinted = tintMask (l.mask, l.parameters.colour);
            l.tintColour = l.parameters.colour;
            l.tintValid = true;
        }

        // Maps mask pixels back to the caller's units: shift to the origin, divide by the mask's
        // scale, then add the offset, which is in those units. With origin 20, scale 2 and offset
        // 3, mask pixel 0 lands at 13. A mask kept small is enlarged by the same division.
        const auto toTarget = juce::AffineTransform::translation ((float) l.maskOrigin.x, (float) l.maskOrigin.y)
                                  .scaled (1.0f / l.maskScale)
                                  .translated ((float) l.parameters.offset.x, (float) l.parameters.offset.y);

        g.drawImageTransformed (l.tinted, toTarget, false);
    }
}
