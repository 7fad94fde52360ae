#include <gtest/gtest.h>

#include "tests/support/UiTestHelpers.h"
#include "ui/ButtonIcons.h"
#include "ui/Buttons.h"
#include "ui/LabelContrast.h"

namespace
{
    class ButtonsTest : public uitest::ThemedTest<0xFF5B8CFFu> {};
}

TEST_F (ButtonsTest, preferredWidthAddsMarginIconDotTextAndArrow)
{
    IconTextButton iconOnly ("Add");
    iconOnly.setIcon (iconPlus);
    iconOnly.setIconOnly (true);
    EXPECT_EQ (iconOnly.getPreferredWidth(), 38);

    IconTextButton field;
    field.setStyle (buttonStyleField);
    EXPECT_EQ (field.getPreferredWidth(), 16);

    IconTextButton text ("Layouts");
    const float textWidth = getInterfaceFont (14.0f, 500).getStringWidthFloat ("Layouts");
    EXPECT_EQ (text.getPreferredWidth(), 26 + juce::roundToInt (textWidth));

    text.setStyle (buttonStyleField);
    EXPECT_EQ (text.getPreferredWidth(), 20 + juce::roundToInt (textWidth));

    // Dot (14), icon (12) with its gap (8) and arrow (13), at UI scale 2 all doubled.
    text.setStyle (buttonStyleSecondary);
    text.setIcon (iconSquare);
    text.setDotColour (0xFF00FF00u);
    text.setShowsDropdownArrow();
    EXPECT_EQ (text.getPreferredWidth(), 26 + juce::roundToInt (14 + 12 + 8 + textWidth + 13));

    ThemePalette::uiScale = 2.0f;
    const float wideText = getInterfaceFont (28.0f, 500).getStringWidthFloat ("Layouts");
    EXPECT_EQ (text.getPreferredWidth(), 52 + juce::roundToInt (2 * (14 + 12 + 8 + 13) + wideText));

    // Compact buttons measure their text in the note font at 11.5.
    ThemePalette::uiScale = 1.0f;
    IconTextButton compact ("C#m");
    compact.setCompact();
    EXPECT_EQ (compact.getPreferredWidth(), 26 + juce::roundToInt (getNoteFont (11.5f, 500).getStringWidthFloat ("C#m")));
}

TEST_F (ButtonsTest, disabledPrimaryButtonDimsFillAndInkWhateverTheMouseDoes)
{
    IconTextButton b;
    b.setStyle (buttonStylePrimary);
    b.setIcon (iconStop); // a filled square, so the ink can be probed
    b.setIconOnly (true);
    b.setEnabled (false);

    const auto fill = ThemePalette::accent.withAlpha ((juce::uint8) 0x66);
    const auto ink = uitest::composite ({ fill, juce::Colours::white.withAlpha ((juce::uint8) 0x66) });

    for (auto [over, down] : { std::pair { false, false }, { true, false }, { true, true } })
    {
        b.setSize (40, 30);
        juce::Image image (juce::Image::ARGB, 40, 30, true);
        juce::Graphics g (image);
        b.paintButton (g, over, down);
        EXPECT_TRUE (uitest::near (image.getPixelAt (3, 15), fill)) << over << down;
        EXPECT_TRUE (uitest::near (image.getPixelAt (20, 15), ink)) << over << down;
    }
}

// A primary button's white text is lost on a light accent (a layout may make it white): its
// label then takes the dark ink, and stays white on the accents it reads on.
TEST_F (ButtonsTest, primaryButtonLabelReadsOnAnyAccent)
{
    struct Case
    {
        juce::uint32 accent;
        bool white;
    };

    for (const auto& c : { Case { 0xFF5B8CFFu, true }, Case { 0xFFFF5B5Bu, true }, Case { 0xFFFFFFFFu, false }, Case { 0xFFFFE14Du, false } })
    {
        applyTheme (0, c.accent);
        IconTextButton b ("Save");
        b.setStyle (buttonStylePrimary);
        const auto image = uitest::paintToImage (b, 80, 28);
        const auto where = juce::String::toHexString ((juce::int64) c.accent);

        const auto fill = image.getPixelAt (3, 3);
        EXPECT_TRUE (uitest::near (fill, juce::Colour (c.accent))) << where;

        double strongest = 1.0;
        for (int y = 4; y < 24; ++y)
            for (int x = 8; x < 72; ++x)
                strongest = juce::jmax (strongest, LabelContrast::contrastRatio (image.getPixelAt (x, y), fill));
        EXPECT_GE (strongest, LabelContrast::minimumRatio) << where;

        // Strokes in the label's own ink show: white where it reads, else the dark ink.
        const auto ink = c.white ? juce::Colours::white : juce::Colour (LabelContrast::darkInk);
        bool sawInk = false;
        for (int y = 4; y < 24; ++y)
            for (int x = 8; x < 72; ++x)
                sawInk = sawInk || uitest::near (image.getPixelAt (x, y), ink, 8);
        EXPECT_TRUE (sawInk) << where;
    }
}

