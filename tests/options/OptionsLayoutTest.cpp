// The options panel's geometry: sidebar, bottom row, the label/control rule, swatch grids and the
// page cursor.
#include "options/OptionsLayout.h"

#include <gtest/gtest.h>

using namespace OptionsLayout;

TEST (OptionsLayout, SidebarGroupsThePagesUnderTheirCaptions)
{
    const auto items = getSidebarItems();
    ASSERT_EQ (items.size(), 10u);

    struct Expected { bool header; int y; const char* text; };
    const Expected expected[] = {
        { true, 14, "Audio & MIDI" }, { false, 36, "Devices" }, { false, 72, "Metronome" }, { false, 108, "Recording" },
        { true, 154, "Appearance" }, { false, 176, "Theme" }, { false, 212, "Font" },
        { true, 258, "Workspace" }, { false, 280, "Layout" }, { false, 316, "Status Bar" },
    };

    for (size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE (expected[i].text);
        EXPECT_EQ (items[i].isGroupHeader, expected[i].header);
        EXPECT_EQ (items[i].bounds.getY(), expected[i].y);
        EXPECT_EQ (items[i].text, expected[i].text);
        EXPECT_EQ (items[i].bounds, expected[i].header ? juce::Rectangle<int> (12, expected[i].y, 164, 16)
                                                       : juce::Rectangle<int> (10, expected[i].y, 166, 34));
    }

    // Only page entries are hit; a caption or the gap between entries is not.
    EXPECT_EQ (getPageAt (items, { 50, 40 }), optionsPageDevices);
    EXPECT_EQ (getPageAt (items, { 50, 330 }), optionsPageStatusBar);
    EXPECT_EQ (getPageAt (items, { 50, 20 }), -1);
    EXPECT_EQ (getPageAt (items, { 50, 70 }), -1);
    EXPECT_EQ (getPageAt (items, { 180, 40 }), -1);
}

TEST (OptionsLayout, PageNamesAndSubtitlesCoverEveryPageAndNothingElse)
{
    const char* names[] = { "Theme", "Font", "Devices", "Metronome", "Recording", "Layout", "Status Bar" };
    for (int page = 0; page < numOptionsPages; ++page)
    {
        EXPECT_EQ (getOptionsPageName (page), names[page]);
        EXPECT_TRUE (getOptionsPageSubtitle (page).endsWith ("."));
    }
    for (int page : { -1, 7, 100 })
    {
        EXPECT_TRUE (getOptionsPageName (page).isEmpty());
        EXPECT_TRUE (getOptionsPageSubtitle (page).isEmpty());
    }
}

