/*
 * Checks the key badge and the chromatic strip as whole widgets, both by their state and by the
 * pixels they paint. Notes go in through setMusicState, the widget is painted into an image with a
 * margin around it, and single pixels are compared with colours from the current theme palette.
 * The theme therefore has to be applied before the widget is painted and before an expected colour
 * is read. Paint tests run over both themes and two sizes, with a C major chord and with no notes,
 * and save each image under a name that tells the combinations apart.
 */
#include "widgets/theory/ChromaticStripWidget.h"
#include "widgets/theory/KeyBadgeWidget.h"
#include "tests/support/UiTestHelpers.h"
#include "tests/support/WidgetPaintChecks.h"
#include "tests/support/WidgetTestHelpers.h"
#include "ui/LabelContrast.h"

#include <gtest/gtest.h>

namespace
{
    // Theme and fonts are shared by the whole process, so each test sets them up before it builds
    // a widget.
    struct SmallTheoryWidgetTest : ::testing::Test
    {
        void SetUp() override
        {
            applyTheme (0, WidgetTest::testAccent);
            FontRegistry::getInstance().loadFonts();
        }

        uitest::LookReset lookReset;
    };
}

// The chord's root wins over the bass: 55, 60, 64 has G lowest but reads C. Without a chord the
// lowest note decides, so 64 alone reads E and the octave 66, 78 reads Gb. No notes give two
// dashes.
TEST_F (SmallTheoryWidgetTest, KeyBadgeNamesTheRootElseTheLowestPitchClass)
{
    KeyBadgeWidget widget;
    EXPECT_EQ (widget.getBadge().getText(), "C");
    EXPECT_TRUE (widget.getBadge().hasWideInset());
    // Both start as true, so the check below passes only if the call really clears them.
    bool clicks = true, childClicks = true;
    widget.getBadge().getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);
    EXPECT_TRUE (widget.acceptsMidiInput());
    EXPECT_EQ (widget.createSettingsEditor ({}), nullptr);

    struct Case { std::vector<int> notes; const char* text; };
    for (const auto& c : { Case { {}, "--" }, Case { { 64 }, "E" }, Case { { 60, 64, 67 }, "C" },
                           Case { { 54, 58, 61 }, "Gb" }, Case { { 55, 60, 64 }, "C" }, Case { { 66, 78 }, "Gb" } })
    {
        widget.setMusicState (WidgetTest::stateOf (c.notes));
        EXPECT_EQ (widget.getBadge().getText(), c.text) << c.text;
    }

    // The global key and loaded settings change nothing.
    widget.setGlobalKeyIndex (9);
    // The badge still holds 66 and 78 from the last case, so Gb must survive an element with no
    // attributes.
    widget.loadSettings (juce::XmlElement ("Widget"));
    EXPECT_EQ (widget.getBadge().getText(), "Gb");

    widget.setFontName ("IBM Plex Mono");
    widget.resized();
    EXPECT_EQ (widget.getBadge().getBounds(), widget.getLocalBounds());
}

TEST_F (SmallTheoryWidgetTest, KeyBadgePaintsInsideItsBoundsInTheAccent)
{
    KeyBadgeWidget widget;

    for (const auto& theme : WidgetTest::bothThemes)
    {
        applyTheme (theme.mode, WidgetTest::testAccent);
        for (auto size : { juce::Point<int> (220, 70), juce::Point<int> (90, 30) })
            for (bool held : { true, false })
            {
                // 48, 52, 55 is C, E, G.
                widget.setMusicState (WidgetTest::stateOf (held ? std::vector<int> { 48, 52, 55 } : std::vector<int> {}));
                const auto image = WidgetTest::renderWithMargin (widget, size.x, size.y);
                const auto name = juce::String ("keyBadge-") + (held ? "C-" : "empty-") + theme.name + "-" + juce::String (size.x);
                WidgetTest::saveArtifact (image, name);
                EXPECT_FALSE (WidgetTest::hasInkOutside (image, size.x, size.y)) << name;

                const auto m = WidgetTest::paintMargin;
                // Alpha 0x1F is 31 of 255, about 12 percent, so the tint has to be composited
                // before it can be compared with a painted pixel.
                const auto tint = uitest::composite ({ ThemePalette::accent.withAlpha ((juce::uint8) 0x1F) });
                // Three pixels in from the corner there is only background. The margin is added
                // because the widget starts that far into the image.
                EXPECT_TRUE (uitest::near (image.getPixelAt (m + 3, m + 3), tint, 3)) << name;

                // The value, right of the caption's room (inset 12, 2.8 caption sizes), is drawn in the opaque
                // accent where that reads on the tint (the dark theme), else in a darker shade of it.
                const auto ink = KeyBadge::getTextColour();
                if (theme.mode == 0)
                {
                    EXPECT_EQ (ink, ThemePalette::accent) << name;
                }
                // Contrast is demanded in both themes, while the hue may move by only 0.02 of the
                // colour circle: the ink may get darker but must stay recognisable as the accent.
                EXPECT_GE (LabelContrast::contrastRatio (ink, KeyBadge::getTintColour()), LabelContrast::minimumRatio) << name;
                EXPECT_NEAR (ink.getHue(), ThemePalette::accent.getHue(), 0.02f) << name;
                // The search for the value needs a held chord; the colour checks above apply to
                // the empty badge as well.
                if (! held)
                    continue;
                // The value's height follows the badge's, and the caption's follows the value's
                // with a floor of 8. At height 70 the value is 29.4, the caption 12.3 and the
                // search starts at x = 12 + 35 = 47. At height 30 they are 12.6 and 8, and it
                // starts at 34.
                const auto valueSize = juce::jlimit (12.0f, 44.0f, 0.42f * (float) size.y);
                const auto valueX = 12 + juce::roundToInt (2.8f * juce::jmax (0.42f * valueSize, 8.0f));
                bool sawValue = false;
                // One pixel near the ink is enough. The tolerance of 10 allows for smoothed glyph
                // edges, and starting at valueX keeps the caption from counting as the value.
                for (int y = 0; y < size.y; ++y)
                    for (int x = valueX; x < size.x; ++x)
                        sawValue = sawValue || uitest::near (image.getPixelAt (m + x, m + y), ink, 10);
                EXPECT_TRUE (sawValue) << name;
            }
    }
}

