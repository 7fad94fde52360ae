/*
 * Feeds MIDI notes to a chord name widget and compares its texts with what the theory functions
 * return for the same notes, so the expected numerals follow that code instead of being spelled
 * out here. The label mode then selects which text is shown, and is checked through the setter,
 * the settings XML and the editor's combo box. Rendered images cover the placeholder and extreme
 * sizes. The font fitting function is tested apart, without a widget.
 */
#include "widgets/theory/ChordNameWidget.h"
#include "widgets/common/WidgetFonts.h"
#include "tests/support/WidgetTestHelpers.h"

#include "theory/DegreeLabels.h"
#include "ui/FontRegistry.h"
#include "ui/ThemePalette.h"

#include <gtest/gtest.h>

namespace
{
    struct ChordNameWidgetTest : uitest::ThemedTest<>
    {
        void SetUp() override
        {
            // Overriding SetUp replaces the base version, so its preparation runs only through
            // this call.
            ThemedTest::SetUp();
            widget.setSize (300, 120);
        }

        ChordNameWidget widget;
    };
}

TEST_F (ChordNameWidgetTest, NamesTheChordAndItsNumeralInTheKey)
{
    widget.setMusicState (WidgetTest::stateOf ({ 60, 64, 67 }));
    EXPECT_EQ (widget.getChordText(), "C");
    EXPECT_EQ (widget.getRomanText(), getRomanNumeral (recognizeChord ({ 60, 64, 67 }), 0));
    EXPECT_EQ (widget.getShownText(), "C");

    // Key of G (index 7): the same chord becomes a different numeral, the symbol stays.
    const auto inC = widget.getRomanText();
    widget.setGlobalKeyIndex (7);
    EXPECT_EQ (widget.getRomanText(), getRomanNumeral (recognizeChord ({ 60, 64, 67 }), 7));
    EXPECT_NE (widget.getRomanText(), inC);
    EXPECT_EQ (widget.getChordText(), "C");

    // Mode 1 shows the numeral; the new widget above was still in mode 0 and showed the symbol.
    widget.setLabelMode (1);
    EXPECT_EQ (widget.getShownText(), widget.getRomanText());

    // An unset key (-1) is read as C major.
    widget.setGlobalKeyIndex (-1);
    EXPECT_EQ (widget.getRomanText(), inC);
}

TEST_F (ChordNameWidgetTest, NoChordShowsPlaceholderInEveryMode)
{
    for (int mode : { 0, 1, 2 })
    {
        widget.setLabelMode (mode);
        // A single note makes no chord, so both texts are empty although something is still
        // painted.
        widget.setMusicState (WidgetTest::stateOf ({ 60 }));
        EXPECT_TRUE (widget.getShownText().isEmpty());
        EXPECT_TRUE (widget.getRomanText().isEmpty());

        // The placeholder is drawn in the muted colour and nothing in the primary text colour.
        const auto image = WidgetTest::render (widget);
        bool sawMuted = false, sawPrimary = false;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // Pixels at alpha 200 or less are mostly blended glyph edges and are skipped. The
                // rest are made opaque before comparing, so a pixel at alpha 230 can still equal
                // the palette colour.
                if (p.getAlpha() > 200 && p.withAlpha ((juce::uint8) 255) == ThemePalette::textMuted)
                    sawMuted = true;
                if (p.getAlpha() > 200 && p.withAlpha ((juce::uint8) 255) == ThemePalette::text)
                    sawPrimary = true;
            }
        EXPECT_TRUE (sawMuted) << mode;
        EXPECT_FALSE (sawPrimary) << mode;
    }
}

