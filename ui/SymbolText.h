#pragma once

#include <juce_graphics/juce_graphics.h>

// Text that may hold the few symbols the interface draws itself: "●" (a dot), "○" (a ring) and
// "▾" (a small down-pointing triangle). The embedded interface faces have no glyphs for them and
// would show their missing-glyph box, so each one is drawn as a shape, whatever the interface
// font is. Every other glyph is drawn by its font.
namespace SymbolText
{
    bool isDrawnSymbol (juce::juce_wchar c) noexcept;

    // The text to lay out: each symbol is replaced by a stand-in character of about its width
    // (from Latin-1, which the faces have and the interface's texts do not use); draw() draws
    // the stand-ins as the symbols' shapes.
    juce::String withStandIns (const juce::String& text);

    // The shape of a symbol in a glyph's cell (its advance across, its font's ascent above the
    // baseline and descent below), sized from the font's height. Empty for any other character.
    juce::Path getSymbolShape (juce::juce_wchar c, juce::Rectangle<float> cell, float baseline);

    // Draws every glyph of the arrangement in the current colour, the symbols and their stand-ins
    // as shapes.
    void draw (juce::Graphics&, juce::GlyphArrangement&);

    // As juce::Graphics::drawText with the current font: one line in the area, justified, and
    // shortened with an ellipsis when it is too long and one is asked for.
    void drawText (juce::Graphics&, const juce::String& text, juce::Rectangle<int> area,
                   juce::Justification, bool useEllipsis);
}
