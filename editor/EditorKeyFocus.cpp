// Where the keys go once a menu has closed: computer-keyboard notes are played by the on-screen
// keyboard that has the keys, so that is where they come back to.
#include "editor/PluginEditor.h"

#include "widgets/theory/KeyboardWidget.h"

juce::Component& AudioPluginAudioProcessorEditor::getNoteKeysTarget()
{
    // A keyboard popped out into a window of its own is left alone: taking its keys would raise
    // that window over this one.
    if (canvas != nullptr)
        for (auto* frame : canvas->frames)
            if (auto* keyboardWidget = dynamic_cast<KeyboardWidget*> (frame->getWidget()))
                if (auto& keys = keyboardWidget->getKeyboard();
                    keys.isShowing() && keys.getTopLevelComponent() == getTopLevelComponent())
                    return keys;

    return *this;
}

void AudioPluginAudioProcessorEditor::restoreKeyFocus()
{
    // The prompt a menu command opened keeps the keys for itself.
    if (promptDialog.isVisible() || ! isShowing())
        return;

    // So does a window the command opened (the options, a plug-in's editor).
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent();
        focused != nullptr && focused->getTopLevelComponent() != getTopLevelComponent())
        return;

    claimKeyboardFocus (getNoteKeysTarget());
}

void AudioPluginAudioProcessorEditor::focusGained (FocusChangeType)
{
    // Whether by a click, by Tab or by the window's start-up grab: the editor itself plays no notes.
    if (promptDialog.isVisible())
        return;

    if (auto& target = getNoteKeysTarget(); &target != this)
        target.grabKeyboardFocus();
}
