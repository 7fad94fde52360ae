#pragma once

#include <cstring>

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/MouseEvents.h"
#include "ui/FontRegistry.h"
#include "ui/Glow.h"
#include "ui/LookDefaults.h"
#include "ui/ThemePalette.h"

#include <gtest/gtest.h>

#include <vector>

namespace uitest
{
    // Paints a component, children included, at its current size into a fresh ARGB image at the
    // given pixel scale, over the background when that is not transparent.
    inline juce::Image render (juce::Component& c, float scale = 1.0f,
                               juce::Colour background = juce::Colours::transparentBlack)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) c.getWidth() * scale)),
                           juce::jmax (1, juce::roundToInt ((float) c.getHeight() * scale)), true);
        juce::Graphics g (image);
        if (! background.isTransparent())
            g.fillAll (background);
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, false);
        return image;
    }

    // Sizes the component to w × h, then paints it as render does.
    inline juce::Image paintToImage (juce::Component& c, int w, int h, float scale = 1.0f,
                                     juce::Colour background = juce::Colours::transparentBlack)
    {
        c.setBounds (0, 0, w, h);
        return render (c, scale, background);
    }

    inline juce::Colour pixel (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y);
    }

    // Whether two colours are equal within a small tolerance per channel.
    inline bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance
            && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
            && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
            && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
    }

    // How many pixels two images of one size differ in; -1 when their sizes differ.
    // Whether two ARGB images of one size hold the same bytes: premultiplied pixels compared as
    // they are, which countDifferentPixels's colours would not tell apart.
    inline bool samePixelBytes (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) a.getWidth() * (size_t) pa.pixelStride) != 0)
                return false;
        return true;
    }

    inline int countDifferentPixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return -1;

        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    ++count;
        return count;
    }

    // The bounding box of all pixels whose alpha is above a threshold; empty when none.
    inline juce::Rectangle<int> inkBounds (const juce::Image& image, int alphaThreshold = 0)
    {
        int x0 = image.getWidth(), y0 = image.getHeight(), x1 = -1, y1 = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > alphaThreshold)
                {
                    x0 = std::min (x0, x); y0 = std::min (y0, y);
                    x1 = std::max (x1, x); y1 = std::max (y1, y);
                }
        return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }

    // Puts the process-wide look back after a test: palette, fonts names, glow context.
    struct LookReset
    {
        ~LookReset()
        {
            resetThemePalette();
            setInterfaceFontName ({});
            setNoteFontName ({});
            clearGlowContext();
        }
    };

    // The fixture of tests that paint: the bundled fonts loaded, the dark theme with this accent
    // applied, and the whole look put back afterwards.
    template <juce::uint32 accentArgb = LookDefaults::accentColour>
    class ThemedTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            FontRegistry::getInstance().loadFonts();
            applyTheme (0, accentArgb);
        }

        LookReset lookReset;
    };
}

namespace uitest
{
    // The nth direct child of that type (counting from 0), or null.
    template <typename T>
    T* findChild (juce::Component& parent, int nth = 0)
    {
        for (auto* child : parent.getChildren())
            if (auto* t = dynamic_cast<T*> (child))
                if (nth-- == 0)
                    return t;
        return nullptr;
    }

    // All direct children of that type, in child order (e.g. a settings editor's rows).
    template <typename T>
    std::vector<T*> findChildren (juce::Component& parent)
    {
        std::vector<T*> found;
        for (auto* child : parent.getChildren())
            if (auto* t = dynamic_cast<T*> (child))
                found.push_back (t);
        return found;
    }

    // Sends a mouse release at (x, y) in the component's own coordinates.
    inline void releaseAt (juce::Component& c, float x, float y)
    {
        c.mouseUp (makeMouseEvent (c, { x, y }, {}));
    }

    // The colour that results from painting the given colours, in order, over transparent.
    inline juce::Colour composite (std::initializer_list<juce::Colour> layers)
    {
        juce::Image image (juce::Image::ARGB, 1, 1, true);
        juce::Graphics g (image);
        for (auto c : layers)
        {
            g.setColour (c);
            g.fillRect (0, 0, 1, 1);
        }
        return image.getPixelAt (0, 0);
    }
}
