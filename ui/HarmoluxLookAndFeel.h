#pragma once

#include "ui/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Dresses the stock JUCE controls in the theme palette and the embedded fonts. It keeps no colours
// of its own: applyPalette copies the palette into JUCE's colour ids after every theme change.
// It does remember which theme that was: popup menus, tooltips and alert windows are windows of
// their own that may paint after another plug-in instance has put its theme in force, so they put
// this one's back first.
class HarmoluxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    HarmoluxLookAndFeel();

    // Re-reads the palette and the interface font name; the owner then sends JUCE's
    // look-and-feel-changed notification and repaints.
    void applyPalette();

    // The theme in force when applyPalette last ran, and putting it in force again.
    const ThemeState& getTheme() const noexcept { return theme; }
    void putThemeInForce() const;

    // Embedded faces are resolved here by family name (JUCE on Linux does not find in-memory faces).
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component&) override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    juce::Font getLabelFont (juce::Label&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;

    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;

    // Geometry of the small switch a toggle button draws, for a button of height h.
    static juce::Rectangle<float> getToggleTrackBounds (int height);
    static juce::Rectangle<float> getToggleKnobBounds (int height, bool on);
    static float getToggleTextHeight (int height);

    // The combo box's arrow corners: (left, top), (left + 8 s, top), (left + 4 s, top + 5 s).
    static std::array<juce::Point<float>, 3> getComboArrow (int width, int height, float uiScale);

    // A tooltip's text: the interface font at 13 px (scaled), wrapped at 360 px (scaled).
    static juce::Font getTooltipFont();
    static juce::GlyphArrangement layOutTooltip (const juce::String& text);

private:
    juce::String defaultSansName;
    ThemeState theme;
};

// A button of a document window's title bar; its type is JUCE's (1 minimise, 2 maximise, 4 close).
class TitleBarButton : public juce::Button
{
public:
    explicit TitleBarButton (int buttonType);

    int getButtonType() const noexcept { return buttonType; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    int buttonType;
};
