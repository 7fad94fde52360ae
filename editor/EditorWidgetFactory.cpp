// The widget factory: the one place where a type id becomes a live widget bound to this
// editor's processor.
#include "editor/PluginEditor.h"

#include "engine/PluginProcessor.h"
#include "widgets/theory/ChordNameWidget.h"
#include "widgets/theory/KeyboardWidget.h"

#include <functional>

namespace
{
    using Builder = std::function<std::unique_ptr<VizWidget> (AudioPluginAudioProcessorEditor&, AudioPluginAudioProcessor&)>;

    struct WidgetTypeRow
    {
        const char* typeId;
        Builder build; // empty while the widget type is not part of this build
    };

    // Every type id the canvas may ask for, compared exactly, first match wins.
    const std::vector<WidgetTypeRow>& getFactoryTable()
    {
        static const std::vector<WidgetTypeRow> table {
            { "keyboard", [] (AudioPluginAudioProcessorEditor& editor, AudioPluginAudioProcessor& p) -> std::unique_ptr<VizWidget>
              {
                  return std::make_unique<KeyboardWidget> (p.keyboardState,
                                                           [&editor] { return editor.getSustainForKeyboard(); },
                                                           [&editor] (bool on) { editor.setSustainFromKeyboard (on); });
              } },
            { "chordName", [] (AudioPluginAudioProcessorEditor&, AudioPluginAudioProcessor&) -> std::unique_ptr<VizWidget>
              {
                  return std::make_unique<ChordNameWidget>();
              } },
            { "circleOfFifths", {} },
            { "notePills", {} },
            { "chromaticStrip", {} },
            { "keyBadge", {} },
            { "musicStaff", {} },
            { "padGrid", {} },
            { "metronome", {} },
            { "beatBar", {} },
            { "oscilloscope", {} },
            { "spectrum", {} },
            { "spectrogram", {} },
            { "waveform", {} },
            { "vuMeter", {} },
            { "loudness", {} },
            { "stereometer", {} },
        };
        return table;
    }
}

std::unique_ptr<VizWidget> AudioPluginAudioProcessorEditor::buildWidgetByType (const juce::String& typeId)
{
    for (const auto& row : getFactoryTable())
        if (typeId == row.typeId)
            return row.build ? row.build (*this, processor) : nullptr;

    return nullptr;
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