TEST_F (ChordNameWidgetTest, LabelModeIsReadClampedAndWritten)
{
    struct Case { const char* value; int expected; };
    for (const auto& c : { Case { "7", 2 }, Case { "-1", 0 }, Case { nullptr, 0 }, Case { "1", 1 }, Case { "junk", 0 } })
    {
        // Starting from 2 means that a result of 0 or 1 can only come from loading; an absent
        // attribute must reset the mode, not keep it.
        widget.setLabelMode (2);
        juce::XmlElement e ("Widget");
        if (c.value != nullptr)
            e.setAttribute ("chordLabelMode", c.value);
        widget.loadSettings (e);
        EXPECT_EQ (widget.getLabelMode(), c.expected) << (c.value != nullptr ? c.value : "absent");
    }

    widget.setLabelMode (1);
    juce::XmlElement out ("Widget");
    widget.saveSettings (out);
    // The fallback of -5 makes a missing attribute fail the comparison.
    EXPECT_EQ (out.getIntAttribute ("chordLabelMode", -5), 1);
}

TEST_F (ChordNameWidgetTest, SettingsEditorReportsEveryChoice)
{
    int changes = 0;
    // The callback holds a reference to the counter, which is declared before the editor and
    // therefore outlives it.
    auto editor = widget.createSettingsEditor ([&] { ++changes; });
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 236);
    EXPECT_EQ (editor->getHeight(), 34);

    juce::ComboBox* combo = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* c = dynamic_cast<juce::ComboBox*> (child))
            combo = c;
    ASSERT_NE (combo, nullptr);
    // Item ids are the mode plus one, since a combo box uses id 0 for no selection: id 1 is mode 0
    // and id 3 below is mode 2.
    EXPECT_EQ (combo->getSelectedId(), 1);

    // The synchronous notification runs the handler inside this call, so the results can be
    // checked at once without a message loop.
    combo->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (widget.getLabelMode(), 2);
    EXPECT_EQ (changes, 1);

    // The already selected item again still reports a change.
    combo->onChange();
    EXPECT_EQ (changes, 2);
}

TEST (WidgetFonts, FitIsOneProportionalStep)
{
    FontRegistry::getInstance().loadFonts();
    const auto font = getInterfaceFont (40.0f, 600);
    const juce::String text ("Cmaj7#11/E");

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font.withHeight (40.0f), text, 0.0f, 0.0f);
    // The end index -1 takes in all the glyphs. Measuring at height 40, the height passed to the
    // fit below, makes this width the exact fitting limit.
    const auto width = glyphs.getBoundingBox (0, -1, true).getWidth();
    ASSERT_GT (width, 0.0f);

    // Twice the needed width leaves 40 unchanged, while a quarter of it gives 40 / 4 = 10. Empty
    // text, zero width and a negative height return the given height as it is.
    EXPECT_FLOAT_EQ (fitFontToWidth (font, text, 40.0f, width * 2.0f), 40.0f);
    EXPECT_NEAR (fitFontToWidth (font, text, 40.0f, width / 4.0f), 10.0f, 0.01f);
    EXPECT_FLOAT_EQ (fitFontToWidth (font, "", 40.0f, 1.0f), 40.0f);
    EXPECT_FLOAT_EQ (fitFontToWidth (font, text, 40.0f, 0.0f), 40.0f);
    EXPECT_FLOAT_EQ (fitFontToWidth (font, text, -3.0f, 10.0f), -3.0f);
}

TEST_F (ChordNameWidgetTest, PaintsAtExtremeSizesInEveryMode)
{
    widget.setMusicState (WidgetTest::stateOf ({ 48, 55, 59, 62, 66, 69 }));
    // Without a recognised chord the loop would paint the placeholder and never exercise the chord
    // text.
    ASSERT_FALSE (widget.getChordText().isEmpty());

    for (auto size : { juce::Point<int> (300, 10), juce::Point<int> (30, 200), juce::Point<int> (1, 1), juce::Point<int> (900, 600) })
        for (int mode : { 0, 1, 2 })
        {
            widget.setLabelMode (mode);
            widget.setSize (size.x, size.y);
            const auto image = WidgetTest::render (widget);
            EXPECT_TRUE (image.isValid());
        }
}
