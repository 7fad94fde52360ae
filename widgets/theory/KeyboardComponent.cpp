/*
 * Paints a piano keyboard from two cached pictures and decides which keys look lit. The lit notes
 * come from the shared keyboard state or, while external notes are active, from that list alone. A
 * paint copies the finished picture; when its key has changed, the picture is first rebuilt from
 * the unlit layer, the lit and hovered white keys, their glow, the black keys with their shadows,
 * and the black keys' glow, in that order. The owner has to call refreshFromFrame regularly,
 * because the base class's timer is stopped.
 */
#include "widgets/theory/KeyboardComponent.h"

#include "ui/FontRegistry.h"
#include "ui/LabelContrast.h"
#include "ui/ThemePalette.h"
#include "canvas/VizWidget.h"
#include "widgets/common/WidgetFonts.h"

#include <algorithm>
#include <optional>

namespace
{
    // Alpha values out of 255: 76 is about 30 percent, and 102 below is 40 percent.
    constexpr juce::uint8 sideStripAlpha = 0x4C;
    constexpr juce::uint8 blackShadowAlpha = 0x66;
}

HarmoluxKeyboardComponent::HarmoluxKeyboardComponent (juce::MidiKeyboardState& stateToUse,
                                                      juce::KeyboardComponentBase::Orientation orientationToUse)
    : juce::MidiKeyboardComponent (stateToUse, orientationToUse),
      keyboardState (stateToUse)
{
    // The base must draw neither separator lines nor its own top shadow.
    setColour (keySeparatorLineColourId, juce::Colour (0x00000000));
    setColour (shadowColourId, juce::Colour (0x00000000));
    // Takes the first look as the default, so the list of looks must hold at least one entry.
    setLook (getKeyboardLooks().front());

    // The same keys play through computerKeys, which tells X's key repeat from a real release.
    clearKeyMappings();

    // The editor's frame clock checks the keys (refreshFromFrame), so the base's 20 Hz state timer
    // would only wake the program for nothing. Its Timer base is private to it; the C-style cast
    // is the one conversion the language allows to an inaccessible base.
    ((juce::Timer*) static_cast<juce::MidiKeyboardComponent*> (this))->stopTimer();
}

HarmoluxKeyboardComponent::~HarmoluxKeyboardComponent()
{
    // The keyboard state is only referenced here and can live on, so notes of keys still held have
    // to be ended or they would stay on in it.
    computerKeys.releaseAll();
}

bool HarmoluxKeyboardComponent::keyStateChanged (bool)
{
    // True only when a note started or ended; otherwise JUCE offers the key change to the parent
    // components.
    return computerKeys.update (getMidiChannel());
}

bool HarmoluxKeyboardComponent::keyPressed (const juce::KeyPress& key)
{
    // Plays nothing, since notes start and end in keyStateChanged. Returning true claims the
    // press, so a mapped letter does not also reach the parent components.
    return computerKeys.isMapped (key);
}

void HarmoluxKeyboardComponent::focusLost (FocusChangeType cause)
{
    juce::MidiKeyboardComponent::focusLost (cause);
    // Without the focus the key releases no longer arrive here, so held notes would go on
    // sounding.
    computerKeys.releaseAll();
}

void HarmoluxKeyboardComponent::setLook (const KeyboardLook& newLook)
{
    look = newLook;
    // The base class fills the bed behind the keys with its white-note colour, so the bed colour
    // goes in there; the key faces are painted by drawWhiteNote from the look itself.
    setColour (whiteNoteColourId, juce::Colour (look.bedColour));
    setColour (textLabelColourId, juce::Colour (look.labelColour));
    repaint();
}

void HarmoluxKeyboardComponent::setExternalNotes (const MusicState& musicState)
{
    auto notes = musicState.notes;
    // Sorted for the binary searches below, and so that the same notes in another order compare
    // equal and cause no repaint.
    std::sort (notes.begin(), notes.end());

    // The first call counts as a change even with no notes: from then on the keyboard state is
    // ignored and its keys go dark.
    if (! externalNotesActive || notes != externalNotes)
    {
        externalNotes = std::move (notes);
        externalNotesActive = true;
        repaint();
    }
}

void HarmoluxKeyboardComponent::clearExternalNotes()
{
    if (externalNotesActive)
    {
        externalNotesActive = false;
        externalNotes.clear();
        repaint();
    }
}

