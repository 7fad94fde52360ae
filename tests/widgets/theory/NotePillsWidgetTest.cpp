/*
 * Drives a row of note pills through the widget's setters and reads the result back from the row,
 * from rendered pixels or from saved XML. Held notes enter through setMusicState, and the key
 * index and label mode then decide the text on the pills. A pill's address serves as evidence: the
 * same pointer after a call means that the pill was kept and not rebuilt. The widget starts each
 * test at 400 by 60 on theme 0 with the test accent, and the paint test then changes both size and
 * theme.
 */
#include "widgets/theory/NotePillsWidget.h"
#include "tests/support/UiTestHelpers.h"
#include "tests/support/WidgetPaintChecks.h"
#include "tests/support/WidgetTestHelpers.h"
#include "ui/LabelContrast.h"

#include <gtest/gtest.h>

namespace
{
    struct NotePillsWidgetTest : ::testing::Test
    {
        void SetUp() override
        {
            applyTheme (0, WidgetTest::testAccent);
            FontRegistry::getInstance().loadFonts();
            widget.setSize (400, 60);
        }

        juce::StringArray shownLabels()
        {
            juce::StringArray labels;
            for (int i = 0; i < widget.getRow().getNumPills(); ++i)
                labels.add (widget.getRow().getPill (i)->getLabel());
            return labels;
        }

        uitest::LookReset lookReset;
        NotePillsWidget widget;
    };

    juce::StringArray labelsOf (std::initializer_list<const char*> texts)
    {
        juce::StringArray a;
        for (auto* t : texts)
            a.add (t);
        return a;
    }
}

TEST_F (NotePillsWidgetTest, StartsCentredWithNoPills)
{
    EXPECT_EQ (widget.getAlignment(), 1);
    EXPECT_EQ (widget.getRow().getAlignment(), 1);
    EXPECT_EQ (widget.getLabelMode(), 0);
    EXPECT_EQ (widget.getRow().getNumPills(), 0);
    EXPECT_TRUE (widget.acceptsMidiInput());
    EXPECT_EQ (widget.getOwnKeyIndex(), -1);

    widget.resized();
    // The row fills the whole widget, which lets the paint test use pill bounds as widget
    // coordinates.
    EXPECT_EQ (widget.getRow().getBounds(), widget.getLocalBounds());
}

TEST_F (NotePillsWidgetTest, LabelsInEveryModeForATableOfKeys)
{
    struct Case
    {
        std::vector<int> notes;
        // Indices 0 to 11 are major keys and 12 to 23 minor ones, in semitones from C: 16 is 12 +
        // 4, E minor, and 99 is clamped to 23. A lone note's degree comes from its distance above
        // the tonic: note 67 is pitch class 7, so 7 - 4 = 3 semitones over E reads as #IX, and
        // note 60 in B minor gives 0 - 11 + 12 = 1, bIX.
        int keyIndex;
        std::initializer_list<const char*> names, roman, arabic;
    };

    // Without a chord, degrees are read against the key's tonic as if over a major triad; with a
    // chord, against its root and kind whatever the key.
    const Case cases[] {
        { { 64 }, 0, { "E" }, { "III" }, { "3" } },
        { { 62 }, 7, { "D" }, { "V" }, { "5" } },                 // G major
        { { 66 }, 7, { "Gb" }, { "VII" }, { "7" } },
        { { 67 }, 16, { "G" }, { "#IX" }, { "#9" } },             // E minor
        { { 60 }, 2, { "C" }, { "bVII" }, { "b7" } },             // D major
        { { 70 }, 13, { "Bb" }, { "VI" }, { "6" } },              // C# minor
        { { 60 }, -1, { "C" }, { "I" }, { "1" } },                // unset key reads as C major
        { { 60 }, 99, { "C" }, { "bIX" }, { "b9" } },             // clamped to B minor
        { { 57, 60, 64 }, 7, { "A", "C", "E" }, { "I", "bIII", "V" }, { "1", "b3", "5" } },
        { { 55, 60, 64 }, 3, { "G", "C", "E" }, { "V", "I", "III" }, { "5", "1", "3" } },
    };

    // Key and notes are set once and the modes are switched over them, so the labels of modes 1
    // and 2 have to come from the mode change alone.
    for (const auto& c : cases)
    {
        widget.setGlobalKeyIndex (c.keyIndex);
        widget.setMusicState (WidgetTest::stateOf (c.notes));

        const std::pair<int, std::initializer_list<const char*>> modes[] { { 0, c.names }, { 1, c.roman }, { 2, c.arabic } };
        for (const auto& [mode, expected] : modes)
        {
            widget.setLabelMode (mode);
            EXPECT_EQ (shownLabels(), labelsOf (expected)) << "key " << c.keyIndex << " mode " << mode
                                                           << " first note " << c.notes.front();
        }
    }
}

