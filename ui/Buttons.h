#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A text button with an optional coloured dot, vector icon and drop-down arrow, in four styles:
// 0 filled primary, 1 outlined secondary, 2 outlined accent, 3 compact field.
class IconTextButton : public juce::TextButton
{
public:
    explicit IconTextButton (const juce::String& text = {});

    void setIcon (int icon);
    void setStyle (int style);
    void setIconOnly (bool iconOnly);
    void setCompact();
    void setShowsDropdownArrow();
    void setDashedOutline();
    void setDotColour (juce::Colour colour);
    void setDotColour (juce::uint32 argb) { setDotColour (juce::Colour (argb)); }

    int getIcon() const noexcept { return icon; }
    int getStyle() const noexcept { return style; }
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

    int icon = 0;
    int style = 1;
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
