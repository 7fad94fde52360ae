#pragma once

#include "ui/Buttons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

/**
    The tool strip under the header in edit mode: align and distribute tools, TIDY UP, SNAP, the
    snap grid size, the window's aspect ratio and size, and ADD WIDGET at the right end.

    The bar keeps only what it shows (snap, grid size, ratio, window size); every user action goes
    out through a callback and the owner carries it out. The setters never call a callback.
    Message thread only.
*/
class EditBar : public juce::Component
{
public:
    /** One of the five arranging tools, drawn as a small glyph: 0 align left, 1 align centres,
        2 align right, 3 distribute horizontally, 4 distribute vertically. */
    class ToolButton : public juce::Button
    {
    public:
        ToolButton (int kind, const juce::String& tooltip);
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        const int kind;
    };

    /** A window-size field: Up and Down nudge the value by 1, or by 10 with Shift. */
    class NumberField : public juce::TextEditor
    {
    public:
        std::function<void (int delta)> onNudge;
        bool keyPressed (const juce::KeyPress&) override;
    };

    struct RatioChoice
    {
        const char* label;
        double ratio;   // width / height; 0 is free
    };

    /** The ratio menu's rows; the item id of a row is its position + 1. */
    static const std::array<RatioChoice, 6> ratioChoices;

    EditBar();
    ~EditBar() override;

    //==============================================================================
    std::function<void (int mode)> onAlign;          // 0 left, 1 centres, 2 right
    std::function<void (int axis)> onDistribute;     // 0 horizontal, 1 vertical
    std::function<void()> onTidyUp;
    std::function<void (bool on)> onSnapChanged;
    std::function<void (int px)> onGridSizeChanged;
    std::function<void()> onAddWidget;
    std::function<void (double ratio)> onRatioChanged;   // 0 = free
    std::function<void (int width, int height)> onWindowSizeChanged;

    //==============================================================================
    // Set by the owner from its own layout; none of them calls a callback.
    void setSections (bool showArrange, bool showButtonLabels, bool showGrid);
    void setWindowSizeLimits (int minW, int minH, int maxW, int maxH);
    void setWindowSize (int w, int h);
    void setAspectRatio (double ratio);
    void setPaletteOpen (bool open);
    void setSnapOn (bool on);

    /** Shows the stored window size in the fields; without force a field that has the keyboard
        focus keeps what is being typed. */
    void setWindowSizeFields (bool force);
    void refreshRatioLabel();

    /** Reads both fields, fits the size to the limits and the ratio (led by the edited side),
        shows it and reports it. */
    void applyWindowSizeField (bool isWidth);

    /** The ratio menu as the RATIO button shows it, and what choosing its item id does. */
    juce::PopupMenu createRatioMenu() const;
    void selectRatio (int itemId);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    //==============================================================================
    // Read by tests and by the owner.
    bool isSnapOn() const noexcept { return snapOn; }
    double getAspectRatio() const noexcept { return aspectRatio; }
    int getWindowWidth() const noexcept { return windowWidth; }
    int getWindowHeight() const noexcept { return windowHeight; }
    juce::Rectangle<int> getWindowSizeLimits() const noexcept { return { minWidth, minHeight, maxWidth, maxHeight }; }
    juce::Rectangle<int> getArrangeGroupBounds() const noexcept { return arrangeGroupBounds; }

    const std::vector<std::unique_ptr<ToolButton>>& getToolButtons() const noexcept { return toolButtons; }
    IconTextButton& getTidyUpButton() noexcept { return tidyUpButton; }
    IconTextButton& getSnapButton() noexcept { return snapButton; }
    IconTextButton& getAddWidgetButton() noexcept { return addWidgetButton; }
    IconTextButton& getRatioButton() noexcept { return ratioButton; }
    juce::Slider& getGridSlider() noexcept { return gridSlider; }
    juce::Label& getGridValueLabel() noexcept { return gridValueLabel; }
    juce::Label& getArrangeCaption() noexcept { return arrangeCaption; }
    juce::Label& getGridCaption() noexcept { return gridCaption; }
    juce::Label& getRatioCaption() noexcept { return ratioCaption; }
    juce::Label& getSizeCaption() noexcept { return sizeCaption; }
    juce::Label& getTimesLabel() noexcept { return timesLabel; }
    // The window-size fields exist while the bar shows (each juce::TextEditor keeps a desktop-wide
    // mouse poll running for as long as it exists); asking for one makes them.
    NumberField& getWidthField() { makeNumberFields(); return *widthField; }
    NumberField& getHeightField() { makeNumberFields(); return *heightField; }
    bool hasNumberFields() const noexcept { return widthField != nullptr; }

private:
    void setUpCaption (juce::Label& caption, const juce::String& text);
    void setUpNumberField (NumberField& field, bool isWidth);
    void makeNumberFields();
    void visibilityChanged() override;
    void showRatioMenu();

    juce::Label arrangeCaption;
    juce::Rectangle<int> arrangeGroupBounds;
    std::vector<std::unique_ptr<ToolButton>> toolButtons;

    IconTextButton tidyUpButton { "TIDY UP" }, snapButton { "SNAP" };

    juce::Label gridCaption;
    juce::Slider gridSlider;
    juce::Label gridValueLabel;

    IconTextButton addWidgetButton { "ADD WIDGET" };

    juce::Label ratioCaption;
    IconTextButton ratioButton { "Free" };
    double aspectRatio = 0.0;

    juce::Label sizeCaption;
    std::unique_ptr<NumberField> widthField, heightField;
    juce::Label timesLabel;

    int windowWidth = 0, windowHeight = 0;
    int minWidth = 200, minHeight = 200, maxWidth = 4096, maxHeight = 4096;

    bool snapOn = true, showArrange = true, showButtonLabels = true, showGrid = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditBar)
};
