#include "widgets/theory/ChordNameWidget.h"

#include "canvas/WidgetInspector.h"
#include "layouts/LayoutChoice.h"

#include "theory/DegreeLabels.h"
#include "theory/KeyTable.h"
#include "ui/ThemePalette.h"
#include "widgets/common/WidgetFonts.h"

namespace
{
    const char* const chordLabelModeKey = "chordLabelMode";

    float clampSize (float x, float lo, float hi)
    {
        return x < lo ? lo : juce::jmin (x, hi);
    }

    class ChordNameSettingsEditor : public juce::Component
    {
    public:
        ChordNameSettingsEditor (ChordNameWidget& w, std::function<void()> changed)
            : widget (&w), onChange (std::move (changed))
        {
            label.setText ("Label", juce::dontSendNotification);
            label.setColour (juce::Label::textColourId, ThemePalette::textSecondary);
            label.setJustificationType (juce::Justification::centredLeft);
            combo.addItem ("Chord symbol", 1);
            combo.addItem ("Roman numeral", 2);
            combo.addItem ("Both", 3);
            combo.setSelectedId (widget->getLabelMode() + 1, juce::dontSendNotification);
            combo.onChange = [this] { comboChanged(); };
            addAndMakeVisible (label);
            addAndMakeVisible (combo);
            setSize (236, 34);
        }

        void resized() override
        {
            // The combo starts where the inspector's own combos above it start.
            const auto lw = juce::jmin (getWidth(), WidgetInspector::labelColumnWidth);
            label.setBounds (0, 0, lw, getHeight());
            combo.setBounds (lw, (getHeight() - 26) / 2, getWidth() - lw, 26);
        }

    private:
        void comboChanged()
        {
            auto m = combo.getSelectedId() - 1;
            if (m < 0)
                return;

            widget->setLabelMode (juce::jmin (m, 2));

            // Choosing the selected item again still reports a change, so the layout is saved.
            if (onChange)
                onChange();
        }

        ChordNameWidget* widget;
        std::function<void()> onChange;
        juce::Label label;
        juce::ComboBox combo;
    };
}

ChordNameWidget::ChordNameWidget() = default;

void ChordNameWidget::setMusicState (const MusicState& state)
{
    chord = state.chord;
    updateTexts();
}

void ChordNameWidget::setGlobalKeyIndex (int keyIndex)
{
    if (keyIndex == globalKeyIndex)
        return;

    globalKeyIndex = keyIndex;
    updateTexts();
}

void ChordNameWidget::saveSettings (juce::XmlElement& e) const
{
    e.setAttribute (chordLabelModeKey, labelMode);
}

void ChordNameWidget::loadSettings (const juce::XmlElement& e)
{
    const auto mode = LayoutChoice::read (e, chordLabelModeKey, 0, LayoutChoice::clamped (0, 2, 0));
    if (mode != labelMode)
    {
        labelMode = mode;
        repaint();
    }
}

std::unique_ptr<juce::Component> ChordNameWidget::createSettingsEditor (std::function<void()> onChange)
{
    return std::make_unique<ChordNameSettingsEditor> (*this, std::move (onChange));
}

void ChordNameWidget::setLabelMode (int mode)
{
    mode = juce::jlimit (0, 2, mode);
    if (mode != labelMode)
    {
        labelMode = mode;
        repaint();
    }
}

void ChordNameWidget::updateTexts()
{
    const auto present = chord.root >= 0 && chord.kind != chordKindNone;
    const auto newChord = present ? chord.name : juce::String();
    const auto tonic = getKeyInfo (globalKeyIndex).tonic;
    const auto newRoman = present ? getRomanNumeral (chord, tonic) : juce::String();

    if (newChord != chordText || newRoman != romanText)
    {
        chordText = newChord;
        romanText = newRoman;
        repaint();
    }
}

void ChordNameWidget::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto bounds = getLocalBounds();
    const auto& shown = getShownText();

    if (shown.isEmpty())
    {
        g.setColour (ThemePalette::textMuted);
        g.setFont (getWidgetFont (clampSize (0.6f * H, 14.0f, 320.0f), 400));
        g.drawText ("--", bounds, juce::Justification::centred, false);
        return;
    }

    const auto available = juce::jmax (W - 12.0f, 1.0f);

    if (labelMode != 2)
    {
        const auto size = clampSize (0.6f * H, 18.0f, 320.0f);
        const auto font = getWidgetFont (size, 600);
        const auto fitted = fitFontToWidth (font, shown, size, available);
        g.setColour (ThemePalette::text);
        g.setFont (font.withHeight (fitted));
        g.drawText (shown, bounds, juce::Justification::centred, false);
        return;
    }

    const auto s1 = clampSize (0.45f * H, 16.0f, 320.0f);
    const auto s2 = clampSize (0.28f * H, 12.0f, 200.0f);
    const auto chordFont = getWidgetFont (s1, 600);
    const auto romanFont = getWidgetFont (s2, 500);
    const auto f1 = fitFontToWidth (chordFont, chordText, s1, available);
    const auto f2 = fitFontToWidth (romanFont, romanText, s2, available);
    const auto h1 = juce::jmin (getHeight(), juce::roundToInt (0.58f * H));

    g.setColour (ThemePalette::text);
    g.setFont (chordFont.withHeight (f1));
    g.drawText (chordText, juce::Rectangle<int> (0, 0, getWidth(), h1), juce::Justification::centredBottom, false);

    g.setColour (ThemePalette::textSecondary);
    g.setFont (romanFont.withHeight (f2));
    g.drawText (romanText, juce::Rectangle<int> (0, h1, getWidth(), getHeight() - h1), juce::Justification::centredTop, false);
}
