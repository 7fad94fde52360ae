/*
 * Draws three controls and handles their state: a button with optional dot, icon, text and
 * dropdown arrow, a row of exclusive segments, and an on/off switch. Setters store a value and ask
 * for a repaint, and painting reads that state afresh. For the button, one layout function
 * supplies both the preferred width and the painted positions, so measuring and drawing agree. The
 * segments and the switch update their state before calling onChange; a mouse release reports a
 * change every time, a setter only when told to notify. Only the button's content follows the
 * global interface scale.
 */
#include "ui/Buttons.h"

#include "ui/ButtonIcons.h"
#include "ui/FontRegistry.h"
#include "ui/LabelContrast.h"
#include "ui/ThemePalette.h"

#include <cmath>

namespace
{
    // 102 of 255, or 40 percent; the dot of a disabled button is faded by the same share.
    constexpr juce::uint8 disabledInkAlpha = 0x66;

    int nint (float x)
    {
        return juce::roundToInt (x);
    }

    float scaleFactor()
    {
        // Read at each call, so a new scale shows at the next layout or paint. NaN, infinity, zero
        // and negative values fall back to 1, which keeps font sizes and widths usable.
        const float s = ThemePalette::uiScale;
        return (std::isfinite (s) && s > 0.0f) ? s : 1.0f;
    }

    juce::Rectangle<float> insetOutline (float w, float h)
    {
        // A one-unit line is centred on its path, so a path half a unit inside the edge fills
        // exactly the outermost pixel row. A width of 100 gives a path from 0.5 to 99.5. Sizes
        // below 1 become zero, never negative.
        return { 0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f) };
    }
}

//==============================================================================
IconTextButton::IconTextButton (const juce::String& buttonText)
    : juce::TextButton (buttonText)
{
    // A click presses the button and leaves the keys where they were (the on-screen keyboard
    // playing computer-keyboard notes, a text field); Tab still reaches it.
    setMouseClickGrabsKeyboardFocus (false);
}

void IconTextButton::setIcon (ButtonIcon newIcon)
{
    // A value cast from outside the list reads as the nearest icon.
    icon = (ButtonIcon) juce::jlimit ((int) iconNone, numButtonIcons - 1, (int) newIcon);
    repaint();
}

void IconTextButton::setStyle (ButtonStyle newStyle)
{
    // Clamped as in setIcon, so numButtonStyles itself is never stored here; the switches below
    // name it only to cover the whole enum.
    style = (ButtonStyle) juce::jlimit ((int) buttonStylePrimary, numButtonStyles - 1, (int) newStyle);
    repaint();
}

void IconTextButton::setIconOnly (bool shouldBeIconOnly)
{
    iconOnly = shouldBeIconOnly;
    repaint();
}

void IconTextButton::setCompact()
{
    compact = true;
    repaint();
}

void IconTextButton::setShowsDropdownArrow()
{
    dropdownArrow = true;
    repaint();
}

void IconTextButton::setDashedOutline()
{
    // Has an effect only in the field style, the one whose background looks at this flag.
    dashedOutline = true;
    repaint();
}

void IconTextButton::setDotColour (juce::Colour colour)
{
    // The colour with ARGB 0 means no dot. One with zero alpha but other bits set still counts as
    // a dot and takes up its space in the layout.
    if (colour != dotColour)
    {
        dotColour = colour;
        repaint();
    }
}

juce::String IconTextButton::getShownText() const
{
    return iconOnly ? juce::String() : getButtonText();
}

juce::Font IconTextButton::getContentFont() const
{
    const float s = scaleFactor();
    // Used for measuring and for drawing alike; a different font in either place would put the
    // text and the arrow out of line.
    return compact ? getNoteFont (11.5f * s, 500) : getInterfaceFont (14.0f * s, 500);
}

