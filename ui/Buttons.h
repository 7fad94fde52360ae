#pragma once

#include "ui/ButtonIcons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The four looks of an IconTextButton.
enum ButtonStyle
{
    buttonStylePrimary = 0,     // filled with the accent
    buttonStyleSecondary = 1,   // outlined
    buttonStyleAccent = 2,      // outlined in the accent
    buttonStyleField = 3,       // a compact field, as in the header
    numButtonStyles = 4
};

// A text button with an optional coloured dot, vector icon and drop-down arrow, in one of the
// four button styles.
class IconTextButton : public juce::TextButton
{
public:
    explicit IconTextButton (const juce::String& text = {});

    void setIcon (ButtonIcon icon);
    void setStyle (ButtonStyle style);
    void setIconOnly (bool iconOnly);
    void setCompact();
    void setShowsDropdownArrow();
    void setDashedOutline();
    void setDotColour (juce::Colour colour);
    void setDotColour (juce::uint32 argb) { setDotColour (juce::Colour (argb)); }

    ButtonIcon getIcon() const noexcept { return icon; }
    ButtonStyle getStyle() const noexcept { return style; }
    bool isIconOnly() const noexcept { return iconOnly; }
    bool isCompact() const noexcept { return compact; }
    bool showsDropdownArrow() const noexcept { return dropdownArrow; }
    bool hasDashedOutline() const noexcept { return dashedOutline; }
    juce::Colour getDotColour() const noexcept { return dotColour; }

    int getPreferredWidth() const;

    // Where the content sits in a button of width w and height h.
    struct ContentLayout
    {
        float x0, cy;
        float dotBlock, iconWidth, iconGap, textWidth, arrowBlock;
        float textX;
    };

    ContentLayout getContentLayout (int width, int height) const;
    juce::Font getContentFont() const;
    juce::String getShownText() const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void paintBackground (juce::Graphics&, bool highlighted, bool down);

    ButtonIcon icon = iconNone;
    ButtonStyle style = buttonStyleSecondary;
    bool compact = false;
    bool dropdownArrow = false;
    bool iconOnly = false;
    bool dashedOutline = false;
    juce::Colour dotColour { 0x00000000u };
};

// A row of mutually exclusive text segments, boxed or compact.
class SegmentedControl : public juce::Component
{
public:
    SegmentedControl() = default;

    void addItem (const juce::String& text);
    void setSelectedIndex (int index, bool notify);
    void setCompactStyle (bool monoText);
    void setJoinedSegments();
    void setAccentSelection();

    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getNumItems() const noexcept { return items.size(); }
    int getNumSegments() const noexcept { return items.size(); }
    const juce::StringArray& getItems() const noexcept { return items; }

    // The segment under x; −1 without items; never divides by a zero segment width.
    int getIndexAt (int x) const;

    std::function<void (int)> onChange;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void paintBoxed (juce::Graphics&);
    void paintCompact (juce::Graphics&);

    juce::StringArray items;
    int selectedIndex = 0;
    bool compact = false;
    bool monoText = false;
    bool joined = false;
    bool accentSelection = false;
};

// An on/off switch.
class ToggleSwitch : public juce::Component
{
public:
    ToggleSwitch() = default;

    void setOn (bool on, bool notify);
    bool isOn() const noexcept { return on; }

    std::function<void (bool)> onChange;

    static juce::Rectangle<float> getTrackBounds (int width, int height);
    static juce::Rectangle<float> getKnobBounds (int width, int height, bool on);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool on = false;
};
