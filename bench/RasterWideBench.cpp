// Laying a 1600 × 500 frame (a translucent plate with a glow, as an audio widget's is) over a
// flat colour into a picture of its own (as an audio widget does before JUCE copies it), on the
// SSE2 path and on the AVX2 one.
#include <benchmark/benchmark.h>

#include "ui/BackdropCompose.h"
#include "ui/RasterWide.h"

namespace
{
    juce::Image translucentFrame()
    {
        juce::Image frame (juce::Image::ARGB, 1600, 500, true);
        juce::Graphics g (frame);
        g.setColour (juce::Colour (0xFF1D1D21).withAlpha (0.85f));
        g.fillRoundedRectangle (frame.getBounds().toFloat(), 6.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x803D7BFF), 0.0f, 250.0f, juce::Colour (0x10FF5B5B), 1600.0f, 250.0f, false));
        g.fillRect (0, 150, 1600, 200);
        return frame;
    }

    void composeFrame (benchmark::State& state, bool wide)
    {
        const auto frame = translucentFrame();
        juce::Image composed (juce::Image::ARGB, frame.getWidth(), frame.getHeight(), false);
        RasterWide::allowWideInstructions (wide);

        const juce::Image::BitmapData from (frame, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (composed, juce::Image::BitmapData::writeOnly);

        for (auto _ : state)
        {
            BackdropCompose::composeOverColour (to, from, juce::PixelARGB (255, 0x10, 0x12, 0x16), frame.getBounds());
            benchmark::DoNotOptimize (to.data);
        }

        RasterWide::allowWideInstructions (true);
    }
}

static void BM_ComposeOverColour (benchmark::State& s, bool wide) { composeFrame (s, wide); }
BENCHMARK_CAPTURE (BM_ComposeOverColour, sse2, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_ComposeOverColour, avx2, true)->Unit (benchmark::kMicrosecond);