bool HarmoluxKeyboardComponent::isNoteLit (int note) const
{
    if (externalNotesActive)
        return std::binary_search (externalNotes.begin(), externalNotes.end(), note);

    // The mask 0xffff covers all sixteen channels, so a note on any of them lights its key,
    // whichever channels the base class displays.
    return note >= 0 && note <= 127 && keyboardState.isNoteOnForChannels (0xffff, note);
}

std::map<int, juce::uint32> HarmoluxKeyboardComponent::getHighlightColours() const
{
    std::map<int, juce::uint32> colours;
    // Black keys take the white-key overlay too, so all lit keys glow in one colour.
    const auto colour = getLitOverlay (false).getARGB();

    for (int note = getRangeStart(); note <= getRangeEnd(); ++note)
        if (isNoteLit (note))
            colours[note] = colour;

    return colours;
}

void HarmoluxKeyboardComponent::refreshHighlights()
{
    // What the lit and hovered keys look like, as a key: nothing is built on each tick.
    PaintKey highlights;
    highlights.add (hoveredNote);
    bool anyLit = false;

    for (int note = getRangeStart(); note <= getRangeEnd(); ++note)
    {
        if (isNoteLit (note))
        {
            highlights.add (note);
            anyLit = true;
        }
    }

    // The colour counts only while a key is lit, so a palette change on an idle keyboard causes no
    // repaint from here.
    if (anyLit)
        highlights.add (getLitOverlay (false));

    // lastHighlights starts out as the key for no hover and no lit note, so the first call on an
    // idle keyboard repaints nothing.
    if (highlights != lastHighlights)
    {
        lastHighlights = highlights;
        repaint();
    }
}

juce::Range<float> HarmoluxKeyboardComponent::getKeyPosition (int midiNoteNumber, float targetKeyWidth) const
{
    // The base class lays out keys and finds the key under the mouse through this override, so
    // clicks and hover follow the same edges as the drawing.
    return KeyboardGeometry::getKeyPosition (midiNoteNumber, targetKeyWidth, getBlackNoteWidthProportion());
}

juce::Colour HarmoluxKeyboardComponent::getLitOverlay (bool blackKey) const
{
    // A white or pale accent over white keys (or a dark one over black keys) would light nothing.
    // An accent that shows where the face is lightest (white keys) or darkest (black keys) stays
    // as it is; one that does not is shaded until it shows down the whole face.
    const juce::Colour top (blackKey ? look.blackTop : look.whiteTop);
    const juce::Colour bottom (blackKey ? look.blackBottom : look.whiteBottom);
    const auto overlay = ThemePalette::keyDownOverlay;
    const auto ratio = LabelContrast::minimumGraphicRatio;

    // Getting the overlay back unchanged means that it already shows against the top colour alone;
    // only when it does not are both ends of the face taken into account.
    if (LabelContrast::shadeOn ({ top }, overlay, ratio) == overlay)
        return overlay;

    return LabelContrast::shadeOn ({ top, bottom }, overlay, ratio);
}

juce::Colour HarmoluxKeyboardComponent::getOverlay (bool down, bool hovered, bool blackKey) const
{
    // Down wins over hover, and a transparent result tells the callers to draw no overlay at all.
    if (down)
        return getLitOverlay (blackKey);
    if (hovered)
        return ThemePalette::keyHoverOverlay;
    return juce::Colours::transparentBlack;
}

