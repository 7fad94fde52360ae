// The editor's side of the canvas and its editing tools: the EDIT button, the handlers of the
// canvas's, edit bar's, palette's and inspector's callbacks, which keep the header, the panels and
// the unsaved-changes flag in step with what the user does there.
#include "editor/PluginEditor.h"

#include "canvas/WidgetTypeRegistry.h"

#include <algorithm>

namespace
{
    // Filled with the accent while a mode is on, flat otherwise.
    constexpr ButtonStyle activeStyle = buttonStylePrimary, idleStyle = buttonStyleField;
}

void AudioPluginAudioProcessorEditor::buildEditingPanels()
{
    editBar.onAlign = [this] (int mode) { alignSelectedWidgets (mode); };
    editBar.onDistribute = [this] (int axis) { distributeWidgets (axis); };
    editBar.onTidyUp = [this] { tidyUpWidgets(); };
    editBar.onSnapChanged = [this] (bool on) { setSnapToGrid (on); };
    editBar.onGridSizeChanged = [this] (int px) { setSnapGridSize (px); };
    editBar.onAddWidget = [this] { togglePalette(); };
    editBar.onRatioChanged = [this] (double ratio) { applyAspectRatio (ratio); };
    editBar.onWindowSizeChanged = [this] (int w, int h) { applyWindowSize (w, h); };
    addChildComponent (editBar);

    palette.onPick = [this] (const juce::String& typeId) { addWidgetFromPalette (typeId); };
    palette.onClose = [this] { closePalette(); };
    addChildComponent (palette);

    inspector.onFontChanged = [this] (const juce::String& name) { applyWidgetFont (name); };
    inspector.onGlowChanged = [this] (bool on, double amount) { applyWidgetGlow (on, (float) amount); };
    inspector.onMidiDeviceChanged = [this] (const juce::String& id, const juce::String& name)
    {
        applyWidgetMidiDevice (id, name);
    };
    inspector.onClose = [this] { closeWidgetOptions(); };
    inspector.onDuplicate = [this] { duplicateSelectedWidgets(); };
    inspector.onRemove = [this] { removeSelectedWidgets(); };
    addChildComponent (inspector);
}

void AudioPluginAudioProcessorEditor::clearEditingPanelCallbacks()
{
    // The settings editor points into a widget of the canvas, which goes before the inspector.
    inspector.close();

    editBar.onAlign = nullptr;
    editBar.onDistribute = nullptr;
    editBar.onTidyUp = nullptr;
    editBar.onSnapChanged = nullptr;
    editBar.onGridSizeChanged = nullptr;
    editBar.onAddWidget = nullptr;
    editBar.onRatioChanged = nullptr;
    editBar.onWindowSizeChanged = nullptr;
    palette.onPick = nullptr;
    palette.onClose = nullptr;
    inspector.onFontChanged = nullptr;
    inspector.onGlowChanged = nullptr;
    inspector.onMidiDeviceChanged = nullptr;
    inspector.onClose = nullptr;
    inspector.onDuplicate = nullptr;
    inspector.onRemove = nullptr;
}

void AudioPluginAudioProcessorEditor::placeEditingPanels (const EditorLayout::Result& layout)
{
    const auto editing = canvas != nullptr && canvas->isEditMode();
    editBar.setVisible (editing && ! focusApplied);

    if (editing)
    {
        const auto w = getWidth();
        editBar.setSections (w > EditorLayout::editBarGroupsWidth - 1, ! EditorLayout::isNarrow (w),
                             w > EditorLayout::editBarGroupsWidth - 1);
        editBar.setAspectRatio (aspectRatio);
        const auto limits = getWindowSizeLimits();
        editBar.setWindowSizeLimits (limits.getX(), limits.getY(), limits.getWidth(), limits.getHeight());
        editBar.setWindowSize (w, getHeight());
        editBar.setBounds (layout.editBarArea);
    }

    if (layout.palette.visible)
    {
        palette.setBounds (layout.palette.bounds);
        palette.toFront (false);
    }

    if (layout.inspector.visible)
    {
        inspector.setBounds (layout.inspector.bounds);
        inspector.toFront (false);
    }
}

//==============================================================================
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

    editBar.setVisible (editing && ! focusApplied);
    if (! editing)
    {
        setPaletteVisible (false);
        // In edit mode the keys went to the selected frame (delete, nudge); now they play notes again.
        restoreKeyFocus();
    }

    // The canvas background follows the mode, and the header may need another EDIT width.
    resized();
    repaint();
}

void AudioPluginAudioProcessorEditor::handleLayoutEdited()
{
    // The canvas has written layout.xml already; only the named preset is now behind.
    setLayoutDirty (true);
}

