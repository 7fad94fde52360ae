/*
 * Checks the application's look and feel by calling its drawing methods, or painting real
 * components with it, and comparing single pixels with the theme colours. The look holds its own
 * copy of the palette in JUCE colour ids, refreshed by applyPalette, so a test that changes the
 * theme or font calls that before reading the look. Pixel positions are derived from the expected
 * geometry, usually one inside a shape and one just outside it. The last tests cover alert
 * windows, which bring the look's own theme into force when they are created and painted.
 */
#include <gtest/gtest.h>

#include "tests/support/UiTestHelpers.h"
#include "ui/HarmoluxLookAndFeel.h"

namespace
{
    class LookAndFeelTest : public uitest::ThemedTest<0xFF5B8CFFu>
    {
    protected:
        // Member initialisers run after the base class constructor, so the look is made once
        // ThemedTest has been constructed, and it is destroyed before that base.
        std::unique_ptr<HarmoluxLookAndFeel> lf = std::make_unique<HarmoluxLookAndFeel>();
    };
}

TEST_F (LookAndFeelTest, applyPaletteCopiesThePaletteIntoColourIds)
{
    EXPECT_EQ (lf->findColour (juce::ComboBox::backgroundColourId), ThemePalette::fieldBackground);
    EXPECT_EQ (lf->findColour (juce::PopupMenu::highlightedBackgroundColourId), ThemePalette::highlightBackground);
    // An outline that is not wanted is switched off through a transparent colour id.
    EXPECT_EQ (lf->findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (lf->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::highlightedText),
               juce::Colour (0xFFFFFFFFu));

    applyTheme (1, 0xFF22AA44u);
    // The colour ids are copies, so a new theme reaches them only through this call.
    lf->applyPalette();
    EXPECT_EQ (lf->findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xFFFFFFFFu));
    EXPECT_EQ (lf->findColour (juce::ToggleButton::tickColourId), juce::Colour (0xFF22AA44u));
    EXPECT_EQ (lf->findColour (juce::Label::textColourId), juce::Colour (0xFF1A1A1Eu));
}

TEST_F (LookAndFeelTest, applyPaletteFollowsTheInterfaceFontName)
{
    setInterfaceFontName ("IBM Plex Mono");
    lf->applyPalette();
    // Typefaces are compared by pointer, so the look must hand out the registry's own shared
    // instance and not an equal copy.
    EXPECT_EQ (lf->getTypefaceForFont (juce::Font (14.0f)), FontRegistry::getInstance().getMonoTypeface (400));

    setInterfaceFontName ({});
    lf->applyPalette();
    EXPECT_EQ (lf->getTypefaceForFont (juce::Font (14.0f)), FontRegistry::getInstance().getSansTypeface (400));
}

