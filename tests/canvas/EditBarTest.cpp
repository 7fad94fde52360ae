/*
 * Drives the edit bar through its public parts: calls go in by setters, button callbacks, slider
 * values and key presses, and whatever the bar reports is collected in vectors. Most cases
 * therefore compare two things, what the bar shows and what it told its owner. Setters are
 * expected to stay silent while user actions report, so several tests check for empty lists as
 * well as for entries. Layout tests first give the bar its sections and bounds, and the painting
 * tests render it to an image and inspect pixels.
 */
#include <gtest/gtest.h>

#include "canvas/EditBar.h"
#include "ui/HarmoluxLookAndFeel.h"
#include "tests/support/UiTestHelpers.h"

#include <vector>

namespace
{
    // Records each callback with its arguments, in order of arrival, so a test can detect a
    // missing, doubled or wrongly ordered report.
    struct Reports
    {
        std::vector<int> aligns, distributes, grids;
        std::vector<bool> snaps;
        std::vector<double> ratios;
        std::vector<juce::Point<int>> sizes;
        int tidyUps = 0, adds = 0;

        // The callbacks capture this object's address, so it must not be copied or moved after
        // attaching.
        void attach (EditBar& bar)
        {
            bar.onAlign = [this] (int m) { aligns.push_back (m); };
            bar.onDistribute = [this] (int a) { distributes.push_back (a); };
            bar.onTidyUp = [this] { ++tidyUps; };
            bar.onSnapChanged = [this] (bool on) { snaps.push_back (on); };
            bar.onGridSizeChanged = [this] (int px) { grids.push_back (px); };
            bar.onAddWidget = [this] { ++adds; };
            bar.onRatioChanged = [this] (double r) { ratios.push_back (r); };
            bar.onWindowSizeChanged = [this] (int w, int h) { sizes.push_back ({ w, h }); };
        }
    };

    struct MenuRow
    {
        int id;
        juce::String text;
        bool ticked;
    };

    // Flattens the menu into plain rows for comparison. Separators get id 0 and the text "---", so
    // they keep their place in the row count and can be skipped by id.
    std::vector<MenuRow> rowsOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuRow> rows;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            rows.push_back ({ item.isSeparator ? 0 : item.itemID, item.isSeparator ? "---" : item.text, item.isTicked });
        }
        return rows;
    }

    class EditBarTest : public uitest::ThemedTest<>
    {
    protected:
        EditBar bar;
        Reports reports;

        void SetUp() override
        {
            // The base set-up has to run too, since this override replaces it.
            ThemedTest::SetUp();
            reports.attach (bar);
        }

        // The bar as the editor keeps it at an editor width.
        void layOutForEditorWidth (int width)
        {
            // The second flag decides between labelled and icon-only buttons, the outer two the
            // captions with the grid controls. At 920 all three are on, at 620 only the labels,
            // and at 619 none.
            bar.setSections (width > 919, width >= 620, width > 919);
            bar.setBounds (0, 0, width, 44);
        }

        void type (const juce::String& w, const juce::String& h)
        {
            // Passing false suppresses the change message, so text put in here is pending only.
            // Nothing is applied until a test triggers Return or the loss of focus.
            bar.getWidthField().setText (w, false);
            bar.getHeightField().setText (h, false);
        }

        juce::Point<int> shownSize()
        {
            // Text that is empty or has no leading digits reads as 0.
            return { bar.getWidthField().getText().getIntValue(), bar.getHeightField().getText().getIntValue() };
        }
    };
}

