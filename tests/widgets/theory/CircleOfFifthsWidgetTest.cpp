/*
 * Tests the circle's geometry as plain arithmetic, then uses the same geometry to find which
 * pixels of a rendered widget to sample. Notes pass from the widget to its chart, which reduces
 * them to sorted, distinct pitch classes and a root; those decide the lit nodes and the lines
 * between them. Images carry a margin around the widget so that ink leaving its bounds can be
 * seen, and the pixel helpers add that offset. Expected colours come from the current palette, so
 * a theme has to be applied before they are read. The root highlight is held by widget and chart
 * alike, and both are checked after loading and after a click.
 */
#include "widgets/theory/CircleOfFifthsGeometry.h"
#include "widgets/theory/CircleOfFifthsWidget.h"
#include "tests/support/UiTestHelpers.h"
#include "tests/support/WidgetPaintChecks.h"
#include "tests/support/WidgetTestHelpers.h"

#include <gtest/gtest.h>

using namespace CircleOfFifths;

namespace
{
    struct CircleOfFifthsWidgetTest : ::testing::Test
    {
        void SetUp() override
        {
            // The members are constructed before SetUp runs, so the widget already exists when the
            // theme and fonts are put in place.
            applyTheme (0, WidgetTest::testAccent);
            FontRegistry::getInstance().loadFonts();
        }

        // A point of the image inside a node's disc, below its label.
        juce::Colour nodeFill (const juce::Image& image, const Geometry& geo, int position, float radius) const
        {
            // At a radius of 13.6 this is about 9.8 px below the centre, leaving almost 4 px to
            // the disc's edge.
            const auto c = geo.nodeCentre (position) + juce::Point<float> (0.0f, 0.72f * radius);
            return pixelAt (image, c);
        }

        static juce::Colour pixelAt (const juce::Image& image, juce::Point<float> p)
        {
            // The widget's origin lies one margin into the image on both axes, so widget
            // coordinates are shifted before the lookup.
            return image.getPixelAt (WidgetTest::paintMargin + juce::roundToInt (p.x),
                                     WidgetTest::paintMargin + juce::roundToInt (p.y));
        }

        // The most opaque pixel of the 5 x 5 around a point: a 2 px line covers at least one of them fully.
        static juce::Colour strongestNear (const juce::Image& image, juce::Point<float> p)
        {
            // A default colour is fully transparent, so an area without ink returns alpha 0, which
            // callers rely on to show that no line is there.
            juce::Colour best;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                {
                    // Floor picks the pixel that contains the point: x = 75.7 gives column 75 and
                    // a search from 73 to 77.
                    const auto c = image.getPixelAt (WidgetTest::paintMargin + (int) std::floor (p.x) + dx,
                                                     WidgetTest::paintMargin + (int) std::floor (p.y) + dy);
                    if (c.getAlpha() > best.getAlpha())
                        best = c;
                }
            return best;
        }

        static juce::Point<float> lineMiddle (const Geometry& geo, int a, int b)
        {
            return (geo.nodeCentre (a) + geo.nodeCentre (b)) / 2.0f;
        }

        // Whether some pixel inside a node's bounds is close to the colour (its label's ink).
        static bool labelInkIn (const juce::Image& image, const Geometry& geo, int position, float radius, juce::Colour colour)
        {
            // Trimming 0.3 of the radius from each side keeps the search near the label. For a
            // square around the disc, the half-side becomes 0.7 r and the corners lie about 0.99 r
            // from the centre, so the node's surroundings stay out. The box is then widened to
            // whole pixels.
            const auto b = geo.nodeBounds (position, radius).reduced (radius * 0.3f).getSmallestIntegerContainer();
            for (int y = b.getY(); y < b.getBottom(); ++y)
                for (int x = b.getX(); x < b.getRight(); ++x)
                    if (uitest::near (image.getPixelAt (WidgetTest::paintMargin + x, WidgetTest::paintMargin + y), colour, 12))
                        return true;
            return false;
        }

