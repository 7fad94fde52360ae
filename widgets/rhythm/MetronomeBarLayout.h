#pragma once

#include "ui/LookDefaults.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

// The fields of the metronome bar that a pointer can hit.
enum class MetronomeBarZone
{
    none = 0,
    tap = 1,
    numerator = 2,
    denominator = 3,
    bpm = 4,
    startStop = 5
};

// Sizes of the bar for one height (pixels; font sizes are pixel heights).
struct MetronomeBarLayout
{
    int pad = 0, gap = 0, innerPad = 0;
    int tapWidth = 0, signatureWidth = 0, bpmWidth = 0, startStopWidth = 0;
    float labelFontSize = 13.0f, signatureFontSize = 16.0f, bpmFontSize = 20.0f;

    // The width at which all four fields show.
    int getPreferredWidth() const noexcept
    {
        return startStopWidth + 3 * gap + 2 * pad + signatureWidth + bpmWidth + tapWidth;
    }
};

// Where each field of the bar sits; an empty rectangle is a field that does not show.
struct MetronomeBarFields
{
    juce::Rectangle<int> tap, bpm, signature, numerator, denominator, startStop;

    // The first of tap, numerator, denominator, BPM, start/stop that holds the point.
    MetronomeBarZone getZoneAt (juce::Point<int> p) const noexcept;
};

namespace MetronomeBarRules
{
    // The beat units the bar offers, smallest first.
    inline constexpr std::array<int, 5> denominatorChoices { 1, 2, 4, 8, 16 };

    // The choice nearest to v; of two equally near ones the smaller.
    int nearestDenominatorIndex (int v) noexcept;

    // The font sizes and field widths for a height; fixedFontSize above 0 sets all three sizes.
    // The widths come from the three fonts that fontsFor gives for the layout.
    MetronomeBarLayout computeLayout (int height, float fixedFontSize);

    // No text of the bar is drawn smaller than this (unless the bar is lower than that).
    inline constexpr float minReadableFontSize = LookDefaults::minReadableTextSize;

    // computeLayout's sizes, unless a bar of this size cannot hold even the tempo beside start/stop
    // (or is too low for the tempo's font): then the fonts, margins and fields are scaled down
    // together until they fit, the fonts not below minReadableFontSize.
    MetronomeBarLayout fitLayout (int width, int height, float fixedFontSize);

    // The label, signature and BPM fonts of a layout.
    struct Fonts
    {
        juce::Font label, signature, bpm;
    };
    Fonts fontsFor (const MetronomeBarLayout& layout, float fixedFontSize);

    // Lays out the fields in a bar of this size: tap, BPM, signature, start/stop, centred; tap
    // goes first when the width is short, then the signature, then the tempo; start/stop is
    // never wider than the bar. slashWidth is the width of " / " in the signature font, which
    // separates the numerator and denominator zones.
    MetronomeBarFields arrangeFields (int width, int height, const MetronomeBarLayout& layout, int slashWidth);

    // The rounded width of a text's glyph bounds, spaces included.
    int textWidth (const juce::Font& font, const juce::String& text);

    // Values of a vertical drag that moved dy pixels upwards from the press.
    double draggedBpm (double pressedBpm, int dy, bool fine) noexcept;
    int draggedNumerator (int pressedNumerator, int dy) noexcept;
    int draggedDenominator (int pressedDenominator, int dy) noexcept;

    // A typed tempo, numerator or denominator; none for zero, empty or non-numeric text.
    std::optional<double> typedBpm (const juce::String& text);
    std::optional<int> typedNumerator (const juce::String& text);
    std::optional<int> typedDenominator (const juce::String& text);
}
