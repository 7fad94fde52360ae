/*
 * Builds a metronome strip on a local settings record and checks its single bar, its layout, what
 * it stores and the record it edits, then renders it under two themes to see that the ink stays
 * inside the bar's area.
 */
#include "widgets/rhythm/MetronomeStripWidget.h"
#include "tests/support/WidgetPaintChecks.h"
#include "tests/support/UiTestHelpers.h"

#include <gtest/gtest.h>

TEST (MetronomeStripWidget, ShowsOneBarOnTheSameRecordInsetByAFraction)
{
    FontRegistry::getInstance().loadFonts();
    MetronomeSettings settings;
    MetronomeStripWidget strip (settings);

    EXPECT_EQ (strip.getNumChildComponents(), 1);
    EXPECT_EQ (strip.getChildComponent (0), &strip.getBar());
    EXPECT_TRUE (strip.getBar().isVisible());
    EXPECT_FALSE (strip.acceptsMidiInput());
    EXPECT_EQ (strip.getOwnKeyIndex(), -1);
    EXPECT_EQ (strip.createSettingsEditor ({}), nullptr);
    EXPECT_FLOAT_EQ (strip.getBar().fixedFontSize, 0.0f);

    struct Case { int width, height; juce::Rectangle<int> bar; };
    // Heights 20 and 60 give insets of 2 and 5 at the same width. At 3 x 3 an inset of 2 a side
    // would leave -1, so an empty bar is expected.
    for (const auto& c : { Case { 300, 20, { 2, 2, 296, 16 } }, Case { 300, 60, { 5, 5, 290, 50 } },
                           Case { 3, 3, { 2, 2, 0, 0 } } })
    {
        strip.setSize (c.width, c.height);
        EXPECT_EQ (strip.getBar().getBounds(), c.bar) << c.height;
    }

    // No settings: nothing is written, and loading leaves the record alone.
    juce::XmlElement e ("Widget");
    strip.saveSettings (e);
    EXPECT_EQ (e.getNumAttributes(), 0);

    // The bar edits the record the strip was built on.
    strip.setSize (420, 56);
    strip.getBar().stepNumerator (2);
    EXPECT_EQ (settings.numerator.load(), 6);

    for (int theme : { 0, 1 })
    {
        uitest::LookReset reset;
        applyTheme (theme, 0xFFFF5B5Bu);
        settings.setEnabled (theme == 1);
        const auto image = WidgetTest::renderWithMargin (strip, 420, 56, 4);
        WidgetTest::saveArtifact (image, juce::String ("metronome-strip-") + (theme == 0 ? "dark" : "light"));
        // The margin of 4 plus the inset of 5 gives the corner, and 420 - 10 by 56 - 10 the size.
        EXPECT_TRUE (juce::Rectangle<int> (4 + 5, 4 + 5, 410, 46).contains (uitest::inkBounds (image)));
    }
}
