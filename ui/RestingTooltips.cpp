/*
 * Mouse events lead to noteMouseMove, which stamps the time and has getWindow make the window and
 * start a timer; the timer's checkRest later removes the window and stops the timer. The two sides
 * meet in the time of the last move.
 */
#include "ui/RestingTooltips.h"

RestingTooltips::RestingTooltips (juce::Component& p, int millisecondsBeforeTipAppears)
    : parent (p), delayMs (millisecondsBeforeTipAppears),
      mouseIsOver ([this] { return parent.isMouseOverOrDragging (true); })
{
    // The true asks for the events of nested children too, so a move over a control inside the
    // parent counts.
    parent.addMouseListener (this, true);
}

RestingTooltips::~RestingTooltips()
{
    stopTimer();
    parent.removeMouseListener (this);
    window.reset();
}

juce::TooltipWindow& RestingTooltips::getWindow()
{
    if (window == nullptr)
    {
        window = std::make_unique<juce::TooltipWindow> (nullptr, delayMs);
        window->setLookAndFeel (look);
        parent.addChildComponent (*window);
    }

    // A running timer is left alone: restarting it at each move would put the check off for as
    // long as the mouse moves.
    if (! isTimerRunning())
        startTimer (checkIntervalMs);

    return *window;
}

void RestingTooltips::setLookAndFeel (juce::LookAndFeel* newLook)
{
    look = newLook;
    if (window != nullptr)
        window->setLookAndFeel (look);
}

void RestingTooltips::noteMouseMove (juce::Point<float> screenPosition, juce::uint32 nowMs)
{
    if (lastPosition == screenPosition)
        return;

    lastPosition = screenPosition;
    lastMoveMs = nowMs;
    getWindow();
}

void RestingTooltips::checkRest (juce::uint32 nowMs)
{
    if (window == nullptr)
    {
        stopTimer();
        return;
    }

    // Unsigned subtraction stays right when the counter wraps: a last move at 4294967290 and a
    // check at 10004 are 10010 ms apart.
    const bool rested = nowMs - lastMoveMs >= (juce::uint32) restMs;
    const bool left = ! mouseIsOver();
    if (! rested && ! left)
        return;

    stopTimer();
    // Only the window lets go of the look; the member keeps it for the next window.
    window->setLookAndFeel (nullptr);
    window.reset();
}

void RestingTooltips::mouseEnter (const juce::MouseEvent& e) { noteMouseMove (e.getScreenPosition().toFloat(), juce::Time::getMillisecondCounter()); }
void RestingTooltips::mouseMove (const juce::MouseEvent& e)  { noteMouseMove (e.getScreenPosition().toFloat(), juce::Time::getMillisecondCounter()); }
void RestingTooltips::mouseDrag (const juce::MouseEvent& e)  { noteMouseMove (e.getScreenPosition().toFloat(), juce::Time::getMillisecondCounter()); }

void RestingTooltips::mouseDown (const juce::MouseEvent&)
{
    // A click where the mouse rests keeps the window a while longer (the tip itself goes on a press).
    lastMoveMs = juce::Time::getMillisecondCounter();
}

void RestingTooltips::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&)
{
    // With the position forgotten, a turn of the wheel counts as a move though the mouse stays in
    // place.
    lastPosition.reset();
    noteMouseMove (e.getScreenPosition().toFloat(), juce::Time::getMillisecondCounter());
}

void RestingTooltips::timerCallback()
{
    checkRest (juce::Time::getMillisecondCounter());
}
