#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// One selectable look of the on-screen piano keyboard.
struct KeyboardLook
{
    juce::String name;
    juce::uint32 whiteTop = 0, whiteBottom = 0, blackTop = 0, blackBottom = 0, labelColour = 0, bedColour = 0;
    float whiteInset = 0.0f, whiteCornerRadius = 0.0f, blackCornerRadius = 0.0f;
};

// The four looks, in menu order; built once, kept for the process.
const std::vector<KeyboardLook>& getKeyboardLooks();

// A copy of the look of that name, or of the first look when no look has it.
KeyboardLook findKeyboardLook (const juce::String& name);

// Pure key geometry, shared by the keyboard component's drawing and its tests.
namespace KeyboardGeometry
{
    constexpr float defaultBlackWidthRatio = 0.7f;

    bool isBlackKey (int note) noexcept;

    // Horizontal extent of a key for a white-key width, with both edges on whole pixels
    // so neighbouring keys share an edge and no pixel column is left between them.
    juce::Range<float> getKeyPosition (int note, float keyWidth, float blackWidthRatio = defaultBlackWidthRatio);

    // The usable corner size of a key: the radius, but no more than half of either side.
    float getKeyCorner (juce::Rectangle<float> key, float radius) noexcept;

    // Square top corners, rounded bottom corners (or a plain rectangle for tiny corners).
    juce::Path getKeyPath (juce::Rectangle<float> key, float radius);

    // Fills the same outline as getKeyPath.
    void fillKeyShape (juce::Graphics&, juce::Rectangle<float> key, float radius);

    // How far a white key's face is narrowed on each side; lit keys with glow fill their whole width.
    float getWhiteKeyInset (const KeyboardLook&, bool glowOn, bool lit) noexcept;

    // Height of the shade at the top of a white key's face.
    float getTopShadeHeight (float faceHeight, bool lightTheme) noexcept;

    // Parameters of the drop shadow under an unlit black key.
    int getBlackShadowRadius (float keyWidth) noexcept;
    int getBlackShadowOffset (float keyWidth) noexcept;

    // Font height of the octave labels on the C keys.
    float getOctaveLabelHeight (float keyWidth) noexcept;
}