IconTextButton::ContentLayout IconTextButton::getContentLayout (int width, int height) const
{
    const float s = scaleFactor();
    const auto shownText = getShownText();
    const bool hasIcon = icon != iconNone;
    const bool hasDot = dotColour.getARGB() != 0;

    // Parts run left to right as dot, icon, gap, text, arrow, and a missing part takes no width.
    // At scale 1, an icon with 40 units of text adds up to 12 + 8 + 40 = 60; in a width of 100
    // that gives x0 = 20 and textX = 40. A dot adds 14, moving x0 to 13 and textX to 47.
    ContentLayout l {};
    l.textWidth = shownText.isEmpty() ? 0.0f : getContentFont().getStringWidthFloat (shownText);
    l.iconWidth = hasIcon ? 12.0f * s : 0.0f;
    l.iconGap = (hasIcon && shownText.isNotEmpty()) ? 8.0f * s : 0.0f;
    l.dotBlock = hasDot ? 14.0f * s : 0.0f;
    l.arrowBlock = dropdownArrow ? 13.0f * s : 0.0f;

    const float sum = l.dotBlock + l.iconWidth + l.iconGap + l.textWidth + l.arrowBlock;
    // Negative when the content is wider than the button, which then overhangs equally on both
    // sides.
    l.x0 = ((float) width - sum) * 0.5f;
    l.cy = (float) height * 0.5f;
    l.textX = l.x0 + l.dotBlock + l.iconWidth + l.iconGap;
    return l;
}

int IconTextButton::getPreferredWidth() const
{
    const float s = scaleFactor();
    // Width 0 makes the positions meaningless, but only the part widths are read here.
    const auto l = getContentLayout (0, getHeight());
    const bool hasText = getShownText().isNotEmpty();
    const float margin = style == buttonStyleField ? (hasText ? 20.0f : 16.0f) * s : 26.0f * s;

    // Margin and content are rounded separately, so the result can differ by a pixel from rounding
    // their sum. The 60-unit example above needs 26 + 60 = 86 in a primary button and 20 + 60 = 80
    // in a field one.
    return nint (margin) + nint (l.iconWidth + l.dotBlock + l.iconGap + l.textWidth + l.arrowBlock);
}

void IconTextButton::paintBackground (juce::Graphics& g, bool highlighted, bool down)
{
    using namespace ThemePalette;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool enabled = isEnabled();

    // A disabled button looks the same whatever the mouse does.
    if (! enabled)
        highlighted = down = false;

    switch (style)
    {
        case buttonStylePrimary:
        {
            // Pressed is tested before highlighted, since both flags can be set at once; the other
            // styles favour it in the same way.
            auto fill = accent;
            if (! enabled)
                fill = accent.withAlpha (disabledInkAlpha);
            else if (down)
                fill = accent.darker (0.12f);
            else if (highlighted)
                fill = accent.brighter (0.08f);

            g.setColour (fill);
            g.fillRoundedRectangle (0.0f, 0.0f, w, h, 1.5f);
            break;
        }

        case buttonStyleSecondary:
        case buttonStyleAccent:
            // At rest these two styles paint no fill, so whatever lies behind the button shows
            // inside the outline.
            if (down || highlighted)
            {
                g.setColour (controlBackground.withAlpha (down ? 0.9f : 0.5f));
                g.fillRoundedRectangle (0.0f, 0.0f, w, h, 1.5f);
            }

            g.setColour (style == buttonStyleAccent ? accentMark : outline);
            g.drawRoundedRectangle (insetOutline (w, h), 1.5f, 1.0f);
            break;

        case buttonStyleField:
        case numButtonStyles:
        {
            g.setColour (fieldBackground);
            g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

            if (down || highlighted)
            {
                // Laid over the field colour rather than replacing it, so the state tint blends
                // with the fill below.
                g.setColour (selectedBackground.withAlpha (down ? 0.9f : 0.5f));
                g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
            }

            juce::Path border;
            border.addRoundedRectangle (insetOutline (w, h), 4.0f);

            if (dashedOutline)
            {
                const float dashes[] = { 3.0f, 3.0f };
                juce::Path dashed;
                // Produces the outlines of the dashes, three units on and three off, which is why
                // the result is filled and not stroked. The last argument is the number of array
                // entries and has to be even.
                juce::PathStrokeType (1.0f).createDashedStroke (dashed, border, dashes, 2);
                g.setColour (buttonOutline);
                g.fillPath (dashed);
            }
            else
            {
                g.setColour (controlOutline);
                g.strokePath (border, juce::PathStrokeType (1.0f));
            }
            break;
        }
    }
}