        // Declared before the widget, so it is constructed first and destroyed after it.
        uitest::LookReset lookReset;
        CircleOfFifthsWidget widget;
    };
}

TEST (CircleOfFifthsGeometry, PositionsReadInFifthsFromTheTop)
{
    // Each step adds 7 semitones modulo 12: position 3 is 21 mod 12 = 9, and position 11 is 77 mod
    // 12 = 5.
    const int expected[] { 0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5 };
    for (int i = 0; i < positionCount; ++i)
    {
        EXPECT_EQ (pitchClassAt (i), expected[i]) << i;
        // The two lookups must be inverses, or a played note would light a node carrying another
        // label.
        EXPECT_EQ (positionOf (expected[i]), i) << i;
        // The ring writes F# where the note name function writes Gb, so the spelling is aligned
        // before comparing.
        EXPECT_EQ (juce::String (circleOfFifthsLabels[(size_t) i]).replace ("F#", "Gb"), getNoteName (expected[i])) << i;
    }
    // Values outside 0 to 11 wrap in both directions: -1 is read as 11, and 16 as 4.
    EXPECT_EQ (positionOf (-1), positionOf (11));
    EXPECT_EQ (positionOf (16), positionOf (4));

    // Top, right, bottom and left of the ring.
    const auto geo = getGeometry (300.0f, 200.0f);
    ASSERT_TRUE (geo.drawable);
    const auto q = geo.ringRadius;
    struct Case { int position; float dx, dy; };
    // The offsets are unit directions from the centre with y growing downwards, so the top is -1.
    // Three positions make a quarter turn clockwise, which puts position 3 at (150 + q, 100).
    for (const auto& c : { Case { 0, 0, -1 }, Case { 3, 1, 0 }, Case { 6, 0, 1 }, Case { 9, -1, 0 } })
    {
        const auto p = geo.nodeCentre (c.position);
        EXPECT_NEAR (p.x, 150.0f + c.dx * q, 0.001f) << c.position;
        EXPECT_NEAR (p.y, 100.0f + c.dy * q, 0.001f) << c.position;
    }
}

TEST (CircleOfFifthsGeometry, SizesFollowTheShorterSide)
{
    struct Case { float w, h; bool drawable; float r, q; };
    // Both sides must reach 60 for anything to be drawable; 59.9 is still too small. The ring
    // radius is half the shorter side less the enlarged radius and 8 more pixels: at 60 x 60 that
    // is 30 - 1.2 * 9 - 8 = 11.2.
    for (const auto& c : { Case { 59, 200, false, 0, 0 }, Case { 200, 59.9f, false, 0, 0 }, Case { 60, 60, true, 9, 11.2f },
                           Case { 300, 200, true, 13.6f, 100 - 16.32f - 8 }, Case { 2000, 1000, true, 56, 500 - 67.2f - 8 } })
    {
        const auto geo = getGeometry (c.w, c.h);
        EXPECT_EQ (geo.drawable, c.drawable) << c.w << " x " << c.h;
        // The zero radii in the cases that cannot be drawn are fillers, not expected values.
        if (! c.drawable)
            continue;
        EXPECT_NEAR (geo.nodeRadius, c.r, 0.001f) << c.w;
        EXPECT_NEAR (geo.enlargedRadius, 1.2f * c.r, 0.001f) << c.w;
        EXPECT_NEAR (geo.ringRadius, c.q, 0.001f) << c.w;
        // The centre is that of the whole area, not of a square cut from it: 300 x 200 gives (150,
        // 100).
        EXPECT_EQ (geo.centre, juce::Point<float> (c.w / 2.0f, c.h / 2.0f));
    }
}