TEST_F (EditBarTest, SectionsFollowTheEditorWidth)
{
    struct Case
    {
        int width;
        bool arrange, grid, labels, ratio, size;
    };

    // Preferred widths here: TIDY UP 77, SNAP 67 and ADD WIDGET 120 with labels (28, 38, 28 as
    // icons), RATIO 72; what is left for RATIO and SIZE decides whether they show.
    const Case cases[] = {
        { 1400, true,  true,  true,  true,  true  },
        { 920,  true,  true,  true,  true,  false },
        { 900,  false, false, true,  true,  true  },
        { 620,  false, false, true,  true,  false },
        { 619,  false, false, false, true,  true  },
        { 460,  false, false, false, true,  false },
        { 360,  false, false, false, false, false },
    };

    // Visibility does not simply shrink with the width. SIZE is hidden at 920 but back at 900,
    // because dropping the captions and the grid slider frees room, and it returns at 619 when the
    // buttons become icons. The widths therefore sit on both sides of each switch.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        layOutForEditorWidth (c.width);

        EXPECT_EQ (bar.getArrangeCaption().isVisible(), c.arrange);
        EXPECT_EQ (bar.getGridCaption().isVisible(), c.grid);
        EXPECT_EQ (bar.getGridSlider().isVisible(), c.grid);
        EXPECT_EQ (bar.getGridValueLabel().isVisible(), c.grid);
        for (auto* b : { &bar.getTidyUpButton(), &bar.getSnapButton(), &bar.getAddWidgetButton() })
            EXPECT_EQ (b->isIconOnly(), ! c.labels) << b->getButtonText();
        EXPECT_EQ (bar.getRatioButton().isVisible(), c.ratio);
        EXPECT_EQ (bar.getRatioCaption().isVisible(), c.ratio);
        for (auto* f : { &bar.getWidthField(), &bar.getHeightField() })
            EXPECT_EQ (f->isVisible(), c.size);

        // ADD WIDGET keeps the right end; the arrange group starts after its caption or at the margin.
        const auto add = bar.getAddWidgetButton().getBounds();
        // A button of 30 px is centred in the 44 px bar: (44 - 30) / 2 = 7.
        EXPECT_EQ (add.getHeight(), 30);
        EXPECT_EQ (add.getY(), 7);
        if (c.labels)
        {
            EXPECT_GE (add.getWidth(), 120);
        }
        if (bar.getWidthField().isVisible())
        {
            // At least 10 px must stay free before ADD WIDGET, otherwise the size fields should
            // have been hidden.
            EXPECT_LE (bar.getHeightField().getRight(), add.getX() - 10);
        }
        // Only the x position depends on the caption. The width is fixed: five tools of 27 px, a 6
        // px gap and two 3 px margins make 147.
        EXPECT_EQ (bar.getArrangeGroupBounds(), juce::Rectangle<int> (c.arrange ? 76 : 12, 7, 147, 30));
    }
}

