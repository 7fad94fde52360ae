#include "widgets/rhythm/MetronomeBarLayout.h"

#include "widgets/WidgetServices.h"
#include "ui/FontRegistry.h"

#include <cmath>
#include <cstdlib>

namespace
{
    // Pixels of the field's own margin added to each measured text.
    constexpr int fieldTextSlack = 12;

    int roundClamped (float x, int lo, int hi)
    {
        return juce::jlimit (lo, hi, juce::roundToInt (x));
    }

    float clampFloat (float x, float lo, float hi)
    {
        return juce::jlimit (lo, hi, x);
    }

    bool startsLikeANumber (const juce::String& text)
    {
        const auto t = text.trim();
        return t.isNotEmpty() && (juce::CharacterFunctions::isDigit (t[0]) || (t[0] == '.' && t.length() > 1));
    }
}

MetronomeBarZone MetronomeBarFields::getZoneAt (juce::Point<int> p) const noexcept
{
    // Rectangle::contains takes the left and top edges in and leaves the right and bottom out.
    if (tap.contains (p))         return MetronomeBarZone::tap;
    if (numerator.contains (p))   return MetronomeBarZone::numerator;
    if (denominator.contains (p)) return MetronomeBarZone::denominator;
    if (bpm.contains (p))         return MetronomeBarZone::bpm;
    if (startStop.contains (p))   return MetronomeBarZone::startStop;
    return MetronomeBarZone::none;
}

namespace MetronomeBarRules
{
    int nearestDenominatorIndex (int v) noexcept
    {
        int best = 0;
        for (int i = 1; i < (int) denominatorChoices.size(); ++i)
            if (std::abs ((long) v - denominatorChoices[(size_t) i]) < std::abs ((long) v - denominatorChoices[(size_t) best]))
                best = i;
        return best;
    }

    Fonts fontsFor (const MetronomeBarLayout& l, float fixedFontSize)
    {
        if (fixedFontSize > 0.0f)
            return { getInterfaceFont (l.labelFontSize, 500), getInterfaceFont (l.signatureFontSize, 500),
                     getInterfaceFont (l.bpmFontSize, 500) };

        return { getInterfaceFont (l.labelFontSize, 500), getNoteFont (l.signatureFontSize, 600),
                 getNoteFont (l.bpmFontSize, 600) };
    }