namespace
{
    // The usual accents read as they are on the bars; one lost there (white, very pale) is
    // shaded as far as text needs, beyond what a mark needs.
    juce::Colour accentStyleInk()
    {
        using namespace ThemePalette;
        if (accentMark == accent)
            return accent;
        return LabelContrast::shadeOn ({ barBackground, fieldBackground }, accent, LabelContrast::minimumRatio);
    }
}

void IconTextButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    using namespace ThemePalette;

    paintBackground (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const float s = scaleFactor();
    const bool enabled = isEnabled();
    const auto shownText = getShownText();

    juce::Colour ink;
    switch (style)
    {
        // Ink is chosen against the plain accent, not the slightly darker or lighter fill of a
        // pressed or highlighted button, so it does not flicker with the mouse.
        case buttonStylePrimary:   ink = LabelContrast::textColourOn (accent, juce::Colours::white); break;
        case buttonStyleAccent:    ink = accentStyleInk(); break;
        case buttonStyleField:     ink = shownText.isNotEmpty() ? ThemePalette::text : ThemePalette::icon; break;
        case buttonStyleSecondary:
        case numButtonStyles:      ink = textSecondary; break;
    }

    if (! enabled)
        ink = ink.withAlpha (disabledInkAlpha);

    const auto l = getContentLayout (getWidth(), getHeight());
    float x = l.x0;

    if (l.dotBlock > 0.0f)
    {
        const float d = 6.0f * s;
        // Scales the dot's own alpha, where the ink's alpha is replaced, so a translucent dot
        // stays proportionally fainter.
        g.setColour (enabled ? dotColour : dotColour.withMultipliedAlpha (0.4f));
        g.fillEllipse (x, l.cy - 3.0f * s, d, d);
        // Only the dot moves x. The text and the arrow take their places from textX, so the icon
        // need not advance it.
        x += l.dotBlock;
    }

    if (icon != iconNone)
    {
        const float o = 12.0f * s;
        drawButtonIcon (g, icon, x, l.cy - 6.0f * s, o, icon == iconDownArrow ? accent : ink);
    }

    if (shownText.isNotEmpty())
    {
        g.setColour (ink);
        g.setFont (getContentFont());
        // The two spare units keep rounding from cutting the last letter: a text 40.6 wide gets a
        // box of 43. The final false turns off the ellipsis.
        g.drawText (shownText, juce::Rectangle<int> (nint (l.textX), 0, nint (l.textWidth + 2.0f), getHeight()),
                    juce::Justification::centredLeft, false);
    }

    if (dropdownArrow)
    {
        // The gap of 6 and the triangle's width of 7 make up the 13 reserved as arrowBlock; change
        // them together.
        const float a = l.textX + l.textWidth + 6.0f * s;
        const float t = l.cy - 1.6f * s;
        juce::Path arrow;
        arrow.addTriangle (a, t, a + 7.0f * s, t, a + 3.5f * s, t + 4.0f * s);
        g.setColour (textFaint);
        g.fillPath (arrow);
    }
}

//==============================================================================
void SegmentedControl::addItem (const juce::String& text)
{
    items.add (text);
    repaint();
}

void SegmentedControl::setSelectedIndex (int index, bool notify)
{
    // Out-of-range values go to the nearest item: with three items, 5 becomes 2 and -1 becomes 0.
    // With no items everything becomes 0, so add the items before choosing one.
    index = index < 0 ? 0 : std::min (index, std::max (items.size() - 1, 0));

    if (index == selectedIndex)
        return;

    // Stored before the callback, so code that reads the selection from onChange sees the new
    // value.
    selectedIndex = index;
    repaint();

    if (notify && onChange)
        onChange (index);
}

