#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

// Text colours for labels drawn on coloured fills. The accent is the user's (or a layout's)
// choice and can be any colour, white included, so a label on an accent fill keeps its own
// colour only while it stays readable there.
namespace LabelContrast
{
    // Labels and the fills under them stay at least this far apart (the ratio below); 3 is the
    // common floor for bold labels and graphics.
    constexpr double minimumRatio = 3.0;

    // Lines and outlines are wider than a letter's strokes: they only need telling apart from
    // what they are drawn on.
    constexpr double minimumGraphicRatio = 1.5;

    // The ink a label falls back on when its own colour is lost on a light fill.
    constexpr juce::uint32 darkInk = 0xFF1A1A1Eu;

    // Relative luminance of a colour's red, green and blue (0 black .. 1 white; alpha ignored).
    double relativeLuminance (juce::Colour) noexcept;

    // The contrast ratio of two opaque colours: 1 (the same) .. 21 (black on white).
    double contrastRatio (juce::Colour, juce::Colour) noexcept;

    // A label's colour on a fill as it shows (a translucent fill flattened onto what lies under
    // it, e.g. with juce::Colour::overlaidWith): the wanted colour when it contrasts with the fill
    // by at least the given ratio, otherwise white or darkInk, whichever contrasts more.
    juce::Colour textColourOn (juce::Colour fill, juce::Colour wanted, double ratio = minimumRatio) noexcept;

    // The colour to draw a mark or an overlay in, so that where it is drawn it differs from every
    // one of the fills by at least the ratio. A translucent colour counts as it shows, flattened
    // onto each fill, and keeps its alpha. The wanted colour when it already holds; otherwise the
    // nearest shade of it that does (darker on light fills, lighter on dark ones, with its hue
    // kept); where no shade holds, white or darkInk, whichever comes closer.
    juce::Colour shadeOn (std::initializer_list<juce::Colour> fills, juce::Colour wanted, double ratio) noexcept;
}
