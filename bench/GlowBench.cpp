#include <benchmark/benchmark.h>

#include "ui/Glow.h"
#include "ui/LookDefaults.h"
#include "ui/ThemePalette.h"

namespace
{
    // A glowing 300 × 120 px shape as a widget draws it: full glow amount, widest style, the cache
    // area covering the widget with feathered edges.
    constexpr float glowSize = 120.0f;

    juce::Path makeShape()
    {
        juce::Path p;
        p.addRoundedRectangle (50.0f, 50.0f, 300.0f, 120.0f, 4.0f);
        return p;
    }

    void renderGlow (ShadowStyle& style, juce::Graphics& g, const juce::Path& shape)
    {
        GlowScope scope (true, LookDefaults::maxGlowAmount);
        style.setCacheArea ({ 0, 0, 400, 220 }, juce::roundToInt (0.35f * glowSize));
        drawGlowIfEnabled (style, g, shape, juce::Colour (0xFF5B8CFFu), glowSize);
    }

    void GlowFirstRender (benchmark::State& state)
    {
        const auto shape = makeShape();
        juce::Image target (juce::Image::ARGB, 400, 220, true);
        juce::Graphics g (target);

        for (auto _ : state)
        {
            ShadowStyle style (0);
            renderGlow (style, g, shape);
            benchmark::ClobberMemory();
        }
    }

    void GlowCachedRender (benchmark::State& state)
    {
        const auto shape = makeShape();
        juce::Image target (juce::Image::ARGB, 400, 220, true);
        juce::Graphics g (target);
        ShadowStyle style (0);
        renderGlow (style, g, shape);

        for (auto _ : state)
        {
            renderGlow (style, g, shape);
            benchmark::ClobberMemory();
        }

        state.counters["blurs"] = (double) style.getShadow().getBlurCount();
    }

    void GlowRetintedRender (benchmark::State& state)
    {
        const auto shape = makeShape();
        juce::Image target (juce::Image::ARGB, 400, 220, true);
        juce::Graphics g (target);
        ShadowStyle style (0);
        GlowScope scope (true, LookDefaults::maxGlowAmount);
        style.setCacheArea ({ 0, 0, 400, 220 }, juce::roundToInt (0.35f * glowSize));
        int frame = 0;

        for (auto _ : state)
        {
            const auto colour = juce::Colour::fromHSV ((float) (frame++ % 100) / 100.0f, 0.7f, 1.0f, 1.0f);
            drawGlowIfEnabled (style, g, shape, colour, glowSize);
            benchmark::ClobberMemory();
        }

        state.counters["blurs"] = (double) style.getShadow().getBlurCount();
    }
}

BENCHMARK (GlowFirstRender)->Unit (benchmark::kMillisecond);
BENCHMARK (GlowCachedRender)->Unit (benchmark::kMillisecond);
BENCHMARK (GlowRetintedRender)->Unit (benchmark::kMillisecond);