void HarmoluxKeyboardComponent::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area,
                                               bool isDown, bool, juce::Colour, juce::Colour textColour)
{
    // The base class works out isDown from the keyboard state, which does not count while external
    // notes are active.
    if (externalNotesActive)
        isDown = std::binary_search (externalNotes.begin(), externalNotes.end(), note);

    // The unlit layer outlives the notes of the moment, so lit, hover and down are all forced off
    // while it is drawn; a key held just then would otherwise stay lit in the cached picture.
    const auto lit = ! drawingUnlitLayer && isNoteLit (note);
    const auto hovered = ! drawingUnlitLayer && note == hoveredNote;
    if (drawingUnlitLayer)
        isDown = false;

    const auto inset = KeyboardGeometry::getWhiteKeyInset (look, isGlowEnabled(), lit);
    const auto face = area.reduced (inset, 0.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (look.whiteTop), face.getX(), face.getY(),
                                             juce::Colour (look.whiteBottom), face.getX(), face.getBottom(), false));
    KeyboardGeometry::fillKeyShape (g, face, look.whiteCornerRadius);

    const auto shade = KeyboardGeometry::getTopShadeHeight (face.getHeight(), getThemeMode() != 0);
    if (shade > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (ThemePalette::keyShadow, face.getX(), face.getY(),
                                                 juce::Colours::transparentBlack, face.getX(), face.getY() + shade, false));
        g.fillRect (face.withHeight (shade));
    }

    const auto overlay = getOverlay (isDown, hovered, false);
    if (! overlay.isTransparent())
    {
        g.setColour (overlay);
        KeyboardGeometry::fillKeyShape (g, face, look.whiteCornerRadius);
    }

    // A glowing lit key fills its whole width; two faint strips keep the key's sides visible.
    if (inset == 0.0f && look.whiteInset > 0.0f)
    {
        g.setColour (juce::Colour (look.bedColour).withAlpha (sideStripAlpha));
        // The strips stop one corner radius above the bottom to stay clear of the rounded corners:
        // a key 100 high with radius 4 gets strips 96 high. The jmax keeps the height of a very
        // short key from going negative.
        const auto h = juce::jmax (area.getHeight() - look.whiteCornerRadius, 0.0f);
        g.fillRect (juce::Rectangle<float> (area.getX(), area.getY(), look.whiteInset, h));
        g.fillRect (juce::Rectangle<float> (area.getRight() - look.whiteInset, area.getY(), look.whiteInset, h));
    }

    if (showOctaveLabels && isHorizontal())
    {
        // The base class names only the C keys and returns an empty text for the others.
        const auto text = getWhiteNoteText (note);
        if (text.isNotEmpty())
        {
            const auto fontHeight = KeyboardGeometry::getOctaveLabelHeight (getKeyWidth());
            g.setFont (getKeyboardLabelFont (fontHeight).withHorizontalScale (0.8f));
            g.setColour (textColour);
            g.drawText (text,
                        juce::Rectangle<float> (area.getX() + 1.0f, area.getY(),
                                                juce::jmax (area.getWidth() - 1.0f, 0.0f),
                                                juce::jmax (area.getHeight() - 2.0f, 0.0f)),
                        juce::Justification::centredBottom, false);
        }
    }
}

void HarmoluxKeyboardComponent::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area,
                                               bool isDown, bool, juce::Colour)
{
    if (externalNotesActive)
        isDown = std::binary_search (externalNotes.begin(), externalNotes.end(), note);

    // paintKeys calls drawKey directly and adds shadow and glow around it; a key drawn through
    // this hook gets its face and overlay only.
    drawKey (g, area, note, isDown, note == hoveredNote);
}

void HarmoluxKeyboardComponent::drawKey (juce::Graphics& g, juce::Rectangle<float> area, int, bool down, bool hovered)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (look.blackTop), area.getX(), area.getY(),
                                             juce::Colour (look.blackBottom), area.getX(), area.getBottom(), false));
    KeyboardGeometry::fillKeyShape (g, area, look.blackCornerRadius);

    const auto overlay = getOverlay (down, hovered, true);
    if (! overlay.isTransparent())
    {
        g.setColour (overlay);
        KeyboardGeometry::fillKeyShape (g, area, look.blackCornerRadius);
    }
}

void HarmoluxKeyboardComponent::paint (juce::Graphics& g)
{
    // Glow follows the settings of the widget this keyboard sits in.
    std::optional<GlowScope> glowScope;
    // The scope lasts until paint returns, so the picture key and the drawing below both see the
    // same glow settings.
    if (auto* widget = findParentComponentOfClass<VizWidget>())
        glowScope.emplace (widget->getGlow(), widget->getGlowAmount());

    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // The bed covers the whole keyboard, so its picture is opaque and is copied, not blended.
    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto key = getPictureKey (scale);
    // One picture pixel per physical pixel: 300 by 80 at scale 1.5 gives 450 by 120. A scale below
    // 1 is held at 1.
    const int w = juce::roundToInt ((float) getWidth() * scale), h = juce::roundToInt ((float) getHeight() * scale);

    if (! picture.isValid() || picture.getWidth() != w || picture.getHeight() != h || key != pictureKey)
    {
        pictureKey = key;
        // A picture of the right size is drawn over without being cleared, which works because the
        // bed covers every pixel of it.
        if (! picture.isValid() || picture.getWidth() != w || picture.getHeight() != h)
            picture = juce::Image (juce::Image::RGB, w, h, true);

        juce::Graphics pg (picture);
        pg.addTransform (juce::AffineTransform::scale (scale));
        paintKeys (pg);
        ++pictureRenders;
    }

    g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / scale));
}

