#pragma once

#include "canvas/VizWidget.h"
#include "engine/taps/VisualiserTap.h"
#include "tests/support/TapSignals.h"
#include "tests/support/WidgetPaintChecks.h"

#include <gtest/gtest.h>

namespace AudioWidgetPaint
{
    struct SizeCase
    {
        int w, h;
        bool keepImage;
    };

    // Two sizes worth looking at, and two at which a size easily turns negative.
    inline constexpr SizeCase paintSizes[] { { 320, 180, true }, { 140, 70, true }, { 10, 10, false }, { 1, 1, false } };

    // Paints an audio widget after `frames` frames of a 440 Hz stereo sine and of silence, in both
    // themes and at every size above: nothing may be drawn outside its bounds. The larger images
    // are kept as test artifacts named after `name`.
    inline void checkPaintsInsideBounds (VizWidget& widget, VisualiserTap& tap, const juce::String& name,
                                         int frames = 12, double rate = 48000.0)
    {
        tap.setSampleRate (rate);
        juce::int64 next = 0;
        const int frameSamples = juce::roundToInt (rate / 60.0);

        struct SignalCase
        {
            const char* name;
            TapSignals::Generator gen;
        };

        const SignalCase signals[] { { "sine", TapSignals::sine (440.0, rate, 0.6f, 0.6) },
                                     { "silence", TapSignals::silence() } };

        for (const auto& theme : WidgetTest::bothThemes)
        {
            applyTheme (theme.mode, WidgetTest::testAccent);

            for (const auto& signal : signals)
            {
                for (const auto& size : paintSizes)
                {
                    SCOPED_TRACE (juce::String (name) + " " + theme.name + " " + signal.name + " "
                                  + juce::String (size.w) + "x" + juce::String (size.h));
                    widget.setBounds (0, 0, size.w, size.h);

                    for (int frame = 0; frame < frames; ++frame)
                    {
                        TapSignals::write (tap, signal.gen, frameSamples, next);
                        widget.refresh();
                    }

                    const auto image = WidgetTest::renderWithMargin (widget, size.w, size.h);
                    EXPECT_FALSE (WidgetTest::hasInkOutside (image, size.w, size.h));

                    if (size.keepImage)
                        WidgetTest::saveArtifact (image, name + "-" + theme.name + "-" + signal.name + "-"
                                                             + juce::String (size.w) + "x" + juce::String (size.h));
                }
            }
        }
    }
}
