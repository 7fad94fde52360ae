#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace TestArtifacts
{
    // Saves an image as a PNG under the build folder's test-artifacts directory, for looking at.
    inline bool saveImage (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::File (HARMOLUX_BINARY_DIR).getChildFile ("test-artifacts");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Paints a component (children included) sized w × h into an image with a transparent margin
    // on every side, so that ink outside the component's bounds shows.
    inline juce::Image paintWithMargin (juce::Component& c, int w, int h, int margin)
    {
        c.setBounds (0, 0, w, h);
        juce::Image image (juce::Image::ARGB, w + 2 * margin, h + 2 * margin, true);
        juce::Graphics g (image);
        g.setOrigin ({ margin, margin });
        c.paintEntireComponent (g, false);
        return image;
    }
}
