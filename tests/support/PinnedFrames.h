#pragma once

// Helpers of the tests that pin a widget's frames pixel for pixel: a hash of every byte of a
// picture, and a frame painted as the canvas paints it, over the flat colour it hands over or
// over nothing.
#include "canvas/VizWidget.h"
#include "ui/Glow.h"
#include "ui/OpaqueFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>

namespace pinned
{
    // FNV-1a over every byte of the image's pixels.
    inline std::uint64_t hashPixels (const juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        std::uint64_t h = 1469598103934665603ull;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto* row = pixels.getLinePointer (y);
            for (int x = 0; x < image.getWidth() * pixels.pixelStride; ++x)
                h = (h ^ row[x]) * 1099511628211ull;
        }
        return h;
    }

    // The image cleared, filled with the flat colour when there is one, and the widget painted
    // into it with its own glow in force and that colour handed over.
    inline void paintFrame (VizWidget& widget, juce::Image& image, std::optional<juce::Colour> flat)
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        if (flat.has_value())
            g.fillAll (*flat);

        const GlowScope glow (widget.getGlow(), widget.getGlowAmount());
        setFlatBackdropContext (flat);
        widget.paintEntireComponent (g, false);
        setFlatBackdropContext (std::nullopt);
    }
}
