/*
 * Holds the process-wide look and rebuilds its colours from a mode and an accent. Fixed colours
 * come from a two-column table, the accent's relatives are derived from the given colour, and
 * accentMark comes last because it reads two finished backgrounds. ThemeState carries only the
 * inputs, glow and scale, and has applyTheme derive the colours again. The constant at the end of
 * the file fills the palette during static initialisation, so it must stay below the variables it
 * writes.
 */
#include "ui/ThemePalette.h"

#include "ui/LabelContrast.h"
#include "ui/LookDefaults.h"

namespace
{
    // One fixed member with its dark and light values.
    struct FixedColour
    {
        // The address of a palette variable, so the order of the table's rows does not matter.
        juce::Colour* member;
        juce::uint32 dark;
        juce::uint32 light;
    };

    // This and the accent below are written by applyTheme alone; ThemeState::capture reads them
    // back through their getters.
    int themeMode = 0;
    juce::Colour opaqueAccent;
}

namespace ThemePalette
{
    // Filled by resetThemePalette below, before anything can paint.
    juce::Colour divider;
    juce::Colour text;
    juce::Colour separator;
    juce::Colour accent;
    // The one accent colour whose shade may differ from the accent given; the others keep its red,
    // green and blue and vary in alpha only.
    juce::Colour accentMark;
    juce::Colour appBackground;
    juce::Colour barBackground;
    juce::Colour editCanvasBackground;
    juce::Colour popupBackground;
    juce::Colour textMuted;
    juce::Colour outline;
    juce::Colour textSecondary;
    juce::Colour indicator;
    juce::Colour controlBackground;
    juce::Colour background;
    juce::Colour controlOutline;
    juce::Colour textDim;
    juce::Colour fieldBackground;
    juce::Colour textFaint;
    juce::Colour selectedBackground;
    juce::Colour icon;
    juce::Colour overlayBackground;
    juce::Colour overlayOutline;
    juce::Colour beatAccent;
    juce::Colour raisedBackground;
    juce::Colour keyHighlight;
    juce::Colour selectedRowFill;
    juce::Colour switchTrackOff;
    juce::Colour highlightBackground;
    juce::Colour keyDownOverlay;
    juce::Colour buttonOutline;
    juce::Colour optionsRailStart;
    juce::Colour disabled;
    juce::Colour keyHoverOverlay;
    juce::Colour optionsRailEnd;
    juce::Colour keyShadow;
    juce::Colour fieldOutline;
    juce::Colour frameOutline;
    juce::Colour windowBackground;

    // applyTheme leaves this and the two values below alone, so a change of mode or accent keeps
    // the glow and the scale.
    bool globalGlowEnabled = true;
    float globalGlowAmount = 1.0f;
    float uiScale = 1.0f;
}

// An alpha already in rgb is masked off first, as it would otherwise mix with the new one:
// 0x80FF8800 with 0xBB gives 0xBBFF8800.
juce::uint32 withAlphaByte (juce::uint32 rgb, juce::uint32 alpha)
{
    return (alpha << 24) | (rgb & 0xFFFFFFu);
}

void applyTheme (int mode, juce::Colour accentColour)
{
    applyTheme (mode, accentColour.getARGB());
}

