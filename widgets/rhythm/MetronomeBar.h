#pragma once

#include "widgets/WidgetServices.h"
#include "ui/Glow.h"
#include "widgets/rhythm/MetronomeBarLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include <functional>

// The compact tempo control: "Tap", the tempo, the time signature and a start/stop button that
// shows the beat. It edits the metronome record directly (click, drag, wheel, or typing after a
// double-click) and repaints from its own check when the metronome's state changes: every 33 ms
// while the metronome runs or has just changed, four times a second while it stands still (the
// editor's frame clock also calls the check, so a change shows within a frame while that runs).
// Message thread only.
class MetronomeBar : public juce::Component,
                     private juce::Timer
{
public:
    static constexpr int timerIntervalMs = 33;
    static constexpr int idleIntervalMs = 250;
    // How many checks after a change stay at the fast rate (a second of the bar's own).
    static constexpr int livelyChecks = 30;
    // A press that moves further than this is a drag, not a click.
    static constexpr int dragThresholdPixels = 2;

    explicit MetronomeBar (MetronomeSettings&);
    ~MetronomeBar() override;

    // Above 0: every text of the bar uses the interface font at this size. The owner lays the
    // bar out again after changing it.
    float fixedFontSize = 0.0f;

    MetronomeBarLayout computeLayout (int height) const;
    int getPreferredWidth (int height) const;
    MetronomeBarZone getHitZone (juce::Point<int> p) const noexcept { return fields.getZoneAt (p); }
    const MetronomeBarFields& getFields() const noexcept { return fields; }

    void beginEdit (MetronomeBarZone zone);
    void commitEdit();
    void cancelEdit();
    bool isEditing() const noexcept { return editor != nullptr && editor->isVisible(); }
    MetronomeBarZone getEditZone() const noexcept { return editZone; }
    // The inline editor exists only while a value is edited (each juce::TextEditor keeps a
    // desktop-wide mouse poll running for as long as it exists); asking for it makes it.
    juce::TextEditor& getInlineEditor();
    bool hasInlineEditor() const noexcept { return editor != nullptr; }

    void nudgeBpm (double delta);
    void stepNumerator (int delta);
    void stepDenominator (int delta);

    // The clock of tap tempo in milliseconds; a steady high-resolution counter unless replaced.
    void setTapClock (std::function<double()> clock);

    // The check, callable directly: true when it found a change (and repainted unless editing).
    bool checkForChanges();
    int getCheckIntervalMs() const noexcept { return getTimerInterval(); }

    float getLabelFontSize() const noexcept { return labelFontSize; }
    float getSignatureFontSize() const noexcept { return signatureFontSize; }
    float getBpmFontSize() const noexcept { return bpmFontSize; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    struct ShownState
    {
        int beatCounter = 0;
        double effectiveBpm = -1.0;
        int numerator = -1, denominator = -1;
        bool running = false;
        int beatInBar = -1;

        bool operator== (const ShownState&) const = default;
    };

    void timerCallback() override;
    ShownState readState() const;
    bool isRunning() const;
    MetronomeBarRules::Fonts currentFonts() const;
    void setSignature (int numerator, int denominator);
    void paintField (juce::Graphics&, juce::Rectangle<int> r, bool pressed) const;
    // The inline editor's colours come from the palette in force, so they follow every theme change.
    void applyEditorColours();
    void releaseEditorLater();
    void paintStartStop (juce::Graphics&, bool running);

    MetronomeSettings& settings;

    float labelFontSize = 13.0f, signatureFontSize = 16.0f, bpmFontSize = 20.0f;

    MetronomeBarZone pressedZone = MetronomeBarZone::none;
    bool dragging = false;
    int pressY = 0;
    juce::Point<float> pressPosition;
    double pressTempo = 120.0;
    int pressNumerator = 4, pressDenominator = 4;

    ShownState shown;
    int checksSinceChange = 0;
    MetronomeBarFields fields;

    std::unique_ptr<juce::TextEditor> editor;
    MetronomeBarZone editZone = MetronomeBarZone::none;

    ShadowStyle beatDotGlow { 4 };
    std::function<double()> tapClock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeBar)
};