// The strip loses 4 px on each side, so 300 x 80 leaves 292 x 72. A width of 6 would leave -2 and
// must become 0, and 8 leaves exactly 0. Each size is also painted, since an empty strip must get
// through a paint.
TEST_F (SmallTheoryWidgetTest, ChromaticStripIsInsetAndNeverNegative)
{
    ChromaticStripWidget widget;
    EXPECT_TRUE (widget.acceptsMidiInput());
    EXPECT_EQ (widget.createSettingsEditor ({}), nullptr);

    struct Case { int w, h; juce::Rectangle<int> strip; };
    for (const auto& c : { Case { 300, 80, { 4, 4, 292, 72 } }, Case { 6, 80, { 4, 4, 0, 72 } },
                           Case { 3, 2, { 4, 4, 0, 0 } }, Case { 8, 8, { 4, 4, 0, 0 } } })
    {
        widget.setSize (c.w, c.h);
        EXPECT_EQ (widget.getStrip().getBounds(), c.strip) << c.w << " x " << c.h;
        WidgetTest::render (widget);
    }
}

TEST_F (SmallTheoryWidgetTest, ChromaticStripLightsEachPlayedCell)
{
    ChromaticStripWidget widget;
    const auto m = WidgetTest::paintMargin;
    const auto inset = ChromaticStripWidget::inset;

    for (const auto& theme : WidgetTest::bothThemes)
    {
        applyTheme (theme.mode, WidgetTest::testAccent);
        for (auto size : { juce::Point<int> (420, 110), juce::Point<int> (200, 60) })
            for (bool glow : { false, true })
                for (bool held : { true, false })
                {
                    // The scope has to outlive the render below, because the glow setting is read
                    // while painting.
                    GlowScope scope (glow, 1.0f);
                    widget.setMusicState (WidgetTest::stateOf (held ? std::vector<int> { 48, 52, 55 } : std::vector<int> {}));
                    const auto image = WidgetTest::renderWithMargin (widget, size.x, size.y);
                    const auto name = juce::String ("chromaticStrip-") + (held ? "C-" : "empty-") + theme.name + "-"
                                    + juce::String (size.x) + (glow ? "-glow" : "");
                    WidgetTest::saveArtifact (image, name);
                    EXPECT_FALSE (WidgetTest::hasInkOutside (image, size.x, size.y)) << name;

                    // The geometry is asked for with the strip's own size, the widget's less both
                    // insets: 420 x 110 gives 412 x 102. Its coordinates start at the strip, hence
                    // the margin and inset added to each sample point.
                    const auto geo = ChromaticStrip::getGeometry (size.x - 2 * inset, size.y - 2 * inset, glow);
                    for (int pc = 0; pc < 12; ++pc)
                    {
                        // The held notes 48, 52 and 55 taken modulo 12 are 0, 4 and 7.
                        const auto lit = held && (pc == 0 || pc == 4 || pc == 7);
                        const auto x = m + inset + juce::roundToInt (geo.cellX (pc) + geo.cellWidth / 2.0f);
                        const auto y = m + inset + juce::roundToInt (geo.top + geo.cellHeight / 2.0f);
                        const auto expected = uitest::composite ({ lit ? ThemePalette::accent : ThemePalette::controlBackground });
                        // The glow may tint unlit neighbours; only without it is every cell exact.
                        if (lit || ! glow)
                        {
                            EXPECT_TRUE (uitest::near (image.getPixelAt (x, y), expected, 3)) << name << " pc " << pc;
                        }
                    }

                    // With glow, the lit cells glow into the room above them.
                    if (glow)
                    {
                        // Samples halfway up the free room over the E cell, which is lit when the
                        // chord is held. Without notes this spot must stay fully transparent.
                        const auto above = image.getPixelAt (m + inset + juce::roundToInt (geo.cellX (4) + geo.cellWidth / 2.0f),
                                                             m + inset + juce::roundToInt (geo.top / 2.0f));
                        EXPECT_EQ (above.getAlpha() > 0, held) << name;
                    }
                }
    }
}