TEST_F (EditBarTest, ToolsAndButtonsReportTheirActions)
{
    layOutForEditorWidth (1400);
    const auto& tools = bar.getToolButtons();
    ASSERT_EQ (tools.size(), 5u);

    const char* tips[] = { "Align left", "Align centres", "Align right", "Distribute horizontally", "Distribute vertically" };
    // Offsets inside the group. The third tool ends at 57 + 27 = 84 and the fourth starts at 90,
    // which is the 6 px gap between aligning and distributing.
    const int xs[] = { 3, 30, 57, 90, 117 };
    for (size_t i = 0; i < tools.size(); ++i)
    {
        EXPECT_EQ (tools[i]->getTooltip(), tips[i]);
        EXPECT_EQ (tools[i]->getBounds(), juce::Rectangle<int> (bar.getArrangeGroupBounds().getX() + xs[i], 10, 27, 24));
        // The callback is called directly, so no mouse event or message loop is needed. An unset
        // std::function would throw here.
        tools[i]->onClick();
    }
    // Each kind of tool numbers its actions from 0. The align numbers are modes 0 to 2 for left,
    // centre and right; for distributing, 0 is horizontal and 1 vertical.
    EXPECT_EQ (reports.aligns, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (reports.distributes, (std::vector<int> { 0, 1 }));

    bar.getTidyUpButton().onClick();
    bar.getAddWidgetButton().onClick();
    EXPECT_EQ (reports.tidyUps, 1);
    EXPECT_EQ (reports.adds, 1);

    // SNAP starts on and toggles between the accent outline and the plain field.
    EXPECT_TRUE (bar.isSnapOn());
    EXPECT_EQ (bar.getSnapButton().getStyle(), buttonStyleAccent);
    bar.getSnapButton().onClick();
    EXPECT_EQ (bar.getSnapButton().getStyle(), buttonStyleField);
    bar.getSnapButton().onClick();
    EXPECT_EQ (bar.getSnapButton().getStyle(), buttonStyleAccent);
    // Each report carries the state after the click, so the first one is false because SNAP
    // started on.
    EXPECT_EQ (reports.snaps, (std::vector<bool> { false, true }));

    bar.setPaletteOpen (true);
    EXPECT_EQ (bar.getAddWidgetButton().getStyle(), buttonStylePrimary);
    bar.setPaletteOpen (false);
    EXPECT_EQ (bar.getAddWidgetButton().getStyle(), buttonStyleField);
    // The setters report nothing.
    EXPECT_EQ (reports.adds, 1);
}

TEST_F (EditBarTest, GridSliderReportsEveryWholeSizeAndTheLabelFollows)
{
    auto& slider = bar.getGridSlider();
    EXPECT_EQ (slider.getValue(), 24.0);
    EXPECT_EQ (bar.getGridValueLabel().getText(), "24px");
    EXPECT_EQ (slider.getMinimum(), 8.0);
    EXPECT_EQ (slider.getMaximum(), 48.0);

    std::vector<int> expected;
    for (int px = 8; px <= 48; ++px)
    {
        // A JUCE slider notifies only when its value changes. The first step goes from 24 to 8 and
        // each later one moves by 1, so all 41 values are reported. The synchronous notification
        // makes label and report current before the next line.
        slider.setValue (px, juce::sendNotificationSync);
        expected.push_back (px);
        EXPECT_EQ (bar.getGridValueLabel().getText(), juce::String (px) + "px");
    }
    // A value between steps lands on a whole size.
    slider.setValue (30.4, juce::sendNotificationSync);
    expected.push_back (30);
    EXPECT_EQ (reports.grids, expected);
}

TEST_F (EditBarTest, RatioLabelAndMenuFollowTheRatio)
{
    struct Case
    {
        double ratio;
        const char* label;
        int tickedId;   // -1: no row ticked
    };

    // The id is the row's number without the separator, with Free as 1. A ratio of 2.0 is in no
    // row: the button says Free, yet nothing is ticked, because only 0.0 really means free. That
    // case stays last, since the choices below rely on starting from ratio 0.
    const Case cases[] = {
        { 16.0 / 9.0, "16:9", 2 }, { 0.5625, "9:16", 3 }, { 1.0, "1:1", 4 }, { 0.8, "4:5", 5 },
        { 4.0 / 3.0, "4:3", 6 }, { 2.0, "Free", -1 }, { 0.0, "Free", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        bar.setAspectRatio (c.ratio);
        EXPECT_EQ (bar.getRatioButton().getButtonText(), c.label);

        const auto rows = rowsOf (bar.createRatioMenu());
        // Six choices plus the separator that sets Free apart from the fixed ratios.
        ASSERT_EQ (rows.size(), 7u);
        EXPECT_EQ (rows[1].text, "---");
        for (const auto& row : rows)
        {
            if (row.id != 0)
            {
                EXPECT_EQ (row.ticked, row.id == c.tickedId) << row.text;
            }
        }
    }
    EXPECT_TRUE (reports.ratios.empty());

    // Choosing: the current ratio and a dismissed menu report nothing.
    for (int id : { 1, 0, 7, -1 })
        bar.selectRatio (id);
    EXPECT_TRUE (reports.ratios.empty());

    bar.selectRatio (2);
    bar.selectRatio (2);
    bar.selectRatio (1);
    // Three calls give two reports, because choosing 16:9 a second time changes nothing.
    ASSERT_EQ (reports.ratios.size(), 2u);
    EXPECT_DOUBLE_EQ (reports.ratios[0], 16.0 / 9.0);
    EXPECT_EQ (reports.ratios[1], 0.0);
    EXPECT_EQ (bar.getRatioButton().getButtonText(), "Free");
}

TEST_F (EditBarTest, TypedWindowSizeIsFittedToRatioAndLimits)
{
    struct Case
    {
        const char* name;
        double ratio;
        int maxH;
        const char* typedW;
        const char* typedH;
        // Tells which field gets the Return key. That side leads and, with a ratio set, the other
        // one is computed from it.
        bool isWidth;
        juce::Point<int> expected;
    };

    // The current size is 1100 x 740 within limits 200..4096 (unless the case lowers the height's).
    const Case cases[] = {
        { "16:9 by width",            16.0 / 9.0, 4096, "1280", "740",  true,  { 1280, 720 } },
        { "4:3 by height",            4.0 / 3.0,  4096, "1100", "600",  false, { 800, 600 } },
        { "half rounds to even",      16.0 / 9.0, 4096, "1000", "740",  true,  { 1000, 562 } },
        { "below the minimum",        0.0,        4096, "100",  "740",  true,  { 200, 740 } },
        { "zero keeps the width",     0.0,        4096, "0",    "500",  false, { 1100, 500 } },
        { "empty keeps the width",    0.0,        4096, "",     "740",  true,  { 1100, 740 } },
        { "ratio against max height", 16.0 / 9.0, 2000, "4096", "740",  true,  { 3556, 2000 } },
        { "free keeps both sides",    0.0,        4096, "900",  "1200", true,  { 900, 1200 } },
        { "over the maximum",         0.0,        4096, "99999", "740", true,  { 4096, 740 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bar.setWindowSizeLimits (200, 200, 4096, c.maxH);
        bar.setAspectRatio (c.ratio);
        bar.setWindowSize (1100, 740);
        bar.setWindowSizeFields (true);
        // Drops anything reported during the set-up, so the count below covers only the Return
        // key.
        reports.sizes.clear();

        type (c.typedW, c.typedH);
        (c.isWidth ? bar.getWidthField() : bar.getHeightField()).onReturnKey();

        ASSERT_EQ (reports.sizes.size(), 1u);
        EXPECT_EQ (reports.sizes[0], c.expected);
        // The field must show the fitted size, not the typed text: "100" turns into 200.
        EXPECT_EQ (shownSize(), c.expected);
        EXPECT_EQ (bar.getWindowWidth(), c.expected.x);
        EXPECT_EQ (bar.getWindowHeight(), c.expected.y);
    }
}

TEST_F (EditBarTest, LimitsAndFieldInputAreHeldToTheirRanges)
{
    // A minimum below 2 becomes 1; a maximum never falls below its minimum.
    bar.setWindowSizeLimits (0, -5, 100, 50);
    // The rectangle only carries four numbers here: x and y are the minimum sizes, width and
    // height the maximum sizes.
    EXPECT_EQ (bar.getWindowSizeLimits(), juce::Rectangle<int> (1, 1, 100, 50));
    bar.setWindowSizeLimits (460, 300, 200, 100);
    EXPECT_EQ (bar.getWindowSizeLimits(), juce::Rectangle<int> (460, 300, 460, 300));

    // Five digits at most, digits only.
    auto& field = bar.getWidthField();
    // Starts from an empty field so that the length limit counts only the inserted text.
    field.setText ({}, false);
    // Insertion at the caret runs through the input filter, as typing does. Without the letter six
    // digits remain, and the sixth is cut off.
    field.insertTextAtCaret ("12a3456");
    EXPECT_EQ (field.getText(), "12345");
}

TEST_F (EditBarTest, EscapeRestoresTheCurrentSizeAndTheFocusLossReportsItUnchanged)
{
    bar.setWindowSize (1100, 740);
    type ("999", "333");

    // Escape refills both fields but reports nothing. Without the refill, the focus loss below
    // would apply the abandoned 999 x 333.
    bar.getWidthField().onEscapeKey();
    EXPECT_EQ (shownSize(), juce::Point<int> (1100, 740));
    EXPECT_TRUE (reports.sizes.empty());

    // The focus loss that follows applies the size put back: the owner hears the size it has.
    bar.getWidthField().onFocusLost();
    ASSERT_EQ (reports.sizes.size(), 1u);
    EXPECT_EQ (reports.sizes[0], juce::Point<int> (1100, 740));
}

TEST_F (EditBarTest, NudgesStepTheFieldAndNeverGoBelowZero)
{
    bar.setWindowSizeLimits (200, 200, 4096, 4096);
    bar.setWindowSize (1100, 740);
    bar.setWindowSizeFields (true);
    auto& width = bar.getWidthField();
    const auto shiftDown = juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0);

    // A true result means the field used the key. A plain arrow steps by 1 and applies at once,
    // without Return; with Shift the step is 10, so 1101 becomes 1091.
    EXPECT_TRUE (width.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (reports.sizes.back(), juce::Point<int> (1101, 740));
    EXPECT_TRUE (width.keyPressed (shiftDown));
    EXPECT_EQ (reports.sizes.back(), juce::Point<int> (1091, 740));

    // Shift+Down on 5 gives 0, which keeps the current width, and the field shows it again.
    width.setText ("5", false);
    EXPECT_TRUE (width.keyPressed (shiftDown));
    EXPECT_EQ (reports.sizes.back(), juce::Point<int> (1091, 740));
    EXPECT_EQ (width.getText(), "1091");

    // Other keys still edit the text.
    width.setText ("12", false);
    // Puts the caret behind the 2, so that the digit is appended.
    width.moveCaretToEnd();
    EXPECT_TRUE (width.keyPressed (juce::KeyPress ('7', {}, '7')));
    EXPECT_EQ (width.getText(), "127");
}

TEST_F (EditBarTest, PaintsTheBarAndTheArrangeGroupInThePalettesColours)
{
    layOutForEditorWidth (1400);
    const auto image = uitest::render (bar);
    const auto group = bar.getArrangeGroupBounds();

    EXPECT_TRUE (uitest::near (uitest::pixel (image, 2, 2), ThemePalette::barBackground));
    // The divider along the bottom edge, drawn over the bar.
    EXPECT_FALSE (uitest::near (uitest::pixel (image, 2, 43), ThemePalette::barBackground, 0));
    // Inside the group, between two tools, the field fill shows.
    EXPECT_TRUE (uitest::near (uitest::pixel (image, group.getX() + 29, group.getY() + 4), ThemePalette::fieldBackground, 3));
    // Every tool draws its glyph in the middle of its button.
    for (const auto& tool : bar.getToolButtons())
        EXPECT_GT (uitest::inkBounds (uitest::render (*tool)).getWidth(), 5) << tool->kind;
}

TEST_F (EditBarTest, TextsTakeTheNewPaletteAfterAThemeChange)
{
    HarmoluxLookAndFeel lookAndFeel;
    bar.setLookAndFeel (&lookAndFeel);
    bar.setBounds (0, 0, 1400, 44);
    // The text is set before the theme changes on purpose: a JUCE text editor keeps a colour with
    // text it already holds, so a new text colour alone would not reach these digits.
    bar.setWindowSize (1265, 821);

    // The order matters: first the palette changes, then the look and feel takes its colours over,
    // and only then is the bar told to refresh from them.
    applyTheme (1, LookDefaults::accentColour);
    lookAndFeel.applyPalette();
    bar.sendLookAndFeelChange();

    // The digits already in the size fields turn dark on the light field.
    for (auto* field : { &bar.getWidthField(), &bar.getHeightField() })
    {
        const auto image = uitest::render (*field);
        // Looks for the darkest pixel of the field. On a light field only dark digits can push it
        // below 0.4; digits left in a light colour would not.
        float darkest = 1.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                darkest = std::min (darkest, image.getPixelAt (x, y).getPerceivedBrightness());
        EXPECT_LT (darkest, 0.4f) << field->getText();
    }

    for (auto* label : { &bar.getArrangeCaption(), &bar.getGridCaption(), &bar.getRatioCaption(),
                         &bar.getSizeCaption(), &bar.getGridValueLabel(), &bar.getTimesLabel() })
        EXPECT_EQ (label->findColour (juce::Label::textColourId), ThemePalette::textFaint) << label->getText();
    // Pins the actual colour value. Otherwise the label checks could pass with a palette that
    // never changed.
    EXPECT_EQ (ThemePalette::textFaint.getARGB(), 0xFF7C7C84u);
    // The look and feel is a local object and dies before the bar, which belongs to the fixture,
    // so the bar has to let go of it first.
    bar.setLookAndFeel (nullptr);
}