PaintKey HarmoluxKeyboardComponent::getPictureKey (float scale) const
{
    // A value that changes the drawing has to be in this key; if it is missing, the old picture
    // stays on screen until something else changes.
    PaintKey key;
    key.add (getWidth()).add (getHeight()).add (scale).add ((int) getOrientation())
       .add (getRangeStart()).add (getRangeEnd()).add (getKeyWidth()).add (getLowestVisibleKey())
       .add (getBlackNoteWidthProportion()).add (showOctaveLabels).add (getInterfaceFontName())
       .add (look.name).add ((std::uint64_t) look.whiteTop).add ((std::uint64_t) look.whiteBottom)
       .add ((std::uint64_t) look.blackTop).add ((std::uint64_t) look.blackBottom)
       .add ((std::uint64_t) look.labelColour).add ((std::uint64_t) look.bedColour)
       .add (look.whiteInset).add (look.whiteCornerRadius).add (look.blackCornerRadius)
       .add (findColour (textLabelColourId)).add (findColour (whiteNoteColourId))
       .add (ThemePalette::keyShadow).add (ThemePalette::keyDownOverlay).add (ThemePalette::keyHoverOverlay)
       .add (getThemeMode()).add (isGlowEnabled()).add (getCurrentGlowAmount())
       .add (hoveredNote).add (getLitOverlay (false)).add (getLitOverlay (true));

    // Each key's state as both the base class (down) and the highlights (lit) see it.
    const auto channels = getMidiChannelsToDisplay();
    for (int note = getRangeStart(); note <= getRangeEnd(); ++note)
    {
        const bool down = externalNotesActive ? std::binary_search (externalNotes.begin(), externalNotes.end(), note)
                                              : keyboardState.isNoteOnForChannels (channels, note);
        // Two bits per key: 0 is idle, 3 is down and lit, and 2 is a note on a channel that the
        // base class does not display.
        key.add ((down ? 1 : 0) | (isNoteLit (note) ? 2 : 0));
    }

    return key;
}

void HarmoluxKeyboardComponent::paintKeys (juce::Graphics& g)
{
    drawUnlitLayer (g);

    // The base's drawing hook is private in MidiKeyboardComponent but public in its base. Black
    // keys are drawn once, below, over their shadows and the white keys' glow.
    auto& base = static_cast<juce::KeyboardComponentBase&> (*this);
    const auto lowestKey = getRangeStart(), highestKey = getRangeEnd();

    // The copied layer already holds each white key in its idle state, so only keys that look
    // different are drawn again over it.
    for (int key = lowestKey; key <= highestKey; ++key)
        if (! KeyboardGeometry::isBlackKey (key) && (key == hoveredNote || isNoteLit (key)))
            base.drawWhiteKey (key, g, getRectangleForKey (key));

    const auto glowOn = isGlowEnabled();
    // With glow off the map stays empty, which skips both glow passes.
    const auto colours = glowOn ? getHighlightColours() : std::map<int, juce::uint32>();

    // Drawn before the black keys, so that their faces cover any white-key glow that reaches under
    // them.
    if (! colours.empty())
        drawGlow (g, colours, false, whiteGlowStyles);

    for (int key = lowestKey; key <= highestKey; ++key)
    {
        if (! KeyboardGeometry::isBlackKey (key))
            continue;

        const auto rect = getRectangleForKey (key);
        if (rect.isEmpty())
            continue;

        const auto lit = isNoteLit (key);

        // A lit black key gets its glow in place of the shadow; with glow off it keeps the shadow.
        if (! (glowOn && lit))
        {
            auto& shadow = getBlackKeyShadow (rect);
            shadow.setColour (0, juce::Colours::black.withAlpha (blackShadowAlpha));
            shadow.setRadius (0, KeyboardGeometry::getBlackShadowRadius (rect.getWidth()));
            shadow.setOffset (0, { 0, KeyboardGeometry::getBlackShadowOffset (rect.getWidth()) });

            // Restores the clip and the origin at the end of this block; drawKey below needs the
            // whole key unclipped and uses keyboard coordinates.
            juce::Graphics::ScopedSaveState saved (g);

            // The key is drawn over its shadow: only the part above its rounded bottom is hidden
            // for sure, and leaving that out saves most of the shadow's pixels.
            const auto corner = KeyboardGeometry::getKeyCorner (rect, look.blackCornerRadius);
            // With a corner of 3 the bottom 4 units stay open to the shadow, so a key 50 high
            // hides its upper 46. Whole-pixel rounding can reach past the key, so one column on
            // each side stays open as well.
            g.excludeClipRegion (rect.withTrimmedBottom (juce::jmax (1.0f, corner) + 1.0f).getSmallestIntegerContainer()
                                     .reduced (1, 0));
            // The clip above is in keyboard coordinates and so has to be set before the origin
            // moves to the key.
            g.addTransform (juce::AffineTransform::translation (rect.getX(), rect.getY()));
            shadow.render (g, KeyboardGeometry::getKeyPath (rect.withZeroOrigin(), look.blackCornerRadius));
        }

        drawKey (g, rect, key, lit, key == hoveredNote);
    }

    // Comes last, so the glow also falls on black keys beside a lit one.
    if (! colours.empty())
        drawGlow (g, colours, true, blackGlowStyles);
}

