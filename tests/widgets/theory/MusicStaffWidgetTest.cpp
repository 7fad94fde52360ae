/*
 * Paints a music staff widget into images and checks where its ink falls, then drives its key
 * menu, saved settings and settings editor. A drawing test sets the key and the held notes,
 * paints, boxes the pixels of one palette colour inside a chosen area, and compares that box with
 * positions from StaffLayout and with outlines taken straight from the staff font. Expected places
 * are therefore computed at run time and follow the widget's size. The palette and the open menus
 * are shared by the whole process, so the fixture sets the theme before each test and closes menus
 * after it. Keys are numbered by tonic in semitones above C, plus 12 for minor: D major is 2, D
 * minor 14, G# minor 20.
 */
#include "widgets/theory/MusicStaffWidget.h"
#include "widgets/theory/StaffLayout.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/UiTestHelpers.h"
#include "tests/support/WidgetTestHelpers.h"
#include "tests/support/WidgetPaintChecks.h"

#include "theory/KeyTable.h"

#include <gtest/gtest.h>

namespace
{
    constexpr juce::uint32 testAccent = 0xFFFF5B5Bu;

    // The members are built before SetUp runs, so the widget already exists when the theme is
    // applied and the fonts are loaded. Both must be in place before the first paint, because
    // expected outlines and painted glyphs come from the same fonts.
    struct MusicStaffWidgetTest : ::testing::Test
    {
        void SetUp() override
        {
            applyTheme (0, testAccent);
            FontRegistry::getInstance().loadFonts();
            widget.setSize (600, 342);
        }

        void TearDown() override
        {
            // TearDown runs before the members are destroyed, so a menu left open by a failed test
            // is dismissed while its widget still exists.
            juce::PopupMenu::dismissAllActiveMenus();
        }

        // Declared before the widget, so it is destroyed after it.
        uitest::LookReset lookReset;
        MusicStaffWidget widget;
    };

    // Bounds of the pixels of an area that pass a test.
    template <typename Test>
    juce::Rectangle<int> pixelsWhere (const juce::Image& image, juce::Rectangle<int> area, Test&& passes)
    {
        // Callers pass areas that may reach past the image. Clipping keeps each pixel read inside
        // it, and an area wholly outside makes the loops run zero times.
        area = area.getIntersection (image.getBounds());
        // The box starts inside out, so the first match sets all four sides. After clipping no
        // coordinate is negative, which lets x1 == -1 stand for "nothing matched".
        int x0 = area.getRight(), y0 = area.getBottom(), x1 = -1, y1 = -1;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (passes (image.getPixelAt (x, y)))
                {
                    x0 = juce::jmin (x0, x); y0 = juce::jmin (y0, y);
                    x1 = juce::jmax (x1, x); y1 = juce::jmax (y1, y);
                }

        // x1 and y1 are the last matching pixels, hence the + 1: matches from x = 3 to x = 5 give
        // a width of 3. With no match the result is an empty rectangle, which callers test with
        // isEmpty().
        return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }

