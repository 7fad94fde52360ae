#pragma once

#include <juce_core/juce_core.h>

// Values of the look that the palette, the widgets and the layout documents must agree on.
namespace LookDefaults
{
    // The accent a fresh install paints with, before the user picks one.
    constexpr juce::uint32 accentColour = 0xFFFF5B5B;

    // Glow amounts run from none (0) to twice the designed strength.
    constexpr float maxGlowAmount = 2.0f;

    // How long the pointer rests on a control before its tooltip shows, in every window.
    constexpr int tooltipDelayMs = 700;
}
