/*
 * Compares the one global palette with literal ARGB values after themes are applied, reset,
 * captured and put back. Each row of the table points at a live palette colour, so the same rows
 * serve after any applyTheme call, with the mode choosing the column. Colours derived from the
 * accent are checked apart, as they follow the accent and not the mode. Because the palette is
 * shared state, each test of the fixture begins with applyTheme and relies on nothing left by
 * another.
 */
#include <gtest/gtest.h>

#include "tests/support/UiTestHelpers.h"
#include "ui/ThemePalette.h"

namespace
{
    // The member is held by address and read only at check time, so a row sees what the latest
    // applyTheme wrote. Values are ARGB with alpha first: 0x0FFFFFFF is white at alpha 15 of 255.
    struct Expected
    {
        const char* name;
        const juce::Colour* member;
        juce::uint32 dark;
        juce::uint32 light;
    };

    using namespace ThemePalette;

    // Every fixed member with its dark and light value.
    const Expected fixedMembers[] = {
        { "divider", &divider, 0x0FFFFFFF, 0x1F000000 },
        { "text", &text, 0xFFEDEDF0, 0xFF1A1A1E },
        { "separator", &separator, 0x1AFFFFFF, 0x2A000000 },
        { "appBackground", &appBackground, 0xFF0B0B0D, 0xFFFFFFFF },
        { "barBackground", &barBackground, 0xFF0E0E11, 0xFFF4F4F6 },
        { "editCanvasBackground", &editCanvasBackground, 0xFF0C0C0F, 0xFFF7F7F9 },
        { "popupBackground", &popupBackground, 0xFF161619, 0xFFFFFFFF },
        { "textMuted", &textMuted, 0xFF62626B, 0xFF87878F },
        { "outline", &outline, 0x16FFFFFF, 0x2E000000 },
        { "textSecondary", &textSecondary, 0xFF9A9AA3, 0xFF5C5C66 },
        { "controlBackground", &controlBackground, 0xFF1D1D21, 0xFFF7F7F9 },
        { "background", &background, 0xFF0A0A0C, 0xFFEDEDEF },
        { "controlOutline", &controlOutline, 0x17FFFFFF, 0x2E000000 },
        { "textDim", &textDim, 0xFF7A7A83, 0xFF6C6C74 },
        { "fieldBackground", &fieldBackground, 0xFF000000, 0xFFFFFFFF },
        { "textFaint", &textFaint, 0xFF5A5A63, 0xFF7C7C84 },
        { "selectedBackground", &selectedBackground, 0xFF26262C, 0xFFE0E0E6 },
        { "icon", &icon, 0xFFB8B8C0, 0xFF56565E },
        { "overlayBackground", &overlayBackground, 0xFF101014, 0xFFFFFFFF },
        { "overlayOutline", &overlayOutline, 0x24FFFFFF, 0x33000000 },
        { "raisedBackground", &raisedBackground, 0xFF26262B, 0xFFEAEAEE },
        { "selectedRowFill", &selectedRowFill, 0x12FFFFFF, 0x0E000000 },
        { "switchTrackOff", &switchTrackOff, 0xFF2A2A30, 0xFFBFC1C9 },
        { "highlightBackground", &highlightBackground, 0xFF2E2E34, 0xFFE0E0E6 },
        { "buttonOutline", &buttonOutline, 0x3AFFFFFF, 0x30000000 },
        { "optionsRailStart", &optionsRailStart, 0xFF1A1A1E, 0xFFF7F7F9 },
        { "disabled", &disabled, 0x40FFFFFF, 0x55000000 },
        { "optionsRailEnd", &optionsRailEnd, 0xFF141417, 0xFFEDEDEF },
        { "keyShadow", &keyShadow, 0x38000000, 0x14000000 },
        { "fieldOutline", &fieldOutline, 0x1FFFFFFF, 0x3D000000 },
        { "frameOutline", &frameOutline, 0x17FFFFFF, 0x2E000000 },
        { "windowBackground", &windowBackground, 0xFF0D0D0F, 0xFFFFFFFF },
    };

    class ThemePaletteTest : public ::testing::Test
    {
    protected:
        uitest::LookReset lookReset;

        static void expectFixedColumn (bool dark)
        {
            for (const auto& e : fixedMembers)
                EXPECT_EQ (e.member->getARGB(), dark ? e.dark : e.light) << e.name;
        }

        // Takes the accent without alpha and adds the alpha byte expected of each member: 0x5B8CFF
        // becomes 0xFF5B8CFF for accent, 0xBB5B8CFF for keyHighlight and 0x335B8CFF for
        // keyHoverOverlay.
        static void expectAccentMembers (juce::uint32 rgb)
        {
            EXPECT_EQ (accent.getARGB(), withAlphaByte (rgb, 0xFF));
            EXPECT_EQ (indicator.getARGB(), withAlphaByte (rgb, 0xFF));
            EXPECT_EQ (beatAccent.getARGB(), withAlphaByte (rgb, 0xFF));
            EXPECT_EQ (keyHighlight.getARGB(), withAlphaByte (rgb, 0xBB));
            EXPECT_EQ (keyDownOverlay.getARGB(), withAlphaByte (rgb, 0xBB));
            EXPECT_EQ (keyHoverOverlay.getARGB(), withAlphaByte (rgb, 0x33));
            EXPECT_EQ (getOpaqueAccent().getARGB(), withAlphaByte (rgb, 0xFF));
        }
    };
}

