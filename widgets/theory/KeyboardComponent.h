#pragma once

#include "theory/MusicState.h"
#include "ui/Glow.h"
#include "widgets/theory/KeyboardGeometry.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// The styled piano keyboard inside the keyboard widget. Playing (clicks, drags, computer keys)
// stays the base class's and goes into the shared keyboard state; this class adds the looks,
// whole-pixel key edges, glow around lit keys, shadows under the black keys, and a second source
// of lit keys: the notes of a widget's own MIDI device.
class HarmoluxKeyboardComponent : public juce::MidiKeyboardComponent
{
public:
    HarmoluxKeyboardComponent (juce::MidiKeyboardState&, juce::KeyboardComponentBase::Orientation);
    ~HarmoluxKeyboardComponent() override;

    void setLook (const KeyboardLook&);
    const KeyboardLook& getLook() const noexcept { return look; }

    // Lights exactly the notes of the state (a widget's own device), ignoring the keyboard state.
    void setExternalNotes (const MusicState&);
    void clearExternalNotes();
    bool areExternalNotesActive() const noexcept { return externalNotesActive; }

    bool isNoteLit (int note) const;

    // Every lit note of the range, mapped to its glow colour.
    std::map<int, juce::uint32> getHighlightColours() const;

    // Compares glow colours and the hovered key with the last ones; repaints on a change.
    void refreshHighlights();

    int getHoveredNote() const noexcept { return hoveredNote; }

    // Set directly by the owner, which repaints when it changed.
    bool showOctaveLabels = true;

    //==============================================================================
    void paint (juce::Graphics&) override;
    juce::Range<float> getKeyPosition (int midiNoteNumber, float keyWidth) const override;
    void drawWhiteNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour noteFillColour) override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;

private:
    // A second timer beside the base's state timer, for the 16 ms highlight check.
    class Tick : public juce::Timer
    {
    public:
        ~Tick() override;
        std::function<void()> callback;
        void timerCallback() override;
    };

    void updateHoveredNote (const juce::MouseEvent&, bool leaving);
    void drawKey (juce::Graphics&, juce::Rectangle<float> area, int note, bool down, bool hovered);
    void drawGlow (juce::Graphics&, const std::map<int, juce::uint32>& colours, bool blackKeys,
                   std::vector<std::unique_ptr<ShadowStyle>>& styles);
    juce::Colour getOverlay (bool down, bool hovered) const;
    void repaintKey (int note);

    KeyboardLook look;
    juce::MidiKeyboardState& keyboardState;
    std::vector<int> externalNotes;
    bool externalNotesActive = false;
    int hoveredNote = -1;
    std::vector<std::unique_ptr<ShadowStyle>> whiteGlowStyles, blackGlowStyles;
    std::map<int, juce::uint32> lastHighlights;
    int lastHoveredNote = -1;
    Tick tick;
    DropShadow blackKeyShadow { ShadowParameters { juce::Colour (0xFF000000), 7, { 0, 2 }, 0 } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmoluxKeyboardComponent)
};
