#pragma once

#include "theory/MusicState.h"
#include "ui/Glow.h"
#include "ui/PaintCache.h"
#include "widgets/theory/ComputerKeyNotes.h"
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

    // The overlay (and glow colour) of a lit key: the palette's keyDownOverlay while it shows on
    // the key's face, else a shade of it that does.
    juce::Colour getLitOverlay (bool blackKey) const;

    // Compares glow colours and the hovered key with the last ones; repaints on a change.
    void refreshHighlights();

    // Once per editor frame (the keyboard has no timer of its own): repaints the keys whose
    // state changed, then the highlights.
    void refreshFromFrame();

    int getHoveredNote() const noexcept { return hoveredNote; }

    // Set directly by the owner, which repaints when it changed.
    bool showOctaveLabels = true;

    //==============================================================================
    void paint (juce::Graphics&) override;

    // How often the keyboard's picture was drawn (tests see the cache at work).
    int getPictureRenderCount() const noexcept { return pictureRenders; }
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

    // Computer-keyboard notes: the base class's key map, played by computerKeys.
    bool keyStateChanged (bool isKeyDown) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;
    ComputerKeyNotes& getComputerKeys() noexcept { return computerKeys; }

private:
    void updateHoveredNote (const juce::MouseEvent&, bool leaving);
    void drawKey (juce::Graphics&, juce::Rectangle<float> area, int note, bool down, bool hovered);
    void drawGlow (juce::Graphics&, const std::map<int, juce::uint32>& colours, bool blackKeys,
                   std::vector<std::unique_ptr<ShadowStyle>>& styles);
    juce::Colour getOverlay (bool down, bool hovered, bool blackKey) const;
    void repaintKey (int note);

    KeyboardLook look;
    juce::MidiKeyboardState& keyboardState;
    ComputerKeyNotes computerKeys { keyboardState };
    std::vector<int> externalNotes;
    bool externalNotesActive = false;
    int hoveredNote = -1;
    std::vector<std::unique_ptr<ShadowStyle>> whiteGlowStyles, blackGlowStyles;
    PaintKey lastHighlights = PaintKey().add (-1);
    // One cached shadow per black-key size: every key is drawn from a shape at the origin, so the
    // keys of one size share one blurred mask instead of blurring once per key and frame.
    std::map<std::pair<int, int>, DropShadow> blackKeyShadows;
    DropShadow& getBlackKeyShadow (juce::Rectangle<float> key);

    // The bed and every white key in its unlit state, rendered once per size and look; each
    // paint copies it and draws only the lit and hovered white keys over it.
    struct UnlitLayerKey
    {
        int width = 0, height = 0, rangeStart = -1, rangeEnd = -1;
        float keyWidth = 0.0f, scale = 0.0f;
        juce::String lookName, labelFont;
        juce::uint32 whiteTop = 0, whiteBottom = 0, labelColour = 0, bedColour = 0, keyShadow = 0;
        bool octaveLabels = true;
        bool operator== (const UnlitLayerKey&) const = default;
    };
    void drawUnlitLayer (juce::Graphics&);

    // The whole keyboard as last painted, drawn again only when what its key names changes (a key
    // lit, gone out or hovered, the look, the size, the glow); a paint in between copies it.
    PaintKey getPictureKey (float scale) const;
    void paintKeys (juce::Graphics&);
    juce::Image picture;
    PaintKey pictureKey;
    int pictureRenders = 0;
    juce::Image unlitLayer;
    UnlitLayerKey unlitLayerKey;
    bool drawingUnlitLayer = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmoluxKeyboardComponent)
};
