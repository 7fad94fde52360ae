#pragma once

#include <juce_graphics/juce_graphics.h>

namespace uitest
{
    // A picture of random premultiplied pixels: a quarter empty, a quarter opaque (when
    // `someOpaque`) and the rest of any alpha, each channel within its alpha.
    inline juce::Image randomPremultipliedPicture (int w, int h, juce::Random& random, bool someOpaque = true)
    {
        juce::Image image (juce::Image::ARGB, w, h, false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < h; ++y)
        {
            auto* row = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));
            for (int x = 0; x < w; ++x)
            {
                const int pick = random.nextInt (4);
                const auto a = (juce::uint8) (someOpaque && pick == 0 ? 255 : pick == 1 ? 0 : random.nextInt (256));
                row[x] = juce::PixelARGB (a, (juce::uint8) random.nextInt (a + 1), (juce::uint8) random.nextInt (a + 1),
                                          (juce::uint8) random.nextInt (a + 1));
            }
        }
        return image;
    }
}
