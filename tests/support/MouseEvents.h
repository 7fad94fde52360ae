#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Builds mouse events for calling a component's handlers directly.
inline juce::MouseEvent makeMouseEvent (juce::Component& target, juce::Point<float> position,
                                        juce::ModifierKeys mods, juce::Point<float> downPosition,
                                        bool dragged = false, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &target, &target, now, downPosition, now, clicks, dragged);
}

inline juce::MouseEvent makeMouseEvent (juce::Component& target, juce::Point<float> position,
                                        juce::ModifierKeys mods)
{
    return makeMouseEvent (target, position, mods, position);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

// Pretends a mouse button is held while hit tests run, as the window system does during a press.
struct ScopedCurrentModifiers
{
    explicit ScopedCurrentModifiers (juce::ModifierKeys mods) : saved (juce::ModifierKeys::currentModifiers)
    {
        juce::ModifierKeys::currentModifiers = mods;
    }

    ~ScopedCurrentModifiers() { juce::ModifierKeys::currentModifiers = saved; }

    juce::ModifierKeys saved;
};
