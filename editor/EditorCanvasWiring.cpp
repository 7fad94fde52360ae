// The editor's side of the canvas: the EDIT button and the handlers of the canvas's callbacks,
// which keep the header and the unsaved-changes flag in step with what the user does there.
#include "editor/PluginEditor.h"

namespace
{
    // Filled with the accent while a mode is on, flat otherwise.
    constexpr ButtonStyle activeStyle = buttonStylePrimary, idleStyle = buttonStyleField;
}

void AudioPluginAudioProcessorEditor::toggleEditMode()
{
    if (canvas != nullptr)
        canvas->setEditMode (! canvas->isEditMode());
}

void AudioPluginAudioProcessorEditor::handleEditModeChanged (bool editing)
{
    const juce::String text (editing ? "DONE" : "EDIT");
    if (editButton.getButtonText() != text)
        editButton.setButtonText (text);

    editButton.setStyle (editing ? activeStyle : idleStyle);
    editButton.repaint();

    if (! editing)
        setPaletteVisible (false);

    // The canvas background follows the mode, and the header may need another EDIT width.
    resized();
    repaint();
}

void AudioPluginAudioProcessorEditor::handleLayoutEdited()
{
    // The canvas has written layout.xml already; only the named preset is now behind.
    setLayoutDirty (true);
}

void AudioPluginAudioProcessorEditor::handleWidgetSelected (VizWidget*, const juce::String&, const juce::String&)
{
    // The options of one widget follow the selection only while they are open; this editor has
    // no per-widget options panel yet, so there is nothing to retarget.
}

void AudioPluginAudioProcessorEditor::toggleWidgetOptions (VizWidget*, const juce::String&, const juce::String&)
{
    // Without a per-widget options panel a request for options has nothing to open or close.
}

void AudioPluginAudioProcessorEditor::closeWidgetOptions()
{
    // Nothing is open while the editor has no per-widget options panel.
}

void AudioPluginAudioProcessorEditor::setPaletteVisible (bool show)
{
    // The palette would show only in edit mode; this editor has no widget palette yet, so
    // asking for it leaves it hidden.
    juce::ignoreUnused (show);

    if (paletteVisible)
    {
        paletteVisible = false;
        resized();
    }
}
