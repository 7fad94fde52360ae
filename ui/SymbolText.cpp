#include "ui/SymbolText.h"

namespace
{
    constexpr juce::juce_wchar blackCircle = 0x25CF, whiteCircle = 0x25CB, downTriangle = 0x25BE;

    // Each symbol is laid out as a character the faces have, about as wide as the symbol should
    // be, so that measuring, wrapping and shortening treat it as text; the interface's own texts
    // never use these three.
    struct Stand
    {
        juce::juce_wchar symbol, standIn;
    };

    constexpr Stand stands[] = { { blackCircle, 0x00A4 }, { whiteCircle, 0x00A9 }, { downTriangle, 0x00AC } };

    juce::juce_wchar symbolStoodInFor (juce::juce_wchar c) noexcept
    {
        for (const auto& s : stands)
            if (s.standIn == c)
                return s.symbol;
        return 0;
    }
}

namespace SymbolText
{
    bool isDrawnSymbol (juce::juce_wchar c) noexcept
    {
        return c == blackCircle || c == whiteCircle || c == downTriangle;
    }

    juce::String withStandIns (const juce::String& text)
    {
        auto result = text;
        for (const auto& s : stands)
            result = result.replaceCharacter (s.symbol, s.standIn);
        return result;
    }

    juce::Path getSymbolShape (juce::juce_wchar c, juce::Rectangle<float> cell, float baseline)
    {
        juce::Path p;
        const auto advance = cell.getWidth();
        if (! isDrawnSymbol (c) || advance <= 0.0f || cell.getHeight() <= 0.0f)
            return p;

        // Sized like the lower-case letters around them, never wider than their own cell.
        const auto h = cell.getHeight();
        const auto ascent = baseline - cell.getY();
        const auto centreX = cell.getCentreX();

        if (c == downTriangle)
        {
            const auto w = juce::jmin (h * 0.5f, advance * 0.9f);
            const auto th = w * 0.6f;
            const auto top = baseline - ascent * 0.3f - th * 0.5f;
            p.addTriangle (centreX - w * 0.5f, top, centreX + w * 0.5f, top, centreX, top + th);
            return p;
        }

        const auto d = juce::jmin (h * 0.42f, advance * 0.9f);
        const auto centreY = baseline - ascent * 0.34f;
        const juce::Rectangle<float> box (centreX - d * 0.5f, centreY - d * 0.5f, d, d);

        if (c == blackCircle)
        {
            p.addEllipse (box);
        }
        else
        {
            // A thin line looks smaller than a dot of the same size: the ring's line runs on the
            // dot's edge.
            juce::Path ring;
            ring.addEllipse (box);
            juce::PathStrokeType (juce::jmax (1.2f, h * 0.08f)).createStrokedPath (p, ring);
        }

        return p;
    }

    void draw (juce::Graphics& g, juce::GlyphArrangement& glyphs)
    {
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            const auto& glyph = glyphs.getGlyph (i);
            auto symbol = glyph.getCharacter();
            if (! isDrawnSymbol (symbol))
                symbol = symbolStoodInFor (symbol);

            if (symbol != 0)
                g.fillPath (getSymbolShape (symbol, glyph.getBounds(), glyph.getBaselineY()));
            else
                glyph.draw (g);
        }
    }

    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                   juce::Justification justification, bool useEllipsis)
    {
        if (text.isEmpty() || ! g.clipRegionIntersects (area))
            return;

        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (g.getCurrentFont(), withStandIns (text), 0.0f, 0.0f, (float) area.getWidth(), useEllipsis);
        if (glyphs.getNumGlyphs() == 0)
            return;

        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), (float) area.getX(), (float) area.getY(),
                              (float) area.getWidth(), (float) area.getHeight(), justification);
        draw (g, glyphs);
    }
}
