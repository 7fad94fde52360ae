#pragma once

#include "tests/support/MouseEvents.h"
#include "tests/support/UiTestHelpers.h"
#include "theory/MusicState.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace WidgetTest
{
    // Paints a component, children included, into an image of its size.
    using uitest::render;

    inline MusicState stateOf (std::vector<int> notes)
    {
        return makeMusicState (notes);
    }

    // A left-button press at a point of a component (without the button: a move), as JUCE's mouse
    // source would send it.
    inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, bool down = true)
    {
        return makeMouseEvent (c, p, down ? leftButton : juce::ModifierKeys());
    }
}
