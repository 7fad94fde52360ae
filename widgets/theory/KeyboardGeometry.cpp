#include "widgets/theory/KeyboardGeometry.h"

#include <cmath>

const std::vector<KeyboardLook>& getKeyboardLooks()
{
    static const std::vector<KeyboardLook> looks {
        { "Console Light", 0xFFFFFFFF, 0xFFDDDDE1, 0xFF2C2C30, 0xFF121215, 0xFF6A6A70, 0xFF0A0A0C, 0.6f, 2.5f, 2.0f },
        { "Classic Ivory", 0xFFFDFBF2, 0xFFE8E2CF, 0xFF2A2622, 0xFF0E0B08, 0xFF8A7F66, 0xFF0A0A0C, 0.6f, 2.5f, 2.0f },
        { "Graphite",      0xFF3C3C42, 0xFF232328, 0xFF101013, 0xFF050506, 0xFF9A9AA4, 0xFF0A0A0C, 0.8f, 1.5f, 1.5f },
        { "Flat Mono",     0xFFEDEDED, 0xFFEDEDED, 0xFF1A1A1A, 0xFF1A1A1A, 0xFF777777, 0xFF000000, 1.0f, 1.0f, 1.0f },
    };
    return looks;
}

KeyboardLook findKeyboardLook (const juce::String& name)
{
    for (const auto& look : getKeyboardLooks())
        if (look.name == name)
            return look;

    return getKeyboardLooks().front();
}

namespace KeyboardGeometry
{
bool isBlackKey (int note) noexcept
{
    const auto pc = ((note % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

juce::Range<float> getKeyPosition (int note, float keyWidth, float r)
{
    // Positions in white-key widths by pitch class; the black keys sit off centre as on a real piano.
    const float notePos[] = { 0.0f, 1.0f - 0.6f * r, 1.0f, 2.0f - 0.4f * r, 2.0f, 3.0f,
                              4.0f - 0.7f * r, 4.0f, 5.0f - 0.5f * r, 5.0f, 6.0f - 0.3f * r, 6.0f };

    // Start and end are each one product of a white-key count and the width, so the end of one
    // white key and the start of the next are the same float and round to the same pixel.
    const auto safeNote = juce::jmax (0, note);
    const auto units = notePos[safeNote % 12] + (float) (safeNote / 12) * 7.0f;
    const auto widthUnits = isBlackKey (safeNote) ? r : 1.0f;
    const auto x = units * keyWidth;

    // std::round rounds halves away from zero, as the pixel edges need.
    const auto start = std::round (x);
    const auto end = juce::jmax (start, std::round (juce::jmax ((units + widthUnits) * keyWidth, x)));
    return { start, end };
}

float getKeyCorner (juce::Rectangle<float> key, float radius) noexcept
{
    return juce::jmin (radius, key.getWidth() * 0.5f, key.getHeight() * 0.5f);
}

juce::Path getKeyPath (juce::Rectangle<float> key, float radius)
{
    juce::Path p;
    const auto c = getKeyCorner (key, radius);

    if (c <= 0.5f)
    {
        p.addRectangle (key);
        return p;
    }

    const auto x = key.getX(), y = key.getY(), r = key.getRight(), b = key.getBottom();
    const auto k = 0.45f * c;

    p.startNewSubPath (x, y);
    p.lineTo (r, y);
    p.lineTo (r, b - c);
    p.cubicTo (r, b - c + (c - k), r - c + (c - k), b, r - c, b);
    p.lineTo (x + c, b);
    p.cubicTo (x + k, b, x, b - k, x, b - c);
    p.closeSubPath();
    return p;
}

void fillKeyShape (juce::Graphics& g, juce::Rectangle<float> key, float radius)
{
    // One fill of the outline: a rounded rectangle with its top squared by a second rectangle
    // would paint most of the key twice, and key faces are gradients, the costliest fill.
    if (getKeyCorner (key, radius) > 0.5f)
        g.fillPath (getKeyPath (key, radius));
    else
        g.fillRect (key);
}

float getWhiteKeyInset (const KeyboardLook& look, bool glowOn, bool lit) noexcept
{
    return (glowOn && lit) ? 0.0f : look.whiteInset;
}

float getTopShadeHeight (float faceHeight, bool lightTheme) noexcept
{
    return lightTheme ? juce::jmin (8.0f, 0.10f * faceHeight)
                      : juce::jmin (12.0f, 0.14f * faceHeight);
}

int getBlackShadowRadius (float keyWidth) noexcept
{
    return juce::jmax (2, (int) std::round (0.3f * keyWidth));
}

int getBlackShadowOffset (float keyWidth) noexcept
{
    return juce::jmax (1, (int) std::round (0.08f * keyWidth));
}

float getOctaveLabelHeight (float keyWidth) noexcept
{
    return juce::jlimit (8.0f, 26.0f, 0.6f * keyWidth);
}
}
