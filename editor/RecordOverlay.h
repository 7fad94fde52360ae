#pragma once

#include "editor/Toast.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The small "REC" or "STOPPED" tag that flashes in the top-left corner when a take starts or
// stops while the editor's chrome is hidden: opaque for 90 ticks of 16 ms, then fading for 30.
class RecBadge : public juce::Component,
                 private juce::Timer
{
public:
    static constexpr int totalTicks = 120;
    static constexpr int fadeTicks = 30;
    static constexpr int tickMs = 16;

    RecBadge();

    void show (bool isRecording);
    bool isRecording() const noexcept { return recording; }
    int getCountdown() const noexcept { return countdown; }

    // Opacity factor 0..1 for a countdown.
    static float fadeFor (int countdown) noexcept;
    // fade × factor as an alpha byte, 0 and 255 at the ends.
    static juce::uint8 alphaFor (float fade, float factor) noexcept;

    // The dot's colour before fading: a shade of the accent that shows on the canvas while
    // recording, textDim once stopped.
    juce::Colour getDotColour() const;

    void paint (juce::Graphics&) override;

    // One 16 ms tick, callable directly.
    void timerCallback() override;

private:
    juce::Font getFont() const;

    bool recording = false;
    int countdown = 0;
};

// A transparent layer over the editor that carries the toast and the REC badge. It never takes
// clicks or focus, shows only while one of them is visible and hides itself on the first 33 ms
// tick after. On this platform it is a child of the editor: without a compositor a transparent
// desktop window could not pass clicks through. Message thread only.
class RecordOverlay : public juce::Component,
                      private juce::Timer
{
public:
    static constexpr int tickMs = 33;
    static constexpr int focusTopInset = 36;

    explicit RecordOverlay (bool asDesktopWindow = false);
    ~RecordOverlay() override;

    // The component whose area (in its own coordinates) the overlay covers, and the room above the toast.
    void setTarget (juce::Component* newTarget, juce::Rectangle<int> area, int newTopInset);

    void showToast (const juce::String& text, Toast::Kind kind = Toast::Kind::done);
    void showRecordingBadge (bool recording);

    Toast& getToast() noexcept { return toast; }
    RecBadge& getBadge() noexcept { return badge; }
    int getTopInset() const noexcept { return topInset; }

    // Toast width for an overlay width and a text width: it hugs the top-right corner.
    static int toastWidthFor (int overlayWidth, int textWidth) noexcept;

    void resized() override;

    // One 33 ms tick, callable directly.
    void timerCallback() override;

private:
    void showOverlay();
    void updatePosition();

    const bool asDesktopWindow;
    juce::Component::SafePointer<juce::Component> target;
    juce::Rectangle<int> targetArea;
    int topInset = 0;
    Toast toast;
    RecBadge badge;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordOverlay)
};