void SegmentedControl::setCompactStyle (bool shouldUseMonoText)
{
    // Also the gate for the joined look and the accent selection, which only paintCompact reads.
    compact = true;
    monoText = shouldUseMonoText;
    repaint();
}

void SegmentedControl::setJoinedSegments()
{
    joined = true;
    repaint();
}

void SegmentedControl::setAccentSelection()
{
    accentSelection = true;
    repaint();
}

int SegmentedControl::getIndexAt (int x) const
{
    const int count = items.size();
    if (count == 0)
        return -1;

    const float segmentWidth = (float) getWidth() / (float) count;
    // With no width there is nothing to divide by, so the sign of x picks the first or the last
    // segment.
    if (! (segmentWidth > 0.0f))
        return x <= 0 ? 0 : count - 1;

    // Floor and clamp send positions outside the control to the end segments. With three items in
    // a width of 300, x = 150 gives 1, x = -5 gives 0 and x = 320 gives 2.
    return juce::jlimit (0, count - 1, (int) std::floor ((float) x / segmentWidth));
}

void SegmentedControl::mouseUp (const juce::MouseEvent& e)
{
    // Only x counts, so a release above or below the control still selects. A release on the
    // current segment changes nothing and calls nobody.
    const int index = getIndexAt (e.getPosition().x);

    if (index < 0 || index == selectedIndex)
        return;

    selectedIndex = index;
    repaint();

    if (onChange)
        onChange (index);
}

void SegmentedControl::paint (juce::Graphics& g)
{
    if (compact)
        paintCompact (g);
    else
        paintBoxed (g);
}

void SegmentedControl::paintBoxed (juce::Graphics& g)
{
    using namespace ThemePalette;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 1.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (insetOutline (w, h), 1.0f, 1.0f);

    const int count = items.size();
    if (count == 0)
        return;

    const float segmentWidth = w / (float) count;

    for (int i = 0; i < count; ++i)
    {
        // Two units are left free around each segment: with three items in a width of 300, the
        // second spans 102 to 198.
        const juce::Rectangle<float> segment ((float) i * segmentWidth + 2.0f, 2.0f,
                                              std::max (segmentWidth - 4.0f, 0.0f), std::max (h - 4.0f, 0.0f));
        const bool selected = i == selectedIndex;

        if (selected)
        {
            g.setColour (controlBackground);
            g.fillRect (segment);
        }

        g.setColour (selected ? text : textSecondary);
        g.setFont (getInterfaceFont (14.0f, selected ? 600 : 500));
        g.drawText (items[i], segment, juce::Justification::centred, false);
    }
}

