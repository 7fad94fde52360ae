#include "editor/FloatingControls.h"

FloatingControls::FloatingControls()
{
    setOpaque (false);
    setWantsKeyboardFocus (false);
    setVisible (false);
    setAlwaysOnTop (true);

    button.setStyle (buttonStyleField);
    button.setIcon (iconTarget);
    button.setTooltip ("Leave focus mode");
    button.setWantsKeyboardFocus (false);
    button.onClick = [this]
    {
        if (onLeaveFocusMode)
            onLeaveFocusMode();
    };
    addAndMakeVisible (button);
}

FloatingControls::~FloatingControls()
{
    stopTimer();
}

juce::Rectangle<int> FloatingControls::getButtonArea (juce::Rectangle<int> area) noexcept
{
    return { area.getRight() - rightInset, area.getY() + topInset, buttonSize, buttonSize };
}

bool FloatingControls::canFollow (const juce::Component* t)
{
    if (t == nullptr || ! t->isVisible())
        return false;

    if (auto* parent = t->getParentComponent())
        return parent->isShowing();

    auto* peer = t->getPeer();
    return peer != nullptr && ! peer->isMinimised();
}

void FloatingControls::setTarget (juce::Component* newTarget, juce::Rectangle<int> area)
{
    target = newTarget;
    targetArea = area;

    // The native window exists only while the button shows: each one ticks a vertical-blank timer
    // of its own, which would wake an idle program a hundred times a second for nothing.
    if (! isOnDesktop())
        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);

    updatePosition();

    if (! isVisible())
    {
        setVisible (true);
        toFront (false);
    }

    if (! isTimerRunning())
        startTimer (followIntervalMs);
}

void FloatingControls::updatePosition()
{
    if (target == nullptr || targetArea.getWidth() <= 0 || targetArea.getHeight() <= 0)
        return;

    const auto bounds = target->localAreaToGlobal (getButtonArea (targetArea));
    if (bounds != getBounds())
        setBounds (bounds);
}

void FloatingControls::hide()
{
    stopTimer();
    setVisible (false);
    removeFromDesktop();
}

void FloatingControls::resized()
{
    button.setBounds (getLocalBounds());
}

void FloatingControls::timerCallback()
{
    if (canFollow (target.getComponent()))
        updatePosition();
    else
        hide();
}