TEST_F (ButtonsTest, downArrowStaysAccentAndTheDotFadesOnADisabledButton)
{
    IconTextButton b;
    b.setStyle (buttonStyleSecondary);
    b.setIcon (iconDownArrow);
    b.setIconOnly (true);
    b.setEnabled (false);

    // Width 41: the icon box starts at 14.5, so its shaft covers pixel column 20 fully.
    const auto image = uitest::paintToImage (b, 41, 30);
    EXPECT_TRUE (uitest::near (image.getPixelAt (20, 12), ThemePalette::accent));

    IconTextButton dotted;
    dotted.setStyle (buttonStyleSecondary);
    dotted.setDotColour (0xFF00FF00u);
    dotted.setEnabled (false);
    const auto dot = uitest::paintToImage (dotted, 46, 30);
    // The dot block is 14 wide, centred: x0 = 16; the 6 px dot spans 16..22 and 12..18.
    EXPECT_NEAR (dot.getPixelAt (19, 15).getAlpha(), 102, 3);
    EXPECT_EQ (dot.getPixelAt (19, 15).getGreen(), 0xFF);
}

TEST_F (ButtonsTest, everyIconStaysInsideItsBox)
{
    // UI scale s sizes the box (12 s); the pixel scale p is that of the display.
    for (float s : { 1.0f, 2.0f })
    {
        for (float p : { 1.0f, 2.0f })
        {
            for (int icon = 1; icon < numButtonIcons; ++icon)
            {
                const float o = 12.0f * s;
                juce::Image image (juce::Image::ARGB, juce::roundToInt (64 * p), juce::roundToInt (64 * p), true);
                {
                    juce::Graphics g (image);
                    g.addTransform (juce::AffineTransform::scale (p));
                    drawButtonIcon (g, (ButtonIcon) icon, 20.0f, 20.0f, o, juce::Colours::white);
                }

                const auto ink = uitest::inkBounds (image, 40);
                ASSERT_FALSE (ink.isEmpty()) << icon;

                // Strokes along the box's edges may reach half their width (at most 0.9 px) past it.
                const auto box = juce::Rectangle<float> (20.0f * p, 20.0f * p, o * p, o * p)
                                     .expanded (p).getSmallestIntegerContainer();
                EXPECT_TRUE (box.contains (ink)) << "icon " << icon << " scale " << s << " pixels " << p
                                                 << " ink " << ink.toString();
            }
        }
    }
}

TEST_F (ButtonsTest, segmentedSelectionClampsAndNotifiesOnlyOnChange)
{
    SegmentedControl c;
    for (auto t : { "A", "B", "C" })
        c.addItem (t);

    std::vector<int> changes;
    c.onChange = [&] (int i) { changes.push_back (i); };

    c.setSelectedIndex (-5, true);
    EXPECT_TRUE (changes.empty());

    c.setSelectedIndex (9, false);
    EXPECT_EQ (c.getSelectedIndex(), 2);
    EXPECT_TRUE (changes.empty());

    c.setSelectedIndex (-5, true);
    EXPECT_EQ (c.getSelectedIndex(), 0);
    EXPECT_EQ (changes, std::vector<int> ({ 0 }));

    SegmentedControl single;
    single.addItem ("Only");
    single.setSelectedIndex (3, false);
    EXPECT_EQ (single.getSelectedIndex(), 0);
}

