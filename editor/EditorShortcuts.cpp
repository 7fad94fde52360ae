// The editor's keyboard shortcuts for saving and arranging the canvas.
#include "editor/PluginEditor.h"

namespace
{
    bool isLetter (const juce::KeyPress& key, char upper)
    {
        const auto code = key.getKeyCode();
        return code == upper || code == upper - 'A' + 'a';
    }
}

bool AudioPluginAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());

    // Saving works in every mode, also while the Save button is hidden.
    if (mods.isCtrlDown() && isLetter (key, 'S'))
    {
        saveLayoutChanges();
        return true;
    }

    // Arranging shortcuts act only in edit mode, where the selection is visible.
    if (canvas != nullptr && canvas->isEditMode())
    {
        if (plain && (key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey))
        {
            canvas->removeSelected();
            return true;
        }

        if (mods.isCtrlDown() && isLetter (key, 'A'))
        {
            canvas->selectAll();
            return true;
        }

        // Consumed also with an empty history, so that the key does not travel on to the host.
        if (mods.isCtrlDown() && isLetter (key, 'Z'))
        {
            if (mods.isShiftDown())
                canvas->redo();
            else
                canvas->undo();
            return true;
        }
    }

    return false;
}
