#pragma once

#include "canvas/VizWidget.h"
#include "theory/ChordRecognition.h"
#include "ui/NoteDisplayControls.h"

#include <vector>

// One pill per played pitch class, labelled with its note name or its degree in the chord
// (or, with no chord, in the global key).
class NotePillsWidget : public VizWidget
{
public:
    NotePillsWidget();

    void resized() override;
    void fontChanged() override;
    void setMusicState (const MusicState&) override;
    void setGlobalKeyIndex (int keyIndex) override;
    void saveSettings (juce::XmlElement&) const override;
    void loadSettings (const juce::XmlElement&) override;
    bool acceptsMidiInput() const override { return true; }
    std::unique_ptr<juce::Component> createSettingsEditor (std::function<void()> onChange) override;

    // 0 left, 1 centre, 2 right.
    void setAlignment (int alignment);
    // 0 note names, 1 roman degrees, 2 arabic degrees.
    void setLabelMode (int mode);
    void rebuildPills();
    // The tonic of the global key (an unset key reads as C major).
    int getKeyTonic() const;

    int getAlignment() const noexcept { return alignment; }
    int getLabelMode() const noexcept { return labelMode; }
    int getGlobalKeyIndex() const noexcept { return globalKeyIndex; }
    NotePillRow& getRow() noexcept { return row; }

    // The label texts of the pills for a set of pitch classes.
    static juce::StringArray makeLabels (const std::vector<int>& pitchClasses, int chordRoot, ChordKind kind,
                                         int keyTonic, int labelMode);
    // The widest label a mode can produce, from which the pill width is found.
    static juce::String getSizingText (int labelMode);

private:
    NotePillRow row;
    int alignment = 1;
    int labelMode = 0;
    std::vector<int> pitchClasses;
    int chordRoot = -1;
    ChordKind chordKind = chordKindNone;
    int globalKeyIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotePillsWidget)
};