TEST_F (ThemePaletteTest, darkAndLightColumnsMemberByMember)
{
    applyTheme (0, 0xFF5B8CFFu);
    expectFixedColumn (true);
    expectAccentMembers (0x5B8CFF);
    EXPECT_EQ (getThemeMode(), 0);

    applyTheme (1, 0xFF5B8CFFu);
    expectFixedColumn (false);
    expectAccentMembers (0x5B8CFF);
    EXPECT_EQ (getThemeMode(), 1);
}

TEST_F (ThemePaletteTest, anyNonZeroModeIsLight)
{
    // 2, -1 and 99 must all be reported as mode 1, and the light background 0xFFEDEDEF shows that
    // the colours follow, as dark would give 0xFF0A0A0C.
    for (int mode : { 2, -1, 99 })
    {
        applyTheme (mode, 0xFF00FF00u);
        EXPECT_EQ (getThemeMode(), 1);
        EXPECT_EQ (background.getARGB(), 0xFFEDEDEFu) << mode;
    }
}

TEST_F (ThemePaletteTest, accentAlphaIsForcedOpaque)
{
    applyTheme (0, 0x805B8CFFu);
    expectAccentMembers (0x5B8CFF);

    // Even a fully transparent accent, here passed as a juce::Colour, must come out as 0xFF5B8CFF.
    applyTheme (1, juce::Colour (0x005B8CFFu));
    expectAccentMembers (0x5B8CFF);
}

TEST_F (ThemePaletteTest, startUpValuesAreDarkWithThreeOwnTexts)
{
    // Light mode and another accent come first, so the reset has something to undo.
    applyTheme (1, 0xFF123456u);
    resetThemePalette();

    EXPECT_EQ (getThemeMode(), 0);
    expectAccentMembers (0xFF5B5B);
    // These three differ from the dark column, where text is 0xFFEDEDF0, so expectFixedColumn
    // (true) would fail after a reset. The two backgrounds below them match it.
    EXPECT_EQ (text.getARGB(), 0xFFE8E8ECu);
    EXPECT_EQ (textMuted.getARGB(), 0xFF5C5C66u);
    EXPECT_EQ (textSecondary.getARGB(), 0xFF8B8B94u);
    EXPECT_EQ (background.getARGB(), 0xFF0A0A0Cu);
    EXPECT_EQ (windowBackground.getARGB(), 0xFF0D0D0Fu);
    EXPECT_TRUE (globalGlowEnabled);
    EXPECT_FLOAT_EQ (globalGlowAmount, 1.0f);
    EXPECT_FLOAT_EQ (uiScale, 1.0f);
}

// Editors of different instances take turns with the one palette through these values.
TEST_F (ThemePaletteTest, aCapturedThemeStatePutsBackEverythingItHeld)
{
    // Mode 2 and a half-transparent accent go in so that the capture can be seen to hold the
    // palette's normalised values, not the arguments.
    applyTheme (2, 0x805B8CFFu);
    globalGlowEnabled = false;
    globalGlowAmount = 0.25f;
    uiScale = 1.1f;
    const auto light = ThemeState::capture();

    // As the palette saw them: light, and the accent opaque.
    EXPECT_EQ (light.mode, 1);
    EXPECT_EQ (light.accent, 0xFF5B8CFFu);

    // The mode, the accent, both glow values and the scale all change here, so one that
    // applyIfDifferent failed to restore would show.
    applyTheme (0, 0xFF00FF00u);
    globalGlowEnabled = true;
    globalGlowAmount = 1.5f;
    uiScale = 0.9f;
    EXPECT_FALSE (ThemeState::capture() == light);

    light.applyIfDifferent();
    expectFixedColumn (false);
    expectAccentMembers (0x5B8CFF);
    EXPECT_FALSE (globalGlowEnabled);
    EXPECT_FLOAT_EQ (globalGlowAmount, 0.25f);
    EXPECT_FLOAT_EQ (uiScale, 1.1f);
    EXPECT_TRUE (ThemeState::capture() == light);
}

// Colour bytes are kept even at alpha 0: 0x00FFFFFF stays as it is, with no premultiplying to
// black.
TEST (ThemePaletteAlpha, withAlphaByteReplacesOnlyTheTopByte)
{
    EXPECT_EQ (withAlphaByte (0x12345678u, 0xBB), 0xBB345678u);
    EXPECT_EQ (withAlphaByte (0x00FFFFFFu, 0x00), 0x00FFFFFFu);
}
