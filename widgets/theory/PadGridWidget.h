#pragma once

#include "canvas/VizWidget.h"
#include "ui/Glow.h"
#include "widgets/theory/PadGridGeometry.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// The "padGrid" widget: square pads, one note each, lit by the notes being played and played
// by pressing them. Pads play into the processor's keyboard state on channel 1 at velocity
// 100/127, so they sound like keys of the on-screen keyboard; every pointer holds its own pad.
// Only the left button plays: a right-click is left to the frame's menu. Message thread only.
class PadGridWidget : public VizWidget
{
public:
    static constexpr int midiChannel = 1;
    static constexpr float padVelocity = 100.0f / 127.0f;
    static constexpr int defaultSide = 4, defaultBase = 36;

    PadGridWidget (juce::MidiKeyboardState&, std::function<int (int note)> getNoteVelocity);
    ~PadGridWidget() override;

    // Velocity of a held note of the main input.
    std::function<int (int note)> getNoteVelocity;

    void setGridSize (int cols, int rows);
    void setBaseNote (int note);
    void setLabelMode (int mode);
    void releaseAllPads();

    int getCols() const noexcept { return padCols; }
    int getRows() const noexcept { return padRows; }
    int getBaseNote() const noexcept { return padBase; }
    int getLabelMode() const noexcept { return padLabels; }
    int getColorMap() const noexcept { return padColorMap; }

    PadGridGeometry getGeometry() const;
    int getPadIndexAt (juce::Point<float> p) const { return getGeometry().getPadIndexAt (p); }
    // The note of the playable pad under a point, or -1.
    int getNoteAt (juce::Point<float> p) const;
    float getPadLevel (int note) const;
    juce::String getPadLabel (int index) const;
    const PadPointers& getPointers() const noexcept { return pressedPads; }

    // Pointer handling, one pointer source (the mouse or a finger) at a time.
    void pointerDown (int source, juce::Point<float> p);
    void pointerDrag (int source, juce::Point<float> p);
    void pointerUp (int source);

    void setMusicState (const MusicState&) override;
    void refresh() override;
    void setColorMap (int index) override;
    void saveSettings (juce::XmlElement&) const override;
    void loadSettings (const juce::XmlElement&) override;
    bool acceptsMidiInput() const override { return true; }
    void setMidiDevice (const juce::String& deviceId, const juce::String& deviceName) override;
    std::unique_ptr<juce::Component> createSettingsEditor (std::function<void()> onChange) override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void apply (const PadPointers::Change&);
    void releaseAllPadsQuietly();
    juce::Colour baseColourFor (float level) const;

    juce::MidiKeyboardState& keyboardState;
    int padCols = defaultSide;
    int padRows = defaultSide;
    int padBase = defaultBase;
    int padLabels = 0;
    int padColorMap = 0;
    std::vector<int> heldNotes;
    uint32_t lastPaintedChangeCount = 0;
    PadPointers pressedPads;
    ShadowStyle glowStyle { 3 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadGridWidget)
};
