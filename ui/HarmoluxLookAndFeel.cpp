/*
 * Paints stock JUCE controls from the shared ThemePalette and picks their fonts. applyPalette
 * copies the palette into JUCE's colour ids and then captures the theme; some painters read those
 * ids back through findColour, so a component can override them, while others take ThemePalette
 * values directly. Since the palette and scale are shared state, the menu, tooltip and alert code
 * calls putThemeInForce before it measures or paints. Measuring and painting go through common
 * helpers such as layOutTooltip, which keeps a tooltip's window and its text in step. Title bar
 * buttons are components of their own that read the palette as they paint.
 */
#include "ui/HarmoluxLookAndFeel.h"

#include "ui/FontRegistry.h"
#include "ui/LabelContrast.h"
#include "ui/SymbolText.h"
#include "ui/ThemePalette.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
    // Multiplied into a colour's own alpha, so a colour that is already translucent fades further:
    // 0.5 becomes 0.2.
    constexpr float disabledAlpha = 0.4f;
    // Both the track and the knob are centred from this height. The 13 px knob with 2 px above and
    // below fills it exactly, so change the three together.
    constexpr int toggleTrackHeight = 17;
    // Text height and wrap width are for scale 1 and are multiplied by scale() where they are
    // used; the corner radius is used as it is.
    constexpr float tooltipTextHeight = 13.0f, tooltipWrapWidth = 360.0f, tooltipCorner = 4.0f;
    // Padding is in whole unscaled pixels. getTooltipBounds adds it on both sides, and drawTooltip
    // gets it back by centring the text rather than by reading these values.
    constexpr int tooltipPadX = 8, tooltipPadY = 5;
    // Selected text keeps the theme's text colour on a tint of the accent that it stays readable on.
    constexpr float textSelectionAlpha = 0.32f;

    // A scale that is NaN, infinite, zero or negative falls back to 1, so it can't reach font
    // heights or the combo arrow's geometry.
    float scale()
    {
        const float s = ThemePalette::uiScale;
        return (std::isfinite (s) && s > 0.0f) ? s : 1.0f;
    }

    // Uses JUCE's placeholder name for the default sans face instead of a real family.
    // getTypefaceForFont swaps in defaultSansName when the face is looked up, so this text follows
    // the interface font chosen in applyPalette. The height is not scaled here.
    juce::Font defaultSansFont (float height)
    {
        return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::plain);
    }

    enum TitleButtonType
    {
        minimiseType = 1,
        maximiseType = 2,
        closeType = 4
    };
}

// The fonts are loaded before a default name is set. applyPalette then chooses the name again,
// preferring the interface font if one is set, and captures the theme, so getTheme has a captured
// theme as soon as construction ends.
HarmoluxLookAndFeel::HarmoluxLookAndFeel()
{
    FontRegistry::getInstance().loadFonts();
    defaultSansName = getSansFamilyName();
    setDefaultSansSerifTypefaceName (defaultSansName);
    applyPalette();
}

