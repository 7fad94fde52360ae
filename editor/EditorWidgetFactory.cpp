// The widget factory: the one place where a type id becomes a live widget bound to this
// editor's processor. The widget types themselves and their builders live in the catalogue.
#include "editor/PluginEditor.h"

#include "engine/PluginProcessor.h"
#include "widgets/WidgetCatalogue.h"

WidgetServices AudioPluginAudioProcessorEditor::makeWidgetServices()
{
    // The callbacks go through the editor, so widgets built at any time see its current state.
    return { processor.keyboardState,
             processor.metronome,
             processor.visualiserTap,
             [this] { return getSustainForKeyboard(); },
             [this] (bool on) { setSustainFromKeyboard (on); },
             [this] (int note) { return getNoteVelocityForPads (note); } };
}

std::unique_ptr<VizWidget> AudioPluginAudioProcessorEditor::buildWidgetByType (const juce::String& typeId)
{
    return buildCatalogueWidget (typeId, widgetServices);
}

bool AudioPluginAudioProcessorEditor::getSustainForKeyboard() const
{
    return processor.sustainEnabled.load();
}

void AudioPluginAudioProcessorEditor::setSustainFromKeyboard (bool on)
{
    processor.sustainEnabled.store (on);

    // Every widget may show sustained notes, not only the keyboard that switched it.
    if (canvas != nullptr)
        canvas->repaint();
}

int AudioPluginAudioProcessorEditor::getNoteVelocityForPads (int note) const
{
    // Negative notes count as outside too: they are above 127 as unsigned values.
    if ((unsigned int) note > 127u)
        return 100;

    return processor.getNoteVelocity (note);
}