TEST_F (ButtonsTest, segmentedReleaseSelectsTheSegmentUnderIt)
{
    SegmentedControl c;
    for (auto t : { "1", "2", "3", "4" })
        c.addItem (t);
    c.setSize (200, 30);

    std::vector<int> changes;
    c.onChange = [&] (int i) { changes.push_back (i); };

    uitest::releaseAt (c, 260.0f, 15.0f);
    EXPECT_EQ (c.getSelectedIndex(), 3);
    uitest::releaseAt (c, 199.0f, 15.0f); // same segment: no second call
    uitest::releaseAt (c, -40.0f, 15.0f);
    EXPECT_EQ (c.getSelectedIndex(), 0);
    EXPECT_EQ (changes, std::vector<int> ({ 3, 0 }));

    uitest::releaseAt (c, 120.0f, 15.0f);
    const auto image = uitest::paintToImage (c, 200, 30);
    EXPECT_TRUE (uitest::near (image.getPixelAt (103, 4), ThemePalette::controlBackground));
    EXPECT_TRUE (uitest::near (image.getPixelAt (3, 4), ThemePalette::background));

    SegmentedControl none;
    none.setSize (100, 20);
    EXPECT_EQ (none.getIndexAt (50), -1);
}

TEST_F (ButtonsTest, segmentedHitIndexSurvivesWidthsBelowTheSegmentCount)
{
    SegmentedControl c;
    for (auto t : { "a", "b", "c", "d" })
        c.addItem (t);

    for (int w : { 0, 1, 3 })
    {
        c.setSize (w, 20);
        for (int x : { -5, 0, 1, 2, 10 })
        {
            const int i = c.getIndexAt (x);
            EXPECT_GE (i, 0);
            EXPECT_LE (i, 3);
        }
        // Painting tiny controls in every look must not fail either.
        uitest::paintToImage (c, w, 20);
    }

    c.setCompactStyle (true);
    uitest::paintToImage (c, 2, 2);
    c.setJoinedSegments();
    c.setAccentSelection();
    uitest::paintToImage (c, 1, 1);
}

TEST_F (ButtonsTest, compactJoinedSelectionFillsInTheAccent)
{
    SegmentedControl c;
    for (auto t : { "INT", "EXT" })
        c.addItem (t);
    c.setCompactStyle (false);
    c.setJoinedSegments();
    c.setAccentSelection();
    c.setSelectedIndex (1, false);

    const auto image = uitest::paintToImage (c, 100, 24);
    EXPECT_TRUE (uitest::near (image.getPixelAt (95, 4), ThemePalette::accent));
    EXPECT_TRUE (uitest::near (image.getPixelAt (5, 4), ThemePalette::fieldBackground));
}

TEST_F (ButtonsTest, switchGeometryAndRelease)
{
    EXPECT_EQ (ToggleSwitch::getTrackBounds (50, 30), juce::Rectangle<float> (0.0f, 4.5f, 38.0f, 21.0f));
    EXPECT_EQ (ToggleSwitch::getKnobBounds (50, 30, false), juce::Rectangle<float> (2.0f, 6.5f, 17.0f, 17.0f));
    EXPECT_EQ (ToggleSwitch::getKnobBounds (50, 30, true).getX(), 19.0f);
    EXPECT_TRUE (ToggleSwitch::getKnobBounds (2, 2, true).getWidth() >= 0.0f);

    ToggleSwitch s;
    s.setSize (50, 30);
    std::vector<bool> changes;
    s.onChange = [&] (bool on) { changes.push_back (on); };

    uitest::releaseAt (s, 10.0f, 30.0f);
    EXPECT_FALSE (s.isOn());
    uitest::releaseAt (s, 10.0f, 29.0f);
    EXPECT_TRUE (s.isOn());
    s.setOn (true, true);
    s.setOn (false, false);
    s.setOn (true, true);
    EXPECT_EQ (changes, std::vector<bool> ({ true, true }));

    const auto on = uitest::paintToImage (s, 50, 30);
    EXPECT_TRUE (uitest::near (on.getPixelAt (27, 15), juce::Colours::white));
    EXPECT_TRUE (uitest::near (on.getPixelAt (5, 15), ThemePalette::accent));

    s.setOn (false, false);
    const auto off = uitest::paintToImage (s, 50, 30);
    EXPECT_TRUE (uitest::near (off.getPixelAt (10, 15), juce::Colours::white));
    EXPECT_TRUE (uitest::near (off.getPixelAt (30, 15), ThemePalette::switchTrackOff));
}
