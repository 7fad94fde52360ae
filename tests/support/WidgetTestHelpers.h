#pragma once

#include "theory/MusicState.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace WidgetTest
{
    // Paints a component, children included, into an image of its size.
    inline juce::Image render (juce::Component& c, float scale = 1.0f)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) c.getWidth() * scale)),
                           juce::jmax (1, juce::roundToInt ((float) c.getHeight() * scale)), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, false);
        return image;
    }

    inline MusicState stateOf (std::vector<int> notes)
    {
        return makeMusicState (notes);
    }

    // A left-button press at a point of a component, as JUCE's mouse source would send it.
    inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, bool down = true)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto mods = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, p, now, 1, false);
    }
}