TEST (CircleOfFifthsGeometry, LinesJoinPlayedPositionsInCircleOrder)
{
    using Lines = std::vector<std::pair<int, int>>;
    struct Case { std::vector<int> played; Lines lines; };
    // Fewer than two positions give no line and two give a single one, not a pair there and back.
    // From three on, the last position is joined to the first, which closes the polygon: 0, 1, 4
    // ends with 4-0.
    for (const auto& c : { Case { {}, {} }, Case { { 4 }, {} }, Case { { 0, 1 }, { { 0, 1 } } },
                           Case { { 0, 1, 4 }, { { 0, 1 }, { 1, 4 }, { 4, 0 } } },
                           Case { { 2, 5, 9, 11 }, { { 2, 5 }, { 5, 9 }, { 9, 11 }, { 11, 2 } } } })
        EXPECT_EQ (getConnectingLines (c.played), c.lines) << c.played.size();

    // 13, 1 and 25 all reduce to 1, and -1 and 11 both to 11, so six inputs leave three sorted
    // values.
    EXPECT_EQ (normalisePitchClasses ({ 13, -1, 1, 11, 25, 0 }), (std::vector<int> { 0, 1, 11 }));
}

TEST_F (CircleOfFifthsWidgetTest, ChartKeepsDistinctPitchClassesAndRepaintsOnlyOnChange)
{
    auto& chart = widget.getChart();
    widget.setSize (200, 200);
    EXPECT_EQ (chart.getBounds(), widget.getLocalBounds());
    EXPECT_TRUE (widget.acceptsMidiInput());
    EXPECT_EQ (widget.getOwnKeyIndex(), -1);

    // Counting starts after the resize, so repaints caused by the layout do not enter the totals.
    auto& repaints = WidgetTest::countRepaints (chart);

    // 43 and 55 reduce to 7, 60 to 0, and 64 and 76 to 4. The root is 0 although the lowest note
    // is a G.
    widget.setMusicState (WidgetTest::stateOf ({ 43, 55, 60, 64, 76 }));
    EXPECT_EQ (chart.getPitchClasses(), (std::vector<int> { 0, 4, 7 }));
    EXPECT_EQ (chart.getRoot(), 0);
    EXPECT_EQ (repaints.count, 1);

    // The first call repeats the state; the second uses other octaves but has the same pitch
    // classes and root. Neither changes the picture, so the count stays at 1.
    widget.setMusicState (WidgetTest::stateOf ({ 43, 55, 60, 64, 76 }));
    widget.setMusicState (WidgetTest::stateOf ({ 48, 55, 64 }));
    EXPECT_EQ (repaints.count, 1);

    // 14 and -10 are both pitch class 2. A negative root means no root and is stored as -1; it
    // does not wrap to 9 as a note would.
    chart.setNotes ({ 14, -10 }, -3);
    EXPECT_EQ (chart.getPitchClasses(), (std::vector<int> { 2 }));
    EXPECT_EQ (chart.getRoot(), -1);
    EXPECT_EQ (repaints.count, 2);

    widget.setFontName ("IBM Plex Mono");
    EXPECT_EQ (chart.getFontName(), "IBM Plex Mono");
    widget.setHighlightRoot (true);
    widget.setHighlightRoot (true);
    // The font change and the first highlight call add one repaint each to the earlier 2;
    // repeating the highlight adds none.
    EXPECT_EQ (repaints.count, 4);
}

TEST_F (CircleOfFifthsWidgetTest, TooSmallDrawsNothingAndNothingLeavesTheBounds)
{
    widget.setMusicState (WidgetTest::stateOf ({ 60, 64, 67 }));
    // Glow paints beyond a node's edge, which makes staying inside the bounds harder.
    GlowScope scope (true, 2.0f);

    // One short side is enough to stop all drawing, whichever side it is.
    EXPECT_TRUE (uitest::inkBounds (WidgetTest::renderWithMargin (widget, 59, 200)).isEmpty());
    EXPECT_TRUE (uitest::inkBounds (WidgetTest::renderWithMargin (widget, 200, 59)).isEmpty());

    const auto image = WidgetTest::renderWithMargin (widget, 60, 60);
    EXPECT_FALSE (uitest::inkBounds (image).isEmpty());
    EXPECT_FALSE (WidgetTest::hasInkOutside (image, 60, 60));
    EXPECT_FLOAT_EQ (getGeometry (60.0f, 60.0f).nodeRadius, 9.0f);
}

