/*
 * Draws rows of note labels, a key badge and a twelve-cell pitch strip, and fits their text to
 * whatever size they are given. The sizing is kept in functions that take plain numbers and a
 * text-measuring callback, while the components supply the fonts and bounds. A pill row passes its
 * result on to its child pills on every resize and on changes that affect the layout; the badge
 * and the strip work theirs out again on each paint. The measuring callbacks must use the same
 * font name and weight as the painting code, or the computed sizes no longer match the drawn text.
 */
#include "ui/NoteDisplayControls.h"

#include "theory/ChordRecognition.h"
#include "ui/FontRegistry.h"
#include "ui/LabelContrast.h"
#include "ui/ThemePalette.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
    int nint (float x)
    {
        return juce::roundToInt (x);
    }

    constexpr int stripCellGap = 3;
    // Twelve cells in a row have eleven gaps between them, 33 pixels in all.
    constexpr int stripGapsTotal = 11 * stripCellGap;
}

juce::Font fontForNameOrNoteFont (const juce::String& fontName, float size, int weight)
{
    return fontName.isNotEmpty() ? getFontByName (fontName, size, weight) : getNoteFont (size, weight);
}

// The sizes follow the row's height within limits: a height of 50 gives a base width of 36, a gap
// of 7 and a font of 25. The lower limits hold even for a very low row, so a caller with little
// room has to cut these values down itself, as layOutPills does.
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

    // The text gets 0.9 of the font size as its margin, both sides together: a 40-pixel text at
    // size 20 needs 58 pixels. The base width stays the minimum, so short labels do not narrow the
    // pill.
    return std::max (metrics.baseWidth, nint (measuredWidth) + nint (0.9f * metrics.fontSize));
}

// Three pills of 30 with gaps of 6 take 102 pixels; in a row of 200 they start at 0, 49 or 98 for
// alignments 0, 1 and 2. When the pills are wider than the row, the centred and right-hand starts
// are negative.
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

