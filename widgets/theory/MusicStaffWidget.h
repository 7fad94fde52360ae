#pragma once

#include "canvas/VizWidget.h"

#include <functional>
#include <vector>

// Writes the held notes as whole notes on a grand staff with clefs, the key signature of its own
// key, ledger lines and accidentals spelled in that key. The "Key: " label opens a menu of the
// 24 keys; a key picked there becomes the system's key.
class MusicStaffWidget : public VizWidget
{
public:
    MusicStaffWidget();
    ~MusicStaffWidget() override;

    void setMusicState (const MusicState&) override;
    void setGlobalKeyIndex (int keyIndex) override;
    int getOwnKeyIndex() const override { return keyIndex; }
    void saveSettings (juce::XmlElement&) const override;
    void loadSettings (const juce::XmlElement&) override;
    bool acceptsMidiInput() const override { return true; }
    std::unique_ptr<juce::Component> createSettingsEditor (std::function<void()> onChange) override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    // Clamped into 0..23; repaints when it changed.
    void setKeyIndex (int index);
    // "Bravura", "Petaluma" or empty (Bravura); another name draws with Bravura and is kept as it is.
    void setStaffFont (const juce::String& name);

    int getKeyIndex() const noexcept { return keyIndex; }
    const juce::String& getStaffFontName() const noexcept { return staffFont; }
    const std::vector<int>& getNotes() const noexcept { return notes; }

    // Where the "Key: " label was drawn by the last paint; empty before the first.
    juce::Rectangle<int> getKeyLabelBounds() const noexcept { return keyLabelBounds; }

    // The key menu: a "Key" header and the sub-menus "Major" and "Minor", item id = key index + 1.
    juce::PopupMenu buildKeyMenu() const;
    void showKeyMenu();

    // What the menu does with its result: for an id above 0 the key changes, is reported through
    // onKeyPicked and the layout is saved; 0 (dismissed) changes nothing.
    void handleKeyMenuResult (int id);

    // The menu's callback: it does nothing once the widget is gone, since JUCE may still call a
    // menu's callback (with 0) after its owner was deleted.
    static std::function<void (int)> makeKeyMenuCallback (MusicStaffWidget&);

private:
    std::vector<int> notes;
    int keyIndex = 0;
    juce::String staffFont;
    juce::Rectangle<int> keyLabelBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MusicStaffWidget)
};