TEST_F (CircleOfFifthsWidgetTest, LightsPlayedNodesAndTheirPolygonInBothThemes)
{
    for (const auto& theme : WidgetTest::bothThemes)
    {
        applyTheme (theme.mode, WidgetTest::testAccent);
        // Read after the theme is applied, since the palette entries change with it.
        const auto unlit = uitest::composite ({ ThemePalette::background, ThemePalette::controlBackground });

        for (auto size : { juce::Point<int> (300, 300), juce::Point<int> (160, 120) })
            for (bool glow : { false, true })
                for (bool held : { true, false })
                {
                    GlowScope scope (glow, 1.0f);
                    widget.setMusicState (WidgetTest::stateOf (held ? std::vector<int> { 48, 52, 55 } : std::vector<int> {}));
                    const auto image = WidgetTest::renderWithMargin (widget, size.x, size.y);
                    const auto name = juce::String ("circleOfFifths-") + (held ? "C-" : "empty-") + theme.name + "-"
                                    + juce::String (size.x) + (glow ? "-glow" : "");
                    WidgetTest::saveArtifact (image, name);
                    EXPECT_FALSE (WidgetTest::hasInkOutside (image, size.x, size.y)) << name;

                    const auto geo = getGeometry ((float) size.x, (float) size.y);
                    ASSERT_TRUE (geo.drawable);

                    // C, G and E sit at positions 0, 1 and 4.
                    for (int i = 0; i < positionCount; ++i)
                    {
                        const auto lit = held && (i == 0 || i == 1 || i == 4);
                        EXPECT_TRUE (uitest::near (nodeFill (image, geo, i, geo.nodeRadius), lit ? ThemePalette::accent : unlit, 3))
                            << name << " position " << i;
                    }

                    // The triangle 0-1, 1-4, 4-0 in the accent at alpha 140, and no other line.
                    for (auto [a, b] : { std::pair { 0, 1 }, std::pair { 1, 4 }, std::pair { 4, 0 } })
                    {
                        const auto middle = lineMiddle (geo, a, b);
                        const auto p = strongestNear (image, middle);
                        // Where the middle is close to the nodes, their outlines are within reach of the probe.
                        const auto clear = middle.getDistanceFrom (geo.nodeCentre (a)) > geo.nodeRadius + 5.0f;
                        if (! held)
                        {
                            // Without a chord the probe should find nothing, but close to a node
                            // it could pick up the outline, so that case is not checked.
                            if (clear)
                            {
                                EXPECT_EQ (p.getAlpha(), 0) << name;
                            }
                        }
                        else if (glow || ! clear)
                        {
                            // Glow or a nearby outline can add to the line's own ink, so no exact
                            // colour can be expected here. A floor just under the line's alpha of
                            // 140 still shows that it was drawn.
                            EXPECT_GE (p.getAlpha(), 135) << name;
                        }
                        else
                        {
                            EXPECT_TRUE (uitest::near (p, uitest::composite ({ ThemePalette::accent.withAlpha ((juce::uint8) 140) }), 6))
                                << name << " line " << a << "-" << b;
                        }
                    }
                    if (! glow)
                    {
                        // Position 8 is not played, so ink here would mean that a lit node had
                        // been joined to an unlit one.
                        EXPECT_EQ (pixelAt (image, lineMiddle (geo, 4, 8)).getAlpha(), 0) << name;
                    }
                }
    }
}