void HarmoluxKeyboardComponent::drawUnlitLayer (juce::Graphics& g)
{
    // paint has already scaled this context, so the same factor comes back here and the layer's
    // pixels match those of the picture.
    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());

    // Lit and hovered notes are not part of this key, so playing or hovering does not rebuild the
    // layer.
    UnlitLayerKey key;
    key.width = getWidth();
    key.height = getHeight();
    key.rangeStart = getRangeStart();
    key.rangeEnd = getRangeEnd();
    key.keyWidth = getKeyWidth();
    key.scale = scale;
    key.lookName = look.name;
    key.labelFont = getInterfaceFontName();
    key.whiteTop = look.whiteTop;
    key.whiteBottom = look.whiteBottom;
    key.labelColour = findColour (textLabelColourId).getARGB();
    key.bedColour = findColour (whiteNoteColourId).getARGB();
    key.keyShadow = ThemePalette::keyShadow.getARGB();
    key.octaveLabels = showOctaveLabels;

    if (key.width <= 0 || key.height <= 0)
        return;

    if (! unlitLayer.isValid() || ! (key == unlitLayerKey))
    {
        unlitLayerKey = key;
        // Opaque: the bed covers it, so copying it needs no blending.
        unlitLayer = juce::Image (juce::Image::RGB, juce::roundToInt ((float) key.width * scale),
                                  juce::roundToInt ((float) key.height * scale), true);
        juce::Graphics ig (unlitLayer);
        ig.addTransform (juce::AffineTransform::scale (scale));

        auto& base = static_cast<juce::KeyboardComponentBase&> (*this);
        base.drawKeyboardBackground (ig, getLocalBounds().toFloat());

        // drawWhiteNote reads this flag. It has to fall back to false after the loop, or lit and
        // hovered keys would be drawn idle too.
        const juce::ScopedValueSetter<bool> unlit (drawingUnlitLayer, true);
        for (int k = key.rangeStart; k <= key.rangeEnd; ++k)
            if (! KeyboardGeometry::isBlackKey (k))
                base.drawWhiteKey (k, ig, getRectangleForKey (k));
    }

    g.drawImageTransformed (unlitLayer, juce::AffineTransform::scale (1.0f / scale));
}

DropShadow& HarmoluxKeyboardComponent::getBlackKeyShadow (juce::Rectangle<float> key)
{
    // Sizes are compared in sixteenths of a unit, so 12.5 wide becomes 200; tiny float differences
    // between keys then still find the same shadow.
    const auto size = std::make_pair (juce::roundToInt (key.getWidth() * 16.0f), juce::roundToInt (key.getHeight() * 16.0f));
    auto found = blackKeyShadows.find (size);

    if (found == blackKeyShadows.end())
    {
        // A new keyboard size makes new key sizes; the old masks are no longer needed.
        if (blackKeyShadows.size() >= 8)
            blackKeyShadows.clear();
        // These shadow values only fill the entry: paintKeys sets colour, radius and offset before
        // each render.
        found = blackKeyShadows.emplace (size, DropShadow { ShadowParameters { juce::Colour (0xFF000000), 7, { 0, 2 }, 0 } }).first;
    }

    // The reference holds until a later call clears the map, so use it before asking for another
    // key's shadow.
    return found->second;
}