// Adopts whatever palette is in force at the time of the call, so the wanted theme must already be
// in place. The order inside matters: the colour scheme comes first, because setting it makes JUCE
// refill its colour ids, which would wipe out the individual colours set below it.
void HarmoluxLookAndFeel::applyPalette()
{
    using namespace ThemePalette;

    // An empty interface font name means no choice was made, and the sans family is used. The name
    // goes both into the field that getTypefaceForFont reads and into JUCE's own default, which
    // serves its fallback lookup.
    defaultSansName = getInterfaceFontName().isNotEmpty() ? getInterfaceFontName() : getSansFamilyName();
    setDefaultSansSerifTypefaceName (defaultSansName);

    // The entries are positional: window, widget and menu background, outline, default text,
    // default fill, highlighted text, highlighted fill, menu text. Swapping two of them still
    // compiles but recolours each control that relies on the scheme.
    setColourScheme ({ windowBackground, controlBackground, popupBackground, outline, text, accent,
                       juce::Colour (0xFFFFFFFFu), accent, text });

    setColour (juce::TextButton::buttonColourId, controlBackground);
    // On and off share one colour, and drawButtonBackground does not look at the toggle state, so
    // a toggled text button looks like an untoggled one unless it sets its own colours.
    setColour (juce::TextButton::textColourOffId, textSecondary);
    setColour (juce::TextButton::textColourOnId, textSecondary);
    setColour (juce::ToggleButton::textColourId, textSecondary);
    setColour (juce::ToggleButton::tickColourId, accent);
    setColour (juce::ToggleButton::tickDisabledColourId, disabled);
    setColour (juce::Slider::backgroundColourId, outline);
    setColour (juce::Slider::trackColourId, accent);
    setColour (juce::Slider::thumbColourId, text);
    setColour (juce::Slider::textBoxTextColourId, textSecondary);
    // A transparent box and outline let the slider's value text sit directly on whatever is behind
    // it.
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::backgroundColourId, fieldBackground);
    setColour (juce::ComboBox::outlineColourId, fieldOutline);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::arrowColourId, textFaint);
    setColour (juce::ListBox::backgroundColourId, popupBackground);
    setColour (juce::ListBox::outlineColourId, outline);
    setColour (juce::TextEditor::backgroundColourId, controlBackground);
    setColour (juce::TextEditor::outlineColourId, outline);
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::PopupMenu::backgroundColourId, popupBackground);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, highlightBackground);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedTextColourId, text);
    setColour (juce::Label::textColourId, text);
    // JUCE's own tab outlines are hidden; the line under the tabs comes from
    // drawTabAreaBehindFrontButton.
    setColour (juce::TabbedButtonBar::tabOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TabbedComponent::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ScrollBar::thumbColourId, textMuted);
    setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, keyDownOverlay);
    setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, keyHoverOverlay);
    // The keys and their separators have fixed colours, so the keyboard looks the same in each
    // theme; the pressed and hover overlays above do follow the palette.
    setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xFFE0E0E0u));
    setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xFF1A1A1Au));
    setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colour (0xFF8A8A8Cu));

    // Left to the colour scheme, selected text would be white on the accent whatever the theme,
    // and tooltips would be the accent itself.
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha (textSelectionAlpha));
    setColour (juce::TextEditor::highlightedTextColourId, text);
    setColour (juce::TooltipWindow::backgroundColourId, overlayBackground);
    setColour (juce::TooltipWindow::textColourId, text);
    setColour (juce::TooltipWindow::outlineColourId, overlayOutline);
    setColour (juce::AlertWindow::backgroundColourId, popupBackground);
    setColour (juce::AlertWindow::textColourId, text);
    setColour (juce::AlertWindow::outlineColourId, overlayOutline);

    // Captured from the same palette that was just copied, so after putThemeInForce the colour ids
    // and the direct ThemePalette reads belong to one theme.
    theme = ThemeState::capture();
}

// Const because it changes the shared theme state and not this object. Nothing puts the previous
// theme back afterwards: this look's theme stays in force when the caller returns.
void HarmoluxLookAndFeel::putThemeInForce() const
{
    theme.applyIfDifferent();
}

// Resolves a font in three steps: the default sans placeholder becomes defaultSansName, the
// registry is asked for an embedded face of that name and style, and if it has none JUCE's normal
// lookup gets the original font.
juce::Typeface::Ptr HarmoluxLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    auto name = font.getTypefaceName();
    if (name == juce::Font::getDefaultSansSerifFontName())
        name = defaultSansName;

    if (auto face = FontRegistry::getInstance().findEmbeddedTypeface (name, font.getTypefaceStyle()))
        return face;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

// With no outline object JUCE draws no focus ring around components. Text editors still show focus
// through drawTextEditorOutline.
std::unique_ptr<juce::FocusOutline> HarmoluxLookAndFeel::createFocusOutlineForComponent (juce::Component&)
{
    return nullptr;
}

void HarmoluxLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                         bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                         bool isMouseOver, bool isMouseDown)
{
    const float alpha = (isMouseOver || isMouseDown) ? 0.7f : 0.4f;
    g.setColour (ThemePalette::textMuted.withAlpha (alpha));

    juce::Rectangle<float> thumb;
    if (isScrollbarVertical)
    {
        // The thumb is at most 6 px thick and centred across the bar. At the default width of 8
        // that leaves 1 px on each side; a bar thinner than 6 px is filled from side to side.
        const float t = (float) std::min (6, width);
        thumb = { (float) x + ((float) width - t) * 0.5f, (float) thumbStartPosition, t, (float) thumbSize };
    }
    else
    {
        const float t = (float) std::min (6, height);
        thumb = { (float) thumbStartPosition, (float) y + ((float) height - t) * 0.5f, (float) thumbSize, t };
    }

    // Half the thickness as corner radius gives fully round ends in either orientation.
    const float thickness = isScrollbarVertical ? thumb.getWidth() : thumb.getHeight();
    g.fillRoundedRectangle (thumb, thickness * 0.5f);
}

int HarmoluxLookAndFeel::getDefaultScrollbarWidth()
{
    return 8;
}

// At rest just the outline is drawn and the parent shows through. The fill appears on hover or
// press, and the colour JUCE passes in is ignored in favour of the palette.
void HarmoluxLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const bool enabled = button.isEnabled();

    if (enabled && (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted))
    {
        // Down is tested first, so a button that is both hovered and pressed gets the stronger 0.9
        // fill.
        g.setColour (ThemePalette::controlBackground.withAlpha (shouldDrawButtonAsDown ? 0.9f : 0.5f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 1.5f);
    }

    g.setColour (ThemePalette::outline.withMultipliedAlpha (enabled ? 1.0f : disabledAlpha));
    // The half pixel inset puts the 1 px stroke on whole pixels: at width 100 it runs from 0.5 to
    // 99.5 and covers columns 0 and 99. The max calls keep a button smaller than 1 px from giving
    // a negative size.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 1.5f, 1.0f);
}

// The text takes 60% of the button height up to a scaled limit. At scale 1 a 20 px button gets 12
// px text, while a 30 px one would get 18 and is held at 14.
juce::Font HarmoluxLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return getInterfaceFont (std::min (0.6f * (float) buttonHeight, 14.0f * scale()), 500);
}

// Centres the track vertically: a height of 25 puts its top at 4. A button lower than the track
// gets a negative top, so the track sticks out equally above and below.
juce::Rectangle<float> HarmoluxLookAndFeel::getToggleTrackBounds (int height)
{
    const float t = (float) (height - toggleTrackHeight) * 0.5f;
    return { 4.0f, t, 30.0f, (float) toggleTrackHeight };
}

// Uses the same vertical offset as the track, plus 2 px. The track spans x 4 to 34; the knob spans
// 6 to 19 when off and 19 to 32 when on, which leaves 2 px at the end it rests against.
juce::Rectangle<float> HarmoluxLookAndFeel::getToggleKnobBounds (int height, bool on)
{
    const float t = (float) (height - toggleTrackHeight) * 0.5f;
    return { on ? 19.0f : 6.0f, t + 2.0f, 13.0f, 13.0f };
}

// 60% of the height, at most 13: a height of 20 gives 12, and 25 would give 15 but is held at 13.
float HarmoluxLookAndFeel::getToggleTextHeight (int height)
{
    return std::min (0.6f * (float) height, 13.0f);
}

