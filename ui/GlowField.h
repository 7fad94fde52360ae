#pragma once

#include "ui/Raster.h"

#include <array>
#include <cstdint>
#include <vector>

// The three-layer glow of a shape, drawn with our own blur into a premultiplied ARGB image.
// Wide layers over large areas are blurred at a half, quarter or lower resolution, with box passes
// chosen so that the blur keeps the spread the full-resolution blur has, and brought back to full
// resolution while the layers are blended; the buffers are kept from one glow to the next.
class GlowField
{
public:
    struct Layer
    {
        float radius = 1.0f; // in target pixels
        float alpha = 0.0f;
    };

    // Starts a glow over `area` (target pixels; the glow is drawn inside it, the shape may reach
    // past it). The shape is then drawn into getShapePlane() (or through getRaster()), in the
    // plane's own pixels: target pixels through getShapeTransform().
    void begin (juce::Rectangle<int> area, const std::array<Layer, 3>& layers);

    CoveragePlane& getShapePlane() noexcept { return levels[0].plane; }

    // The shape as coverage already drawn in target pixels (a trace that is also stroked), averaged
    // down into the glow's own plane instead of being drawn a second time.
    void addShapeCoverage (const CoveragePlane& coverageInTargetPixels);
    CoverageRaster& getRaster() noexcept { return raster; }
    juce::AffineTransform getShapeTransform() const noexcept;

    // Blurs the layers and blends them in the colour's RGB into the target, inside the area, faded
    // out over featherPixels at the area's edges (as featherImageEdges fades an image).
    void composite (juce::Image::BitmapData& target, juce::Colour colour, int featherPixels);

    // The target pixels the last composite may have drawn in (empty when it drew nothing).
    juce::Rectangle<int> getLastTouched() const noexcept { return lastTouched; }

    // The resolution step of each layer in the last begin (1 full, 2 half, ...), for tests.
    std::array<int, 3> getLayerFactors() const noexcept { return layerFactors; }

    // A blur of a plane: box passes of these half-widths (three near-equal ones and an extra
    // one), then a three-tap pass [tap, 1 - 2 tap, tap] (tap up to 1/3) for the part of the
    // spread the boxes cannot give.
    struct BlurPlan
    {
        std::array<int, 4> boxes {};
        float tap = 0.0f;

        int getReach() const noexcept { return boxes[0] + boxes[1] + boxes[2] + boxes[3] + (tap > 0.0f ? 1 : 0); }
        double getVariance() const noexcept;
    };

    // The blur that gives a plane at 1/factor of the resolution the spread a full-resolution blur
    // of this radius has.
    static BlurPlan getReducedPlan (float radius, int factor);

    // The resolution step a layer of this radius gets over an area of this many pixels.
    static int chooseFactor (float radius, double areaPixels);

    // The blur of this variance (pixels²).
    static BlurPlan getPlanForVariance (double variance);

    // The variance in plane pixels² that a layer of this radius is blurred with at this step.
    static double getReducedVariance (float radius, int factor);

private:
    struct Level
    {
        int factor = 1;          // target pixels per plane pixel
        CoveragePlane plane;     // the mask averaged down to this step, then blurred
        CoveragePlane combined;  // this level's layers and every coarser one, as alpha
    };

    void prepareLevel (Level& level, int factor);
    void downsample (const Level& from, Level& to);
    void blur (CoveragePlane& plane, const BlurPlan& plan);
    void blendUp (juce::Image::BitmapData& target, const Level& level, juce::Colour colour, int featherPixels);

    std::array<Layer, 3> layerSpecs;
    std::array<int, 3> layerFactors { 1, 1, 1 };
    std::array<Level, 3> levels;     // distinct factors, finest first
    int numLevels = 0;
    juce::Rectangle<int> area;       // target pixels
    juce::Rectangle<int> lastTouched;
    juce::Point<int> origin;         // target pixel of plane pixel (0, 0)
    CoverageRaster raster;

    CoveragePlane blurred;
    std::vector<float> scratch, sums, lanes;
    std::vector<int> columnIndex, columnFade, coarseColumn;
    std::vector<float> coarseWeight;
    std::vector<float> columnWeight, rowBuffer;
    std::vector<std::uint8_t> alphaRow;
};