// Tries the natural single line first, then splits the pills over more and more lines and keeps
// the choice with the largest font. Whatever is chosen, one rectangle per pill comes out in label
// order, which NotePillRow::resized relies on when it indexes them. With no pills the list is
// empty and only the natural font size is filled in.
PillLayout layOutPills (int count, int rowWidth, int rowHeight, int alignment, const SizingTextWidth& sizingTextWidth)
{
    PillLayout out;
    const auto natural = getPillMetrics (rowHeight);
    out.fontSize = natural.fontSize;

    if (count <= 0)
        return out;

    const int W = std::max (rowWidth, 0);
    const int H = std::max (rowHeight, 0);
    // Text widths grow in proportion to the font size, so one measurement gives the rate.
    constexpr float probeSize = 100.0f;
    const bool hasSizing = sizingTextWidth != nullptr;
    const float widthPerPixel = hasSizing ? std::max (0.0f, sizingTextWidth (probeSize) / probeSize) : 0.0f;
    const auto widthFor = [&] (const PillMetrics& m)
    {
        return getPillWidth (m, hasSizing ? sizingTextWidth (m.fontSize) : 0.0f, hasSizing);
    };

    // Fills the output from one choice. The block of lines is centred vertically, and each line is
    // aligned by its own number of pills, so a shorter last line is centred or moved right by
    // itself.
    const auto place = [&] (int lines, int perLine, int lineHeight, int lineGap, int width, int gap)
    {
        out.lines = lines;
        out.pills.clear();
        const int top = std::max (0, (H - (lines * lineHeight + (lines - 1) * lineGap)) / 2);

        for (int first = 0, line = 0; first < count; first += perLine, ++line)
        {
            const int n = std::min (perLine, count - first);
            int x = getFirstPillX (alignment, W, n, width, gap);

            for (int i = 0; i < n; ++i, x += width + gap)
                out.pills.push_back ({ x, top + line * (lineHeight + lineGap), width, lineHeight });
        }
    };

    // The usual look: one line of pills as tall as the row, while they fit.
    const int naturalWidth = widthFor (natural);
    if (count * naturalWidth + (count - 1) * natural.gap <= W)
    {
        place (1, count, H, 0, naturalWidth, natural.gap);
        return out;
    }

    struct Choice { int lines, perLine, lineHeight, lineGap, width, gap; float font; };
    std::optional<Choice> best;

    for (int lines = 1; lines <= count; ++lines)
    {
        // Rounded up so that every pill finds a place: 7 pills on 3 lines make 3 per line, with
        // one left for the last.
        const int perLine = (count + lines - 1) / lines;

        // More lines holding as many pills each only make them lower.
        if (best.has_value() && perLine == best->perLine)
            continue;

        const int lineGap = lines > 1 ? juce::jlimit (2, 8, nint (0.12f * (float) H / (float) lines)) : 0;
        const int lineHeight = (H - (lines - 1) * lineGap) / lines;

        // Lines lower than the smallest readable text hold no readable label.
        if ((float) lineHeight < LookDefaults::minReadableTextSize)
            break;

        const auto m = getPillMetrics (lineHeight);
        int width = widthFor (m);
        int gap = m.gap;
        // The metrics never give a font below 9, which is too tall for a line lower than 12; there
        // the cap of three quarters of the height takes over.
        float font = std::min (m.fontSize, 0.75f * (float) lineHeight);

        if (perLine * width + (perLine - 1) * gap > W)
        {
            // Too wide for the line: the gap shrinks first, then the pills share what is left. Ten
            // pills in 200 pixels get a gap of at most 3, and with that gap a width of (200 - 27)
            // / 10 = 17.
            gap = juce::jlimit (2, m.gap, nint (0.15f * (float) W / (float) perLine));
            width = (W - (perLine - 1) * gap) / perLine;

            if (width <= 0)
                continue;

            // The label keeps the margin the sizing rule gives it: text plus 0.9 of the font size.
            font = std::min (font, hasSizing ? (float) width / (widthPerPixel + 0.9f) : 0.5f * (float) width);
        }

        // A choice must be clearly larger to be worth another line.
        if (! best.has_value() || font > best->font + 0.25f)
            best = Choice { lines, perLine, lineHeight, lineGap, width, gap, font };
    }

    if (! best.has_value())
    {
        // Not even one readable line: pills as small as the row allows, still inside it.
        const int gap = count > 1 ? 1 : 0;
        best = Choice { 1, count, H, 0, std::max (0, (W - (count - 1) * gap) / count), gap,
                        std::min (natural.fontSize, 0.75f * (float) H) };
    }

    place (best->lines, best->perLine, best->lineHeight, best->lineGap, best->width, best->gap);
    out.fontSize = best->font;
    return out;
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

void NotePill::setFontSize (float size)
{
    if (size != fontSize)
    {
        fontSize = size;
        repaint();
    }
}

float NotePill::getFontSize() const noexcept
{
    // A size of zero or less means that none was set, and the pill's own height decides.
    return fontSize > 0.0f ? fontSize : getPillMetrics (getHeight()).fontSize;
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

    // The tint's alpha is repeated in getLabelColour, which judges the label against it; change
    // both together.
    g.setColour (highlighted ? accent.withAlpha ((juce::uint8) 0x24) : ThemePalette::controlBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 1.0f);

    g.setColour (highlighted ? accent.withAlpha ((juce::uint8) 0x66) : ThemePalette::outline);
    // The half-pixel inset keeps the one-pixel stroke inside the bounds.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 1.0f, 1.0f);

    g.setColour (getLabelColour());
    g.setFont (fontForNameOrNoteFont (fontName, getFontSize(), 500));
    g.drawText (label, getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
void NotePillRow::setPills (const juce::StringArray& newLabels, const std::vector<bool>& newBits)
{
    // Unchanged input returns early, so the pills are rebuilt only when a label or a highlight
    // differs.
    if (newLabels == labels && newBits == highlightBits)
        return;

    labels = newLabels;
    highlightBits = newBits;

    pills.clear();

    for (int i = 0; i < labels.size(); ++i)
    {
        auto* pill = pills.add (new NotePill());
        // The list of bits may be shorter than the labels; a label without a bit is not lit.
        const bool lit = (size_t) i < highlightBits.size() && highlightBits[(size_t) i];
        pill->setFontName (fontName);
        pill->setText (labels[i], lit);
        addAndMakeVisible (pill);
    }

    // New pills have no bounds yet, and the row's own size has not changed, so the layout has to
    // be run by hand.
    resized();
}

void NotePillRow::setAlignment (int newAlignment)
{
    // Limited before the comparison, so a value out of range that means the current alignment
    // causes no new layout.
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

SizingTextWidth NotePillRow::getSizingTextWidth() const
{
    // An empty function tells the layout that there is no sizing text, so the base width applies.
    if (sizingText.isEmpty())
        return {};

    // Name and text are captured by value, so the function does not refer back to the row. The
    // weight of 500 is the one NotePill::paint draws with.
    return [name = fontName, text = sizingText] (float size)
    {
        return fontForNameOrNoteFont (name, size, 500).getStringWidthFloat (text);
    };
}

int NotePillRow::getCurrentPillWidth() const
{
    const auto metrics = getPillMetrics (getHeight());
    const auto measure = getSizingTextWidth();
    return getPillWidth (metrics, measure != nullptr ? measure (metrics.fontSize) : 0.0f, measure != nullptr);
}

// The width at which layOutPills just keeps its single full-height line, since it tests the same
// sum. It uses the natural pill width, not the narrower one that a crowded row may really be
// showing.
int NotePillRow::getPreferredWidth() const
{
    const int count = pills.size();
    if (count == 0)
        return 0;

    return count * getCurrentPillWidth() + (count - 1) * getPillMetrics (getHeight()).gap;
}

void NotePillRow::resized()
{
    const auto layout = layOutPills (pills.size(), getWidth(), getHeight(), alignment, getSizingTextWidth());

    for (int i = 0; i < pills.size(); ++i)
    {
        pills[i]->setBounds (layout.pills[(size_t) i]);
        pills[i]->setFontSize (layout.fontSize);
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

// Shrinks the value to fit beside the caption, and gives up the caption when that costs the value
// more than a fifth of the size it could have alone. At 100 by 50 with the normal inset, the value
// starts at size 21 with 55 pixels beside the caption and 84 without. A text 3 wide per pixel of
// size shrinks to 18.3 and keeps the caption; one 4 wide would drop to 13.75, so the caption goes
// and the value stays at 21.
KeyBadge::Layout KeyBadge::layOut (int w, int h, bool wideInset, float valueWidthPerPixel)
{
    Layout l;
    const int inset = wideInset ? 12 : 8;
    const int fullRoom = wideInset ? std::max (w - 24, 0) : std::max (w - 16, 0);

    l.valueSize = juce::jlimit (12.0f, 44.0f, 0.42f * (float) h);
    l.captionSize = std::max (0.42f * l.valueSize, 8.0f);

    // Caption and gap are each limited to the room still left, so the value's room never goes
    // below zero.
    const int captionWidth = std::min (fullRoom, nint (2.8f * l.captionSize));
    const int gap = std::min (fullRoom - captionWidth, nint (0.5f * l.captionSize));
    const int valueRoom = fullRoom - captionWidth - gap;

    l.caption = { inset, 0, captionWidth, h };
    l.value = { inset + captionWidth + gap, 0, valueRoom, h };

    const auto perPixel = std::isfinite (valueWidthPerPixel) ? std::max (valueWidthPerPixel, 0.0f) : 0.0f;
    const auto sizeIn = [&] (int room) { return perPixel > 0.0f ? std::min (l.valueSize, (float) room / perPixel) : l.valueSize; };

    if (perPixel * l.valueSize <= (float) valueRoom)
        return l;

    const auto withCaption = sizeIn (valueRoom);
    const auto alone = sizeIn (fullRoom);

    if (withCaption >= 0.8f * alone)
    {
        l.valueSize = withCaption;
        return l;
    }

    l.showCaption = false;
    l.caption = {};
    l.value = { inset, 0, fullRoom, h };
    l.valueSize = alone;
    return l;
}

KeyBadge::Layout KeyBadge::getLayout() const
{
    constexpr float probeSize = 100.0f;
    // Measured once at a large size and scaled down, with the weight of 600 that paint uses for
    // the value.
    const auto width = fontForNameOrNoteFont (fontName, probeSize, 600).getStringWidthFloat (text);
    return layOut (getWidth(), getHeight(), wideInset, width / probeSize);
}

juce::Colour KeyBadge::getTintColour()
{
    // Flattened to the colour the tint shows on the background, because the contrast calculation
    // ignores alpha.
    return ThemePalette::background.overlaidWith (ThemePalette::accent.withAlpha (tintAlpha));
}

juce::Colour KeyBadge::getTextColour()
{
    // On the light theme's pale tint even the usual accents fall short as text.
    return LabelContrast::shadeOn ({ getTintColour() }, ThemePalette::accent, LabelContrast::minimumRatio);
}

void KeyBadge::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const auto accent = ThemePalette::accent;

    g.setColour (accent.withAlpha (tintAlpha));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 1.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x54));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max ((float) w - 1.0f, 0.0f), std::max ((float) h - 1.0f, 0.0f), 1.0f, 1.0f);

    const auto l = getLayout();

    // A badge no wider than its two insets has no room for text and shows only its tint and
    // outline.
    if (l.caption.getWidth() <= 0 && l.value.getWidth() <= 0)
        return;

    g.setColour (getTextColour());

    if (l.showCaption)
    {
        g.setFont (fontForNameOrNoteFont (fontName, l.captionSize, 500));
        g.drawText ("KEY", l.caption, juce::Justification::centredLeft, false);
    }

    g.setFont (fontForNameOrNoteFont (fontName, l.valueSize, 600));
    g.drawText (text, l.value, juce::Justification::centredLeft, false);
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

// A strip of 273 by 100 with the glow on gets cells 20 wide and 64 high, 14 pixels free above them
// and 22 for the labels below. Sizes too small for this give cells of zero width or height, never
// negative ones.
ChromaticStrip::Geometry ChromaticStrip::getGeometry (int width, int height, bool glowOn)
{
    const float h = (float) std::max (height, 0);
    const int labelHeight = juce::jlimit (12, 40, nint (0.22f * h));
    const int top = glowOn ? juce::jlimit (4, 24, nint (0.14f * h)) : 0;
    const float cellWidth = std::max (0.0f, (float) (width - stripGapsTotal) / 12.0f);
    const float cellHeight = std::max (0.0f, h - (float) top - (float) labelHeight);
    return { cellWidth, cellHeight, (float) top, labelHeight };
}

juce::Rectangle<int> ChromaticStrip::getLabelBounds (const Geometry& geo, int pitchClass, int width, int height)
{
    // Centred on the cell, so that a name sits where it always did; the outer cells have no gap
    // beyond the strip's edge and keep to their cell.
    const auto centre = geo.cellX (pitchClass) + 0.5f * geo.cellWidth;
    const auto half = std::max (0.0f, std::min ({ 0.5f * (geo.cellWidth + (float) stripCellGap), centre,
                                                  (float) width - centre }));
    // Rounded outwards to whole pixels: a 20-pixel inner cell centred at 33 reaches from 21.5 to
    // 44.5, which becomes 21 to 45.
    const auto left = (int) std::floor (centre - half);
    const auto right = (int) std::ceil (centre + half);
    const auto top = std::max (0, height - geo.labelHeight);
    return juce::Rectangle<int> (left, top, right - left, std::max (0, height) - top)
               .getIntersection ({ 0, 0, std::max (width, 0), std::max (height, 0) });
}

ChromaticStrip::LabelFit ChromaticStrip::fitLabels (const Geometry& geo, int width, const LabelWidth& widestLabel)
{
    const float natural = juce::jlimit (8.0f, 20.0f, 0.72f * (float) geo.labelHeight);
    // Never above the natural size, so a low strip whose natural size is already under the
    // readable limit can still show its labels.
    const float smallest = std::min (minReadableLabelSize, natural);

    // The narrowest room is an inner one; a one-pixel margin keeps the glyphs off its edges.
    const auto room = (float) getLabelBounds (geo, 1, width, geo.labelHeight).getWidth() - 1.0f;

    // Without a measuring function the natural size is taken as it is; without room the size is 0,
    // which paint takes as no labels at all.
    if (room <= 0.0f || widestLabel == nullptr)
        return { widestLabel == nullptr ? natural : 0.0f, true };

    constexpr float probeSize = 100.0f;
    const auto sizeThatFits = [&] (bool flat)
    {
        const auto perPixel = widestLabel (probeSize, flat) / probeSize;
        return perPixel > 0.0f ? std::min (natural, room / perPixel) : natural;
    };

    // The longer names are tried first, standing for all twelve. If they would get too small, they
    // are left out and the single letters are measured alone.
    if (const auto all = sizeThatFits (true); all >= smallest)
        return { all, true };

    if (const auto naturals = sizeThatFits (false); naturals >= smallest)
        return { naturals, false };

    return { 0.0f, false };
}

ChromaticStrip::LabelFit ChromaticStrip::getLabelFit() const
{
    const auto geo = getGeometry (getWidth(), getHeight(), isGlowEnabled());

    return fitLabels (geo, getWidth(), [this] (float size, bool flat)
    {
        const auto font = fontForNameOrNoteFont (fontName, size, 400);
        float widest = 0.0f;
        // Each call measures one kind only: names longer than one character when flat is set,
        // single letters otherwise.
        for (int pc = 0; pc < 12; ++pc)
            if ((getNoteName (pc).length() > 1) == flat)
                widest = std::max (widest, font.getStringWidthFloat (getNoteName (pc)));
        return widest;
    });
}

bool ChromaticStrip::isLit (int pitchClass) const
{
    // The root lights up even when the list lacks it. Numbers are compared as they stand, and
    // paint asks for 0 to 11 only, so other values light nothing.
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
        // Cutting the lit cells out of the clip keeps the glow off their faces, so it shows only
        // around them. The saved state ends with this block, which gives the labels the full clip
        // again.
        for (const auto& r : litRects)
            g.excludeClipRegion (r.toNearestInt());

        glow.setCacheArea ({ 0, 0, w, h }, nint (0.35f * geo.cellHeight));
        glow.configure (accent, geo.cellHeight);
        glow.render (g, litCells);
    }

    const auto fit = getLabelFit();

    if (fit.fontSize <= 0.0f)
        return;

    const auto font = fontForNameOrNoteFont (fontName, fit.fontSize, 400);
    g.setColour (ThemePalette::textMuted);
    g.setFont (font);

    for (int pc = 0; pc < 12; ++pc)
    {
        const auto name = getNoteName (pc);
        if (! fit.showFlats && name.length() > 1)
            continue;

        // A name that fits below its cell is centred there, as it always was; only a wider one
        // takes the gaps beside the cell.
        const juce::Rectangle<int> cell ((int) geo.cellX (pc), h - geo.labelHeight, (int) geo.cellWidth, geo.labelHeight);
        // In a 20-pixel cell, a name 18 wide stays within the cell, while one 22 wide gets the
        // wider label bounds.
        const auto room = font.getStringWidthFloat (name) <= (float) cell.getWidth() ? cell : getLabelBounds (geo, pc, w, h);
        g.drawText (name, room, juce::Justification::centred, false);
    }
}
