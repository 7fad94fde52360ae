/*
 * Computes where the options controls go, as plain rectangles without touching a component, and
 * supplies the page titles and sidebar entries. A page moves a Cursor from top to bottom:
 * beginSection(), then a call for each row, then endSection(), which records the section's bounds,
 * caption and dividers. Placement helpers then divide a row between label and control.
 */
#include "options/OptionsLayout.h"

juce::String getOptionsPageName (int page)
{
    switch (page)
    {
        case optionsPageTheme:      return "Theme";
        case optionsPageFont:       return "Font";
        case optionsPageDevices:    return "Devices";
        case optionsPageMetronome:  return "Metronome";
        case optionsPageRecording:  return "Recording";
        case optionsPageLayout:     return "Layout";
        case optionsPageStatusBar:  return "Status Bar";
        default:                    return {};
    }
}

juce::String getOptionsPageSubtitle (int page)
{
    switch (page)
    {
        case optionsPageTheme:      return "How Harmolux looks on stage and screen.";
        case optionsPageFont:       return "Fonts used across the interface and note labels.";
        case optionsPageDevices:    return "MIDI, metering and audio hardware.";
        case optionsPageMetronome:  return "Tempo, click sound and where the click is heard.";
        case optionsPageRecording:  return "Capture what you play and drop it straight into a DAW.";
        case optionsPageLayout:     return "Spacing for the widget canvas.";
        case optionsPageStatusBar:  return "The slim readout above the keyboard.";
        default:                    return {};
    }
}

namespace OptionsLayout
{
    std::vector<OptionsSidebarItem> getSidebarItems()
    {
        // An entry with a group name opens that group and is also its first page; nullptr
        // continues the group above.
        struct Entry { const char* group; int page; };
        static constexpr Entry table[] = {
            { "Audio & MIDI", optionsPageDevices }, { nullptr, optionsPageMetronome }, { nullptr, optionsPageRecording },
            { "Appearance", optionsPageTheme }, { nullptr, optionsPageFont },
            { "Workspace", optionsPageLayout }, { nullptr, optionsPageStatusBar },
        };

        std::vector<OptionsSidebarItem> items;
        int y = 14;
        bool firstGroup = true;

        for (const auto& entry : table)
        {
            if (entry.group != nullptr)
            {
                // Later groups get 10 px of extra space. The first header is at y = 14 with its
                // pages at 36, 72 and 108, which leaves y at 144, so the second header is at 154
                // and its first page at 176.
                const auto headerY = firstGroup ? y : y + 10;
                firstGroup = false;
                items.push_back ({ true, { 12, headerY, 164, 16 }, entry.group, entry.page });
                y = headerY + 22;
            }

            items.push_back ({ false, { 10, y, 166, 34 }, getOptionsPageName (entry.page), entry.page });
            y += 36;
        }

        return items;
    }

    int getPageAt (const std::vector<OptionsSidebarItem>& items, juce::Point<int> p)
    {
        // Headers carry the page of their first entry but must not react to clicks. The 2 px
        // between items belong to no page either.
        for (const auto& item : items)
            if (! item.isGroupHeader && item.bounds.contains (p))
                return item.page;

        return -1;
    }

    BottomRow layOutBottomRow (int width, int height, bool updateButtonShown)
    {
        constexpr int buttonH = 34, groupX = 148, gap = 8;
        constexpr int updateW = 168, revealW = 108;

        BottomRow r;
        const auto y = height - 46;
        r.done = { width - 108, y, 92, buttonH };
        r.cancel = { width - 206, y, 88, buttonH };

        // The space from the left group's start at 148 up to 10 px before Cancel.
        const auto available = juce::jmax (0, r.cancel.getX() - 158);

        if (updateButtonShown)
        {
            int u = updateW, v = revealW;
            if (updateW + gap + revealW > available)
            {
                // When both buttons do not fit, they shrink in proportion. A width of 600 leaves
                // 236: rest is 228, u is 168 * 228 / 276 = 138 and v takes the remaining 90, so
                // rounding loses no pixel.
                const auto rest = juce::jmax (0, available - gap);
                u = updateW * rest / (updateW + revealW);
                v = rest - u;
            }
            r.checkUpdates = { groupX, y, u, buttonH };
            r.revealLog = { groupX + u + gap, y, v, buttonH };
        }
        else
        {
            r.revealLog = { groupX, y, juce::jmin (revealW, available), buttonH };
        }

        return r;
    }