    // Ink of one palette colour, anti-aliased edges left out.
    juce::Rectangle<int> inkOf (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
    {
        // The tight tolerance drops blended edge pixels, so this box can be slightly smaller than
        // the glyph's true outline. That is why the callers allow a difference of one or two
        // pixels.
        return pixelsWhere (image, area, [colour] (juce::Colour p) { return uitest::near (p, colour, 8); });
    }

    // Anything drawn over the background: thin lines are blended into it by anti-aliasing.
    juce::Rectangle<int> drawnOver (const juce::Image& image, juce::Colour background, juce::Rectangle<int> area)
    {
        // The test is inverted: a pixel counts once it differs from the background by more than
        // the tolerance, whatever its colour. A thin line that never reaches its full colour is
        // still found this way.
        return pixelsWhere (image, area, [background] (juce::Colour p) { return ! uitest::near (p, background, 24); });
    }

    // Where a glyph of the staff font inks when its baseline starts at (x, baseline).
    juce::Rectangle<float> glyphInk (const juce::Font& font, juce::juce_wchar glyph, float x, float baseline)
    {
        // The bounds come from the glyph's vector outline, so nothing is painted and they are not
        // rounded to pixels. Measured at (0, 0) they are offsets from the drawing position, and y
        // is negative above the baseline.
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (font, juce::String::charToString (glyph), x, baseline);
        juce::Path path;
        arrangement.createPath (path);
        return path.getBounds();
    }

    // An ASSERT macro needs a function returning void and leaves only that function. A failed save
    // marks the test as failed, but the calling test carries on with its other checks.
    void saveArtifact (const juce::Image& image, const juce::String& name)
    {
        ASSERT_TRUE (WidgetTest::saveArtifact (image, name));
    }

    // The tests read the image with coordinates taken from the layout, so one image pixel has to
    // equal one unit of the widget's own coordinates.
    juce::Image paintOn (MusicStaffWidget& w, juce::Colour background)
    {
        return uitest::paintToImage (w, w.getWidth(), w.getHeight(), 1.0f, background);
    }

    // Whether a menu is showing; it is closed, and closed menus are let go, before this returns.
    bool closeMenus()
    {
        // The answer is taken before the message loop runs, because afterwards no menu is left to
        // report.
        const auto wasOpen = juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return wasOpen;
    }

    // Looks at direct children only and keeps the parent's child order, which the settings editor
    // test relies on to tell its combo boxes apart. The pointers are not owned and are valid only
    // while the parent lives.
    template <typename ComponentType>
    std::vector<ComponentType*> childrenOfType (juce::Component& parent)
    {
        std::vector<ComponentType*> found;
        for (auto* child : parent.getChildren())
            if (auto* c = dynamic_cast<ComponentType*> (child))
                found.push_back (c);
        return found;
    }
}

//==============================================================================
TEST_F (MusicStaffWidgetTest, OwnKeyIsClampedAndFollowsTheSystemsKey)
{
    EXPECT_EQ (widget.getOwnKeyIndex(), 0);
    EXPECT_TRUE (widget.acceptsMidiInput());

    // Valid keys run from 0 to 23. The order of the cases matters: 30 leaves 23 behind, so reading
    // 0 after -4 shows that a negative key is clamped and not ignored.
    struct Case { int given, kept; };
    for (const auto& c : { Case { 9, 9 }, Case { 30, 23 }, Case { -4, 0 }, Case { -1, 0 }, Case { 23, 23 } })
    {
        widget.setGlobalKeyIndex (c.given);
        EXPECT_EQ (widget.getOwnKeyIndex(), c.kept) << c.given;
    }
}

TEST_F (MusicStaffWidgetTest, TakesTheHeldNotesOfTheMusicState)
{
    widget.setMusicState (WidgetTest::stateOf ({ 60, 64, 67 }));
    EXPECT_EQ (widget.getNotes(), (std::vector<int> { 60, 64, 67 }));

    // An empty state replaces the earlier chord, so notes do not accumulate between calls.
    widget.setMusicState (WidgetTest::stateOf ({}));
    EXPECT_TRUE (widget.getNotes().empty());
}

TEST_F (MusicStaffWidgetTest, SettingsRoundTripAndHostileValuesAreClamped)
{
    // Both callbacks share one counter, which must still be 0 at the end: setting the key or font
    // from code, or loading settings, is not reported as a user's change.
    int callbacks = 0;
    widget.onKeyPicked = [&] (int) { ++callbacks; };
    widget.onLayoutChanged = [&] { ++callbacks; };

    struct Case { const char* keyIndex; const char* staffFont; int key; juce::String font; };
    // The cases hold a raw pointer into this string, so it must outlive them. Its expected font is
    // empty, meaning a name this long is dropped whole and not shortened.
    const juce::String longName = juce::String::repeatedString ("x", 300);
    // Each row gives the stored text and what must remain. A number too large for an int still
    // ends at 23, text that is no number gives 0, and an unfamiliar font name is kept as it
    // stands.
    const std::vector<Case> cases {
        { "7", "Petaluma", 7, "Petaluma" },
        { "30", "Bravura", 23, "Bravura" },
        { "-4", nullptr, 0, {} },
        { "1000000000000", "Comic Sans", 23, "Comic Sans" },
        { "nan", "", 0, {} },
        { "twelve", longName.toRawUTF8(), 0, {} },
        { nullptr, nullptr, 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keyIndex != nullptr ? c.keyIndex : "absent");
        // Starting from values other than the defaults shows that a missing attribute resets the
        // setting: with no keyIndex, the 5 has to become 0.
        widget.setKeyIndex (5);
        widget.setStaffFont ("Petaluma");

        juce::XmlElement in ("Widget");
        if (c.keyIndex != nullptr)
            in.setAttribute ("keyIndex", c.keyIndex);
        if (c.staffFont != nullptr)
            in.setAttribute ("staffFont", c.staffFont);

        widget.loadSettings (in);
        EXPECT_EQ (widget.getKeyIndex(), c.key);
        EXPECT_EQ (widget.getStaffFontName(), c.font);

        // What is written reads back as the same settings; an empty font is not written.
        juce::XmlElement out ("Widget");
        widget.saveSettings (out);
        // The fallback -1 is no valid key, so an attribute that was not written cannot pass for
        // key 0.
        EXPECT_EQ (out.getIntAttribute ("keyIndex", -1), c.key);
        EXPECT_EQ (out.hasAttribute ("staffFont"), c.font.isNotEmpty());
        EXPECT_EQ (out.getStringAttribute ("staffFont"), c.font);

        MusicStaffWidget other;
        other.loadSettings (out);
        EXPECT_EQ (other.getKeyIndex(), c.key);
        EXPECT_EQ (other.getStaffFontName(), c.font);
    }

    EXPECT_EQ (callbacks, 0);
}

//==============================================================================
TEST_F (MusicStaffWidgetTest, HeadsOfCEGSitOnTheirStepsAtTwoSizesInBothThemes)
{
    struct Size { int w, h; };

    for (int theme : { 0, 1 })
        for (const auto size : { Size { 600, 342 }, Size { 300, 180 } })
        {
            SCOPED_TRACE (juce::String (theme) + " " + juce::String (size.w) + "x" + juce::String (size.h));
            applyTheme (theme, testAccent);
            widget.setSize (size.w, size.h);
            // The last argument is the number of accidentals in the key signature. The widget is
            // still at key 0, C major, which has none.
            const auto geo = StaffLayout::computeGeometry (size.w, size.h, 0);
            // A music font has four staff spaces to the em, so an em of 8 G makes one space 2 G
            // and one step, line to space, 1 G.
            const auto font = getStaffFontWithEm (8.0f * geo.G, {});
            const auto head = glyphInk (font, StaffLayout::Glyph::noteheadWhole, 0.0f, 0.0f);
            // The strip is as wide as a note head and as tall as the widget. It leaves out the
            // clefs, which are drawn in the same colour, so ink found here belongs to the heads.
            const auto column = juce::Rectangle<float> (geo.xNotes + head.getX(), 0.0f, head.getWidth(), (float) size.h)
                                    .getSmallestIntegerContainer();
            const auto tag = "staff-" + juce::String (theme == 0 ? "dark" : "light") + "-"
                           + juce::String (size.w) + "x" + juce::String (size.h);

            // Nothing held: clefs and lines, no heads.
            widget.setMusicState (WidgetTest::stateOf ({}));
            const auto empty = paintOn (widget, ThemePalette::background);
            saveArtifact (empty, tag + "-empty");
            EXPECT_TRUE (inkOf (empty, ThemePalette::text, column).isEmpty());
            EXPECT_FALSE (inkOf (empty, ThemePalette::text, { 0, 0, juce::roundToInt (geo.xKey), size.h }).isEmpty());
            EXPECT_FALSE (inkOf (empty, ThemePalette::textSecondary, widget.getKeyLabelBounds()).isEmpty());

            // One note at a time: each head's ink is centred on its step.
            for (const auto& [note, step] : { std::pair { 60, 28 }, std::pair { 64, 30 }, std::pair { 67, 32 } })
            {
                SCOPED_TRACE (note);
                widget.setMusicState (WidgetTest::stateOf ({ note }));
                const auto ink = inkOf (paintOn (widget, ThemePalette::background), ThemePalette::text, column);
                ASSERT_FALSE (ink.isEmpty());
                EXPECT_NEAR (ink.toFloat().getCentreY(), geo.yOfStep (step), 1.0);
                EXPECT_NEAR ((float) ink.getHeight(), head.getHeight(), 2.0);
            }

            // The chord: three heads in one column from G4 down to middle C, its ledger line through C.
            widget.setMusicState (WidgetTest::stateOf ({ 60, 64, 67 }));
            const auto chord = paintOn (widget, ThemePalette::background);
            saveArtifact (chord, tag + "-CEG");
            const auto ink = inkOf (chord, ThemePalette::text, column);
            // y grows downwards, so the top of the ink belongs to G's head at step 32 and the
            // bottom to C's at step 28, each half a head beyond its centre.
            EXPECT_NEAR ((float) ink.getY(), geo.yOfStep (32) - head.getHeight() / 2.0f, 1.5);
            EXPECT_NEAR ((float) ink.getBottom(), geo.yOfStep (28) + head.getHeight() / 2.0f, 1.5);
            EXPECT_NEAR ((float) ink.getX(), geo.xNotes + head.getX(), 1.5);

            const auto ledgerLeft = juce::roundToInt (geo.xNotes + head.getX() - 1.2f * geo.G);
            // Between the staves only the ledger line of middle C is drawn.
            const auto ledgerTop = juce::roundToInt (geo.yOfStep (29));
            // The area lies just left of the heads, where the ledger line sticks out, and stops
            // one pixel short of them so that their edges are not measured. Step 29 is above step
            // 27, so it gives the top.
            const auto ledgerArea = juce::Rectangle<int> (ledgerLeft, ledgerTop, juce::roundToInt (geo.xNotes + head.getX()) - ledgerLeft - 1,
                                                          juce::roundToInt (geo.yOfStep (27)) - ledgerTop);
            const auto ledger = drawnOver (chord, ThemePalette::background, ledgerArea);
            EXPECT_NEAR (ledger.toFloat().getCentreY(), geo.yOfStep (28), 1.0);
            EXPECT_LE (ledger.getHeight(), 3);
            // The same area is blank in the picture without notes, so the line found there comes
            // from the held chord.
            EXPECT_TRUE (drawnOver (empty, ThemePalette::background, ledgerArea).isEmpty());
            // No accidental left of the heads.
            EXPECT_TRUE (inkOf (chord, ThemePalette::text, { juce::roundToInt (geo.xNotes - 6.0f * geo.G), 0,
                                                             juce::roundToInt (5.0f * geo.G), size.h }).isEmpty());
        }
}

TEST_F (MusicStaffWidgetTest, DrawsNothingOutsideItsBounds)
{
    struct Size { int w, h; };

    // Besides a normal size, these are too flat, too narrow and almost nothing, so the layout is
    // also tried where the staves cannot fit comfortably.
    for (const auto size : { Size { 600, 342 }, Size { 300, 30 }, Size { 40, 200 }, Size { 1, 1 } })
    {
        SCOPED_TRACE (juce::String (size.w) + "x" + juce::String (size.h));
        widget.setSize (size.w, size.h);
        widget.setKeyIndex (6);  // six sharps
        // Notes 0 and 127 are the ends of the MIDI range and need the most ledger lines. The run
        // from 60 to 66 crowds neighbouring heads and accidentals together.
        widget.setMusicState (WidgetTest::stateOf ({ 0, 21, 40, 60, 61, 62, 63, 64, 65, 66, 96, 108, 127 }));

        constexpr int margin = 200;
        juce::Image image (juce::Image::ARGB, size.w + 2 * margin, size.h + 2 * margin, true);
        {
            juce::Graphics g (image);
            // paint is called directly, so no parent component clips it to the widget's bounds.
            // With the origin moved to (200, 200), stray drawing on any side lands in the
            // transparent margin and widens the ink bounds.
            g.setOrigin (margin, margin);
            widget.paint (g);
        }

        EXPECT_EQ (uitest::inkBounds (image).getIntersection ({ margin, margin, size.w, size.h }),
                   uitest::inkBounds (image));
        saveArtifact (image, "staff-crowded-" + juce::String (size.w) + "x" + juce::String (size.h));
    }
}

TEST_F (MusicStaffWidgetTest, KeySignatureAndTheDoubleSharpOfGSharpMinor)
{
    widget.setKeyIndex (20);  // G# minor, five sharps
    // F4 is 65 and a double sharp adds two semitones, giving 67. The head therefore belongs on F's
    // step, 28 + 3 = 31, and not on G's step 32.
    widget.setMusicState (WidgetTest::stateOf ({ 67 }));  // its raised leading note, F double sharp
    const auto image = paintOn (widget, ThemePalette::background);
    saveArtifact (image, "staff-gsharp-minor-fx");

    // The layout is computed twice: the first pass supplies G, which sizes the font, and the
    // sharp's width measured in that font then goes into the second pass, which gives the
    // positions used below.
    const auto G = StaffLayout::computeGeometry (widget.getWidth(), widget.getHeight(), 5).G;
    const auto font = getStaffFontWithEm (8.0f * G, {});
    const auto sharpWidth = glyphInk (font, StaffLayout::Glyph::sharp, 0, 0).getWidth();
    const auto geo = StaffLayout::computeGeometry (widget.getWidth(), widget.getHeight(), 5, sharpWidth);

    // The double sharp's own ink, next to the heads on F's space.
    const auto x = geo.xNotes - 2.8f * G;
    const auto expected = glyphInk (font, StaffLayout::Glyph::doubleSharp, x, geo.yOfStep (31));
    // The area runs from one G left of the accidental to one G short of xNotes: x - G + 2.8 G
    // equals xNotes - G. The heads' ink stays out of the measurement.
    const auto ink = inkOf (image, ThemePalette::text, juce::Rectangle<float> (x - G, 0, 2.8f * G, (float) widget.getHeight())
                                                             .getSmallestIntegerContainer());
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_NEAR (ink.toFloat().getCentreY(), expected.getCentreY(), 1.5);
    EXPECT_NEAR ((float) ink.getHeight(), expected.getHeight(), 2.0);
    // The double sharp is well under two thirds of an ordinary sharp's height, so the height check
    // above can tell the two signs apart.
    EXPECT_LT (expected.getHeight(), glyphInk (font, StaffLayout::Glyph::sharp, 0, 0).getHeight() * 0.6f);

    // Five sharps on each staff, the first on the top line (F5) and the fifth on A4 / A2.
    const auto steps = StaffLayout::getKeySignatureSteps (5, StaffLayout::Clef::treble);
    // The sixth turn looks one pitch beyond the last sharp and must find nothing, which catches an
    // extra sign. steps is read only for the first five.
    for (size_t i = 0; i < 6; ++i)
    {
        const auto left = geo.xKey + (float) i * geo.keyPitch;
        // One sharp wide, so each turn sees a single sign. The height covers the treble staff with
        // room above and below it.
        const auto area = juce::Rectangle<float> (left, geo.yTop - 6.0f * G, sharpWidth, 15.5f * G).getSmallestIntegerContainer();
        const auto sharp = inkOf (image, ThemePalette::text, area);
        if (i < 5)
        {
            ASSERT_FALSE (sharp.isEmpty()) << i;
            EXPECT_NEAR (sharp.toFloat().getCentreY(),
                         glyphInk (font, StaffLayout::Glyph::sharp, left, geo.yOfStep (steps[i])).getCentreY(), 1.5) << i;
        }
        else
        {
            EXPECT_TRUE (sharp.isEmpty());
        }
    }
}

TEST_F (MusicStaffWidgetTest, MusicFacesAreSizedByTheirStaffSpace)
{
    // Four staff spaces to the em: Bravura's five-line staff glyph spans four spaces plus one
    // line's thickness, and its whole note fills about one space.
    constexpr juce::juce_wchar staffOneLine = 0xE010, staffFiveLines = 0xE014;
    const auto bravura = getStaffFontWithEm (80.0f, "Bravura");
    // At an em of 80 a staff space is 20. Taking away the single line's thickness leaves the four
    // spaces, 4 * 20 = 80.
    EXPECT_NEAR (glyphInk (bravura, staffFiveLines, 0, 0).getHeight() - glyphInk (bravura, staffOneLine, 0, 0).getHeight(),
                 80.0f, 0.5f);

    EXPECT_NEAR (glyphInk (bravura, StaffLayout::Glyph::noteheadWhole, 0, 0).getHeight(), 20.0f, 2.0f);

    // Petaluma's hand-drawn heads are larger, but still of the staff's scale.
    const auto petalumaHead = glyphInk (getStaffFontWithEm (80.0f, "Petaluma"), StaffLayout::Glyph::noteheadWhole, 0, 0);
    EXPECT_GT (petalumaHead.getHeight(), 18.0f);
    EXPECT_LT (petalumaHead.getHeight(), 32.0f);
}

TEST_F (MusicStaffWidgetTest, StaffFontChoosesTheMusicFace)
{
    widget.setMusicState (WidgetTest::stateOf ({ 60, 64, 67 }));
    const auto bravura = paintOn (widget, ThemePalette::background);

    widget.setStaffFont ("Petaluma");
    const auto petaluma = paintOn (widget, ThemePalette::background);
    saveArtifact (petaluma, "staff-petaluma-CEG");

    // Petaluma was in use just before, so matching the first picture shows that an unknown name
    // falls back to the default face and does not keep the previous one.
    widget.setStaffFont ("Unknown face");
    const auto unknown = paintOn (widget, ThemePalette::background);

    // The loops use the first image's size for both, which holds because the widget is not resized
    // between the paints.
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    EXPECT_FALSE (same (bravura, petaluma));
    EXPECT_TRUE (same (bravura, unknown));
}

//==============================================================================
TEST_F (MusicStaffWidgetTest, KeyMenuListsTheKeysAndTicksTheCurrentOne)
{
    widget.setKeyIndex (20);
    const auto menu = widget.buildKeyMenu();

    juce::StringArray topLevel;
    // items and names are filled together, so an index found in names also picks the matching id
    // and tick in items.
    std::vector<std::pair<int, bool>> items;
    juce::StringArray names;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        topLevel.add (item.text);
        ASSERT_TRUE (item.isSectionHeader || item.subMenu != nullptr);

        // The header counts towards the top level texts but has no keys to collect.
        if (item.subMenu == nullptr)
            continue;

        for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
        {
            items.emplace_back (sub.getItem().itemID, sub.getItem().isTicked);
            names.add (item.text + ":" + sub.getItem().text);
        }
    }

