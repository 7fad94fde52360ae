#include "ui/ThemePalette.h"

namespace
{
    constexpr juce::uint32 initialAccent = 0xFFFF5B5B;

    // One fixed member with its dark and light values.
    struct FixedColour
    {
        juce::Colour* member;
        juce::uint32 dark;
        juce::uint32 light;
    };

    int themeMode = 0;
    juce::Colour opaqueAccent { initialAccent };
}

namespace ThemePalette
{
    // Values before the first applyTheme: the dark column with three slightly different texts.
    juce::Colour divider { 0x0FFFFFFFu };
    juce::Colour text { 0xFFE8E8ECu };
    juce::Colour separator { 0x1AFFFFFFu };
    juce::Colour accent { initialAccent };
    juce::Colour appBackground { 0xFF0B0B0Du };
    juce::Colour barBackground { 0xFF0E0E11u };
    juce::Colour editCanvasBackground { 0xFF0C0C0Fu };
    juce::Colour popupBackground { 0xFF161619u };
    juce::Colour textMuted { 0xFF5C5C66u };
    juce::Colour outline { 0x16FFFFFFu };
    juce::Colour textSecondary { 0xFF8B8B94u };
    juce::Colour indicator { initialAccent };
    juce::Colour controlBackground { 0xFF1D1D21u };
    juce::Colour background { 0xFF0A0A0Cu };
    juce::Colour controlOutline { 0x17FFFFFFu };
    juce::Colour textDim { 0xFF7A7A83u };
    juce::Colour fieldBackground { 0xFF000000u };
    juce::Colour textFaint { 0xFF5A5A63u };
    juce::Colour selectedBackground { 0xFF26262Cu };
    juce::Colour icon { 0xFFB8B8C0u };
    juce::Colour overlayBackground { 0xFF101014u };
    juce::Colour overlayOutline { 0x24FFFFFFu };
    juce::Colour beatAccent { initialAccent };
    juce::Colour raisedBackground { 0xFF26262Bu };
    juce::Colour keyHighlight { withAlphaByte (initialAccent, 0xBB) };
    juce::Colour selectedRowFill { 0x12FFFFFFu };
    juce::Colour switchTrackOff { 0xFF2A2A30u };
    juce::Colour highlightBackground { 0xFF2E2E34u };
    juce::Colour keyDownOverlay { withAlphaByte (initialAccent, 0xBB) };
    juce::Colour buttonOutline { 0x3AFFFFFFu };
    juce::Colour optionsRailStart { 0xFF1A1A1Eu };
    juce::Colour disabled { 0x40FFFFFFu };
    juce::Colour keyHoverOverlay { withAlphaByte (initialAccent, 0x33) };
    juce::Colour optionsRailEnd { 0xFF141417u };
    juce::Colour keyShadow { 0x38000000u };
    juce::Colour fieldOutline { 0x1FFFFFFFu };
    juce::Colour frameOutline { 0x17FFFFFFu };
    juce::Colour windowBackground { 0xFF0D0D0Fu };

    bool globalGlowEnabled = true;
    float globalGlowAmount = 1.0f;
    float uiScale = 1.0f;
}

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

    themeMode = mode;
    const auto opaque = withAlphaByte (accentArgb, 0xFF);
    opaqueAccent = juce::Colour (opaque);

    const bool dark = (mode == 0);
    for (const auto& c : fixedColours)
        *c.member = juce::Colour (dark ? c.dark : c.light);

    accent = juce::Colour (opaque);
    indicator = juce::Colour (opaque);
    beatAccent = juce::Colour (opaque);
    keyHighlight = juce::Colour (withAlphaByte (accentArgb, 0xBB));
    keyDownOverlay = juce::Colour (withAlphaByte (accentArgb, 0xBB));
    keyHoverOverlay = juce::Colour (withAlphaByte (accentArgb, 0x33));
}

int getThemeMode()
{
    return themeMode;
}

juce::Colour getOpaqueAccent()
{
    return opaqueAccent;
}

void resetThemePalette()
{
    applyTheme (0, initialAccent);
    ThemePalette::text = juce::Colour (0xFFE8E8ECu);
    ThemePalette::textMuted = juce::Colour (0xFF5C5C66u);
    ThemePalette::textSecondary = juce::Colour (0xFF8B8B94u);
    ThemePalette::globalGlowEnabled = true;
    ThemePalette::globalGlowAmount = 1.0f;
    ThemePalette::uiScale = 1.0f;
}
