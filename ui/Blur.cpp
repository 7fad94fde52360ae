#include "ui/Blur.h"

#include <cmath>

namespace
{
    int totalBlurCount = 0;

    // One box pass of half-width k along a line of n values spaced by step; scratch holds n values.
    void boxPass (float* line, int n, int step, int k, float* scratch)
    {
        if (k <= 0 || n <= 0)
            return;

        for (int i = 0; i < n; ++i)
            scratch[i] = line[i * step];

        const float norm = 1.0f / (float) (2 * k + 1);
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

    float getDeviceScale (juce::Graphics& g)
    {
        const auto s = g.getInternalContext().getPhysicalPixelScaleFactor();
        return (std::isfinite (s) && s > 0.0f) ? s : 1.0f;
    }
}

std::array<int, 3> getBoxBlurPasses (int radius)
{
    radius = std::max (radius, 0);
    const int base = radius / 3;
    const int rest = radius % 3;
    return { base + (rest > 0 ? 1 : 0), base + (rest > 1 ? 1 : 0), base };
}

void blurPlane (float* data, int width, int height, int radius)
{
    if (data == nullptr || width <= 0 || height <= 0 || radius <= 0)
        return;

    std::vector<float> scratch ((size_t) std::max (width, height));

    for (int k : getBoxBlurPasses (radius))
    {
        if (k <= 0)
            continue;

        for (int y = 0; y < height; ++y)
            boxPass (data + (size_t) y * (size_t) width, width, 1, k, scratch.data());

        for (int x = 0; x < width; ++x)
            boxPass (data + x, height, width, k, scratch.data());
    }
}

void blurSingleChannel (juce::Image& image, int radius)
{
    if (! image.isValid() || radius <= 0)
        return;

    jassert (image.getFormat() == juce::Image::SingleChannel);

    const int w = image.getWidth();
    const int h = image.getHeight();
    std::vector<float> plane ((size_t) w * (size_t) h);

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < h; ++y)
    {
        const auto* row = data.getLinePointer (y);
        for (int x = 0; x < w; ++x)
            plane[(size_t) y * (size_t) w + (size_t) x] = (float) row[x * data.pixelStride];
    }

    blurPlane (plane.data(), w, h, radius);

    for (int y = 0; y < h; ++y)
    {
        auto* row = data.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            const float v = plane[(size_t) y * (size_t) w + (size_t) x];
            row[x * data.pixelStride] = (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v));
        }
    }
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
    layers.resize ((size_t) std::max (count, 0));
}

const ShadowParameters& DropShadow::getLayer (int index) const
{
    jassert (index >= 0 && index < getNumLayers());
    return layers[(size_t) juce::jlimit (0, std::max (0, getNumLayers() - 1), index)].parameters;
}

void DropShadow::setColour (int layer, juce::Colour colour)
{
    if (layer >= 0 && layer < getNumLayers())
        layers[(size_t) layer].parameters.colour = colour;
}

void DropShadow::setRadius (int layer, int radius)
{
    if (layer < 0 || layer >= getNumLayers())
        return;

    auto& l = layers[(size_t) layer];
    radius = std::max (radius, 0);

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

void DropShadow::clearCache()
{
    for (auto& l : layers)
    {
        l.valid = false;
        l.mask = {};
    }

    cachedPath.clear();
    cachedShape.clear();
    cachedStroke.reset();
}

void DropShadow::rebuildMask (Layer& layer, const juce::Path& shape, float deviceScale)
{
    const auto& p = layer.parameters;
    const auto bounds = shape.getBounds();
    const float reach = (float) (p.radius + p.spread + 1);
    const auto padded = bounds.expanded (reach);

    // Reduce the resolution until the radius and the mask's sides are within their limits.
    float renderScale = deviceScale;
    const float deviceRadius = (float) p.radius * deviceScale;
    if (deviceRadius > (float) BlurLimits::maxDeviceRadius)
        renderScale *= (float) BlurLimits::maxDeviceRadius / deviceRadius;

    const float longestSide = std::max (padded.getWidth(), padded.getHeight()) * renderScale;
    if (longestSide > (float) BlurLimits::maxMaskSide)
        renderScale *= (float) BlurLimits::maxMaskSide / longestSide;

    const int x0 = (int) std::floor (padded.getX() * renderScale);
    const int y0 = (int) std::floor (padded.getY() * renderScale);
    const int x1 = (int) std::ceil (padded.getRight() * renderScale);
    const int y1 = (int) std::ceil (padded.getBottom() * renderScale);
    const int w = juce::jlimit (1, BlurLimits::maxMaskSide + 2, x1 - x0);
    const int h = juce::jlimit (1, BlurLimits::maxMaskSide + 2, y1 - y0);

    juce::Image mask (juce::Image::SingleChannel, w, h, true);

    {
        juce::Graphics mg (mask);
        mg.addTransform (juce::AffineTransform::scale (renderScale).translated ((float) -x0, (float) -y0));
        mg.setColour (juce::Colours::white);
        mg.fillPath (shape);

        if (p.spread > 0)
            mg.strokePath (shape, juce::PathStrokeType ((float) (2 * p.spread), juce::PathStrokeType::curved,
                                                         juce::PathStrokeType::rounded));
    }

    const int radiusInPixels = (int) std::lround ((float) p.radius * renderScale);
    blurSingleChannel (mask, radiusInPixels);
    ++blurCount;
    ++totalBlurCount;

    layer.mask = mask;
    layer.maskOrigin = { x0, y0 };
    layer.renderScale = renderScale;
    layer.deviceScale = deviceScale;
    layer.valid = true;
}

void DropShadow::render (juce::Graphics& g, const juce::Path& path,
                         const std::optional<juce::PathStrokeType>& stroke)
{
    if (path.isEmpty() || layers.empty())
        return;

    if (! (path == cachedPath) || cachedStroke != stroke)
    {
        cachedPath = path;
        cachedStroke = stroke;
        cachedShape.clear();

        if (stroke.has_value())
            stroke->createStrokedPath (cachedShape, path);
        else
            cachedShape = path;

        for (auto& l : layers)
            l.valid = false;
    }

    const auto bounds = cachedShape.getBounds();
    if (! (std::isfinite (bounds.getX()) && std::isfinite (bounds.getY())
           && std::isfinite (bounds.getWidth()) && std::isfinite (bounds.getHeight())))
        return;

    const float deviceScale = getDeviceScale (g);

    for (auto& l : layers)
    {
        if (l.parameters.colour.isTransparent())
            continue;

        if (! l.valid || l.deviceScale != deviceScale)
            rebuildMask (l, cachedShape, deviceScale);

        const auto toTarget = juce::AffineTransform::translation ((float) l.maskOrigin.x, (float) l.maskOrigin.y)
                                  .scaled (1.0f / l.renderScale)
                                  .translated ((float) l.parameters.offset.x, (float) l.parameters.offset.y);

        g.setColour (l.parameters.colour);
        g.drawImageTransformed (l.mask, toTarget, true);
    }
}