    EXPECT_EQ (topLevel, juce::StringArray ({ "Key", "Major", "Minor" }));
    ASSERT_EQ (items.size(), 24u);

    // Keys are looked up by name, so their order inside a submenu is free. Ids are the key index
    // plus one, because a menu returns 0 when it is dismissed without a choice.
    for (int i = 0; i < 24; ++i)
    {
        const auto& key = getKeyTable()[(size_t) i];
        const auto at = names.indexOf (juce::String (key.minor ? "Minor:" : "Major:") + key.name);
        ASSERT_GE (at, 0) << key.name;
        EXPECT_EQ (items[(size_t) at].first, i + 1);
        EXPECT_EQ (items[(size_t) at].second, i == 20) << key.name;
    }
}

TEST_F (MusicStaffWidgetTest, PressOnTheLabelOpensTheMenu)
{
    closeMenus();  // menus other tests left behind

    // Before the first paint there is no label to press.
    widget.mouseDown (makeMouseEvent (widget, { 12.0f, 14.0f }, leftButton));
    EXPECT_FALSE (closeMenus());

    // Painting is what gives the label its bounds, so they have to be read after this call.
    paintOn (widget, ThemePalette::background);
    const auto label = widget.getKeyLabelBounds();
    ASSERT_FALSE (label.isEmpty());
    EXPECT_EQ (label.getPosition(), juce::Point<int> (8, 8));

    widget.mouseDown (makeMouseEvent (widget, label.getBottomRight().toFloat() + juce::Point<float> (2.0f, 2.0f), leftButton));
    EXPECT_FALSE (closeMenus());

    // The right and bottom edges are outside, the top-left corner inside.
    widget.mouseDown (makeMouseEvent (widget, label.getBottomRight().toFloat(), leftButton));
    EXPECT_FALSE (closeMenus());

    widget.mouseDown (makeMouseEvent (widget, label.getPosition().toFloat(), leftButton));
    EXPECT_TRUE (closeMenus());
    // Opening the menu and dismissing it leaves the key as it was.
    EXPECT_EQ (widget.getKeyIndex(), 0);
}