    std::pair<juce::Rectangle<int>, juce::Rectangle<int>> placeLabelAndControl (juce::Rectangle<int> row,
                                                                               int labelWidth, int controlWidth)
    {
        const auto a = row.getWidth();
        auto b = juce::jmin (a, labelWidth);
        auto c = juce::jmin (a - b, controlWidth);

        // In a row too narrow for both, the control gives way first and the label keeps up to half
        // the row. For a label of 70 and a control of 300, a 320 px row gives 70 and 250, a 120 px
        // row 60 and 60.
        if (c < controlWidth)
        {
            b = juce::jmin (labelWidth, juce::jmax (a / 2, a - controlWidth));
            c = juce::jmax (0, a - b);
        }

        const juce::Rectangle<int> label (row.getX(), row.getY() + (row.getHeight() - labelHeight) / 2, b, labelHeight);
        const juce::Rectangle<int> control (row.getX() + b, row.getY() + (row.getHeight() - controlHeight) / 2, c, controlHeight);
        return { label, control };
    }

    juce::Rectangle<int> atLeft (juce::Rectangle<int> row, int x, int width, int height)
    {
        return { row.getX() + x, row.getY() + (row.getHeight() - height) / 2, juce::jmax (0, width), height };
    }

    juce::Rectangle<int> atRight (juce::Rectangle<int> row, int width, int height)
    {
        return { row.getRight() - width, row.getY() + (row.getHeight() - height) / 2, width, height };
    }

    int getSwatchColumns (int rowWidth)
    {
        const auto grid = rowWidth - swatchLabelWidth;
        // At least one column, even when the label leaves no space, because the callers divide by
        // this number.
        return juce::jmax (1, (grid + 8) / swatchPitch);
    }

    int getSwatchRowHeight (int rowWidth, int numCells)
    {
        const auto columns = getSwatchColumns (rowWidth);
        // Rounds up, so 10 cells in 4 columns take 3 lines; no cells still take one line.
        const auto lines = juce::jmax (1, (numCells + columns - 1) / columns);
        return lines * swatchPitch + 8;
    }

    std::vector<juce::Rectangle<int>> getSwatchCells (juce::Rectangle<int> row, int numCells)
    {
        const auto columns = getSwatchColumns (row.getWidth());
        const auto gridX = row.getX() + swatchLabelWidth, gridY = row.getY() + 8;

        std::vector<juce::Rectangle<int>> cells;
        // Cells fill line by line: with 4 columns, cell 5 is in the second column of the second
        // line.
        for (int i = 0; i < numCells; ++i)
            cells.emplace_back (gridX + (i % columns) * swatchPitch, gridY + (i / columns) * swatchPitch,
                                swatchSize, swatchSize);
        return cells;
    }

    //==============================================================================
    Cursor::Cursor (int contentWidth)
        : area (areaX, areaY, juce::jmax (0, contentWidth - 2 * areaX), workingHeight),
          y (areaY)
    {
    }

    int Cursor::advance (int height)
    {
        // Never moves past the bottom of the area, and a negative height counts as 0. Callers get
        // the height really taken, which may be less than they asked for.
        const auto taken = juce::jlimit (0, juce::jmax (0, area.getBottom() - y), height);
        y += taken;
        return taken;
    }

    void Cursor::beginSection (const juce::String& newCaption)
    {
        sectionTop = y;
        caption = newCaption;
        dividers.clear();
        firstRow = true;
        advance (caption.isNotEmpty() ? 30 : 12);
    }

    juce::Rectangle<int> Cursor::row (int height)
    {
        // The divider lies on the row's top edge. The first row of a section has none, while a
        // row() after a plainRow() does.
        if (! firstRow)
            dividers.push_back (y);

        return plainRow (height);
    }

    juce::Rectangle<int> Cursor::plainRow (int height)
    {
        firstRow = false;
        const auto top = y;
        const auto h = advance (height);
        return { area.getX() + rowInset, top, juce::jmax (0, area.getWidth() - 2 * rowInset), h };
    }

    void Cursor::endSection()
    {
        // The 10 px of padding count towards the section and the 16 px after it do not, so the
        // order matters. A captioned section with one 22 px row is 30 + 22 + 10 = 62 high.
        advance (10);
        sections.push_back ({ { area.getX(), sectionTop, area.getWidth(), y - sectionTop }, caption, dividers });
        advance (16);
    }
}
