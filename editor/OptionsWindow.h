#pragma once

#include "ui/LookDefaults.h"
#include "ui/RestingTooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The top-level window that shows the editor's options panel. The panel is content the window
// does not own: closing the window only removes it, so the panel keeps its page and values.
class OptionsWindow : public juce::DocumentWindow
{
public:
    OptionsWindow (const juce::String& title, juce::Colour background, int buttons, bool placeOnDesktop = true)
        : juce::DocumentWindow (title, background, buttons, placeOnDesktop)
    {
    }

    ~OptionsWindow() override
    {
        tooltips.setLookAndFeel (nullptr);
        setLookAndFeel (nullptr);
    }

    // Asks the owner to close; the owner deletes this window from inside the call.
    void closeButtonPressed() override
    {
        if (onClose)
            onClose();
    }

    // Runs before anything in the window paints: the owner puts its theme in force there, as
    // another plug-in instance may have painted with its own since.
    void paint (juce::Graphics& g) override
    {
        if (onPaint)
            onPaint();
        juce::DocumentWindow::paint (g);
    }

    juce::TooltipWindow& getTooltipWindow() { return tooltips.getWindow(); }
    RestingTooltips& getTooltips() noexcept { return tooltips; }

    std::function<void()> onClose;
    std::function<void()> onPaint;

private:
    // Tooltips of the panel show inside this window (added straight to the component: a
    // resizable window's own add warns about anything but content).
    RestingTooltips tooltips { *this, LookDefaults::tooltipDelayMs };
};
