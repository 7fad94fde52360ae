// The Font, Layout and Status Bar pages.
#include "options/OptionsPanel.h"

#include "ui/FontRegistry.h"
#include "ui/SymbolText.h"
#include "ui/ThemePalette.h"

namespace
{
    struct StatusItemText
    {
        const char* label;
        const char* kindTag;
        const char* preview;   // UTF-8
    };

    constexpr StatusItemText statusItemTexts[6] = {
        { "Record", "BUTTON", "\xe2\x97\x8f Record \xe2\x96\xbe" },
        { "Grab clip", "CLIP", "Grab clip" },
        { "Sustain", "PEDAL", "Sustain" },
        { "MIDI in", "INDICATOR", "\xe2\x97\x8f MIDI in" },
        { "Key", "PICKER", "Key \xe2\x96\xbe" },
        { "Metronome", "TEMPO", "Tap 120 \xe2\x97\x8b\xe2\x97\x8f" },
    };

    constexpr int fontLabelW = 140, fontComboW = 300;
    constexpr int switchW = 46, switchH = 24;
}

void OptionsPanel::buildSmallPages()
{
    fontNames = getInterfaceFontChoices();

    addRowLabel (interfaceFontLabel, "Interface font");
    addRowLabel (noteFontLabel, "Note / chord font");
    for (auto* combo : { &interfaceFontCombo, &noteFontCombo })
    {
        combo->addItemList (fontNames, 1);
        addControl (*combo);
    }
    interfaceFontCombo.onChange = [this]
    {
        const auto id = interfaceFontCombo.getSelectedId();
        if (id >= 1 && id <= fontNames.size() && onGlobalFontChanged)
            onGlobalFontChanged (fontNames[id - 1]);
    };
    noteFontCombo.onChange = [this]
    {
        const auto id = noteFontCombo.getSelectedId();
        if (id >= 1 && id <= fontNames.size() && onNoteFontChanged)
            onNoteFontChanged (fontNames[id - 1]);
    };

    addRowLabel (uiSizeLabel, "UI size");
    uiSizeSegments.setCompactStyle (false);
    for (auto* item : { "S", "M", "L" })
        uiSizeSegments.addItem (item);
    uiSizeSegments.setSelectedIndex (1, false);
    uiSizeSegments.onChange = [this] (int index) { if (onUiSizeChanged) onUiSizeChanged (index); };
    addControl (uiSizeSegments);

    addRowLabel (gutterLabel, "Gutter");
    gutterSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    gutterSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    gutterSlider.setRange (0.0, 24.0, 1.0);
    gutterSlider.onValueChange = [this]
    {
        const auto px = juce::roundToInt (gutterSlider.getValue());
        gutterValueLabel.setText (juce::String (px) + "px", juce::dontSendNotification);
        if (onCanvasGutterChanged)
            onCanvasGutterChanged (px);
    };
    addControl (gutterSlider);

    addRowLabel (gutterValueLabel, {});
    gutterValueLabel.setFont (getNoteFont (12.0f, 400));
    gutterValueLabel.setJustificationType (juce::Justification::centredRight);

    addRowLabel (layoutHint, "Grid size, snapping and columns / rows live in the Edit layout toolbar, "
                             "where you can see them while arranging.");
    layoutHint.setFont (getInterfaceFont (12.5f, 400));
    layoutHint.setJustificationType (juce::Justification::topLeft);

    addRowLabel (showBarLabel, "Show status bar");
    showBarLabel.setFont (getInterfaceFont (13.5f, 500));
    addRowLabel (barDescription, "Toggle the whole bar on or off.");
    barDescription.setFont (getInterfaceFont (12.0f, 400));

    showBarSwitch.onChange = [this] (bool shown)
    {
        setStatusItemsEnabled (shown);
        content.repaint();
        if (onStatusBarVisibleChanged)
            onStatusBarVisibleChanged (shown);
    };
    addControl (showBarSwitch);

    for (int i = 0; i < 6; ++i)
    {
        addRowLabel (statusItemLabels[(size_t) i], statusItemTexts[i].label);
        auto& itemSwitch = statusItemSwitches[(size_t) i];
        itemSwitch.onChange = [this, i] (bool shown)
        {
            content.repaint();
            if (onStatusBarItemChanged)
                onStatusBarItemChanged (i, shown);
        };
        addControl (itemSwitch);
    }
}