// Paints back to front: track, track edge, knob, knob edge, label. The shared alpha is multiplied
// into each colour, so a disabled switch fades as a whole, and hover brightening is skipped for
// it.
void HarmoluxLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                            bool shouldDrawButtonAsHighlighted, bool)
{
    const int w = button.getWidth();
    const int h = button.getHeight();
    const bool enabled = button.isEnabled();
    const bool on = button.getToggleState();
    const float alpha = enabled ? 1.0f : disabledAlpha;

    const auto track = getToggleTrackBounds (h);
    auto trackColour = on ? ThemePalette::accentMark : ThemePalette::switchTrackOff;
    if (shouldDrawButtonAsHighlighted && enabled)
        trackColour = trackColour.brighter (0.08f);

    g.setColour (trackColour.withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (track, 4.0f);

    if (! on)
    {
        g.setColour (ThemePalette::disabled.withMultipliedAlpha (alpha));
        // One pixel less than the 30 by 17 track in each direction, so the stroke, shifted by half
        // a pixel, stays inside the fill. The knob's 12 by 12 edge below follows the same rule for
        // its 13 px square.
        g.drawRoundedRectangle (track.getX() + 0.5f, track.getY() + 0.5f, 29.0f, 16.0f, 4.0f, 1.0f);
    }

    const auto knob = getToggleKnobBounds (h, on);
    g.setColour (juce::Colours::white.withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (knob, 3.0f);

    if (! on)
    {
        g.setColour (ThemePalette::outline.withMultipliedAlpha (alpha));
        g.drawRoundedRectangle (knob.getX() + 0.5f, knob.getY() + 0.5f, 12.0f, 12.0f, 3.0f, 1.0f);
    }

    // The label colour is looked up through the button, so one button can override it; the switch
    // colours come straight from the palette.
    g.setColour (button.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (alpha));
    g.setFont (defaultSansFont (getToggleTextHeight (h)));
    // Text starts 6 px right of the track's end at 34. A button narrower than 40 px gets an empty
    // text area instead of a negative one.
    g.drawText (button.getButtonText(), juce::Rectangle<int> (40, 0, std::max (w - 40, 0), h),
                juce::Justification::centredLeft, true);
}

void HarmoluxLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 1.0f);
}

void HarmoluxLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child of the editor, so the accent outline stays
    // while focus is inside it.
    const bool focused = editor.hasKeyboardFocus (true);
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                            : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max ((float) width - 1.0f, 0.0f), std::max ((float) height - 1.0f, 0.0f),
                            1.0f, focused ? 1.5f : 1.0f);
}

void HarmoluxLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                              const juce::PopupMenu::Options&)
{
    // A menu is a window of its own: it paints before its items, with this look's theme.
    putThemeInForce();
    // Looked up on this look itself, so it is the value applyPalette stored, not an override set
    // on a component.
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

void HarmoluxLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                             bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                             bool, const juce::String& text, const juce::String&,
                                             const juce::Drawable*, const juce::Colour* textColour)
{
    putThemeInForce();

    const int x = area.getX();
    const int y = area.getY();
    const int w = area.getWidth();
    const int h = area.getHeight();

    if (isSeparator)
    {
        // The line is inset 4 px at each end, so 9 px is the smallest width that leaves at least
        // one pixel to draw.
        if (w >= 9)
        {
            g.setColour (ThemePalette::outline);
            g.fillRect (x + 4, y + h / 2 - 1, w - 8, 1);
        }
        return;
    }

    // The row is filled even when it is not highlighted, then the text and the tick are painted
    // over it.
    g.setColour (isHighlighted ? ThemePalette::highlightBackground : ThemePalette::popupBackground);
    g.fillRect (area);

    // A colour given for the item wins over both the active and the inactive colour, so such an
    // item does not turn muted when it is inactive.
    const auto colour = textColour != nullptr ? *textColour
                                              : (isActive ? ThemePalette::text : ThemePalette::textMuted);
    g.setColour (colour);
    g.setFont (getInterfaceFont (14.0f, 400));
    g.drawText (text, juce::Rectangle<int> (x + 12, y, std::max (w - 24, 0), h), juce::Justification::centredLeft, true);

    if (isTicked)
    {
        // The tick is a dot inside a square at the row's right end, with 6 px around it. For a row
        // 200 wide and 24 high it is 12 px across and starts at x + 182. Rows of 12 px or less get
        // no dot.
        const float d = (float) (h - 12);
        if (d > 0.0f)
        {
            g.setColour (ThemePalette::accentMark);
            g.fillEllipse ((float) (x + w - h + 6), (float) (y + 6), d, d);
        }
    }
}

