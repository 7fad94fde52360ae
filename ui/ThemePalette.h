#pragma once

#include <juce_graphics/juce_graphics.h>

// The process-wide colours every painter reads. They are rewritten as a whole by applyTheme
// (theme mode and accent) and are only touched on the message thread.
namespace ThemePalette
{
    extern juce::Colour divider;              // line along the edge of the bars and in the options
    extern juce::Colour text;                 // primary text
    extern juce::Colour separator;            // thin lines inside controls and bars
    extern juce::Colour accent;               // accent colour, always opaque
    extern juce::Colour accentMark;           // the accent for marks, dots, ticks and switch tracks on the bars, fields and panels
    extern juce::Colour appBackground;        // canvas outside edit mode, pop-out windows
    extern juce::Colour barBackground;        // header, edit bar, status bar, title bars
    extern juce::Colour editCanvasBackground; // canvas in edit mode
    extern juce::Colour popupBackground;      // menus, list boxes, dialogs
    extern juce::Colour textMuted;            // tertiary text, scroll-bar thumb
    extern juce::Colour outline;              // default outline of controls and cards
    extern juce::Colour textSecondary;        // secondary text, button and label text
    extern juce::Colour indicator;            // accent of status indicators
    extern juce::Colour controlBackground;    // buttons, pills, text editors
    extern juce::Colour background;           // panels and widgets; low end of the level ramp
    extern juce::Colour controlOutline;       // border of boxed controls
    extern juce::Colour textDim;              // unselected and dimmed text
    extern juce::Colour fieldBackground;      // combo box and text field background
    extern juce::Colour textFaint;            // faint text, combo arrows
    extern juce::Colour selectedBackground;   // selected segment or tool
    extern juce::Colour icon;                 // icon strokes
    extern juce::Colour overlayBackground;    // floating panels (toasts, inspector, widget palette)
    extern juce::Colour overlayOutline;       // border of floating panels
    extern juce::Colour beatAccent;           // accent of beat displays
    extern juce::Colour raisedBackground;     // raised fills (title-bar button hover, pads)
    extern juce::Colour keyHighlight;         // highlighted piano keys
    extern juce::Colour selectedRowFill;      // selected page row in the options
    extern juce::Colour switchTrackOff;       // track of a switch that is off
    extern juce::Colour highlightBackground;  // highlighted menu item
    extern juce::Colour keyDownOverlay;       // pressed piano key
    extern juce::Colour buttonOutline;        // dashed border of icon-and-text buttons
    extern juce::Colour optionsRailStart;     // options side rail gradient, start
    extern juce::Colour disabled;             // disabled ticks and frames
    extern juce::Colour keyHoverOverlay;      // hovered piano key
    extern juce::Colour optionsRailEnd;       // options side rail gradient, end
    extern juce::Colour keyShadow;            // shadow under piano keys
    extern juce::Colour fieldOutline;         // combo box and text field outline
    extern juce::Colour frameOutline;         // widget frames
    extern juce::Colour windowBackground;     // look-and-feel window background

    // The global glow switch and amount (0..2), used when a widget has no glow setting in force.
    extern bool globalGlowEnabled;
    extern float globalGlowAmount;

    // The UI scale factor; controls multiply their font sizes and inner spacing by it.
    extern float uiScale;
}

// Rewrites the whole palette: mode 0 is dark, any other value light; the accent's alpha is
// forced to 0xFF.
void applyTheme (int mode, juce::Colour accent);
void applyTheme (int mode, juce::uint32 accentArgb);

// The mode of the last applyTheme as 0 (dark) or 1 (light); 0 before the first call.
int getThemeMode();

// The opaque accent of the last applyTheme, kept apart from the palette for the editor's backdrop.
juce::Colour getOpaqueAccent();

// Puts the palette, glow switch, glow amount and UI scale back to their values at start-up,
// as they are before the first applyTheme.
void resetThemePalette();

// (alpha << 24) | (rgb & 0xFFFFFF).
juce::uint32 withAlphaByte (juce::uint32 rgb, juce::uint32 alpha);

// Everything the process-wide look holds, as one value: what applyTheme was given (the mode as 0
// or 1, the accent made opaque), the global glow switch and amount, and the UI scale. Each editor
// keeps its own and puts it back in force before it paints, since several plug-in instances
// with different themes share the one palette.
struct ThemeState
{
    int mode = 0;
    juce::uint32 accent = 0;
    bool glowEnabled = true;
    float glowAmount = 1.0f;
    float uiScale = 1.0f;

    // The values in force now.
    static ThemeState capture();

    // Puts these values in force: the palette through applyTheme, then glow and scale.
    void apply() const;

    // Applies only when the values in force are others, so that an unchanged look costs a compare.
    void applyIfDifferent() const;

    bool operator== (const ThemeState&) const = default;
};

namespace ThemePalette
{
    using ::applyTheme;
    using ::getThemeMode;
    using ::getOpaqueAccent;
    using ::withAlphaByte;
    using ::resetThemePalette;
}
