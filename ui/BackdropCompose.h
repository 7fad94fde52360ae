#pragma once

#include <juce_graphics/juce_graphics.h>

// A frame laid over the opaque pixels behind it before JUCE sees it, so that JUCE can copy the
// result instead of blending it: each pixel comes out exactly as PixelARGB::blend lays the
// frame's pixel onto the one behind it. The frame itself is left as it is (the result goes to a
// picture of its own), so that it can still be blended where a copy would not do.
namespace BackdropCompose
{
    // The source's pixels in `area` laid over the backdrop's and written to the target (the same
    // size as the source): source pixel (x, y) lies over backdrop pixel (x + offset.x, y + offset.y).
    // All ARGB; the backdrop's pixels must be opaque, and the target's area is then opaque too. The
    // area is clipped to the source, the target and where the backdrop reaches. Eight pixels at a
    // time where AVX2 may be used, four elsewhere.
    void composeOverPixels (juce::Image::BitmapData& target, const juce::Image::BitmapData& source,
                            const juce::Image::BitmapData& backdrop, juce::Point<int> offset,
                            juce::Rectangle<int> area) noexcept;

    // The same over one opaque colour.
    void composeOverColour (juce::Image::BitmapData& target, const juce::Image::BitmapData& source,
                            juce::PixelARGB opaqueColour, juce::Rectangle<int> area) noexcept;
}
