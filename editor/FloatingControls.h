#pragma once

#include "ui/Buttons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The standalone's way out of focus mode: a small button in a desktop window of its own that
// sits over the top-right corner of an area of its target (the editor) and follows it on a
// 33 ms timer. It never takes the keyboard focus, so the editor keeps its shortcuts. Its window
// is on the desktop only while it shows.
class FloatingControls final : public juce::Component,
                               private juce::Timer
{
public:
    static constexpr int followIntervalMs = 33;
    static constexpr int buttonSize = 28;
    static constexpr int rightInset = 40, topInset = 8;

    FloatingControls();
    ~FloatingControls() override;

    // Follows the area (in the target's coordinates); shows the button without taking focus.
    void setTarget (juce::Component* target, juce::Rectangle<int> area);
    void updatePosition();
    void hide();

    bool isFollowing() const noexcept { return isTimerRunning(); }
    IconTextButton& getButton() noexcept { return button; }

    // Where the button goes for an area: its top-right corner, in the area's coordinates.
    static juce::Rectangle<int> getButtonArea (juce::Rectangle<int> area) noexcept;

    // Whether the target can still be followed: it exists and is visible, and either its parent
    // shows or, being a window itself, its native window is not minimised.
    static bool canFollow (const juce::Component* target);

    void resized() override;

    std::function<void()> onLeaveFocusMode;

private:
    void timerCallback() override;

    juce::Component::SafePointer<juce::Component> target;
    juce::Rectangle<int> targetArea;
    IconTextButton button;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingControls)
};
