#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <vector>

// Our own blur and drop-shadow layer. Shapes are drawn into single-channel masks that are blurred
// by three box passes (running sums, so the cost does not grow with the radius) and kept until the
// path, stroke, radius, spread or pixel scale change; a new colour only re-tints the cached mask.

namespace BlurLimits
{
    // Beyond this radius in device pixels a mask is blurred at a reduced resolution, so that a very
    // wide glow never builds huge images.
    constexpr int maxDeviceRadius = 96;
    // Largest side of a mask in pixels; bigger shapes are rendered at a reduced resolution.
    constexpr int maxMaskSide = 4096;
    // Largest offscreen glow image in pixels (16 MB of ARGB).
    constexpr double maxImagePixels = 4096.0 * 1024.0;
}

// The three box half-widths whose sum is radius (the blur's total reach), widest first.
std::array<int, 3> getBoxBlurPasses (int radius);

// Blurs a single-channel image in place with the three box passes; pixels outside count as zero.
void blurSingleChannel (juce::Image& image, int radius);

// Blurs a float plane of width × height in place (row-major); pixels outside count as zero.
void blurPlane (float* data, int width, int height, int radius);

// One layer of a drop shadow.
struct ShadowParameters
{
    juce::Colour colour { juce::Colours::black };
    int radius = 1;
    juce::Point<int> offset;
    int spread = 0;
};

class DropShadow
{
public:
    DropShadow() = default;
    explicit DropShadow (std::initializer_list<ShadowParameters> layers);

    void setNumLayers (int count);
    int getNumLayers() const noexcept { return (int) layers.size(); }
    const ShadowParameters& getLayer (int index) const;

    // A colour change only re-tints; radius, spread and offset changes mark the layer for a new blur
    // only when the value really changes.
    void setColour (int layer, juce::Colour colour);
    void setRadius (int layer, int radius);
    void setSpread (int layer, int spread);
    void setOffset (int layer, juce::Point<int> offset);

    // Draws every layer of the shadow of the filled path, or of its stroke when one is given.
    void render (juce::Graphics& g, const juce::Path& path,
                 const std::optional<juce::PathStrokeType>& stroke = std::nullopt);

    // How many masks this shadow has blurred so far (tests use it to see the cache at work).
    int getBlurCount() const noexcept { return blurCount; }

    // The size in pixels of a layer's cached mask (0 × 0 before its first blur).
    juce::Point<int> getMaskSize (int layer) const;

    // Drops every cached mask.
    void clearCache();

private:
    struct Layer
    {
        ShadowParameters parameters;
        juce::Image mask;               // single channel, blurred
        juce::Point<int> maskOrigin;    // top-left of the mask in mask pixels
        float maskScale = 0.0f;         // mask pixels per logical unit
        float deviceScale = 0.0f;       // the pixel scale it was made for
        bool valid = false;
        juce::Image tinted;             // the mask in the layer's colour (premultiplied ARGB)
        juce::Colour tintColour;
        bool tintValid = false;
    };

    void rebuildMask (Layer& layer, const juce::Path& shape, float deviceScale);

    std::vector<Layer> layers;
    juce::Path cachedPath;
    std::optional<juce::PathStrokeType> cachedStroke;
    juce::Path cachedShape; // the filled shape: the path, or its stroke outline
    int blurCount = 0;
};

// Total number of masks blurred by every DropShadow of the process (message thread only).
int getTotalBlurCount();