void applyTheme (int mode, juce::uint32 accentArgb)
{
    using namespace ThemePalette;

    // Built at the first call and kept, since it holds addresses and both columns and not the
    // values in force. The values are ARGB with alpha on top: 0x0FFFFFFF is white at 15 of 255. A
    // new fixed colour needs a row here, or a change of mode passes it by.
    static const FixedColour fixedColours[] = {
        { &divider,              0x0FFFFFFF, 0x1F000000 },
        { &text,                 0xFFEDEDF0, 0xFF1A1A1E },
        { &separator,            0x1AFFFFFF, 0x2A000000 },
        { &appBackground,        0xFF0B0B0D, 0xFFFFFFFF },
        { &barBackground,        0xFF0E0E11, 0xFFF4F4F6 },
        { &editCanvasBackground, 0xFF0C0C0F, 0xFFF7F7F9 },
        { &popupBackground,      0xFF161619, 0xFFFFFFFF },
        { &textMuted,            0xFF62626B, 0xFF87878F },
        { &outline,              0x16FFFFFF, 0x2E000000 },
        { &textSecondary,        0xFF9A9AA3, 0xFF5C5C66 },
        { &controlBackground,    0xFF1D1D21, 0xFFF7F7F9 },
        { &background,           0xFF0A0A0C, 0xFFEDEDEF },
        { &controlOutline,       0x17FFFFFF, 0x2E000000 },
        { &textDim,              0xFF7A7A83, 0xFF6C6C74 },
        { &fieldBackground,      0xFF000000, 0xFFFFFFFF },
        { &textFaint,            0xFF5A5A63, 0xFF7C7C84 },
        { &selectedBackground,   0xFF26262C, 0xFFE0E0E6 },
        { &icon,                 0xFFB8B8C0, 0xFF56565E },
        { &overlayBackground,    0xFF101014, 0xFFFFFFFF },
        { &overlayOutline,       0x24FFFFFF, 0x33000000 },
        { &raisedBackground,     0xFF26262B, 0xFFEAEAEE },
        { &selectedRowFill,      0x12FFFFFF, 0x0E000000 },
        { &switchTrackOff,       0xFF2A2A30, 0xFFBFC1C9 },
        { &highlightBackground,  0xFF2E2E34, 0xFFE0E0E6 },
        { &buttonOutline,        0x3AFFFFFF, 0x30000000 },
        { &optionsRailStart,     0xFF1A1A1E, 0xFFF7F7F9 },
        { &disabled,             0x40FFFFFF, 0x55000000 },
        { &optionsRailEnd,       0xFF141417, 0xFFEDEDEF },
        { &keyShadow,            0x38000000, 0x14000000 },
        { &fieldOutline,         0x1FFFFFFF, 0x3D000000 },
        { &frameOutline,         0x17FFFFFF, 0x2E000000 },
        { &windowBackground,     0xFF0D0D0F, 0xFFFFFFFF },
    };

    // Stored as 0 or 1 so that every reader of the mode agrees on what light means.
    themeMode = (mode == 0) ? 0 : 1;
    // Even an accent given without alpha paints solid: 0x00336699 becomes 0xFF336699.
    const auto opaque = withAlphaByte (accentArgb, 0xFF);
    opaqueAccent = juce::Colour (opaque);

    const bool dark = (mode == 0);
    for (const auto& c : fixedColours)
        *c.member = juce::Colour (dark ? c.dark : c.light);

    accent = juce::Colour (opaque);
    indicator = juce::Colour (opaque);
    beatAccent = juce::Colour (opaque);
    // The key colours are translucent so that what lies beneath shows through: 0xBB is 187 of 255,
    // about 73 percent, and 0x33 is 51, or 20 percent.
    keyHighlight = juce::Colour (withAlphaByte (accentArgb, 0xBB));
    keyDownOverlay = juce::Colour (withAlphaByte (accentArgb, 0xBB));
    keyHoverOverlay = juce::Colour (withAlphaByte (accentArgb, 0x33));

    // A white or pale accent would leave the header's mark and the status dots blank on the
    // light bars; the usual accents stand out enough and stay as they are.
    accentMark = LabelContrast::shadeOn ({ barBackground, fieldBackground }, accent, LabelContrast::minimumGraphicRatio);
}

int getThemeMode()
{
    return themeMode;
}

juce::Colour getOpaqueAccent()
{
    return opaqueAccent;
}

ThemeState ThemeState::capture()
{
    // Filled by position, so the order here must follow the order of ThemeState's members.
    return { getThemeMode(), getOpaqueAccent().getARGB(), ThemePalette::globalGlowEnabled,
             ThemePalette::globalGlowAmount, ThemePalette::uiScale };
}

void ThemeState::apply() const
{
    applyTheme (mode, accent);
    ThemePalette::globalGlowEnabled = glowEnabled;
    ThemePalette::globalGlowAmount = glowAmount;
    ThemePalette::uiScale = uiScale;
}

void ThemeState::applyIfDifferent() const
{
    // capture() gives a mode of 0 or 1 and an opaque accent, so a state filled by hand must keep
    // to that form. One with mode 2 would never compare equal and would rewrite the palette at
    // each call.
    if (capture() != *this)
        apply();
}

// Before the first applyTheme: the dark column with three slightly different texts.
void resetThemePalette()
{
    applyTheme (0, LookDefaults::accentColour);
    // The three texts are set after applyTheme, which writes its own values to them. A ThemeState
    // does not carry them: applying a captured one brings the table's texts back.
    ThemePalette::text = juce::Colour (0xFFE8E8ECu);
    ThemePalette::textMuted = juce::Colour (0xFF5C5C66u);
    ThemePalette::textSecondary = juce::Colour (0xFF8B8B94u);
    ThemePalette::globalGlowEnabled = true;
    ThemePalette::globalGlowAmount = 1.0f;
    ThemePalette::uiScale = 1.0f;
}

namespace
{
    // The start-up palette is exactly what resetThemePalette gives, so the two can never drift apart.
    const bool startUpPaletteApplied = (resetThemePalette(), true);
}
