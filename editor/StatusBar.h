#pragma once

#include "ui/Buttons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class MetronomeSettings;
class MetronomeBar;

// The items of the status bar, in the order of the processor's statusBarItem flags.
namespace StatusBarItem
{
    enum : int { record = 0, grab = 1, sustain = 2, midiIn = 3, key = 4, tempo = 5, count = 6 };
}

// The strip along the bottom of the editor: the record control with its format chooser and the
// clip button, the sustain toggle, the MIDI-in light and the tempo bar, the last saved file with
// a button that shows it, and the current key. It decides nothing itself: every action goes out
// through a callback, and the editor mirrors its state back through the setters. Message thread only.
class StatusBar : public juce::Component,
                  private juce::Timer
{
public:
    static constexpr int messageMs = 8000;
    static constexpr int controlHeight = 28;
    static constexpr juce::uint32 midiDotColour = 0xFF3DDC8A;

    // The record button with the take's format, or its running time, in a tag; the right
    // 26 px open the format menu.
    class RecordControl : public juce::Component,
                          public juce::SettableTooltipClient
    {
    public:
        static constexpr int chooserWidth = 26;

        std::function<void()> onClick, onFormatMenu;
        bool recording = false;
        int format = 0;
        int elapsedSeconds = 0;

        int getPreferredWidth() const;
        juce::String getLabel() const;
        juce::String getTagText() const;

        void paint (juce::Graphics&) override;
        void mouseUp (const juce::MouseEvent&) override;
    };

    // "Grab": a click saves a clip; a drag past 7 px hands a fresh clip to another program.
    class GrabClipButton : public IconTextButton
    {
    public:
        GrabClipButton();

        std::function<juce::File()> getFile;
        // Starts the drag of the file out of the program; JUCE's external file drag unless replaced.
        std::function<void (const juce::File&)> startFileDrag;

        bool hasDragStarted() const noexcept { return dragStarted; }

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

    private:
        bool dragStarted = false;
    };

    StatusBar();
    ~StatusBar() override;

    std::function<void()> onRecordClicked;
    std::function<void (int)> onRecordFormatChosen;
    std::function<juce::File()> grabClip;
    std::function<void (juce::File)> onClipSaved;
    std::function<void (bool)> onSustainToggled;
    std::function<void (int)> onKeyPicked;

    void setRecording (bool isRecording);
    void setRecordFormat (int format);
    void setElapsedSeconds (int seconds);
    void setSustainState (bool on);
    void setMidiActivity (bool active);
    // Whether a MIDI input is open at all (in a host: always). Without one the dot is an empty
    // ring, so that green always means notes can arrive.
    void setMidiInputOpen (bool open);
    void setClipSeconds (int seconds);
    void setKeyIndex (int index);
    void setItemVisible (int item, bool visible);
    void setVideoAvailable (bool available);
    // The processor's videoFormat: the format menu names the container a video take is written in.
    void setVideoFormat (int format);
    void setSavedFile (const juce::File& file);
    void attachMetronome (MetronomeSettings* settings);
    void updateGrabText();

    // "C major", "A minor": the key table's name of a clamped index.
    static juce::String keyDisplayName (int keyIndex);
    // The end of a text that fits the width, after "…"; the whole text when it fits.
    static juce::String shortenToFit (const juce::String& text, const juce::Font& font, int width);

    // The menus and what their results do, apart so they can be checked without showing them.
    juce::PopupMenu createRecordFormatMenu() const;
    void handleRecordFormatMenuResult (int result);
    juce::PopupMenu createKeyMenu() const;
    void handleKeyMenuResult (int result);
    void showRecordFormatMenu();

    // Read by the editor and by tests.
    RecordControl& getRecordControl() noexcept { return recordControl; }
    GrabClipButton& getGrabButton() noexcept { return grabButton; }
    IconTextButton& getSustainButton() noexcept { return sustainButton; }
    IconTextButton& getRevealButton() noexcept { return revealButton; }
    MetronomeBar* getTempoBar() const noexcept { return tempoBar.get(); }
    const juce::String& getSavedMessage() const noexcept { return savedMessage; }
    const juce::String& getShownMessage() const noexcept { return shownMessage; }
    const juce::String& getRevealPath() const noexcept { return revealPath; }
    juce::Rectangle<int> getMidiArea() const noexcept { return midiArea; }
    juce::Rectangle<int> getKeyArea() const noexcept { return keyArea; }
    juce::Rectangle<int> getMessageArea() const noexcept { return messageArea; }
    int getDividerX() const noexcept { return dividerX; }
    int getKeyIndex() const noexcept { return keyIndex; }
    int getRecordFormat() const noexcept { return recordFormat; }
    bool isMidiActive() const noexcept { return midiActive; }
    bool isMidiInputOpen() const noexcept { return midiInputOpen; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

    // The message's expiry, callable directly.
    void timerCallback() override;

private:
    void repaintMidiIndicator();
    bool layOutMessage (juce::Rectangle<int> area);
    void runGrab();

    RecordControl recordControl;
    GrabClipButton grabButton;
    IconTextButton sustainButton { "Sustain" }, revealButton { "Go" };

    bool recording = false;
    int recordFormat = 0;
    bool videoAvailable = false;
    int videoFormat = 0;
    bool sustainOn = false;
    bool midiActive = false;
    bool midiInputOpen = true;
    int clipSeconds = 15;
    int keyIndex = 0;
    std::array<bool, StatusBarItem::count> itemVisible { true, true, true, true, true, true };
    std::unique_ptr<MetronomeBar> tempoBar;
    juce::String savedMessage, shownMessage, revealPath;
    juce::Rectangle<int> midiArea, keyArea, messageArea;
    int dividerX = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