juce::Font HarmoluxLookAndFeel::getPopupMenuFont()
{
    // Asked for while a menu is built, when any instance's scale may be in force.
    putThemeInForce();
    return getInterfaceFont (14.0f * scale(), 500);
}

// Takes the scale as an argument, so the result depends on its inputs alone. For 100 by 25 at
// scale 1, left is 84 and top is 10, giving (84, 10), (92, 10) and (88, 15), with 8 px free on the
// right.
std::array<juce::Point<float>, 3> HarmoluxLookAndFeel::getComboArrow (int width, int height, float s)
{
    const float left = (float) width - 16.0f * s;
    const float top = ((float) height - 5.0f * s) * 0.5f;
    return { juce::Point<float> { left, top }, { left + 8.0f * s, top }, { left + 4.0f * s, top + 5.0f * s } };
}

// The button rectangle JUCE passes is ignored; the arrow is placed from the box's own size.
// Colours are looked up through the box, so a single box can override them.
void HarmoluxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 4.0f, 1.0f);

    const auto corners = getComboArrow (width, height, scale());
    juce::Path arrow;
    arrow.addTriangle (corners[0], corners[1], corners[2]);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrow);
}

// 70% of the box height up to a scaled limit: at scale 1 a 20 px box gets 14 px text, and a 30 px
// box is held at 15 instead of 21.
juce::Font HarmoluxLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return getInterfaceFont (std::min (0.7f * (float) box.getHeight(), 15.0f * scale()), 500);
}

// Keeps just the height of the label's own font; its family and style are replaced by the
// interface font. No scale is applied here, so whoever sets the label's font decides the final
// size.
juce::Font HarmoluxLookAndFeel::getLabelFont (juce::Label& label)
{
    return getInterfaceFont (label.getFont().getHeight(), 500);
}

juce::Font HarmoluxLookAndFeel::getTooltipFont()
{
    return getInterfaceFont (tooltipTextHeight * scale(), 400);
}

// The font and the wrap width depend on the scale in force, so a caller has to put its theme in
// force first, as both tooltip methods do. The first baseline lies at y = 0, which puts glyph tops
// at negative y; callers must use the bounding box's origin as well as its size.
juce::GlyphArrangement HarmoluxLookAndFeel::layOutTooltip (const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (getTooltipFont(), SymbolText::withStandIns (text.trim()), 0.0f, 0.0f, tooltipWrapWidth * scale(),
                             juce::Justification::left);
    return glyphs;
}

juce::Rectangle<int> HarmoluxLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                            juce::Rectangle<int> parentArea)
{
    putThemeInForce();

    // Starting at 0 with a count of -1 covers the whole arrangement, and true counts whitespace.
    // drawTooltip measures in the same way, so the two sizes agree.
    const auto textBox = layOutTooltip (tipText).getBoundingBox (0, -1, true);
    // Rounded up before padding so that a fraction of a pixel is not cut off: a text box of 100.2
    // by 15 becomes a window of 117 by 25.
    const auto w = (int) std::ceil (textBox.getWidth()) + 2 * tooltipPadX;
    const auto h = (int) std::ceil (textBox.getHeight()) + 2 * tooltipPadY;

    // Below and right of the pointer, or on the other side of it past the middle of the area.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6,
                                 w, h)
        .constrainedWithin (parentArea);
}

void HarmoluxLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    putThemeInForce();

    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, tooltipCorner);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // Pulled in by half the stroke so the 1 px border falls inside the window.
    g.drawRoundedRectangle (bounds.reduced (0.5f), tooltipCorner, 1.0f);

    auto glyphs = layOutTooltip (text);
    const auto textBox = glyphs.getBoundingBox (0, -1, true);
    // Subtracting the box's origin cancels the offset left by the layout. With a height of 25 and
    // a text box 15 high starting at -10, the shift is 5 + 10 = 15, which centres the text.
    glyphs.moveRangeOfGlyphs (0, -1, ((float) width - textBox.getWidth()) * 0.5f - textBox.getX(),
                              ((float) height - textBox.getHeight()) * 0.5f - textBox.getY());
    g.setColour (findColour (juce::TooltipWindow::textColourId));
    SymbolText::draw (g, glyphs);
}

// The theme goes in force before JUCE builds the window, since building it measures text with this
// look's fonts. setLookAndFeel takes no ownership, so this look must outlive the window or be
// detached from it first.
juce::AlertWindow* HarmoluxLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                           const juce::String& button1, const juce::String& button2,
                                                           const juce::String& button3, juce::MessageBoxIconType iconType,
                                                           int numButtons, juce::Component* associatedComponent)
{
    putThemeInForce();
    auto* alert = juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                           numButtons, associatedComponent);

    // The window would otherwise wear the process-wide default look, whichever look made it.
    if (alert != nullptr)
        alert->setLookAndFeel (this);
    return alert;
}

void HarmoluxLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                        const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
{
    // An alert is a window of its own: it paints before its buttons, with this look's theme.
    putThemeInForce();
    juce::ignoreUnused (textArea);

    constexpr float cornerSize = 4.0f;
    const auto bounds = alert.getLocalBounds().reduced (1);
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The 2 px stroke is centred on the window's edge, so just its inner pixel shows. The fill
    // painted next starts 1 px in and meets that line without covering it.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    // The window keeps a column of this width for the icon beside the text.
    constexpr int iconColumn = 80;
    // Without an icon the text begins at the card's left edge; the icon branch moves it right by
    // the icon column.
    auto textLeft = bounds.getX();

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // A small sign inside the card, in the theme's accent, in place of JUCE's large cut-off one.
        const auto warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
        // The sign starts 22 px into the card and is 36 px wide, ending at 58. That leaves 22 px
        // before the text, so it is centred in the 80 px column.
        const juce::Rectangle<float> sign ((float) bounds.getX() + 22.0f, (float) bounds.getY() + 26.0f, 36.0f, 36.0f);
        g.setColour (ThemePalette::accent.withAlpha (0.85f));
        if (warning)
        {
            juce::Path triangle;
            triangle.addTriangle (sign.getCentreX(), sign.getY(), sign.getRight(), sign.getBottom(), sign.getX(), sign.getBottom());
            g.fillPath (triangle.createPathWithRoundedCorners (3.0f));
        }
        else
        {
            g.fillEllipse (sign);
        }

        // The question mark serves as the fallback for each type that is neither a warning nor
        // information.
        const auto character = warning ? "!" : alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
        g.setColour (LabelContrast::textColourOn (ThemePalette::accent, juce::Colours::white));
        g.setFont (juce::Font (22.0f, juce::Font::bold));
        // Trimming 8 px from the top moves the warning's mark down by 4 px, into the wider part of
        // the triangle. The circle needs no such shift.
        g.drawText (character, sign.withTrimmedTop (warning ? 8.0f : 0.0f), juce::Justification::centred, false);
        textLeft += iconColumn;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    const juce::Rectangle<int> textBounds (textLeft, 30, bounds.getWidth(), bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    layout.draw (g, textBounds.toFloat());
}

// Handles the plain horizontal style and hands the others to JUCE. With x 10, width 100, y 0,
// height 20 and a position of 60, the track lies at y 8.5 to 11.5, its filled part is 50 px long
// and the thumb spans 55 to 65.
void HarmoluxLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float minSliderPos, float maxSliderPos,
                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                style, slider);
        return;
    }

    const float c = (float) y + (float) height * 0.5f;
    const float left = (float) x;
    const float right = (float) (x + width);
    // Clamping keeps the filled part from getting a negative width and the thumb's centre on the
    // track. At either end half the thumb still reaches 5 px past it.
    const float p = juce::jlimit (left, right, sliderPos);

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillRoundedRectangle (left, c - 1.5f, right - left, 3.0f, 1.5f);

    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.fillRoundedRectangle (left, c - 1.5f, p - left, 3.0f, 1.5f);

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (p - 5.0f, c - 5.0f, 10.0f, 10.0f);
}