void OptionsPanel::setStatusItemsEnabled (bool shown)
{
    const auto alpha = shown ? 1.0f : OptionsLayout::disabledAlpha;
    for (size_t i = 0; i < 6; ++i)
    {
        statusItemSwitches[i].setEnabled (shown);
        statusItemSwitches[i].setAlpha (alpha);
        statusItemLabels[i].setAlpha (alpha);
    }
}

//==============================================================================
void OptionsPanel::layoutFontPage (OptionsLayout::Cursor& cur)
{
    using namespace OptionsLayout;

    cur.beginSection ({});
    const std::pair<juce::Label*, juce::Component*> rows[] = {
        { &interfaceFontLabel, &interfaceFontCombo }, { &noteFontLabel, &noteFontCombo }, { &uiSizeLabel, &uiSizeSegments }
    };
    for (const auto& [label, control] : rows)
    {
        const auto [l, c] = placeLabelAndControl (cur.row(), fontLabelW, control == &uiSizeSegments ? 150 : fontComboW);
        label->setBounds (l);
        control->setBounds (c);
    }
    cur.endSection();
}

void OptionsPanel::layoutLayoutPage (OptionsLayout::Cursor& cur)
{
    cur.beginSection ("Canvas");
    const auto row = cur.row();
    const auto y = row.getY() + 13;
    gutterLabel.setBounds (row.getX(), y, 70, 20);
    gutterValueLabel.setBounds (row.getRight() - 46, y, 46, 20);
    gutterSlider.setBounds (row.getX() + 70, y, juce::jmax (0, row.getWidth() - 70 - 46 - 10), 20);
    layoutHint.setBounds (cur.plainRow (OptionsLayout::rowHeight));
    cur.endSection();
}

void OptionsPanel::layoutStatusBarPage (OptionsLayout::Cursor& cur)
{
    cur.beginSection ({});
    {
        const auto row = cur.row (52);
        showBarSwitch.setBounds (row.getRight() - switchW, row.getY() + 14, switchW, switchH);
        showBarLabel.setBounds (row.getX(), row.getY() + 4, row.getWidth() - switchW, 18);
        barDescription.setBounds (row.getX(), row.getY() + 26, row.getWidth() - switchW, 16);
    }
    cur.endSection();

    cur.beginSection ("Shown items");
    for (size_t i = 0; i < 6; ++i)
    {
        const auto row = cur.row (42);
        statusItemRowRects[i] = row;
        statusItemLabels[i].setBounds (row.getX(), row.getY() + 11, 140, 20);
        statusItemSwitches[i].setBounds (row.getX() + row.getWidth() - switchW, row.getY() + 9, switchW, switchH);
    }
    cur.endSection();

    const auto area = cur.getArea();
    statusPreviewRect = { area.getX(), cur.getY() + 20, area.getWidth(), 36 };
    cur.advance (60);
}

void OptionsPanel::showSmallPages (int page)
{
    for (auto* c : std::initializer_list<juce::Component*> { &interfaceFontLabel, &interfaceFontCombo, &noteFontLabel,
                                                             &noteFontCombo, &uiSizeLabel, &uiSizeSegments })
        c->setVisible (page == optionsPageFont);

    for (auto* c : std::initializer_list<juce::Component*> { &gutterLabel, &gutterSlider, &gutterValueLabel, &layoutHint })
        c->setVisible (page == optionsPageLayout);

    const auto statusPage = page == optionsPageStatusBar;
    for (auto* c : std::initializer_list<juce::Component*> { &showBarLabel, &barDescription, &showBarSwitch })
        c->setVisible (statusPage);

    const auto alpha = showBarSwitch.isOn() ? 1.0f : OptionsLayout::disabledAlpha;
    for (size_t i = 0; i < 6; ++i)
    {
        statusItemLabels[i].setVisible (statusPage);
        statusItemSwitches[i].setVisible (statusPage);
        statusItemLabels[i].setAlpha (alpha);
        statusItemSwitches[i].setAlpha (alpha);
    }
}

