#pragma once

#include <juce_graphics/juce_graphics.h>

// Geometry of the editor's window: header controls, bars, canvas and floating panels for a
// given width, as pure functions so that every width class can be checked without a window.
namespace EditorLayout
{
    constexpr int headerHeight = 46;
    constexpr int editBarHeight = 44;
    constexpr int statusBarHeight = 48;
    constexpr int buttonHeight = 28;
    constexpr int narrowWidth = 620;
    constexpr int compactWidth = 1040;
    constexpr int editBarGroupsWidth = 920;
    constexpr int minWidth = 460, minHeight = 300;
    constexpr int maxResizeLimit = 100000;
    constexpr int defaultWidth = 1100, defaultHeight = 740;
    constexpr juce::uint32 sourceDotColour = 0xFF3DDC8A;

    // The UI scale of a UI size: 0.9 for S (and below), 1.0 for M, 1.1 for L (and above).
    inline float uiScaleForSize (int size) noexcept
    {
        return size <= 0 ? 0.9f : (size == 1 ? 1.0f : 1.1f);
    }

    inline bool isNarrow (int w) noexcept  { return w < narrowWidth; }
    inline bool isCompact (int w) noexcept { return w < compactWidth; }
    inline bool showsEditBarGroups (int w) noexcept { return w >= editBarGroupsWidth; }

    // How the header buttons look at a width; set before their preferred widths are measured.
    struct HeaderLooks
    {
        bool settingsShown, fullScreenShown, moreShown;
        bool saveIconOnly, layoutIconOnly;
        bool pluginIconOnly, pluginHasDot, midiIconOnly, audioIconOnly;
        bool wordmarkShown;
    };

    HeaderLooks getHeaderLooks (int width, bool standalone) noexcept;

    struct Input
    {
        int width = 0, height = 0;
        bool standalone = false;
        bool layoutDirty = false;
        int sourceMode = 2;   // 0 MIDI, 1 AUD, 2 PLUG
        int pluginMode = 1;   // 0 INT, 1 EXT
        int wordmarkWidth = 0;
        bool pluginLoaded = false;
        bool editMode = false;
        bool statusBarVisible = true;
        bool paletteVisible = false;
        int palettePreferredHeight = 0;
        bool inspectorVisible = false;
        int inspectorPreferredHeight = 0;

        // Preferred widths of the buttons, measured in their current looks.
        int editPreferred = 0, savePreferred = 0, layoutPreferred = 0;
        int pluginPreferred = 0, instrumentPreferred = 0, openPreferred = 0, scanPreferred = 0;
        int midiInPreferred = 0, audioPreferred = 0;
    };

    struct Placed
    {
        juce::Rectangle<int> bounds;
        bool visible = false;
    };

    struct Result
    {
        juce::Rectangle<int> headerArea, editBarArea, statusBarArea, canvas, overlayArea;
        Placed more, settings, fullScreen, focus, edit, save, layout;
        Placed sourceSelector, pluginModeSelector, pluginButton, openButton, scanButton;
        Placed instrumentButton, volumeSlider, midiInButton, audioButton;
        Placed palette, inspector;
        bool openEnabled = false;
        bool compactSources = false;
    };

    // The normal arrangement (not focus mode).
    Result layOut (const Input&);

    // Focus mode: the canvas takes the whole editor and only one button stays, at the top right.
    Result layOutFocusMode (int width, int height);

    // Where a backdrop picture lands in a W x H image for a fit mode (an EngineConfig::BackdropFit:
    // Fill, Fit, Stretch or Tile), and the part of it that is dimmed.
    juce::Rectangle<float> getBackdropPlacement (int sourceW, int sourceH, int destW, int destH, int fit);
    juce::Rectangle<float> getBackdropDimArea (int sourceW, int sourceH, int destW, int destH, int fit);
    juce::uint8 getBackdropDimAlpha (float dim) noexcept;

    // A requested window content size clamped to limits given as (minW, minH, maxW, maxH).
    juce::Point<int> clampWindowSize (int w, int h, juce::Rectangle<int> limits) noexcept;

    // Maximum window size: the display's user area, but never below 1920 x 1080.
    juce::Rectangle<int> getWindowSizeLimits (juce::Rectangle<int> displayUserArea) noexcept;

    // Position of a window moved back onto a display's user area; its size stays.
    juce::Point<int> keepOnScreen (juce::Rectangle<int> window, juce::Rectangle<int> area) noexcept;
}
