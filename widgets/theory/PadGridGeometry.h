#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

// Where the pads of a grid sit in a widget. Pad 0 is bottom-left; pads go left to right, then
// upwards row by row. The grid keeps square cells and is centred.
struct PadGridGeometry
{
    static constexpr int maxSide = 8;

    int cols = 4, rows = 4;
    float cell = 0.0f, left = 0.0f, top = 0.0f;
    float gap = 2.0f, corner = 3.0f, labelSize = 8.0f;

    // cols and rows are clamped to 1..8.
    static PadGridGeometry compute (float width, float height, int cols, int rows);

    juce::Rectangle<float> getPadBounds (int index) const;

    // The pad under a point, or -1 outside the grid and in the gaps between pads.
    int getPadIndexAt (juce::Point<float> p) const;
};

// Which note each pointer (the mouse, or each finger) holds on the pads. A pointer is tracked
// from its press to its release; while it is over no playable pad it holds nothing. A note held
// by two pointers is played once and released when the last of them lets go.
class PadPointers
{
public:
    // What the keyboard state must do after a pointer moved: release one note, play one note.
    struct Change
    {
        int released = -1;
        int played = -1;
    };

    // A press, or a move of a tracked pointer, onto a note (-1: no playable pad).
    Change press (int source, int note);
    Change move (int source, int note);
    Change release (int source);

    // Forgets every pointer; returns each held note once.
    std::vector<int> releaseAll();

    bool isTracking (int source) const { return pressed.count (source) != 0; }
    int getNote (int source) const;
    bool isHeld (int note) const;
    bool isEmpty() const noexcept { return pressed.empty(); }

private:
    Change moveTo (int source, int note);
    int holders (int note) const;

    std::map<int, int> pressed; // pointer source index -> note, -1 for none
};