void OptionsPanel::paintStatusBarPreview (juce::Graphics& g)
{
    const auto barShown = showBarSwitch.isOn();

    g.setFont (getNoteFont (10.0f, 500).withExtraKerningFactor (0.08f));
    for (size_t i = 0; i < 6; ++i)
    {
        const auto r = statusItemRowRects[i];
        if (r.isEmpty())
            continue;

        const auto alpha = (statusItemSwitches[i].isOn() ? 1.0f : 0.5f) * (barShown ? 1.0f : OptionsLayout::disabledAlpha);
        g.setColour (ThemePalette::textDim.withMultipliedAlpha (alpha));
        g.drawText (statusItemTexts[i].kindTag, r.withWidth (r.getWidth() - 56), juce::Justification::centredRight, false);
    }

    if (statusPreviewRect.isEmpty())
        return;

    const auto b = statusPreviewRect;
    g.setColour (ThemePalette::textMuted);
    g.setFont (getNoteFont (10.0f, 500).withExtraKerningFactor (0.16f));
    g.drawText ("PREVIEW", b.getX(), b.getY() - 16, 200, 14, juce::Justification::centredLeft, false);

    g.setColour (ThemePalette::background);
    g.fillRoundedRectangle (b.toFloat(), 8.0f);
    g.setColour (ThemePalette::outline);
    g.drawRoundedRectangle ((float) b.getX() + 0.5f, (float) b.getY() + 0.5f,
                            (float) b.getWidth() - 1.0f, (float) b.getHeight() - 1.0f, 8.0f, 1.0f);

    const juce::Rectangle<int> inner (b.getX() + 14, b.getY(), juce::jmax (0, b.getWidth() - 28), b.getHeight());

    if (! barShown)
    {
        g.setColour (ThemePalette::textMuted);
        g.setFont (getNoteFont (11.0f, 400));
        g.drawText (juce::String::fromUTF8 ("Status bar hidden \xe2\x80\x94 more room for widgets"), inner,
                    juce::Justification::centredLeft, false);
        return;
    }

    juce::StringArray shown;
    for (size_t i = 0; i < 6; ++i)
        if (statusItemSwitches[i].isOn())
            shown.add (juce::String::fromUTF8 (statusItemTexts[i].preview));

    g.setColour (ThemePalette::textSecondary);
    g.setFont (getInterfaceFont (12.0f, 400));
    // The dots and arrows of the items are drawn as shapes: the interface faces lack them.
    SymbolText::drawText (g, shown.joinIntoString ("    "), inner, juce::Justification::centredLeft, true);

    g.setColour (ThemePalette::textDim);
    g.setFont (getNoteFont (10.0f, 500).withExtraKerningFactor (0.1f));
    g.drawText ("LIVE", inner, juce::Justification::centredRight, false);
}

//==============================================================================
void OptionsPanel::setGlobalFont (const juce::String& family)
{
    const auto index = fontNames.indexOf (family);
    interfaceFontCombo.setSelectedId (index >= 0 ? index + 1 : 1, juce::dontSendNotification);
}

void OptionsPanel::setNoteFont (const juce::String& family)
{
    const auto index = fontNames.indexOf (family);
    noteFontCombo.setSelectedId (index >= 0 ? index + 1 : 1, juce::dontSendNotification);
}

void OptionsPanel::setUiSize (int size)
{
    uiSizeSegments.setSelectedIndex (juce::jlimit (0, 2, size), false);
}

void OptionsPanel::setCanvasGutter (int px)
{
    gutterSlider.setValue (px, juce::dontSendNotification);
    gutterValueLabel.setText (juce::String (px) + "px", juce::dontSendNotification);
}

void OptionsPanel::setStatusBar (bool shown, const std::array<bool, 6>& items)
{
    showBarSwitch.setOn (shown, false);
    for (size_t i = 0; i < 6; ++i)
    {
        statusItemSwitches[i].setOn (items[i], false);
        statusItemSwitches[i].setEnabled (shown);
    }
    content.repaint();
}