TEST_F (MusicStaffWidgetTest, PickedKeyIsReportedAndSavedDismissChangesNothing)
{
    std::vector<int> picked;
    int saves = 0;
    widget.onKeyPicked = [&] (int k) { picked.push_back (k); };
    widget.onLayoutChanged = [&] { ++saves; };

    // The callback receives the menu's result: 0 means dismissed, and a valid id stands for the
    // key one below it, so 21 picks key 20. A pick is reported once and saved once.
    const auto callback = MusicStaffWidget::makeKeyMenuCallback (widget);
    callback (0);
    EXPECT_EQ (widget.getKeyIndex(), 0);
    EXPECT_TRUE (picked.empty());
    EXPECT_EQ (saves, 0);

    callback (21);
    EXPECT_EQ (widget.getKeyIndex(), 20);
    EXPECT_EQ (picked, std::vector<int> { 20 });
    EXPECT_EQ (saves, 1);

    // Ids that no item has change nothing.
    callback (25);
    callback (-3);
    EXPECT_EQ (widget.getKeyIndex(), 20);
    EXPECT_EQ (saves, 1);
}

TEST (MusicStaffWidgetLifetime, MenuResultAfterTheWidgetIsGoneDoesNothing)
{
    int saves = 0;
    auto widget = std::make_unique<MusicStaffWidget>();
    widget->onLayoutChanged = [&] { ++saves; };
    const auto callback = MusicStaffWidget::makeKeyMenuCallback (*widget);
    // The callback is kept and called after its widget has been destroyed, as happens when a menu
    // outlives its owner. Result 5 would be a real key, so it has to detect the missing widget and
    // not just ignore the number.
    widget.reset();

    callback (0);
    callback (5);
    EXPECT_EQ (saves, 0);

    // A widget removed while the picked key travels through the editor is not saved afterwards.
    auto second = std::make_unique<MusicStaffWidget>();
    second->onKeyPicked = [&] (int) { second.reset(); };
    second->onLayoutChanged = [&] { ++saves; };
    // The key is reported before the save is requested, and here the report destroys the widget.
    // The callback must check again between the two steps, or it would use a deleted object.
    MusicStaffWidget::makeKeyMenuCallback (*second) (3);
    EXPECT_EQ (second, nullptr);
    EXPECT_EQ (saves, 0);
}

