#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The top-level window that shows the editor's options panel. The panel is content the window
// does not own: closing the window only removes it, so the panel keeps its page and values.
class OptionsWindow : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;

    ~OptionsWindow() override
    {
        setLookAndFeel (nullptr);
    }

    // Asks the owner to close; the owner deletes this window from inside the call.
    void closeButtonPressed() override
    {
        if (onClose)
            onClose();
    }

    std::function<void()> onClose;
};