void AudioPluginAudioProcessorEditor::handleWidgetSelected (VizWidget* widget, const juce::String& typeId,
                                                            const juce::String& fontName)
{
    // The open inspector follows the selection; a closed one stays closed.
    if (inspector.isVisible())
        showWidgetOptions (widget, typeId, fontName);
}

void AudioPluginAudioProcessorEditor::toggleWidgetOptions (VizWidget* widget, const juce::String& typeId,
                                                           const juce::String& fontName)
{
    if (! inspector.isVisible())
    {
        showWidgetOptions (widget, typeId, fontName);
        return;
    }

    inspector.close();
    resized();
}

void AudioPluginAudioProcessorEditor::closeWidgetOptions()
{
    inspector.close();
    resized();
}

void AudioPluginAudioProcessorEditor::showWidgetOptions (VizWidget* widget, const juce::String& typeId,
                                                         const juce::String& fontName)
{
    const auto* info = findWidgetType (typeId);

    std::unique_ptr<juce::Component> settingsEditor;
    if (widget != nullptr)
        settingsEditor = widget->createSettingsEditor ([this] { handleWidgetSettingsChanged(); });

    inspector.setTarget (info != nullptr ? info->displayName : typeId, fontName, std::move (settingsEditor), widget);
    inspector.setVisible (true);
    resized();
}

void AudioPluginAudioProcessorEditor::setPaletteVisible (bool show)
{
    const auto shown = show && canvas != nullptr && canvas->isEditMode();
    paletteVisible = shown;
    palette.setVisible (shown);
    editBar.setPaletteOpen (shown);

    if (shown)
        palette.toFront (false);

    resized();
}

//==============================================================================
// The inspector acts on the canvas's selection, which is its widget while it is open.
void AudioPluginAudioProcessorEditor::applyWidgetFont (const juce::String& fontName)
{
    if (canvas != nullptr)
        canvas->setSelectedWidgetFont (fontName);
}

void AudioPluginAudioProcessorEditor::applyWidgetGlow (bool on, float amount)
{
    if (canvas != nullptr)
        canvas->setSelectedWidgetGlow (on, amount);
}

void AudioPluginAudioProcessorEditor::applyWidgetMidiDevice (const juce::String& deviceId, const juce::String& deviceName)
{
    if (canvas != nullptr)
        canvas->setSelectedWidgetMidiDevice (deviceId, deviceName);
}

void AudioPluginAudioProcessorEditor::duplicateSelectedWidgets()
{
    if (canvas != nullptr)
        canvas->duplicateSelected();
}

void AudioPluginAudioProcessorEditor::removeSelectedWidgets()
{
    if (canvas == nullptr)
        return;

    // The settings editor must not outlive the widget it edits.
    const auto* inspected = inspector.getTargetWidget();
    if (inspected != nullptr && std::any_of (canvas->selection.begin(), canvas->selection.end(),
                                             [inspected] (WidgetFrame* f) { return f->getWidget() == inspected; }))
        closeWidgetOptions();

    canvas->removeSelected();
}

//==============================================================================
void AudioPluginAudioProcessorEditor::tidyUpWidgets()
{
    if (canvas != nullptr)
        canvas->tidyUp();
}

void AudioPluginAudioProcessorEditor::setSnapToGrid (bool on)
{
    // Not part of the layout: nothing to save.
    if (canvas != nullptr)
        canvas->setSnapToGrid (on);
}

void AudioPluginAudioProcessorEditor::togglePalette()
{
    setPaletteVisible (! paletteVisible);
}

void AudioPluginAudioProcessorEditor::alignSelectedWidgets (int mode)
{
    if (canvas != nullptr)
        canvas->alignSelected (mode);
}

void AudioPluginAudioProcessorEditor::distributeWidgets (int axis)
{
    if (canvas != nullptr)
        canvas->distribute (axis == 1);
}

void AudioPluginAudioProcessorEditor::setSnapGridSize (int px)
{
    if (canvas != nullptr)
        canvas->setGridSize (px);
}

void AudioPluginAudioProcessorEditor::applyAspectRatio (double ratio)
{
    // Written to layout.xml shortly after, like any other change of the layout, so that it
    // outlives the editor also when nothing else is edited.
    setAspectRatio (ratio, true);
    markLayoutChanged();
}

void AudioPluginAudioProcessorEditor::addWidgetFromPalette (const juce::String& typeId)
{
    if (canvas == nullptr)
        return;

    const auto before = canvas->frames.size();
    canvas->addWidgetOfType (typeId);

    // Like every other edit, a new widget is written to layout.xml at once, so that a crash
    // loses nothing; a type that cannot be made changes nothing.
    if (canvas->frames.size() > before)
    {
        canvas->saveLayout();
        handleLayoutEdited();
    }
}

void AudioPluginAudioProcessorEditor::closePalette()
{
    setPaletteVisible (false);
}
