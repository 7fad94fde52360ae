#pragma once

#include "theory/ChordRecognition.h"
#include "ui/FontRegistry.h"
#include "ui/Glow.h"
#include "ui/LookDefaults.h"
#include "widgets/rhythm/MetronomeStripWidget.h"
#include "widgets/theory/ChromaticStripWidget.h"
#include "widgets/theory/KeyBadgeWidget.h"
#include "widgets/theory/NotePillsWidget.h"

#include <gtest/gtest.h>

// Checks that a widget's content lies inside it and its texts fit their room at a readable
// size, for the widgets that show notes and tempo as text.
namespace WidgetFit
{
    // Every visible child, at any depth, lies inside its parent.
    inline void expectChildrenInside (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (! child->isVisible())
                continue;

            EXPECT_TRUE (parent.getLocalBounds().contains (child->getBounds()))
                << child->getName() << " at " << child->getBounds().toString() << " in "
                << parent.getLocalBounds().toString();
            expectChildrenInside (*child);
        }
    }

    inline float textWidth (const juce::Font& font, const juce::String& text)
    {
        return font.getStringWidthFloat (text);
    }

    inline void checkNotePills (NotePillsWidget& widget)
    {
        auto& row = widget.getRow();
        ASSERT_GT (row.getNumPills(), 0);

        for (int i = 0; i < row.getNumPills(); ++i)
        {
            auto* pill = row.getPill (i);
            SCOPED_TRACE ("pill " + pill->getLabel());
            EXPECT_GE (pill->getFontSize(), LookDefaults::minReadableTextSize);
            EXPECT_LE (pill->getFontSize(), (float) pill->getHeight());

            const auto font = fontForNameOrNoteFont (widget.getFontName(), pill->getFontSize(), 500);
            EXPECT_LE (textWidth (font, NotePillsWidget::getSizingText (widget.getLabelMode())), (float) pill->getWidth());
        }
    }

    inline void checkChromaticStrip (ChromaticStripWidget& widget)
    {
        auto& strip = widget.getStrip();
        const auto geo = ChromaticStrip::getGeometry (strip.getWidth(), strip.getHeight(), isGlowEnabled());
        const auto fit = strip.getLabelFit();

        // Every strip a user can make still names its notes, at least the naturals.
        ASSERT_GT (fit.fontSize, 0.0f);
        EXPECT_GE (fit.fontSize, juce::jmin (ChromaticStrip::minReadableLabelSize, 0.72f * (float) geo.labelHeight));

        const auto font = fontForNameOrNoteFont (widget.getFontName(), fit.fontSize, 400);

        for (int pc = 0; pc < 12; ++pc)
        {
            const auto name = getNoteName (pc);
            if (name.length() > 1 && ! fit.showFlats)
                continue;

            const auto room = ChromaticStrip::getLabelBounds (geo, pc, strip.getWidth(), strip.getHeight());
            EXPECT_TRUE (strip.getLocalBounds().contains (room)) << name;
            EXPECT_LE (textWidth (font, name), (float) room.getWidth()) << name;
        }
    }

    inline void checkKeyBadge (KeyBadgeWidget& widget)
    {
        auto& badge = widget.getBadge();
        const auto l = badge.getLayout();
        SCOPED_TRACE (badge.getText());

        EXPECT_GE (l.valueSize, LookDefaults::minReadableTextSize);
        EXPECT_TRUE (badge.getLocalBounds().contains (l.value)) << l.value.toString();
        EXPECT_LE (textWidth (fontForNameOrNoteFont (widget.getFontName(), l.valueSize, 600), badge.getText()),
                   (float) l.value.getWidth() + 0.5f);

        if (l.showCaption)
        {
            EXPECT_TRUE (badge.getLocalBounds().contains (l.caption)) << l.caption.toString();
            EXPECT_LE (textWidth (fontForNameOrNoteFont (widget.getFontName(), l.captionSize, 500), "KEY"),
                       (float) l.caption.getWidth());
        }
    }

    inline void checkMetronomeStrip (MetronomeStripWidget& widget)
    {
        auto& bar = widget.getBar();
        const auto& f = bar.getFields();
        const auto inside = bar.getLocalBounds();

        // The beat box always shows, and every field is whole.
        ASSERT_FALSE (f.startStop.isEmpty());
        // A bar of a usual size shows the tempo beside it.
        if (bar.getWidth() >= 70 && bar.getHeight() >= 24)
        {
            EXPECT_FALSE (f.bpm.isEmpty()) << bar.getBounds().toString();
        }
        for (const auto& r : { f.tap, f.bpm, f.signature, f.numerator, f.denominator, f.startStop })
            if (! r.isEmpty())
            {
                EXPECT_TRUE (inside.contains (r)) << r.toString() << " in " << inside.toString();
            }

        struct Text { juce::Rectangle<int> field; float size; bool noteFont; juce::String text; };
        const Text texts[] { { f.tap, bar.getLabelFontSize(), false, "Tap" },
                             { f.bpm, bar.getBpmFontSize(), true, "188.88" },
                             { f.numerator, bar.getSignatureFontSize(), true, "16" },
                             { f.denominator, bar.getSignatureFontSize(), true, "16" } };

        for (const auto& t : texts)
        {
            if (t.field.isEmpty())
                continue;

            SCOPED_TRACE (t.text);
            const auto font = t.noteFont ? getNoteFont (t.size, 600) : getInterfaceFont (t.size, 500);
            EXPECT_GE (t.size, MetronomeBarRules::minReadableFontSize);
            EXPECT_LE (textWidth (font, t.text), (float) t.field.getWidth());
            EXPECT_LE (t.size, (float) t.field.getHeight() + 2.0f);
        }
    }

    // The checks of the widget's own kind, when it has any.
    inline void checkContent (juce::Component& widget)
    {
        if (auto* pills = dynamic_cast<NotePillsWidget*> (&widget))
            checkNotePills (*pills);
        else if (auto* strip = dynamic_cast<ChromaticStripWidget*> (&widget))
            checkChromaticStrip (*strip);
        else if (auto* metronomeStrip = dynamic_cast<MetronomeStripWidget*> (&widget))
            checkMetronomeStrip (*metronomeStrip);
        else if (auto* keyBadge = dynamic_cast<KeyBadgeWidget*> (&widget))
            checkKeyBadge (*keyBadge);
    }
}