TEST_F (NotePillsWidgetTest, KeyChangeRebuildsOnlyKeyRelativeDegrees)
{
    widget.setMusicState (WidgetTest::stateOf ({ 62 }));
    auto* pill = widget.getRow().getPill (0);

    // Note names do not depend on the key: the index is kept, nothing rebuilt.
    widget.setGlobalKeyIndex (7);
    EXPECT_EQ (widget.getGlobalKeyIndex(), 7);
    EXPECT_EQ (widget.getRow().getPill (0), pill);

    // From here the label is a degree: D is 2 - 7 + 12 = 7 semitones over G, hence V, and it
    // becomes the tonic itself when the key moves to index 2.
    widget.setLabelMode (1);
    EXPECT_EQ (shownLabels(), labelsOf ({ "V" }));
    widget.setGlobalKeyIndex (2);
    EXPECT_EQ (shownLabels(), labelsOf ({ "I" }));

    // With a chord the degrees follow the chord, so a key change leaves them.
    widget.setMusicState (WidgetTest::stateOf ({ 60, 64, 67 }));
    // Fetched again because the new chord replaces the pills, and the old address may no longer be
    // valid.
    pill = widget.getRow().getPill (0);
    widget.setGlobalKeyIndex (9);
    EXPECT_EQ (widget.getRow().getPill (0), pill);
    EXPECT_EQ (shownLabels(), labelsOf ({ "I", "III", "V" }));
}

TEST_F (NotePillsWidgetTest, SameStateKeepsThePillsAndOctavesShareOne)
{
    // 48 and 60 are both C, 64 and 76 both E, so four held notes make two pills.
    widget.setMusicState (WidgetTest::stateOf ({ 48, 60, 64, 76 }));
    ASSERT_EQ (widget.getRow().getNumPills(), 2);
    auto* first = widget.getRow().getPill (0);

    widget.setMusicState (WidgetTest::stateOf ({ 48, 60, 64, 76 }));
    EXPECT_EQ (widget.getRow().getPill (0), first);

    widget.setMusicState (WidgetTest::stateOf ({}));
    EXPECT_EQ (widget.getRow().getNumPills(), 0);
}

TEST_F (NotePillsWidgetTest, PillWidthFitsTheWidestLabelOfTheMode)
{
    EXPECT_EQ (NotePillsWidget::getSizingText (0), "Bb");
    EXPECT_EQ (NotePillsWidget::getSizingText (1), "bVII");
    EXPECT_EQ (NotePillsWidget::getSizingText (2), "#11");

    widget.resized();
    widget.setMusicState (WidgetTest::stateOf ({ 60 }));
    // The same note stays held, so the growth comes from the mode switch, where the text to fit
    // goes from "Bb" to "bVII".
    const auto namesWidth = widget.getRow().getPill (0)->getWidth();
    widget.setLabelMode (1);
    EXPECT_GT (widget.getRow().getPill (0)->getWidth(), namesWidth);
}

