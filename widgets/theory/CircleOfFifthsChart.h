#pragma once

#include "ui/Glow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Draws the circle of fifths: the played pitch classes lit and joined into a polygon, the
// chord root optionally singled out.
class CircleOfFifthsChart : public juce::Component
{
public:
    CircleOfFifthsChart() = default;

    // Pitch classes are reduced to 0..11 and kept once each; a negative root means none.
    void setNotes (const std::vector<int>& pitchClasses, int root);
    void setHighlightRoot (bool);
    void setFontName (const juce::String&);

    const std::vector<int>& getPitchClasses() const noexcept { return pitchClasses; }
    int getRoot() const noexcept { return root; }
    bool getHighlightRoot() const noexcept { return highlightRoot; }
    const juce::String& getFontName() const noexcept { return fontName; }

    bool isPlayed (int position) const;
    // Played, and either no root is singled out or this is the root's position.
    bool isStrong (int position) const;
    // The radius of a node: enlarged for the singled-out root.
    float getNodeRadius (int position, float nodeRadius, float enlargedRadius) const;

    // A node's disc as it shows over the chart's background, and the colour of its label, in the
    // palette in force.
    struct NodeColours
    {
        juce::Colour fill, label;
    };

    NodeColours getNodeColours (int position) const;

    void paint (juce::Graphics&) override;

private:
    // The colour a node's disc is filled with (translucent for a played node that is not strong).
    juce::Colour getDiscColour (int position) const;

    std::vector<int> pitchClasses;
    int root = -1;
    bool highlightRoot = false;
    juce::String fontName;
    ShadowStyle nodeGlow { 1 };
    ShadowStyle edgeGlow { 1 };
};
