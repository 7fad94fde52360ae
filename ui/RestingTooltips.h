#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

/**
    The tooltips of one window, shown inside a parent component, by a juce::TooltipWindow that
    exists only while the mouse moves over that parent.

    JUCE's tooltip window asks the X server where the mouse is eight times a second, and keeps a
    desktop-wide mouse poll running ten times a second, for as long as it exists: an idle program
    with its window under a resting mouse would be woken (and would wake the X server) nearly
    twenty times a second for nothing. This one is made at the first move over the parent and
    goes once the mouse has rested for `restMs` (a tip that shows then goes with it, as a desktop's
    own tooltips do after a while) or has left the parent. Message thread only.
*/
class RestingTooltips final : private juce::MouseListener,
                              private juce::Timer
{
public:
    static constexpr int restMs = 10000;
    static constexpr int checkIntervalMs = 1000;

    RestingTooltips (juce::Component& parent, int millisecondsBeforeTipAppears);
    ~RestingTooltips() override;

    // The tooltip window, made now when it is not there (it goes again when the mouse rests).
    juce::TooltipWindow& getWindow();
    juce::TooltipWindow* getWindowIfMade() const noexcept { return window.get(); }

    // The look the window is drawn in, now and whenever it is made again; null for the parent's.
    void setLookAndFeel (juce::LookAndFeel* look);

    // The check the timer makes, with the time it is made at (milliseconds, as
    // juce::Time::getMillisecondCounter counts them): lets the window go when the mouse has
    // rested long enough or is no longer over the parent. Tests call it with their own times.
    void checkRest (juce::uint32 nowMs);

    // What a mouse event over the parent at that screen position does, at the given time. An
    // event where the mouse already was is no move: taking the tip window away sends the control
    // under a resting mouse an enter event, which must not bring the window straight back.
    void noteMouseMove (juce::Point<float> screenPosition, juce::uint32 nowMs);

    // Whether the window is kept under watch (its check runs only while the window exists).
    bool isWatching() const noexcept { return isTimerRunning(); }

    // How the check asks whether the mouse is over the parent (tests without a mouse replace it).
    void setMouseOverCheck (std::function<bool()> check) { mouseIsOver = std::move (check); }

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void timerCallback() override;

    juce::Component& parent;
    const int delayMs;
    juce::LookAndFeel* look = nullptr;
    std::unique_ptr<juce::TooltipWindow> window;
    juce::uint32 lastMoveMs = 0;
    std::optional<juce::Point<float>> lastPosition;
    std::function<bool()> mouseIsOver;

    JUCE_DECLARE_NON_COPYABLE (RestingTooltips)
};