TEST_F (LookAndFeelTest, toggleButtonDrawsASmallSwitch)
{
    // The track is 17 high and centred in the button: (24 - 17) / 2 = 3.5. It spans x from 4 to
    // 34, which the pixel positions below rely on.
    EXPECT_EQ (HarmoluxLookAndFeel::getToggleTrackBounds (24), juce::Rectangle<float> (4.0f, 3.5f, 30.0f, 17.0f));
    EXPECT_FLOAT_EQ (HarmoluxLookAndFeel::getToggleTextHeight (24), 13.0f);
    // A low button gets smaller text, 6 at a height of 10, so the label still fits.
    EXPECT_FLOAT_EQ (HarmoluxLookAndFeel::getToggleTextHeight (10), 6.0f);

    juce::ToggleButton b ("Sustain");
    b.setLookAndFeel (lf.get());

    const auto off = uitest::paintToImage (b, 120, 24);
    // Off puts the white knob on the left, so x = 30 shows bare track and x = 12 the knob. On
    // swaps the sides: x = 8 is track and x = 25 knob.
    EXPECT_TRUE (uitest::near (off.getPixelAt (30, 12), ThemePalette::switchTrackOff));
    EXPECT_TRUE (uitest::near (off.getPixelAt (12, 12), juce::Colours::white));

    b.setToggleState (true, juce::dontSendNotification);
    const auto on = uitest::paintToImage (b, 120, 24);
    EXPECT_TRUE (uitest::near (on.getPixelAt (8, 12), ThemePalette::accent));
    EXPECT_TRUE (uitest::near (on.getPixelAt (25, 12), juce::Colours::white));

    b.setEnabled (false);
    const auto disabled = uitest::paintToImage (b, 120, 24);
    // The switch is still on but drawn at 40 % opacity: 0.4 * 255 = 102.
    EXPECT_NEAR (disabled.getPixelAt (8, 12).getAlpha(), 102, 2);

    // A component goes on using the look it was given, so it is detached while both still exist.
    b.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, disabledTextButtonHasNoFillAndADimOutline)
{
    juce::TextButton b ("OK");
    b.setLookAndFeel (lf.get());
    b.setEnabled (false);
    b.setSize (60, 24);

    juce::Image image (juce::Image::ARGB, 60, 24, true);
    juce::Graphics g (image);
    // Red, highlighted and down are all passed on purpose: a disabled button must ignore the three
    // of them.
    lf->drawButtonBackground (g, b, juce::Colours::red, true, true);

    EXPECT_EQ (image.getPixelAt (30, 3).getAlpha(), 0);
    // The pixel lies on the left outline, whose alpha 0x16 = 22 is dimmed to 0.4 * 22, about 9.
    EXPECT_NEAR (image.getPixelAt (0, 12).getAlpha(), juce::roundToInt (0x16 * 0.4f), 2);

    b.setEnabled (true);
    juce::Image down (juce::Image::ARGB, 60, 24, true);
    juce::Graphics gd (down);
    lf->drawButtonBackground (gd, b, juce::Colours::red, false, true);
    // When pressed, the fill comes from the palette and the red passed in is still ignored.
    EXPECT_TRUE (uitest::near (down.getPixelAt (30, 12), ThemePalette::controlBackground.withAlpha (0.9f)));

    b.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, tickedPopupItemShowsAnAccentDot)
{
    juce::Image image (juce::Image::ARGB, 200, 24, true);
    juce::Graphics g (image);
    // The flags after the area are separator, active, highlighted, ticked and submenu, so this is
    // an active, ticked item.
    lf->drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, true, false, "Wide Layout", {}, nullptr, nullptr);

    // A 12 px dot at (200 - 24 + 6, 6).
    EXPECT_TRUE (uitest::near (image.getPixelAt (188, 12), ThemePalette::accent));
    // The dot covers x from 182 to 194. These two samples lie 2 px outside it on either side, so a
    // larger or shifted dot fails.
    EXPECT_TRUE (uitest::near (image.getPixelAt (180, 12), ThemePalette::popupBackground));
    EXPECT_TRUE (uitest::near (image.getPixelAt (196, 12), ThemePalette::popupBackground));

    juce::Image separator (juce::Image::ARGB, 8, 10, true);
    juce::Graphics gs (separator);
    // The first flag now marks a separator. In an item only 8 px wide it must leave no ink at all,
    // not even a background.
    lf->drawPopupMenuItem (gs, { 0, 0, 8, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    EXPECT_TRUE (uitest::inkBounds (separator).isEmpty());
}

TEST_F (LookAndFeelTest, comboArrowScalesWithTheUi)
{
    const auto a = HarmoluxLookAndFeel::getComboArrow (120, 30, 2.0f);
    // At scale 2 the arrow starts 32 px from the right edge and is 16 wide and 10 high. Its top at
    // 10 centres it in the height: (30 - 10) / 2.
    EXPECT_FLOAT_EQ (a[0].x, 120.0f - 32.0f);
    EXPECT_FLOAT_EQ (a[1].x - a[0].x, 16.0f);
    EXPECT_FLOAT_EQ (a[2].y - a[0].y, 10.0f);
    EXPECT_FLOAT_EQ (a[0].y, 10.0f);
}

TEST_F (LookAndFeelTest, otherSliderStylesLookLikeTheStockOnes)
{
    // The JUCE look serves as the reference, so no expected pixels have to be stored here.
    juce::LookAndFeel_V4 stock;

    for (auto style : { juce::Slider::LinearVertical, juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::LinearBar })
    {
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.3);
        // The same colours on the slider itself, so that only the drawing code differs.
        for (int id : { (int) juce::Slider::backgroundColourId, (int) juce::Slider::trackColourId,
                        (int) juce::Slider::thumbColourId, (int) juce::Slider::rotarySliderFillColourId,
                        (int) juce::Slider::rotarySliderOutlineColourId, (int) juce::Slider::textBoxOutlineColourId })
            slider.setColour (id, juce::Colour (0xFF336699u + (juce::uint32) id % 7 * 0x101010u));

        // One slider is painted with both looks, so value, range and size are the same in the two
        // images.
        slider.setLookAndFeel (&stock);
        const auto expected = uitest::paintToImage (slider, 80, 80);
        slider.setLookAndFeel (lf.get());
        const auto actual = uitest::paintToImage (slider, 80, 80);
        slider.setLookAndFeel (nullptr);

        // Differences are counted first, so a mismatch gives one failure with its extent instead
        // of up to 6400 separate ones.
        int differing = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                differing += expected.getPixelAt (x, y) != actual.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << (int) style;
    }
}

