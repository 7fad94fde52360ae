#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

// The options pages, in the order of their numbers (the number is what the panel keeps).
enum OptionsPage
{
    optionsPageTheme = 0,
    optionsPageFont = 1,
    optionsPageDevices = 2,
    optionsPageMetronome = 3,
    optionsPageRecording = 4,
    optionsPageLayout = 5,
    optionsPageStatusBar = 6,
    numOptionsPages = 7
};

// "Theme", "Font", ... ; empty for a number that names no page.
juce::String getOptionsPageName (int page);

// The sentence under a page's title; empty for a number that names no page.
juce::String getOptionsPageSubtitle (int page);

// One entry of the sidebar: a group caption or a page entry, in panel coordinates.
struct OptionsSidebarItem
{
    bool isGroupHeader = false;
    juce::Rectangle<int> bounds;
    juce::String text;
    int page = 0;
};

// One card of a page, in content coordinates.
struct OptionsSection
{
    juce::Rectangle<int> bounds;
    juce::String caption;
    std::vector<int> dividers;
};

// Geometry of the options panel as pure functions, so that every width can be checked without a window.
namespace OptionsLayout
{
    constexpr int sidebarWidth = 186;
    constexpr int bottomBandHeight = 58;
    constexpr int scrollBarSpace = 12;
    constexpr int minContentWidth = 320;
    constexpr int rowHeight = 46;
    constexpr int labelHeight = 20;
    constexpr int controlHeight = 30;
    constexpr int rowInset = 16;
    constexpr int areaX = 28, areaY = 80;
    constexpr int workingHeight = 19896;
    constexpr float disabledAlpha = 0.45f;

    std::vector<OptionsSidebarItem> getSidebarItems();

    // The page entry under a point, or -1 (group captions and empty space hit nothing).
    int getPageAt (const std::vector<OptionsSidebarItem>& items, juce::Point<int> p);

    struct BottomRow
    {
        juce::Rectangle<int> done, cancel, checkUpdates, revealLog;
    };

    // The buttons of the bottom band of a w × h panel; checkUpdates is empty when that button is hidden.
    BottomRow layOutBottomRow (int width, int height, bool updateButtonShown);

    // A row split into a label of at most labelWidth and a control of at most controlWidth: when the
    // control would not get its width, the label gives way down to half the row.
    std::pair<juce::Rectangle<int>, juce::Rectangle<int>> placeLabelAndControl (juce::Rectangle<int> row,
                                                                               int labelWidth, int controlWidth);

    // A part of the given size at the left (or right) end of a row, centred vertically in it.
    juce::Rectangle<int> atLeft (juce::Rectangle<int> row, int x, int width, int height);
    juce::Rectangle<int> atRight (juce::Rectangle<int> row, int width, int height);

    // Swatch grids of the Theme page: the column count for a row width, the row height for n cells
    // and the cells themselves.
    constexpr int swatchLabelWidth = 96, swatchPitch = 34, swatchSize = 26;
    int getSwatchColumns (int rowWidth);
    int getSwatchRowHeight (int rowWidth, int numCells);
    std::vector<juce::Rectangle<int>> getSwatchCells (juce::Rectangle<int> row, int numCells);

    // The cursor that lays a page out: cards (sections) of rows, each row taking its height from
    // what is left of the working height.
    class Cursor
    {
    public:
        explicit Cursor (int contentWidth);

        void beginSection (const juce::String& caption);
        juce::Rectangle<int> row (int height = rowHeight);
        juce::Rectangle<int> plainRow (int height);
        void endSection();
        // Moves down without a row (the gap before a box outside the cards).
        int advance (int height);

        juce::Rectangle<int> getArea() const noexcept { return area; }
        int getY() const noexcept { return y; }

        std::vector<OptionsSection> sections;

    private:
        juce::Rectangle<int> area;
        int y = 0;
        int sectionTop = 0;
        juce::String caption;
        std::vector<int> dividers;
        bool firstRow = true;
    };
}
