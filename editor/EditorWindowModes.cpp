// Focus mode (only the canvas shows) and full screen (the window as the desktop's kiosk window),
// and how the chrome follows both.
#include "editor/PluginEditor.h"

#include "editor/FloatingControls.h"
#include "ui/DesktopUtilities.h"

namespace
{
    // The keyboard goes back to the editor after each change of mode, so that Escape and the
    // other shortcuts reach it; an editor that is not on screen cannot take it.
    void takeKeyboard (juce::Component& editor)
    {
        if (editor.isShowing())
            editor.grabKeyboardFocus();
    }
}

void AudioPluginAudioProcessorEditor::updateWindowModes()
{
    // A minimised window hid the floating leave button; once it shows again, so does the button,
    // so the mouse can always leave focus mode.
    if (focusApplied && floatingControls != nullptr && ! floatingControls->isVisible() && isShowing())
        floatingControls->setTarget (this, getLocalBounds());

    const auto full = isKioskMode (getTopLevelComponent());
    if (focusMode == focusApplied && full == fullScreenShown)
        return;

    fullScreenShown = full;
    focusApplied = focusMode;

    fullScreenButton.setVisible (isStandalone() && ! focusMode);
    focusButton.setVisible (true);

    setChromeVisible (! focusMode);
    resized();
    repaint();
}

void AudioPluginAudioProcessorEditor::setFocusMode (bool on)
{
    // Focus mode never runs in edit mode; the arrangement is written before the chrome goes.
    if (on && canvas != nullptr && canvas->isEditMode())
    {
        canvas->setEditMode (false);
        layoutSaveDeadline = 0;
        canvas->saveLayout();
    }

    focusMode = on;
    updateWindowModes();
    takeKeyboard (*this);
}

void AudioPluginAudioProcessorEditor::toggleFocusMode()
{
    setFocusMode (! focusMode);
}

void AudioPluginAudioProcessorEditor::leaveFocusMode()
{
    focusMode = false;
    updateWindowModes();
    takeKeyboard (*this);
}

void AudioPluginAudioProcessorEditor::toggleFullScreen()
{
    // The chrome follows on the next frame, through updateWindowModes.
    toggleKioskMode (getTopLevelComponent());
    takeKeyboard (*this);
}