TEST_F (CircleOfFifthsWidgetTest, TwoNotesGiveOneLineAndOneNoteGlowsAlone)
{
    const int w = 300;
    const auto geo = getGeometry ((float) w, (float) w);
    GlowScope off (false, 1.0f);

    widget.setMusicState (WidgetTest::stateOf ({ 60, 67 }));
    auto image = WidgetTest::renderWithMargin (widget, w, w);
    // This reads one rounded pixel, which the line may cover only partly, so the limit is well
    // below 140.
    EXPECT_GT (pixelAt (image, lineMiddle (geo, 0, 1)).getAlpha(), 100);
    EXPECT_EQ (pixelAt (image, lineMiddle (geo, 1, 4)).getAlpha(), 0);
    EXPECT_EQ (pixelAt (image, geo.centre).getAlpha(), 0);

    // One note: strong, no line; its glow shows around it and nowhere near the far side.
    widget.setMusicState (WidgetTest::stateOf ({ 64 }));
    // Gives a point 3 px below the edge of a plain disc, where only glow can leave ink when no
    // line passes.
    const auto outside = [&geo] (int position)
    {
        return geo.nodeCentre (position) + juce::Point<float> (0.0f, geo.nodeRadius + 3.0f);
    };

    for (bool glow : { false, true })
    {
        GlowScope scope (glow, 1.0f);
        image = WidgetTest::renderWithMargin (widget, w, w);
        EXPECT_TRUE (uitest::near (nodeFill (image, geo, 4, geo.nodeRadius), ThemePalette::accent, 3));
        EXPECT_TRUE (labelInkIn (image, geo, 4, geo.nodeRadius, juce::Colours::white));
        // A single note has nothing to be joined to, so this stays empty with glow as well.
        EXPECT_EQ (pixelAt (image, lineMiddle (geo, 4, 0)).getAlpha(), 0);
        // One comparison serves both passes: ink is required with glow and forbidden without it.
        EXPECT_EQ (pixelAt (image, outside (4)).getAlpha() > 0, glow) << glow;
        // Position 10 is six steps from 4 and so diametrically opposite, the furthest a node can
        // be from the lit one.
        EXPECT_EQ (pixelAt (image, outside (10)).getAlpha(), 0) << glow;
    }
}

TEST_F (CircleOfFifthsWidgetTest, HighlightRootEnlargesOnlyTheRoot)
{
    const int w = 300;
    const auto geo = getGeometry ((float) w, (float) w);
    const auto r = geo.nodeRadius;
    // Glow would colour the point just outside a plain disc, where the last check of each pass
    // expects no ink at all.
    GlowScope off (false, 1.0f);

    for (const auto& theme : WidgetTest::bothThemes)
    {
        applyTheme (theme.mode, WidgetTest::testAccent);
        // The fill of a played node that is not the root: the accent at alpha 97 over the
        // background.
        const auto weak = uitest::composite ({ ThemePalette::background, ThemePalette::accent.withAlpha ((juce::uint8) 97) });

        // Set again for each theme, because the previous pass ended with the highlight off.
        widget.setHighlightRoot (true);
        widget.setMusicState (WidgetTest::stateOf ({ 60, 64, 67 }));
        auto image = WidgetTest::renderWithMargin (widget, w, w);
        WidgetTest::saveArtifact (image, juce::String ("circleOfFifths-highlight-") + theme.name);

        // 1.1 r below the root's centre lies inside the enlarged disc (1.2 r), outside a plain one.
        const auto belowRoot = geo.nodeCentre (0) + juce::Point<float> (0.0f, 1.1f * r);
        EXPECT_TRUE (uitest::near (pixelAt (image, belowRoot), ThemePalette::accent, 3)) << theme.name;
        EXPECT_TRUE (labelInkIn (image, geo, 0, geo.enlargedRadius, juce::Colours::white)) << theme.name;
        for (int i : { 1, 4 })
        {
            // G and E are played but are not the root, so they take the weak fill, with the normal
            // text colour where the root's label is white.
            EXPECT_TRUE (uitest::near (nodeFill (image, geo, i, r), weak, 3)) << theme.name << " position " << i;
            EXPECT_TRUE (labelInkIn (image, geo, i, r, ThemePalette::text)) << theme.name << " position " << i;
        }
        // Position 6 is not played, so its label takes the secondary text colour.
        EXPECT_TRUE (labelInkIn (image, geo, 6, r, ThemePalette::textSecondary)) << theme.name;

        // No chord: nothing is strong, every played node takes the weak fill.
        widget.getChart().setNotes ({ 0, 2 }, -1);
        image = WidgetTest::renderWithMargin (widget, w, w);
        for (int i : { 0, 2 })
            EXPECT_TRUE (uitest::near (nodeFill (image, geo, i, r), weak, 3)) << theme.name << " position " << i;

        // Off again: the root's node is plain-sized.
        widget.setHighlightRoot (false);
        // The chord brings the root back after the direct call, so the plain size below is due to
        // the switch and not to a missing root.
        widget.setMusicState (WidgetTest::stateOf ({ 60, 64, 67 }));
        image = WidgetTest::renderWithMargin (widget, w, w);
        EXPECT_EQ (pixelAt (image, belowRoot).getAlpha(), 0) << theme.name;
    }
}