    int textWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        return juce::roundToInt (glyphs.getBoundingBox (0, -1, true).getWidth());
    }

    // The bar's sizes for a height, every length scaled by scale (1 for the bar's own sizes).
    static MetronomeBarLayout scaledLayout (int height, float fixedFontSize, float scale)
    {
        MetronomeBarLayout l;
        const auto h = (float) height;
        l.pad = roundClamped (0.16f * h, 3, 14);
        l.gap = roundClamped (0.16f * h, 5, 16);
        const auto inner = (float) juce::jmax (8, height - 2 * l.pad);

        if (fixedFontSize > 0.0f && std::isfinite (fixedFontSize))
        {
            l.labelFontSize = l.signatureFontSize = l.bpmFontSize = fixedFontSize;
        }
        else
        {
            fixedFontSize = 0.0f;
            l.bpmFontSize = clampFloat (0.52f * inner, 13.0f, 40.0f);
            l.labelFontSize = clampFloat (0.4f * inner, 10.0f, 22.0f);
            l.signatureFontSize = clampFloat (0.46f * inner, 11.0f, 26.0f);
        }

        l.innerPad = roundClamped (0.6f * l.labelFontSize, 5, 16);
        auto slack = fieldTextSlack;
        auto b = roundClamped (0.5f * inner, 6, 18);

        if (scale < 1.0f)
        {
            const auto scaledFont = [scale] (float size)
            {
                return juce::jmin (size, juce::jmax (minReadableFontSize, size * scale));
            };
            const auto scaledLength = [scale] (int length, int smallest)
            {
                return juce::jmin (length, juce::jmax (smallest, juce::roundToInt ((float) length * scale)));
            };

            l.bpmFontSize = scaledFont (l.bpmFontSize);
            l.labelFontSize = scaledFont (l.labelFontSize);
            l.signatureFontSize = scaledFont (l.signatureFontSize);
            l.pad = scaledLength (l.pad, 2);
            l.gap = scaledLength (l.gap, 2);
            l.innerPad = scaledLength (l.innerPad, 2);
            slack = scaledLength (slack, 0);
            b = scaledLength (b, 4);
        }

        const auto fonts = fontsFor (l, fixedFontSize);
        const auto margins = 2 * l.innerPad + slack;
        l.tapWidth = textWidth (fonts.label, "Tap") + margins;
        l.signatureWidth = textWidth (fonts.signature, "16 / 16") + margins;
        l.bpmWidth = textWidth (fonts.bpm, "000.00") + margins;
        l.startStopWidth = juce::roundToInt (2.5f * (float) b) + 2 * l.innerPad;
        return l;
    }

    MetronomeBarLayout computeLayout (int height, float fixedFontSize)
    {
        return scaledLayout (height, fixedFontSize, 1.0f);
    }

    MetronomeBarLayout fitLayout (int width, int height, float fixedFontSize)
    {
        // A fixed font size is the owner's choice for its own bar height; only the width can
        // overrule it.
        const auto fits = [width, height, fixedFontSize] (const MetronomeBarLayout& l)
        {
            const auto fieldHeight = (float) juce::jmax (0, height - 2 * l.pad);
            return l.bpmWidth + l.startStopWidth + l.gap + 2 * l.pad <= width
                && (fixedFontSize > 0.0f || l.bpmFontSize <= juce::jmax (fieldHeight, minReadableFontSize));
        };

        auto layout = computeLayout (height, fixedFontSize);

        // Steps of a tenth: a resize measures three texts per step, and the smallest scale is
        // reached in about twenty steps.
        for (float scale = 0.9f; ! fits (layout) && scale > 0.1f; scale *= 0.9f)
            layout = scaledLayout (height, fixedFontSize, scale);

        return layout;
    }

    MetronomeBarFields arrangeFields (int width, int height, const MetronomeBarLayout& l, int slashWidth)
    {
        MetronomeBarFields f;
        const auto available = juce::jmax (0, width - 2 * l.pad);

        const bool withTap = available >= l.tapWidth + l.bpmWidth + l.signatureWidth + l.startStopWidth + 3 * l.gap;
        const bool withSignature = withTap || available >= l.bpmWidth + l.signatureWidth + l.startStopWidth + 2 * l.gap;
        const bool withBpm = withSignature || available >= l.bpmWidth + l.startStopWidth + l.gap;

        struct Slot { juce::Rectangle<int>* rect; int width; };
        std::array<Slot, 4> slots {};
        int count = 0;
        if (withTap)
            slots[(size_t) count++] = { &f.tap, l.tapWidth };
        if (withBpm)
            slots[(size_t) count++] = { &f.bpm, l.bpmWidth };
        if (withSignature)
            slots[(size_t) count++] = { &f.signature, l.signatureWidth };
        slots[(size_t) count++] = { &f.startStop, withBpm ? l.startStopWidth : juce::jmin (l.startStopWidth, available) };

        int total = (count - 1) * l.gap;
        for (int i = 0; i < count; ++i)
            total += slots[(size_t) i].width;

        const auto spare = (available - total) / 2;
        int x = l.pad + (spare > 0 ? spare : 0);
        const auto fieldHeight = juce::jmax (0, height - 2 * l.pad);

        for (int i = 0; i < count; ++i)
        {
            *slots[(size_t) i].rect = { x, l.pad, slots[(size_t) i].width, fieldHeight };
            x += slots[(size_t) i].width + l.gap;
        }

        if (! f.signature.isEmpty())
        {
            const auto& s = f.signature;
            const auto e = juce::jmax (0, s.getWidth() - 2 * l.innerPad);
            const auto n = juce::jmin (e, juce::jmax (8, (e - slashWidth) / 2));
            const auto slash = juce::jlimit (0, e - n, slashWidth);
            f.numerator = { s.getX() + l.innerPad, s.getY(), n, s.getHeight() };
            f.denominator = { f.numerator.getRight() + slash, s.getY(), e - n - slash, s.getHeight() };
        }

        return f;
    }

    double draggedBpm (double pressedBpm, int dy, bool fine) noexcept
    {
        return MetronomeLimits::clampBpm (pressedBpm + dy * (fine ? 0.1 : 0.5));
    }

    int draggedNumerator (int pressedNumerator, int dy) noexcept
    {
        // Truncation towards zero: 7 px either way is still no step.
        return juce::jlimit (1, MetronomeLimits::maxNumerator, pressedNumerator + dy / 8);
    }

    int draggedDenominator (int pressedDenominator, int dy) noexcept
    {
        const auto index = juce::jlimit (0, (int) denominatorChoices.size() - 1,
                                         nearestDenominatorIndex (pressedDenominator) + dy / 10);
        return denominatorChoices[(size_t) index];
    }

    std::optional<double> typedBpm (const juce::String& text)
    {
        if (! startsLikeANumber (text))
            return std::nullopt;

        const auto value = text.trim().getDoubleValue();
        if (! std::isfinite (value) || value <= 0.0)
            return std::nullopt;

        return MetronomeLimits::clampBpm (value);
    }

    std::optional<int> typedNumerator (const juce::String& text)
    {
        if (! startsLikeANumber (text))
            return std::nullopt;

        const auto value = text.trim().getLargeIntValue();
        if (value <= 0)
            return std::nullopt;

        return (int) juce::jmin ((juce::int64) MetronomeLimits::maxNumerator, value);
    }

    std::optional<int> typedDenominator (const juce::String& text)
    {
        if (! startsLikeANumber (text))
            return std::nullopt;

        const auto value = text.trim().getLargeIntValue();
        if (value <= 0)
            return std::nullopt;

        return denominatorChoices[(size_t) nearestDenominatorIndex ((int) juce::jmin ((juce::int64) 1000, value))];
    }
}