//==============================================================================
TEST_F (MusicStaffWidgetTest, SettingsEditorShowsAndWritesTheKeyAndFont)
{
    widget.setKeyIndex (2);  // D major
    widget.setStaffFont ("Comic Sans");

    std::vector<int> picked;
    int changes = 0;
    widget.onKeyPicked = [&] (int k) { picked.push_back (k); };
    auto editor = widget.createSettingsEditor ([&] { ++changes; });
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 236);
    EXPECT_EQ (editor->getHeight(), 116);

    // Both lists follow child order, so the indexes below depend on the editor adding mode, key
    // and font in that order.
    const auto combos = childrenOfType<juce::ComboBox> (*editor);
    const auto labels = childrenOfType<juce::Label> (*editor);
    ASSERT_EQ (combos.size(), 3u);
    ASSERT_EQ (labels.size(), 3u);
    auto& mode = *combos[0];
    auto& key = *combos[1];
    auto& font = *combos[2];

    EXPECT_EQ (labels[0]->getText(), "Mode");
    EXPECT_EQ (labels[1]->getText(), "Key");
    EXPECT_EQ (labels[2]->getText(), "Staff Font");
    // Rows start 32 pixels apart and each field ends at the editor's right edge: 72 + 164 and 44 +
    // 192 both make 236.
    EXPECT_EQ (labels[2]->getBounds(), juce::Rectangle<int> (0, 64, 72, 26));
    EXPECT_EQ (font.getBounds(), juce::Rectangle<int> (72, 64, 164, 26));
    EXPECT_EQ (key.getBounds(), juce::Rectangle<int> (44, 32, 192, 26));
    EXPECT_EQ (labels[0]->findColour (juce::Label::textColourId), ThemePalette::textSecondary);

    // Mode id 1 is major and 2 is minor. A key's id is its tonic plus one, so D, tonic 2, shows as
    // 3. A font name that is not on offer shows the first entry, and opening the editor reports no
    // change.
    EXPECT_EQ (mode.getSelectedId(), 1);
    EXPECT_EQ (key.getSelectedId(), 3);
    EXPECT_EQ (key.getNumItems(), 12);
    EXPECT_EQ (key.getItemText (1), "Db");
    EXPECT_EQ (font.getSelectedId(), 1);
    EXPECT_EQ (changes, 0);

    // Minor keeps the tonic: D minor.
    mode.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (widget.getKeyIndex(), 14);
    EXPECT_EQ (key.getItemText (1), "C#m");
    EXPECT_EQ (key.getSelectedId(), 3);
    EXPECT_EQ (picked, std::vector<int> { 14 });
    EXPECT_EQ (changes, 1);

    // Id 9 is tonic 8, and in minor that makes 12 + 8 = 20.
    key.setSelectedId (9, juce::sendNotificationSync);
    EXPECT_EQ (widget.getKeyIndex(), 20);
    EXPECT_EQ (picked.back(), 20);
    EXPECT_EQ (changes, 2);

    font.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (widget.getStaffFontName(), "Petaluma");
    EXPECT_EQ (changes, 3);

    // Choosing the first entry stores its name, where an untouched setting may be empty.
    font.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (widget.getStaffFontName(), "Bravura");
    EXPECT_EQ (changes, 4);

    // A minor key opens the editor in minor with its tonic selected.
    auto again = widget.createSettingsEditor ({});
    const auto combos2 = childrenOfType<juce::ComboBox> (*again);
    EXPECT_EQ (combos2[0]->getSelectedId(), 2);
    EXPECT_EQ (combos2[1]->getSelectedId(), 9);
    EXPECT_EQ (combos2[2]->getSelectedId(), 1);
}