void SegmentedControl::paintCompact (juce::Graphics& g)
{
    using namespace ThemePalette;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (fieldBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (controlOutline);
    g.drawRoundedRectangle (insetOutline (w, h), 4.0f, 1.0f);

    const int count = items.size();
    if (count == 0)
        return;

    g.setFont (monoText ? getNoteFont (11.5f, 500) : getInterfaceFont (12.5f, 500));

    if (! joined)
    {
        // Three units of padding are taken off each side before the split, and x adds the left one
        // back.
        const float segmentWidth = std::max (w - 6.0f, 0.0f) / (float) count;
        const float segmentHeight = std::max (h - 6.0f, 0.0f);

        for (int i = 0; i < count; ++i)
        {
            const float x = (float) i * segmentWidth + 3.0f;
            const bool selected = i == selectedIndex;

            // The fill is one unit smaller than its segment, so this test keeps its sides above
            // zero.
            if (selected && segmentWidth > 1.0f && segmentHeight > 1.0f)
            {
                g.setColour (selectedBackground);
                g.fillRoundedRectangle (x + 0.5f, 3.5f, segmentWidth - 1.0f, segmentHeight - 1.0f, 5.0f);
            }

            g.setColour (selected ? text : textDim);
            g.drawText (items[i], juce::Rectangle<int> (nint (x), 3, nint (segmentWidth), nint (segmentHeight)),
                        juce::Justification::centred, false);
        }

        return;
    }

    const float segmentWidth = std::max (w - 2.0f, 0.0f) / (float) count;
    const float segmentHeight = std::max (h - 2.0f, 0.0f);

    for (int i = 0; i < count; ++i)
    {
        const float x = (float) i * segmentWidth + 1.0f;
        const bool selected = i == selectedIndex;

        if (selected)
        {
            const bool first = i == 0;
            const bool last = i == count - 1;
            juce::Path fill;
            // The four flags round top left, top right, bottom left and bottom right. Only the
            // control's outer corners are curved, to follow the border; a lone item is both first
            // and last and gets all four.
            fill.addRoundedRectangle (x, 1.0f, segmentWidth, segmentHeight, 3.0f, 3.0f, first, last, first, last);
            g.setColour (accentSelection ? accent : selectedBackground);
            g.fillPath (fill);
        }

        // The divider takes the last unit of each segment but the final one. It is drawn after the
        // fill, so it stays visible on the selected segment.
        if (i < count - 1 && segmentHeight > 2.0f)
        {
            g.setColour (separator);
            g.fillRect (x + segmentWidth - 1.0f, 2.0f, 1.0f, segmentHeight - 2.0f);
        }

        // On an accent fill the text is a fixed near-black instead of the theme's text colour.
        g.setColour (selected ? (accentSelection ? juce::Colour (0xFF0A0A0Cu) : text) : textDim);
        g.drawText (items[i], juce::Rectangle<int> (nint (x), 1, nint (segmentWidth), nint (segmentHeight)),
                    juce::Justification::centred, false);
    }
}

//==============================================================================
void ToggleSwitch::setOn (bool shouldBeOn, bool notify)
{
    if (shouldBeOn == on)
        return;

    on = shouldBeOn;
    repaint();

    if (notify && onChange)
        onChange (on);
}

juce::Rectangle<float> ToggleSwitch::getTrackBounds (int width, int height)
{
    // At most 38 by 21, smaller when the control is, and never negative. The track sits at the
    // left and is centred vertically: in 60 by 31 it starts at y = 5.
    const float t = (float) std::max (0, std::min (21, height));
    const float w = (float) std::max (0, std::min (38, width));
    return { 0.0f, ((float) height - t) * 0.5f, w, t };
}

juce::Rectangle<float> ToggleSwitch::getKnobBounds (int width, int height, bool isOn)
{
    const auto track = getTrackBounds (width, height);
    // Two units of track show above and below the knob. For a full-size track the diameter is 17,
    // and x is 2 when off and 38 - 17 - 2 = 19 when on. A height of 4 or less gives an empty knob,
    // which paint then skips.
    const float d = std::max (track.getHeight() - 4.0f, 0.0f);
    const float x = isOn ? track.getWidth() - d - 2.0f : 2.0f;
    return { x, track.getY() + 2.0f, d, d };
}

void ToggleSwitch::paint (juce::Graphics& g)
{
    const auto track = getTrackBounds (getWidth(), getHeight());
    g.setColour (on ? ThemePalette::accentMark : ThemePalette::switchTrackOff);
    g.fillRoundedRectangle (track, track.getHeight() * 0.5f);

    const auto knob = getKnobBounds (getWidth(), getHeight(), on);
    if (knob.isEmpty())
        return;

    g.setColour (juce::Colours::white);
    g.fillEllipse (knob);

    if (! on)
    {
        g.setColour (ThemePalette::outline);
        g.drawEllipse (knob, 1.0f);
    }
}

void ToggleSwitch::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // Letting go outside the control cancels the click. The right and bottom edges count as
    // outside, as pixel positions run from 0 to size - 1.
    if (p.x < 0 || p.y < 0 || p.x >= getWidth() || p.y >= getHeight())
        return;

    on = ! on;
    repaint();

    if (onChange)
        onChange (on);
}
