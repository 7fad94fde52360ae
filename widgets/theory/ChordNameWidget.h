#pragma once

#include "theory/ChordRecognition.h"
#include "canvas/VizWidget.h"

// Shows the chord being played as a chord symbol, a roman numeral in the chosen key, or both.
class ChordNameWidget : public VizWidget
{
public:
    ChordNameWidget();

    void setMusicState (const MusicState&) override;
    void setGlobalKeyIndex (int keyIndex) override;
    void saveSettings (juce::XmlElement&) const override;
    void loadSettings (const juce::XmlElement&) override;
    bool acceptsMidiInput() const override { return true; }
    std::unique_ptr<juce::Component> createSettingsEditor (std::function<void()> onChange) override;

    void paint (juce::Graphics&) override;

    // 0 chord symbol, 1 roman numeral, 2 both.
    void setLabelMode (int mode);
    int getLabelMode() const noexcept { return labelMode; }

    const juce::String& getChordText() const noexcept { return chordText; }
    const juce::String& getRomanText() const noexcept { return romanText; }

    // The text that paint shows in the current mode ("--" is drawn when it is empty).
    const juce::String& getShownText() const noexcept { return labelMode == 1 ? romanText : chordText; }

private:
    void updateTexts();

    ChordMatch chord;
    int globalKeyIndex = 0;
    int labelMode = 0;
    juce::String chordText;
    juce::String romanText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordNameWidget)
};