TEST_F (CircleOfFifthsWidgetTest, HighlightRootIsSavedAndReadAsABoolean)
{
    widget.setHighlightRoot (true);
    juce::XmlElement out ("Widget");
    widget.saveSettings (out);
    // The flag is written as 1 or 0, not as a word.
    EXPECT_EQ (out.getStringAttribute ("cofHighlightRoot"), "1");

    CircleOfFifthsWidget other;
    other.loadSettings (out);
    EXPECT_TRUE (other.getHighlightRoot());
    EXPECT_TRUE (other.getChart().getHighlightRoot());

    widget.setHighlightRoot (false);
    // Saving into the same element must overwrite the earlier value.
    widget.saveSettings (out);
    EXPECT_EQ (out.getStringAttribute ("cofHighlightRoot"), "0");

    struct Case { const char* value; bool on; };
    // Only "1" and "true" turn the highlight on. An absent, empty, negative or non-numeric value
    // turns it off, and so does 99999999999, which does not fit a 32-bit integer.
    for (const auto& c : { Case { nullptr, false }, Case { "0", false }, Case { "1", true }, Case { "true", true },
                           Case { "nan", false }, Case { "-1", false }, Case { "", false }, Case { "99999999999", false } })
    {
        // Switched on before each load, so an off result must come from loading.
        other.setHighlightRoot (true);
        juce::XmlElement e ("Widget");
        if (c.value != nullptr)
            e.setAttribute ("cofHighlightRoot", c.value);
        other.loadSettings (e);
        EXPECT_EQ (other.getHighlightRoot(), c.on) << (c.value != nullptr ? c.value : "absent");
        // The chart does the drawing, so loading has to pass the flag on to it as well.
        EXPECT_EQ (other.getChart().getHighlightRoot(), c.on);
    }
}

TEST_F (CircleOfFifthsWidgetTest, SettingsEditorTogglesTheRoot)
{
    // Set before the editor is created, so that its toggle has to pick up the current state and
    // not a default.
    widget.setHighlightRoot (true);
    int changes = 0;
    auto editor = widget.createSettingsEditor ([&] { ++changes; });
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 236);
    EXPECT_EQ (editor->getHeight(), 34);

    ASSERT_EQ (editor->getNumChildComponents(), 1);
    auto* toggle = dynamic_cast<juce::ToggleButton*> (editor->getChildComponent (0));
    ASSERT_NE (toggle, nullptr);
    EXPECT_EQ (toggle->getButtonText(), "Highlight Root");
    EXPECT_TRUE (toggle->getToggleState());
    EXPECT_EQ (toggle->getBounds(), juce::Rectangle<int> (0, 0, 236, 26));
    // Creating the editor and showing the state must not count as a change by the user.
    EXPECT_EQ (changes, 0);

    // triggerClick posts a message instead of acting at once, so the loop runs for 20 ms to
    // deliver it before the results are checked.
    toggle->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (widget.getHighlightRoot());
    EXPECT_FALSE (widget.getChart().getHighlightRoot());
    EXPECT_EQ (changes, 1);

    // The toggle is 26 high when there is room; in an editor only 10 high it shrinks to fit.
    editor->setSize (236, 10);
    EXPECT_EQ (toggle->getHeight(), 10);
}