void HarmoluxKeyboardComponent::drawGlow (juce::Graphics& g, const std::map<int, juce::uint32>& colours, bool blackKeys,
                                          std::vector<std::unique_ptr<ShadowStyle>>& styles)
{
    const auto radius = blackKeys ? look.blackCornerRadius : look.whiteCornerRadius;

    // Groups in ascending colour order, as std::map keeps them.
    std::map<juce::uint32, juce::Path> groups;
    juce::RectangleList<int> keyBounds;

    for (const auto& [note, colour] : colours)
    {
        // Each call handles either the white or the black keys; the caller draws the two groups at
        // different times.
        if (KeyboardGeometry::isBlackKey (note) != blackKeys || note < getRangeStart() || note > getRangeEnd())
            continue;

        const auto rect = getRectangleForKey (note);
        // Keys of one colour join a single path, so their glow is rendered once per colour and not
        // once per key.
        groups[colour].addPath (KeyboardGeometry::getKeyPath (rect, radius));
        keyBounds.add (rect.getSmallestIntegerContainer());
    }

    if (groups.empty())
        return;

    juce::Graphics::ScopedSaveState saved (g);

    // The glow shows around the keys, never on their faces.
    juce::RectangleList<int> clip (getLocalBounds());
    clip.subtract (keyBounds);
    g.reduceClipRegion (clip);

    const auto glowKeyWidth = blackKeys ? getBlackNoteWidth() : getKeyWidth();
    size_t i = 0;

    for (const auto& [colour, path] : groups)
    {
        // Style i serves the i-th colour and is kept for later drawings; the list grows when there
        // are more colours than before and does not shrink.
        if (styles.size() <= i)
            styles.push_back (std::make_unique<ShadowStyle> (0));

        if (isGlowEnabled() && ! path.isEmpty() && glowKeyWidth > 0.0f)
        {
            styles[i]->configure (juce::Colour (colour), glowKeyWidth);
            styles[i]->render (g, path);
        }

        ++i;
    }
}

void HarmoluxKeyboardComponent::repaintKey (int note)
{
    // A note of -1, meaning no key, lies outside the range and repaints nothing, so
    // updateHoveredNote can pass it on unchecked.
    if (note >= getRangeStart() && note <= getRangeEnd())
        repaint (getRectangleForKey (note).getSmallestIntegerContainer());
}

void HarmoluxKeyboardComponent::updateHoveredNote (const juce::MouseEvent& e, bool leaving)
{
    // On leaving, the position is ignored, because it may still fall on a key. Between or beside
    // the keys the lookup gives -1 as well.
    const auto note = leaving ? -1 : getNoteAndVelocityAtPosition (e.position).note;

    if (note != hoveredNote)
    {
        const auto old = hoveredNote;
        hoveredNote = note;
        // Only the areas of the two keys are marked for repainting, but the hovered note is part
        // of the picture key, so the next paint draws the whole picture anew.
        repaintKey (old);
        repaintKey (note);
    }
}

void HarmoluxKeyboardComponent::mouseMove (const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseMove (e);
    // A plain move plays no note, so only the hover is updated here; the next frame's
    // refreshHighlights still finds it changed.
    updateHoveredNote (e, false);
}

void HarmoluxKeyboardComponent::mouseEnter (const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseEnter (e);
    updateHoveredNote (e, false);
}

void HarmoluxKeyboardComponent::mouseExit (const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseExit (e);
    updateHoveredNote (e, true);
    refreshHighlights();
}

void HarmoluxKeyboardComponent::mouseDown (const juce::MouseEvent& e)
{
    // The base class goes first because it puts the clicked note into the keyboard state;
    // refreshHighlights can then show it at once instead of at the next frame.
    juce::MidiKeyboardComponent::mouseDown (e);
    updateHoveredNote (e, false);
    refreshHighlights();
}

void HarmoluxKeyboardComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Dragging onto another key ends one note and starts the next in the base class, so the order
    // is the same as in mouseDown.
    juce::MidiKeyboardComponent::mouseDrag (e);
    updateHoveredNote (e, false);
    refreshHighlights();
}

void HarmoluxKeyboardComponent::mouseUp (const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseUp (e);
    updateHoveredNote (e, false);
    refreshHighlights();
}

void HarmoluxKeyboardComponent::timerCallback()
{
    refreshFromFrame();
}

void HarmoluxKeyboardComponent::refreshFromFrame()
{
    // The base class's callback repaints keys whose notes changed. The class name in the call
    // matters: a plain timerCallback() would reach the override above, which calls back here
    // without end.
    juce::MidiKeyboardComponent::timerCallback();
    refreshHighlights();
}