TEST (OptionsLayout, BottomRowShrinksTheLeftGroupInTheRatioOfItsButtons)
{
    struct Case { int width; bool update; juce::Rectangle<int> check, reveal; };
    const Case cases[] = {
        // Room for both: natural widths.
        { 820, true, { 148, 594, 168, 34 }, { 324, 594, 108, 34 } },
        { 820, false, {}, { 148, 594, 108, 34 } },
        // Cancel at 194: 36 px left, 28 after the gap, shared 168 : 108.
        { 400, true, { 148, 594, 17, 34 }, { 173, 594, 11, 34 } },
        { 400, false, {}, { 148, 594, 36, 34 } },
        // Cancel at 166 or less: nothing left for either.
        { 372, true, { 148, 594, 0, 34 }, { 156, 594, 0, 34 } },
        { 300, false, {}, { 148, 594, 0, 34 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + (c.update ? " with update" : ""));
        const auto row = layOutBottomRow (c.width, 640, c.update);
        EXPECT_EQ (row.done, juce::Rectangle<int> (c.width - 108, 594, 92, 34));
        EXPECT_EQ (row.cancel, juce::Rectangle<int> (c.width - 206, 594, 88, 34));
        EXPECT_EQ (row.checkUpdates, c.check);
        EXPECT_EQ (row.revealLog, c.reveal);
    }
}

TEST (OptionsLayout, LabelGivesWayToTheControlDownToHalfTheRow)
{
    struct Case { int rowWidth, labelW, controlW, expectLabel, expectControl; };
    const Case cases[] = {
        { 500, 96, 150, 96, 150 },   // both fit
        { 200, 96, 150, 96, 104 },   // the control takes what the label leaves
        { 230, 96, 150, 96, 134 },   // the label keeps its width once the control has a little less
        { 180, 140, 150, 90, 90 },
        { 0, 96, 150, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rowWidth);
        const auto [label, control] = placeLabelAndControl ({ 44, 100, c.rowWidth, 46 }, c.labelW, c.controlW);
        EXPECT_EQ (label, juce::Rectangle<int> (44, 113, c.expectLabel, 20));
        EXPECT_EQ (control, juce::Rectangle<int> (44 + c.expectLabel, 108, c.expectControl, 30));
    }
}

TEST (OptionsLayout, SwatchGridsWrapAtTheRowWidth)
{
    // At the narrowest content (320 px) the row is 232 px, the grid 136 px: four columns.
    EXPECT_EQ (getSwatchColumns (232), 4);
    EXPECT_EQ (getSwatchRowHeight (232, 9), 110);
    EXPECT_EQ (getSwatchRowHeight (232, 8), 76);

    // A grid of 26 px or less holds one swatch per line; no cells still take one line.
    EXPECT_EQ (getSwatchColumns (96 + 26), 1);
    EXPECT_EQ (getSwatchColumns (40), 1);
    EXPECT_EQ (getSwatchRowHeight (500, 0), 42);

    const auto cells = getSwatchCells ({ 44, 200, 232, 110 }, 9);
    ASSERT_EQ (cells.size(), 9u);
    EXPECT_EQ (cells[0], juce::Rectangle<int> (140, 208, 26, 26));
    EXPECT_EQ (cells[3], juce::Rectangle<int> (242, 208, 26, 26));
    EXPECT_EQ (cells[4], juce::Rectangle<int> (140, 242, 26, 26));
    EXPECT_EQ (cells[8], juce::Rectangle<int> (140, 276, 26, 26));
}

TEST (OptionsLayout, CursorBuildsCardsWithDividersBetweenRows)
{
    Cursor cursor (500);
    EXPECT_EQ (cursor.getArea(), juce::Rectangle<int> (28, 80, 444, 19896));

    cursor.beginSection ("Audio");
    const auto first = cursor.row();
    const auto second = cursor.row();
    const auto hint = cursor.plainRow (22);
    const auto third = cursor.row();
    cursor.endSection();

    cursor.beginSection ({});
    const auto next = cursor.row();
    cursor.endSection();

    EXPECT_EQ (first, juce::Rectangle<int> (44, 110, 412, 46));
    EXPECT_EQ (second.getY(), 156);
    EXPECT_EQ (hint, juce::Rectangle<int> (44, 202, 412, 22));
    EXPECT_EQ (third.getY(), 224);

    ASSERT_EQ (cursor.sections.size(), 2u);
    EXPECT_EQ (cursor.sections[0].bounds, juce::Rectangle<int> (28, 80, 444, 30 + 46 + 46 + 22 + 46 + 10));
    EXPECT_EQ (cursor.sections[0].caption, "Audio");
    // No divider above a card's first row nor above a plain row.
    EXPECT_EQ (cursor.sections[0].dividers, (std::vector<int> { 156, 224 }));

    // 16 px between cards; a card without caption starts its rows 12 px down.
    EXPECT_EQ (cursor.sections[1].bounds.getY(), 80 + 200 + 16);
    EXPECT_EQ (next.getY(), 296 + 12);
    EXPECT_TRUE (cursor.sections[1].dividers.empty());
}

TEST (OptionsLayout, CursorNeverRunsPastItsWorkingHeight)
{
    Cursor cursor (320);
    cursor.beginSection ("Long");
    for (int i = 0; i < 1000; ++i)
        cursor.row();
    const auto last = cursor.row();
    cursor.endSection();

    EXPECT_EQ (last.getHeight(), 0);
    EXPECT_EQ (cursor.getY(), 80 + 19896);
    // The narrowest area still has room for the rows' insets.
    EXPECT_EQ (Cursor (0).getArea().getWidth(), 0);
    EXPECT_EQ (Cursor (0).row().getWidth(), 0);
}
