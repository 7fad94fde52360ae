#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The Recording page's clip button: a click saves the last seconds of the mix, a drag saves them
// and hands the file to another program.
class ClipDragButton : public juce::Component
{
public:
    // A press that moves further than this (rounded) is a drag-out.
    static constexpr int dragThresholdPixels = 7;

    ClipDragButton() = default;

    std::function<juce::File()> grabClip;
    std::function<void (juce::File)> onSaved;
    // Starts the drag-out of one existing file; the program's own unless a test replaces it.
    std::function<void (const juce::File&)> startFileDrag;

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    bool isHovered() const noexcept { return hovered; }

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::String text;
    bool hovered = false;
    bool dragStarted = false;
};
