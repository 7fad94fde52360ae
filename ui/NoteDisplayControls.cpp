#include "ui/NoteDisplayControls.h"

#include "theory/ChordRecognition.h"
#include "ui/FontRegistry.h"
#include "ui/LabelContrast.h"
#include "ui/ThemePalette.h"

#include <algorithm>
#include <cmath>

namespace
{
    int nint (float x)
    {
        return juce::roundToInt (x);
    }

    constexpr int stripCellGap = 3;
    constexpr int stripGapsTotal = 11 * stripCellGap;
}

juce::Font fontForNameOrNoteFont (const juce::String& fontName, float size, int weight)
{
    return fontName.isNotEmpty() ? getFontByName (fontName, size, weight) : getNoteFont (size, weight);
}

PillMetrics getPillMetrics (int rowHeight)
{
    const float h = (float) rowHeight;
    const int base = juce::jlimit (24, 72, nint (0.72f * h));
    return { base, nint (0.2f * (float) base), juce::jlimit (9.0f, 30.0f, 0.5f * h) };
}

int getPillWidth (const PillMetrics& metrics, float measuredWidth, bool hasSizingText)
{
    if (! hasSizingText || ! std::isfinite (measuredWidth))
        return metrics.baseWidth;

    return std::max (metrics.baseWidth, nint (measuredWidth) + nint (0.9f * metrics.fontSize));
}

int getFirstPillX (int alignment, int rowWidth, int count, int pillWidth, int gap)
{
    const int total = count > 0 ? count * pillWidth + (count - 1) * gap : 0;

    switch (juce::jlimit (0, 2, alignment))
    {
        case 1:  return (rowWidth - total) / 2;
        case 2:  return rowWidth - total;
        default: return 0;
    }
}

//==============================================================================
void NotePill::setText (const juce::String& newLabel, bool shouldBeHighlighted)
{
    label = newLabel;
    highlighted = shouldBeHighlighted;
    repaint();
}

void NotePill::setFontName (const juce::String& name)
{
    if (name != fontName)
    {
        fontName = name;
        repaint();
    }
}

juce::Colour NotePill::getLabelColour() const
{
    if (! highlighted)
        return ThemePalette::textSecondary;

    // The pill's light tint lets the window's background through; on a light background the
    // accent text can all but vanish in a tint of itself.
    const auto fill = ThemePalette::windowBackground.overlaidWith (ThemePalette::accent.withAlpha ((juce::uint8) 0x24));
    return LabelContrast::textColourOn (fill, ThemePalette::accent);
}

void NotePill::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto accent = ThemePalette::accent;

    g.setColour (highlighted ? accent.withAlpha ((juce::uint8) 0x24) : ThemePalette::controlBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 1.0f);

    g.setColour (highlighted ? accent.withAlpha ((juce::uint8) 0x66) : ThemePalette::outline);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 1.0f, 1.0f);

    g.setColour (getLabelColour());
    g.setFont (fontForNameOrNoteFont (fontName, juce::jlimit (9.0f, 30.0f, 0.5f * h), 500));
    g.drawText (label, getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
void NotePillRow::setPills (const juce::StringArray& newLabels, const std::vector<bool>& newBits)
{
    if (newLabels == labels && newBits == highlightBits)
        return;

    labels = newLabels;
    highlightBits = newBits;

    pills.clear();

    for (int i = 0; i < labels.size(); ++i)
    {
        auto* pill = pills.add (new NotePill());
        const bool lit = (size_t) i < highlightBits.size() && highlightBits[(size_t) i];
        pill->setFontName (fontName);
        pill->setText (labels[i], lit);
        addAndMakeVisible (pill);
    }

    resized();
}

void NotePillRow::setAlignment (int newAlignment)
{
    newAlignment = juce::jlimit (0, 2, newAlignment);

    if (newAlignment != alignment)
    {
        alignment = newAlignment;
        resized();
    }
}

void NotePillRow::setFontName (const juce::String& name)
{
    if (name == fontName)
        return;

    fontName = name;
    for (auto* pill : pills)
        pill->setFontName (name);
    resized();
}

void NotePillRow::setSizingText (const juce::String& text)
{
    if (text != sizingText)
    {
        sizingText = text;
        resized();
    }
}

int NotePillRow::getCurrentPillWidth() const
{
    const auto metrics = getPillMetrics (getHeight());
    float measured = 0.0f;

    if (sizingText.isNotEmpty())
        measured = fontForNameOrNoteFont (fontName, metrics.fontSize, 500).getStringWidthFloat (sizingText);

    return getPillWidth (metrics, measured, sizingText.isNotEmpty());
}

int NotePillRow::getPreferredWidth() const
{
    const int count = pills.size();
    if (count == 0)
        return 0;

    return count * getCurrentPillWidth() + (count - 1) * getPillMetrics (getHeight()).gap;
}

void NotePillRow::resized()
{
    const int h = getHeight();
    const int pillWidth = getCurrentPillWidth();
    const int gap = getPillMetrics (h).gap;
    int x = getFirstPillX (alignment, getWidth(), pills.size(), pillWidth, gap);

    for (auto* pill : pills)
    {
        pill->setBounds (x, 0, pillWidth, h);
        x += pillWidth + gap;
    }
}

//==============================================================================
void KeyBadge::setText (const juce::String& newText)
{
    if (newText != text)
    {
        text = newText;
        repaint();
    }
}

void KeyBadge::setFontName (const juce::String& name)
{
    if (name != fontName)
    {
        fontName = name;
        repaint();
    }
}

void KeyBadge::setWideInset()
{
    if (! wideInset)
    {
        wideInset = true;
        repaint();
    }
}

void KeyBadge::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const auto accent = ThemePalette::accent;

    g.setColour (accent.withAlpha ((juce::uint8) 0x1F));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 1.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x54));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max ((float) w - 1.0f, 0.0f), std::max ((float) h - 1.0f, 0.0f), 1.0f, 1.0f);

    const int inset = wideInset ? 12 : 8;
    int room = wideInset ? std::max (w - 24, 0) : std::max (w - 16, 0);

    const float valueSize = juce::jlimit (12.0f, 44.0f, 0.42f * (float) h);
    const float captionSize = std::max (0.42f * valueSize, 8.0f);
    const int captionWidth = std::min (room, nint (2.8f * captionSize));

    if (room <= 0)
        return;

    g.setColour (accent);
    g.setFont (fontForNameOrNoteFont (fontName, captionSize, 500));
    g.drawText ("KEY", juce::Rectangle<int> (inset, 0, captionWidth, h), juce::Justification::centredLeft, false);
    room -= captionWidth;

    const int gap = std::min (room, nint (0.5f * captionSize));
    room -= gap;

    g.setFont (fontForNameOrNoteFont (fontName, valueSize, 600));
    g.drawText (text, juce::Rectangle<int> (inset + captionWidth + gap, 0, room, h),
                juce::Justification::centredLeft, false);
}

