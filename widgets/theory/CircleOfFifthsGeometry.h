#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <utility>
#include <vector>

// Where the twelve pitch classes sit on the circle of fifths and how big it is drawn.
// Position 0 is at the top; positions advance clockwise by a fifth.
namespace CircleOfFifths
{
    constexpr int positionCount = 12;

    inline constexpr std::array<const char*, positionCount> circleOfFifthsLabels {
        "C", "G", "D", "A", "E", "B", "F#", "Db", "Ab", "Eb", "Bb", "F"
    };

    // The pitch class shown at a position, and the position of a pitch class; both wrap.
    int pitchClassAt (int position) noexcept;
    int positionOf (int pitchClass) noexcept;

    struct Geometry
    {
        bool drawable = false;   // false when the area is too small for the circle
        juce::Point<float> centre;
        float nodeRadius = 0.0f;     // r
        float enlargedRadius = 0.0f; // R, the singled-out root
        float ringRadius = 0.0f;     // q, from the centre to each node's centre

        juce::Point<float> nodeCentre (int position) const noexcept;
        juce::Rectangle<float> nodeBounds (int position, float radius) const noexcept;
    };

    Geometry getGeometry (float width, float height) noexcept;

    // The lines that join the played positions (ascending, each once) in circle order: none for
    // fewer than two, one for two, else the closed polygon.
    std::vector<std::pair<int, int>> getConnectingLines (const std::vector<int>& playedPositions);

    // Distinct pitch classes reduced to 0..11, ascending.
    std::vector<int> normalisePitchClasses (const std::vector<int>& pitchClasses);
}