TEST_F (NotePillsWidgetTest, OnePillPerPitchClassIsPaintedInTheAccent)
{
    for (const auto& theme : WidgetTest::bothThemes)
    {
        applyTheme (theme.mode, WidgetTest::testAccent);

        for (auto size : { juce::Point<int> (400, 60), juce::Point<int> (180, 28) })
        {
            widget.setMusicState (WidgetTest::stateOf ({ 48, 52, 55, 60, 64, 67 }));
            // The margin leaves room around the widget to catch paint that spills over its edges.
            // Image coordinates are therefore widget coordinates plus the margin.
            auto image = WidgetTest::renderWithMargin (widget, size.x, size.y);
            const auto name = juce::String ("notePills-C-") + theme.name + "-" + juce::String (size.x);
            WidgetTest::saveArtifact (image, name);
            EXPECT_FALSE (WidgetTest::hasInkOutside (image, size.x, size.y)) << name;

            auto& row = widget.getRow();
            ASSERT_EQ (row.getNumPills(), 3) << name;
            // Taken after applyTheme, so that the accent is the current theme's. Alpha 0x24 is 36
            // of 255, a tint of about 14 %.
            const auto pillFill = uitest::composite ({ ThemePalette::accent.withAlpha ((juce::uint8) 0x24) });
            const auto m = WidgetTest::paintMargin;

            for (int i = 0; i < 3; ++i)
            {
                const auto b = row.getPill (i)->getBounds();
                EXPECT_TRUE (uitest::near (image.getPixelAt (m + b.getX() + 3, m + 3), pillFill, 3)) << name << " pill " << i;
                // Text in the opaque accent somewhere in the pill; on the light theme's pale tint
                // this accent does not read, and the label is drawn in a dark ink instead, whose
                // small letters show as strokes well apart from the accent.
                const auto dark = theme.mode == 0;
                const auto ink = row.getPill (i)->getLabelColour();
                EXPECT_EQ (ink, dark ? ThemePalette::accent : juce::Colour (LabelContrast::darkInk)) << name;
                // One matching pixel is enough, as smoothed glyph edges blend with the tint and
                // match neither colour.
                bool sawText = false;
                for (int y = b.getY(); y < b.getBottom(); ++y)
                    for (int x = b.getX(); x < b.getRight(); ++x)
                    {
                        const auto pixel = image.getPixelAt (m + x, m + y);
                        sawText = sawText || (dark ? uitest::near (pixel, ink, 8)
                                                   : LabelContrast::contrastRatio (pixel, ThemePalette::accent) >= LabelContrast::minimumRatio);
                    }
                EXPECT_TRUE (sawText) << name << " pill " << i;
            }

            // Centred: nothing left of the first pill or between two pills.
            const auto first = row.getPill (0)->getBounds();
            // Integer division, so an odd remainder leaves the spare pixel on the right: 5 px left
            // over puts 2 on the left.
            EXPECT_EQ (first.getX(), (size.x - row.getPreferredWidth()) / 2) << name;
            EXPECT_EQ (image.getPixelAt (m + first.getX() - 2, m + size.y / 2).getAlpha(), 0) << name;
            EXPECT_EQ (image.getPixelAt (m + first.getRight() + 1, m + size.y / 2).getAlpha(), 0) << name;

            widget.setMusicState (WidgetTest::stateOf ({}));
            image = WidgetTest::renderWithMargin (widget, size.x, size.y);
            WidgetTest::saveArtifact (image, juce::String ("notePills-empty-") + theme.name + "-" + juce::String (size.x));
            EXPECT_TRUE (uitest::inkBounds (image).isEmpty()) << name;
        }
    }
}

TEST_F (NotePillsWidgetTest, SettingsRoundTripAndHostileValues)
{
    widget.setAlignment (2);
    widget.setLabelMode (1);
    juce::XmlElement out ("Widget");
    widget.saveSettings (out);
    EXPECT_EQ (out.getStringAttribute ("notePillsAlign"), "2");
    EXPECT_EQ (out.getStringAttribute ("notePillsLabel"), "1");

    // A new widget starts at alignment 1 and mode 0, so the 2 and 1 found after loading can only
    // come from the XML.
    NotePillsWidget other;
    other.loadSettings (out);
    EXPECT_EQ (other.getAlignment(), 2);
    EXPECT_EQ (other.getRow().getAlignment(), 2);
    EXPECT_EQ (other.getLabelMode(), 1);

    // Absent keys keep the current values.
    other.loadSettings (juce::XmlElement ("Widget"));
    EXPECT_EQ (other.getAlignment(), 2);
    EXPECT_EQ (other.getLabelMode(), 1);

    // Out of range is clamped; a decimal reads as its whole part; what is not a number reads as
    // the default (1 and 0).
    struct Case { const char* value; int align, label; };
    // One text goes into both attributes, so a row shows both results side by side: "abc" gives 1
    // and 0, while "1.5" gives 1 and 1. The long rows of nines exceed a signed 64-bit integer and
    // must still end at the limits 2 and 0 instead of wrapping.
    for (const auto& c : { Case { "5", 2, 2 }, Case { "-1", 0, 0 }, Case { "nan", 1, 0 }, Case { "abc", 1, 0 },
                           Case { "1.5", 1, 1 }, Case { "", 1, 0 }, Case { "99999999999999999999", 2, 2 },
                           Case { "-99999999999999999999", 0, 0 }, Case { " 2 ", 2, 2 }, Case { "+1", 1, 1 } })
    {
        // Both start away from their defaults, so that a fall back to the default can be told from
        // a value left alone.
        other.setAlignment (2);
        other.setLabelMode (1);
        juce::XmlElement e ("Widget");
        e.setAttribute ("notePillsAlign", c.value);
        e.setAttribute ("notePillsLabel", c.value);
        other.loadSettings (e);
        EXPECT_EQ (other.getAlignment(), c.align) << c.value;
        EXPECT_EQ (other.getRow().getAlignment(), c.align) << c.value;
        EXPECT_EQ (other.getLabelMode(), c.label) << c.value;
    }
}