//==============================================================================
void ChromaticStrip::setNotes (int newRoot, const std::vector<int>& newPitchClasses)
{
    root = newRoot;
    pitchClasses = newPitchClasses;
    repaint();
}

void ChromaticStrip::setFontName (const juce::String& name)
{
    if (name != fontName)
    {
        fontName = name;
        repaint();
    }
}

ChromaticStrip::Geometry ChromaticStrip::getGeometry (int width, int height, bool glowOn)
{
    const float h = (float) std::max (height, 0);
    const int labelHeight = juce::jlimit (12, 40, nint (0.22f * h));
    const int top = glowOn ? juce::jlimit (4, 24, nint (0.14f * h)) : 0;
    const float cellWidth = std::max (0.0f, (float) (width - stripGapsTotal) / 12.0f);
    const float cellHeight = std::max (0.0f, h - (float) top - (float) labelHeight);
    return { cellWidth, cellHeight, (float) top, labelHeight };
}

bool ChromaticStrip::isLit (int pitchClass) const
{
    return pitchClass == root
        || std::find (pitchClasses.begin(), pitchClasses.end(), pitchClass) != pitchClasses.end();
}

void ChromaticStrip::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const bool glowOn = isGlowEnabled();
    const auto geo = getGeometry (w, h, glowOn);
    const auto accent = ThemePalette::accent;

    juce::Path litCells;
    std::vector<juce::Rectangle<float>> litRects;

    for (int pc = 0; pc < 12; ++pc)
    {
        const bool lit = isLit (pc);
        const juce::Rectangle<float> cell (geo.cellX (pc), geo.top, geo.cellWidth, geo.cellHeight);

        g.setColour (lit ? accent : ThemePalette::controlBackground);
        g.fillRoundedRectangle (cell, 1.0f);

        g.setColour (lit ? accent : ThemePalette::outline);
        g.drawRoundedRectangle (cell.getX() + 0.5f, cell.getY() + 0.5f, std::max (geo.cellWidth - 1.0f, 0.0f),
                                std::max (geo.cellHeight - 1.0f, 0.0f), 1.0f, 1.0f);

        if (lit)
        {
            litCells.addRoundedRectangle (cell, 1.0f);
            litRects.push_back (cell);
        }
    }

    if (glowOn && ! litRects.empty() && geo.cellWidth > 0.0f && geo.cellHeight > 0.0f)
    {
        juce::Graphics::ScopedSaveState saved (g);
        for (const auto& r : litRects)
            g.excludeClipRegion (r.toNearestInt());

        glow.setCacheArea ({ 0, 0, w, h }, nint (0.35f * geo.cellHeight));
        glow.configure (accent, geo.cellHeight);
        glow.render (g, litCells);
    }

    g.setColour (ThemePalette::textMuted);
    g.setFont (fontForNameOrNoteFont (fontName, juce::jlimit (8.0f, 20.0f, 0.72f * (float) geo.labelHeight), 400));

    for (int pc = 0; pc < 12; ++pc)
        g.drawText (getNoteName (pc),
                    juce::Rectangle<int> ((int) geo.cellX (pc), h - geo.labelHeight, (int) geo.cellWidth, geo.labelHeight),
                    juce::Justification::centred, false);
}
