#pragma once

#include "ui/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace WidgetTest
{
    // Room around a painted widget in which any ink is drawing outside its bounds.
    constexpr int paintMargin = 16;

    // Paints a component of w × h at (paintMargin, paintMargin) of a transparent image with room around it.
    inline juce::Image renderWithMargin (juce::Component& c, int w, int h)
    {
        c.setBounds (0, 0, w, h);
        juce::Image image (juce::Image::ARGB, w + 2 * paintMargin, h + 2 * paintMargin, true);
        juce::Graphics g (image);
        g.setOrigin (paintMargin, paintMargin);
        c.paintEntireComponent (g, false);
        return image;
    }

    // Whether any pixel outside the component's rectangle in an image from renderWithMargin has ink.
    inline bool hasInkOutside (const juce::Image& image, int w, int h)
    {
        const juce::Rectangle<int> inside (paintMargin, paintMargin, w, h);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! inside.contains (x, y) && image.getPixelAt (x, y).getAlpha() > 0)
                    return true;
        return false;
    }

    // Writes an image to the build folder's test-artifacts/widgets folder as a PNG.
    inline void saveArtifact (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::File (HARMOLUX_BINARY_DIR).getChildFile ("test-artifacts").getChildFile ("widgets");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }

    struct ThemeCase
    {
        int mode;
        const char* name;
    };

    inline constexpr ThemeCase bothThemes[] { { 0, "dark" }, { 1, "light" } };

    // The default accent of the tests.
    inline constexpr juce::uint32 testAccent = 0xFFFF5B5Bu;
}

namespace WidgetTest
{
    // Counts the repaints of a component while it is the component's cached image (the component
    // owns it); paints the component as usual.
    class RepaintCounter : public juce::CachedComponentImage
    {
    public:
        explicit RepaintCounter (juce::Component& c) : owner (c) {}

        int count = 0;

        void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
        bool invalidateAll() override { ++count; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
        void releaseResources() override {}

    private:
        juce::Component& owner;
    };

    inline RepaintCounter& countRepaints (juce::Component& c)
    {
        auto* counter = new RepaintCounter (c);
        c.setCachedComponentImage (counter);
        counter->count = 0;
        return *counter;
    }
}