TEST_F (LookAndFeelTest, titleBarButtonsHoverAndGlyphColours)
{
    // The look returns a raw pointer that the caller owns. Type 4 is JUCE's close button and 1,
    // used below, its minimise button.
    std::unique_ptr<juce::Button> close (lf->createDocumentWindowButton (4));
    auto* title = dynamic_cast<TitleBarButton*> (close.get());
    // The pointer is used directly from here on, so the test has to stop if the cast fails.
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (title->getName(), juce::String ("titleButton"));
    EXPECT_EQ (title->getButtonType(), 4);

    title->setSize (50, 30);
    juce::Image image (juce::Image::ARGB, 50, 30, true);
    juce::Graphics g (image);
    // The flags are highlighted and down. Hovering fills the inset area, x from 8 to 42 and y from
    // 8 to 22, with the indicator colour.
    title->paintButton (g, true, false);
    EXPECT_TRUE (uitest::near (image.getPixelAt (10, 10), ThemePalette::indicator));
    EXPECT_EQ (image.getPixelAt (10, 6).getAlpha(), 0); // inset by 0.16 w = 8 on every side
    EXPECT_EQ (image.getPixelAt (3, 3).getAlpha(), 0);

    std::unique_ptr<juce::Button> minimise (lf->createDocumentWindowButton (1));
    minimise->setSize (50, 30);
    juce::Image idle (juce::Image::ARGB, 50, 30, true);
    juce::Graphics gi (idle);
    dynamic_cast<TitleBarButton*> (minimise.get())->paintButton (gi, false, false);
    EXPECT_EQ (idle.getPixelAt (10, 6).getAlpha(), 0);
    // Without the hover the button must still show its glyph.
    EXPECT_FALSE (uitest::inkBounds (idle).isEmpty());
}

TEST_F (LookAndFeelTest, scrollbarIsAThinThumbWithoutTrack)
{
    juce::ScrollBar bar (true);
    juce::Image image (juce::Image::ARGB, 8, 100, true);
    juce::Graphics g (image);
    // The thumb starts at 20 and is 40 long, so it covers y from 20 to 60 of the 100 px bar.
    lf->drawScrollbar (g, bar, 0, 0, 8, 100, true, 20, 40, false, false);

    // Row 10 lies above the thumb, where a track would show. Column 0 beside the thumb is clear as
    // well, as the thumb is narrower than the bar.
    EXPECT_EQ (image.getPixelAt (4, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (0, 40).getAlpha(), 0);
    EXPECT_TRUE (uitest::near (image.getPixelAt (4, 40), ThemePalette::textMuted.withAlpha (0.4f)));
    EXPECT_EQ (lf->getDefaultScrollbarWidth(), 8);
}

// An alert is a window of its own that may paint while another instance's theme is in force:
// it and its buttons come out in the theme its look was made from.
TEST_F (LookAndFeelTest, anAlertPaintsInTheThemeItsLookWasMadeFrom)
{
    // The order matters: applyPalette ties the look to the light theme, and the capture records
    // that theme for the comparisons below.
    applyTheme (1, 0xFF22AA44u);
    lf->applyPalette();
    const auto lightTheme = ThemeState::capture();

    // Stands in for another instance putting its own theme in force before the alert is made.
    applyTheme (0, 0xFFE0402Au);
    std::unique_ptr<juce::AlertWindow> alert (lf->createAlertWindow ("No update", "Harmolux 1.0 is the newest version.",
                                                                     "OK", {}, {}, juce::MessageBoxIconType::NoIcon,
                                                                     1, nullptr));
    ASSERT_NE (alert, nullptr);
    // Creating the alert puts the look's theme back in force and leaves it there.
    EXPECT_TRUE (ThemeState::capture() == lightTheme);

    // The dark theme has to be applied again, or the painting below would start in the right theme
    // and prove nothing.
    applyTheme (0, 0xFFE0402Au);
    const auto image = alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (ThemeState::capture() == lightTheme);
    EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, 6).getARGB(), 0xFFFFFFFFu); // the light popup fill
    // The colour ids still hold the light values, because applyPalette was not called after either
    // change to the dark theme.
    EXPECT_EQ (lf->findColour (juce::AlertWindow::textColourId), juce::Colour (0xFF1A1A1Eu));
    // A JUCE alert places itself on the desktop when constructed, so it is taken off again before
    // it is deleted.
    alert->removeFromDesktop();
}

// The sign of an information or warning alert sits inside the card in the theme's accent; JUCE's
// own is a large teal or red shape cut off at the card's corner.
TEST_F (LookAndFeelTest, anAlertsSignSitsInsideTheCardInTheAccent)
{
    applyTheme (0, 0xFF3366FFu);
    lf->applyPalette();

    for (const auto type : { juce::MessageBoxIconType::InfoIcon, juce::MessageBoxIconType::WarningIcon })
    {
        std::unique_ptr<juce::AlertWindow> alert (lf->createAlertWindow ("No update checks", "This build does not check.",
                                                                         "OK", {}, {}, type, 1, nullptr));
        ASSERT_NE (alert, nullptr);
        const auto image = alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f);

        // The corner is the card's fill; the sign's middle (below its character) is the accent.
        EXPECT_EQ (image.getPixelAt (4, 4).getARGB(), lf->findColour (juce::AlertWindow::backgroundColourId).getARGB());
        // The sample avoids the character in the sign, since a white pixel there would fail the
        // limit on red.
        const auto sign = image.getPixelAt (31, 58);
        // The accent 0x3366FF has blue 0xFF and red 0x33. Blue may fall to 215 and red must stay
        // under 0x90, which a red sign would fail.
        EXPECT_NEAR (sign.getBlue(), 0xFF, 40) << (int) type;
        EXPECT_LT (sign.getRed(), 0x90) << (int) type;
        alert->removeFromDesktop();
    }
}