TEST_F (NotePillsWidgetTest, SettingsEditorWritesIntoTheWidget)
{
    widget.setLabelMode (2);
    widget.setAlignment (0);
    int changes = 0;
    auto editor = widget.createSettingsEditor ([&] { ++changes; });
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 236);
    EXPECT_EQ (editor->getHeight(), 72);

    std::vector<juce::ComboBox*> combos;
    std::vector<juce::Label*> labels;
    // Boxes and labels are told apart by type and taken in child order, so the indices used below
    // depend on the order in which the editor adds them.
    for (auto* child : editor->getChildren())
    {
        if (auto* c = dynamic_cast<juce::ComboBox*> (child))
            combos.push_back (c);
        if (auto* l = dynamic_cast<juce::Label*> (child))
            labels.push_back (l);
    }
    ASSERT_EQ (combos.size(), 2u);
    ASSERT_EQ (labels.size(), 2u);
    auto* show = combos[0];
    auto* align = combos[1];

    EXPECT_EQ (labels[0]->getText(), "Show");
    EXPECT_EQ (labels[1]->getText(), "Align");
    EXPECT_EQ (labels[0]->findColour (juce::Label::textColourId), ThemePalette::textSecondary);
    EXPECT_EQ (show->getItemText (1), "Degrees (I bIII V)");
    EXPECT_EQ (align->getItemText (1), "Center");
    // Ids are the setting plus one, because a ComboBox reserves id 0 for no selection: mode 2 is
    // id 3 and alignment 0 is id 1.
    EXPECT_EQ (show->getSelectedId(), 3);
    EXPECT_EQ (align->getSelectedId(), 1);
    EXPECT_EQ (changes, 0);

    // Two rows of 34 px with 4 px between them make the height of 72, the second starting at 38. A
    // 26 px box is centred in its row, (34 - 26) / 2 = 4 down, and 60 + 176 gives the width of
    // 236.
    EXPECT_EQ (labels[0]->getBounds(), juce::Rectangle<int> (0, 0, 60, 34));
    EXPECT_EQ (show->getBounds(), juce::Rectangle<int> (60, 4, 176, 26));
    EXPECT_EQ (labels[1]->getBounds(), juce::Rectangle<int> (0, 38, 60, 34));
    EXPECT_EQ (align->getBounds(), juce::Rectangle<int> (60, 42, 176, 26));

    widget.setMusicState (WidgetTest::stateOf ({ 62 }));
    // The synchronous notification runs the box's handler before the next line; an asynchronous
    // one would need a running message loop.
    show->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (widget.getLabelMode(), 0);
    EXPECT_EQ (shownLabels(), labelsOf ({ "D" }));
    align->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (widget.getAlignment(), 2);
    EXPECT_EQ (widget.getRow().getAlignment(), 2);
    EXPECT_EQ (changes, 2);

    // A tiny editor keeps every box inside it.
    editor->setSize (40, 20);
    for (auto* c : combos)
        EXPECT_LE (c->getRight(), 40);
}
