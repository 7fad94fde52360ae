#pragma once

#include "theory/MusicState.h"
#include "canvas/WidgetMidiInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

/**
    The base of every widget that can be placed on the canvas. The canvas, the layout reader and
    writer, the inspector and the editor's frame timer drive every widget through these virtual
    operations without knowing its type.

    The base holds what every widget shares: a font name, a glow switch and amount, and a MIDI
    input of its own whose held notes it turns into a music state. Message thread only.

    A widget stays non-opaque: its frame (or pop-out window) makes the widget's glow setting
    current in its own paint, which JUCE skips behind an opaque child. A subclass that overrides
    hitTest calls the base first.
*/
class VizWidget : public juce::Component
{
public:
    VizWidget();
    /** A widget whose own MIDI input uses these devices instead of the default ones. */
    explicit VizWidget (WidgetMidiInputDevices& midiDevices);
    ~VizWidget() override;

    /** Installed by the canvas: saves the layout. A widget calls it after changing a saved setting itself. */
    std::function<void()> onLayoutChanged;

    /** Installed by the canvas: forwards a key the user picked on this widget. */
    std::function<void (int keyIndex)> onKeyPicked;

    //==============================================================================
    virtual void setMusicState (const MusicState&) {}
    virtual void refresh() {}
    /** A global colour map 0..4 ("Accent", "Magma", "Viridis", "Ice", "Mono"). */
    virtual void setColorMap (int /*index*/) {}
    virtual void setGlobalKeyIndex (int /*keyIndex*/) {}
    virtual int getOwnKeyIndex() const { return -1; }
    /** Writes the widget's own attributes onto its layout element. */
    virtual void saveSettings (juce::XmlElement&) const {}
    /** Reads and clamps them back. */
    virtual void loadSettings (const juce::XmlElement&) {}
    virtual bool acceptsMidiInput() const { return false; }
    /** Chooses the widget's own MIDI input; an empty identifier follows the main input. */
    virtual void setMidiDevice (const juce::String& deviceId, const juce::String& deviceName);
    virtual std::unique_ptr<juce::Component> createSettingsEditor (std::function<void()> onChange);
    virtual void fontChanged() {}

    //==============================================================================
    void setFontName (const juce::String& name);
    void setGlow (bool enabled, float amount);

    /** Once per editor tick: when the own input changed, its held notes become a music state. */
    void pollOwnMidiInput();

    /** The font of the widget's own texts: its font name, else the interface font. */
    juce::Font getWidgetFont (float size, int weight) const;

    const juce::String& getFontName() const noexcept { return fontName; }
    bool getGlow() const noexcept { return glow; }
    float getGlowAmount() const noexcept { return glowAmount; }
    const juce::String& getMidiDeviceId() const noexcept { return midiDeviceId; }
    const juce::String& getMidiDeviceName() const noexcept { return midiDeviceName; }
    WidgetMidiInput& getMidiInput() noexcept { return midiInput; }
    const WidgetMidiInput& getMidiInput() const noexcept { return midiInput; }

    /** Popup-menu clicks pass through the widget to its frame, so that the frame's menu is
        always reachable and a right-click never plays a note. */
    bool hitTest (int x, int y) override;

    /** The held notes of the own input as a music state, pitch classes in order of first appearance. */
    static MusicState makeStateFromVelocities (const WidgetMidiInput& input);

    /** Whether the widget's picture still moves without new notes, sound or settings: a meter
        falling to rest, a scrolling history, a running metronome. Set by the widget's refresh;
        the editor's frame timer slows down only while no showing widget animates. */
    bool isAnimating() const noexcept { return animating; }

    /** Whether the widget, when its frame hands it the flat colour behind it and it paints at one
        pixel per unit, lays opaque pixels over the whole of its area: what lies under it need
        not be filled first. Set by the widget's painter. */
    bool coversItsAreaOverAFlatBackdrop() const noexcept { return coversOverFlatBackdrop; }
    void setCoversItsAreaOverAFlatBackdrop (bool on) noexcept { coversOverFlatBackdrop = on; }

protected:
    void setAnimating (bool on) noexcept { animating = on; }

private:
    juce::String fontName;
    bool glow = true;
    float glowAmount = 1.0f;
    WidgetMidiInput midiInput;
    juce::String midiDeviceId;
    juce::String midiDeviceName;
    uint32_t lastMidiChangeCount = 0;
    bool animating = false;
    bool coversOverFlatBackdrop = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VizWidget)
};