// Paints the bar alone: the window's title and icon are not drawn, and the buttons paint
// themselves.
void HarmoluxLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics& g, int w, int h,
                                                      int, int, const juce::Image*, bool)
{
    g.setColour (ThemePalette::barBackground);
    g.fillRect (0, 0, w, h);
}

juce::Button* HarmoluxLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // Handed over as a raw pointer; JUCE's document window keeps the button and deletes it.
    return new TitleBarButton (buttonType);
}

void HarmoluxLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool)
{
    const bool front = button.isFrontTab();
    const auto area = button.getTextArea();

    // The front tab is tested first, so hovering changes the text colour of the tabs behind it and
    // leaves the front one alone.
    g.setColour (front ? ThemePalette::text : (isMouseOver ? ThemePalette::textSecondary : ThemePalette::textMuted));
    g.setFont (defaultSansFont (15.0f));
    g.drawText (button.getButtonText(), area, juce::Justification::centred, false);

    if (front)
    {
        g.setColour (ThemePalette::accentMark);
        // The marker takes the bottom 2 px of the text area, not of the whole button, so it is as
        // wide as the area the label is centred in.
        g.fillRect (area.getX(), area.getBottom() - 2, area.getWidth(), 2);
    }
}

// Left empty so that whatever lies behind the bar shows through.
void HarmoluxLookAndFeel::drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&)
{
}

// Draws a single 1 px line along the bottom edge, which suits tabs placed above their content. The
// colour comes from the palette because the tab outline id is set to transparent.
void HarmoluxLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h)
{
    if (bar.getWidth() <= 0)
        return;

    g.setColour (ThemePalette::outline);
    g.fillRect (0, h - 1, w, 1);
}

// Each button gets the same component name, so tell them apart by getButtonType.
TitleBarButton::TitleBarButton (int type)
    : juce::Button ("titleButton"),
      buttonType (type)
{
}

// Lays everything out in proportion to the button. At 30 by 30 the hover plate is inset by 4.8 and
// is 20.4 px across, and the symbol's box starts at 10.8 and is 8.4 px across.
void TitleBarButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool active = shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown;
    const bool isClose = buttonType == closeType;

    if (active)
    {
        const float inset = 0.16f * w;
        g.setColour (isClose ? ThemePalette::indicator : ThemePalette::raisedBackground);
        g.fillRoundedRectangle (inset, inset, std::max (w - 2.0f * inset, 0.0f), std::max (h - 2.0f * inset, 0.0f), 3.0f);
    }

    // White is used just for the close symbol on its hover plate; at rest it has the same colour
    // as the others.
    g.setColour (isClose && active ? juce::Colours::white : ThemePalette::textSecondary);

    // 0.72 is twice the 0.36 inset, which keeps the box centred; change both numbers together.
    const juce::Rectangle<float> box (0.36f * w, 0.36f * h, std::max (w - 0.72f * w, 0.0f), std::max (h - 0.72f * h, 0.0f));

    if (isClose)
    {
        g.drawLine (box.getX(), box.getY(), box.getRight(), box.getBottom(), 1.4f);
        g.drawLine (box.getX(), box.getBottom(), box.getRight(), box.getY(), 1.4f);
    }
    else if (buttonType == minimiseType)
    {
        g.drawLine (box.getX(), box.getCentreY(), box.getRight(), box.getCentreY(), 1.4f);
    }
    else
    {
        // Reached by the maximise type and by any value that is neither close nor minimise.
        g.drawRoundedRectangle (box, 1.0f, 1.2f);
    }
}
