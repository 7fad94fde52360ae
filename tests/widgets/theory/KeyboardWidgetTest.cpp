/*
 * Drives the keyboard widget as its host does: notes through the shared MIDI keyboard state,
 * settings through XML or the settings editor, mouse events by direct calls and one refresh per
 * frame. The widget lays out a label band above an inner keyboard, and the tests compare what that
 * keyboard reports with what is painted. Rendered images are compared pixel by pixel, often
 * against a second widget built on the same state. Palette and glow are read from outside the
 * widget, so tests that change them must do so before rendering.
 */
#include "widgets/theory/KeyboardWidget.h"
#include "tests/support/RepaintCounter.h"
#include "tests/support/UiTestHelpers.h"
#include "tests/support/WidgetTestHelpers.h"

#include "theory/DegreeLabels.h"
#include "theory/KeyTable.h"
#include "ui/FontRegistry.h"
#include "ui/Glow.h"
#include "ui/ThemePalette.h"

#include <gtest/gtest.h>

namespace
{
    // The widget holds on to the state and its callbacks refer to the sustain members, so these
    // are declared before it: members are built in order and destroyed in reverse.
    struct KeyboardWidgetTest : uitest::ThemedTest<>
    {
        void SetUp() override
        {
            // The base class prepares the theme and has to run first, since this override replaces
            // its SetUp.
            ThemedTest::SetUp();
            widget.setSize (800, 200);
        }

        juce::MidiKeyboardState state;
        bool sustain = false;
        int sustainCalls = 0;
        // The first callback reports the pedal and the second sets it. The widget keeps no copy
        // that the test could see, so the counter tells a missing call from one that set the same
        // value.
        KeyboardWidget widget { state, [this] { return sustain; }, [this] (bool on) { sustain = on; ++sustainCalls; } };
    };

    // Gives the colour of a key 6 px above its lower edge. The key's rectangle is relative to the
    // inner keyboard, while the image shows the whole widget, hence the shift by the keyboard's
    // position.
    juce::Colour pixelInKey (HarmoluxKeyboardComponent& kb, const juce::Image& image, int note)
    {
        // Low on a white key, below the black keys; the keyboard sits at its own position in the widget.
        const auto r = kb.getRectangleForKey (note).translated ((float) kb.getX(), (float) kb.getY());
        return image.getPixelAt (juce::roundToInt (r.getCentreX()), juce::roundToInt (r.getBottom() - 6.0f));
    }
}

TEST_F (KeyboardWidgetTest, DefaultsAndFullSettingsRoundTrip)
{
    EXPECT_EQ (widget.getLowestNote(), 21);
    EXPECT_EQ (widget.getHighestNote(), 108);
    EXPECT_EQ (widget.getLookName(), "Console Light");
    EXPECT_TRUE (widget.acceptsMidiInput());
    EXPECT_EQ (widget.getOwnKeyIndex(), -1);

    // Each setting is moved off its default, so an attribute that is not saved or not loaded shows
    // up as a default in the second widget.
    widget.setKeyRange (36, 96);
    widget.setLook ("Graphite");
    widget.setShowSustain (false);
    widget.setShowNoteNames (false);
    widget.setNoteLabelMode (2);
    widget.setShowOctaves (false);

    juce::XmlElement e ("Widget");
    widget.saveSettings (e);
    // Seven attributes: the two ends of the range and one for each of the five other settings. The
    // names are part of saved layouts, so renaming one would lose that setting on load.
    EXPECT_EQ (e.getNumAttributes(), 7);
    EXPECT_EQ (e.getAttributeName (0), "kbLow");
    EXPECT_EQ (e.getAttributeName (6), "kbShowOctaves");

    // Built without sustain callbacks, which the widget has to accept.
    KeyboardWidget other (state, {}, {});
    other.loadSettings (e);
    EXPECT_EQ (other.getLowestNote(), 36);
    EXPECT_EQ (other.getHighestNote(), 96);
    EXPECT_EQ (other.getLookName(), "Graphite");
    // The name kept by the widget and the look used by the inner keyboard are separate, so both
    // are checked after loading.
    EXPECT_EQ (other.getKeyboard().getLook().name, "Graphite");
    EXPECT_FALSE (other.getShowSustain());
    EXPECT_FALSE (other.getShowNoteNames());
    EXPECT_EQ (other.getNoteLabelMode(), 2);
    EXPECT_FALSE (other.getShowOctaves());
    EXPECT_FALSE (other.getKeyboard().showOctaveLabels);

    // An element without keyboard attributes resets everything.
    other.loadSettings (juce::XmlElement ("Widget"));
    EXPECT_EQ (other.getLowestNote(), 21);
    EXPECT_EQ (other.getHighestNote(), 108);
    EXPECT_EQ (other.getLookName(), "Console Light");
    EXPECT_TRUE (other.getShowSustain() && other.getShowNoteNames() && other.getShowOctaves());
    EXPECT_EQ (other.getNoteLabelMode(), 0);
}

// Settings may hold any number or name. The range is forced into 0..127 with at least two keys,
// and the label mode into 0..2.
TEST_F (KeyboardWidgetTest, HostileSettingsAreClamped)
{
    juce::XmlElement e ("Widget");
    e.setAttribute ("kbLow", 130);
    e.setAttribute ("kbHigh", 10);
    e.setAttribute ("kbNoteLabelMode", 7);
    e.setAttribute ("kbStyle", "Neon Dreams");
    widget.loadSettings (e);
    EXPECT_EQ (widget.getLowestNote(), 126);
    EXPECT_EQ (widget.getHighestNote(), 127);
    // The limited range must also reach the keys, not just the widget's own values.
    EXPECT_EQ (widget.getKeyboard().getRangeStart(), 126);
    EXPECT_EQ (widget.getNoteLabelMode(), 2);
    // The unknown look name is kept (and saved back), the keys use the first look.
    EXPECT_EQ (widget.getLookName(), "Neon Dreams");
    EXPECT_EQ (widget.getKeyboard().getLook().name, "Console Light");

    e.setAttribute ("kbNoteLabelMode", -3);
    e.setAttribute ("kbLow", -5);
    e.setAttribute ("kbHigh", 200);
    widget.loadSettings (e);
    EXPECT_EQ (widget.getNoteLabelMode(), 0);
    EXPECT_EQ (widget.getLowestNote(), 0);
    EXPECT_EQ (widget.getHighestNote(), 127);
}

TEST_F (KeyboardWidgetTest, KeysFillTheWidthAndBandFollowsToggles)
{
    widget.resized();
    auto& kb = widget.getKeyboard();
    EXPECT_EQ (kb.getY(), widget.getLabelBandHeight());
    // The range 21..108 has 52 white keys. They share 799 of the 800 px, about 15.37 each.
    EXPECT_NEAR (kb.getKeyWidth(), 799.0f / 52.0f, 0.001f);

    widget.setShowSustain (false);
    widget.setShowNoteNames (false);
    // Only when sustain and note names are both off does the band vanish. The setters lay the
    // widget out themselves, so the keys take the whole area without another call to resized.
    EXPECT_EQ (widget.getLabelBandHeight(), 0);
    EXPECT_EQ (kb.getBounds(), widget.getLocalBounds());
}

TEST_F (KeyboardWidgetTest, HeldKeysLightFromTheKeyboardStateOrTheOwnDevice)
{
    widget.resized();
    auto& kb = widget.getKeyboard();

    state.noteOn (1, 60, 1.0f);
    EXPECT_TRUE (kb.isNoteLit (60));
    EXPECT_FALSE (kb.isNoteLit (62));
    // One held note gives one highlight colour.
    EXPECT_EQ (kb.getHighlightColours().size(), 1u);

    // Notes of an own device alone decide; with none, nothing is lit though the state holds 60.
    kb.setExternalNotes (MusicState {});
    EXPECT_FALSE (kb.isNoteLit (60));
    kb.setExternalNotes (WidgetTest::stateOf ({ 64, 67 }));
    EXPECT_TRUE (kb.isNoteLit (64));
    EXPECT_FALSE (kb.isNoteLit (60));
    // An external state without notes is different from none at all: only clearing it hands the
    // decision back to the keyboard state, where 60 is still down.
    kb.clearExternalNotes();
    EXPECT_TRUE (kb.isNoteLit (60));
}

TEST_F (KeyboardWidgetTest, LitKeysAreDrawnWithAndWithoutGlow)
{
    // Names are switched off so that label text cannot get into the compared pixels.
    widget.setShowNoteNames (false);
    widget.resized();
    auto& kb = widget.getKeyboard();

    const auto before = WidgetTest::render (widget);
    const auto unlit = pixelInKey (kb, before, 60);

    // The note stays down through both passes, so only the glow changes between them.
    state.noteOn (1, 60, 1.0f);
    for (bool glow : { true, false })
    {
        GlowScope scope (glow, 1.0f);
        // Set on the widget as well as in the scope, so that the widget and whatever reads the
        // glow in force agree during the render.
        widget.setGlow (glow, 1.0f);
        const auto after = WidgetTest::render (widget);
        EXPECT_NE (pixelInKey (kb, after, 60), unlit) << "glow " << glow;
        // The glow spreads onto the neighbours, never as far as the next octave.
        EXPECT_EQ (pixelInKey (kb, after, 72), pixelInKey (kb, before, 72)) << "glow " << glow;
        if (! glow)
        {
            // D is the next white key. Without glow, lighting C must leave it exactly as it was.
            EXPECT_EQ (pixelInKey (kb, after, 62), pixelInKey (kb, before, 62));
        }

        // With glow a lit white key fills its whole width; without it the bed shows at its edge.
        const auto r = kb.getRectangleForKey (60).translated ((float) kb.getX(), (float) kb.getY());
        // The leftmost pixel column of the key, at the same height as the other samples.
        const auto edge = after.getPixelAt ((int) r.getX(), juce::roundToInt (r.getBottom() - 6.0f));
        const auto bed = juce::Colour (kb.getLook().bedColour);
        if (glow)
        {
            EXPECT_NE (edge, bed);
        }
    }
}

// The unlit keys are drawn once into a cached image: painted under another palette, as an editor
// sharing the process with another instance's theme may be, the keys follow that palette.
TEST_F (KeyboardWidgetTest, CachedKeysFollowThePaletteInForce)
{
    widget.setShowNoteNames (false);
    widget.resized();
    const auto dark = WidgetTest::render (widget);

    applyTheme (1, 0xFF3366FFu);
    const auto light = WidgetTest::render (widget);
    // A widget that has never painted under the dark palette, so nothing in it can be left over
    // from there.
    KeyboardWidget fresh (state, {}, {});
    fresh.setSize (800, 200);
    fresh.setShowNoteNames (false);
    fresh.resized();
    const auto freshLight = WidgetTest::render (fresh);

    // Back to the dark palette of the first render. The accent has to match as well, because the
    // comparison below allows no differing pixel.
    applyTheme (0, 0xFFFF5B5Bu);
    const auto darkAgain = WidgetTest::render (widget);

    // First proves that the two palettes really look different; otherwise the two equalities below
    // would also hold for a cache that is never renewed.
    EXPECT_GT (uitest::countDifferentPixels (dark, light), 0);
    EXPECT_EQ (uitest::countDifferentPixels (light, freshLight), 0);
    EXPECT_EQ (uitest::countDifferentPixels (dark, darkAgain), 0);
}

TEST_F (KeyboardWidgetTest, SustainToggleFlipsTheSwitch)
{
    widget.setShowNoteNames (false);
    widget.resized();
    WidgetTest::render (widget);
    const auto toggle = widget.getSustainToggleBounds();
    // Stops here if there is no toggle, because the clicks below aim at its centre.
    ASSERT_FALSE (toggle.isEmpty());

    widget.mouseDown (WidgetTest::mouseAt (widget, toggle.getCentre().toFloat()));
    EXPECT_TRUE (sustain);
    // The second click turns the pedal off because the widget reads its present state through the
    // callback before it sets the opposite.
    widget.mouseDown (WidgetTest::mouseAt (widget, toggle.getCentre().toFloat()));
    EXPECT_FALSE (sustain);
    EXPECT_EQ (sustainCalls, 2);

    // Outside the toggle, or with the toggle hidden, nothing happens.
    widget.mouseDown (WidgetTest::mouseAt (widget, { (float) toggle.getRight() + 50.0f, 2.0f }));
    widget.setShowSustain (false);
    WidgetTest::render (widget);
    // Clicks the spot where the toggle used to be; the count must still be 2.
    widget.mouseDown (WidgetTest::mouseAt (widget, toggle.getCentre().toFloat()));
    EXPECT_EQ (sustainCalls, 2);
}

TEST_F (KeyboardWidgetTest, NoteLabelsByMode)
{
    widget.setMusicState (WidgetTest::stateOf ({ 55, 60, 64 }));
    EXPECT_EQ (widget.getHeldNotes(), std::vector<int> ({ 55, 60, 64 }));
    // 61 is not held: a label can be asked for any note, and in mode 0 it is the note's name with
    // flats.
    EXPECT_EQ (widget.getNoteLabel (61), "Db");

    // Degrees against the chord's root when there is a chord, else against the key's tonic.
    const auto chordState = WidgetTest::stateOf ({ 55, 60, 64 });
    widget.setNoteLabelMode (1);
    // The first argument is the pitch class of the note, 64 modulo 12 = 4, not its distance from
    // the root.
    EXPECT_EQ (widget.getNoteLabel (64), formatDegreeLabel (4, chordState.chordRoot, chordState.chord.kind, false));
    widget.setNoteLabelMode (2);
    // Modes 1 and 2 differ only in the last argument, which selects the other way of writing the
    // degree.
    EXPECT_EQ (widget.getNoteLabel (64), formatDegreeLabel (4, chordState.chordRoot, chordState.chord.kind, true));

    // A single note makes no chord, so the key's tonic takes over. The pitch class is 67 modulo 12
    // = 7.
    widget.setMusicState (WidgetTest::stateOf ({ 67 }));
    widget.setGlobalKeyIndex (16); // E minor
    widget.setNoteLabelMode (1);
    EXPECT_EQ (widget.getNoteLabel (67), formatDegreeLabel (7, getKeyTable()[16].tonic, chordKindNone, false));
    widget.setGlobalKeyIndex (-1);
    // Index -1 means no key, and degrees are then counted from C, pitch class 0.
    EXPECT_EQ (widget.getNoteLabel (67), formatDegreeLabel (7, 0, chordKindNone, false));

    // Painting labels over many held keys (several rows) stays inside the band and does not fail.
    widget.setNoteLabelMode (0);
    // Seven neighbouring semitones, with labels too close to share one row.
    widget.setMusicState (WidgetTest::stateOf ({ 60, 61, 62, 63, 64, 65, 66 }));
    widget.resized();
    WidgetTest::render (widget);
}

TEST_F (KeyboardWidgetTest, SettingsEditorChangesTheWidget)
{
    int changes = 0;
    // 36..84 is 49 keys, a preset size, so the editor opens with a matching entry selected.
    widget.setKeyRange (36, 84);
    auto editor = widget.createSettingsEditor ([&] { ++changes; });
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 236);
    EXPECT_EQ (editor->getHeight(), 220);

    // The boxes are told apart only by their order among the editor's children: first the number
    // of keys, then the start note.
    std::vector<juce::ComboBox*> combos;
    for (auto* child : editor->getChildren())
        if (auto* c = dynamic_cast<juce::ComboBox*> (child))
            combos.push_back (c);
    ASSERT_EQ (combos.size(), 4u);
    auto* keys = combos[0];
    auto* start = combos[1];

    EXPECT_EQ (keys->getSelectedId(), 3); // 49 keys

    // A synchronous notification runs the change handler before the call returns, so the widget
    // can be checked at once. 61 keys from 36 end at 96, and the starts offered are 24, 36 and 48.
    keys->setSelectedId (4, juce::sendNotificationSync); // 61 keys from 36
    EXPECT_EQ (widget.getLowestNote(), 36);
    EXPECT_EQ (widget.getHighestNote(), 96);
    EXPECT_EQ (start->getNumItems(), 3);
    EXPECT_TRUE (start->isEnabled());

    keys->setSelectedId (6, juce::sendNotificationSync); // 88 keys
    EXPECT_EQ (widget.getLowestNote(), 21);
    EXPECT_EQ (widget.getHighestNote(), 108);
    EXPECT_EQ (start->getNumItems(), 1);
    // 88 keys fit in one place only, so the start box has a single entry and is disabled.
    EXPECT_FALSE (start->isEnabled());
    EXPECT_EQ (start->getItemText (0), "A0");

    keys->setSelectedId (4, juce::sendNotificationSync);
    // Item ids are the note plus one, because a JUCE combo box keeps id 0 for no selection and
    // note 0 would otherwise collide with it.
    start->setSelectedId (48 + 1, juce::sendNotificationSync);
    EXPECT_EQ (widget.getLowestNote(), 48);
    EXPECT_EQ (widget.getHighestNote(), 108);
    // Four selections were made and each reported one change. Refilling the start list after a new
    // size must not count as a change of its own.
    EXPECT_EQ (changes, 4);
}

TEST_F (KeyboardWidgetTest, HoverFollowsThePointerAndOverlaysTheKey)
{
    // The key under the pointer is found through the window that shows the keyboard.
    widget.setShowNoteNames (false);
    widget.resized();
    widget.addToDesktop (0);
    widget.setVisible (true);
    auto& kb = widget.getKeyboard();

    const auto d = kb.getRectangleForKey (62);
    // At 85 percent of its height the key lies below the black keys, so the pointer meets D and
    // neither of its black neighbours.
    const juce::Point<float> onD (d.getCentreX(), d.getY() + 0.85f * d.getHeight());
    const auto before = WidgetTest::render (widget);

    kb.mouseMove (WidgetTest::mouseAt (kb, onD, false));
    EXPECT_EQ (kb.getHoveredNote(), 62);
    const auto hovered = WidgetTest::render (widget);
    EXPECT_NE (pixelInKey (kb, hovered, 62), pixelInKey (kb, before, 62));

    // Down and hovered shows the key-down overlay, stronger than the hover overlay.
    state.noteOn (1, 62, 1.0f);
    const auto downAndHovered = WidgetTest::render (widget);
    // Green serves as the measure of the overlay: the stronger it covers the white key, the lower
    // this channel falls.
    EXPECT_LT (pixelInKey (kb, downAndHovered, 62).getGreen(), pixelInKey (kb, hovered, 62).getGreen());
    // Released before the pointer leaves, so the last comparison is with a key neither down nor
    // hovered.
    state.noteOff (1, 62, 0.0f);

    kb.mouseExit (WidgetTest::mouseAt (kb, onD, false));
    // -1 stands for no hovered key.
    EXPECT_EQ (kb.getHoveredNote(), -1);
    EXPECT_EQ (pixelInKey (kb, WidgetTest::render (widget), 62), pixelInKey (kb, before, 62));
    widget.removeFromDesktop();
}

// The keyboard has no timer of its own: the editor's frame (refresh) brings a key that the
// shared state turned on or off to the screen, and a frame with no change repaints nothing.
TEST_F (KeyboardWidgetTest, EachFrameRepaintsTheKeyboardOnlyWhenItsKeysChanged)
{
    // JUCE ignores repaint requests from a component that is not visible, and the counts would
    // stay at 0 for the wrong reason.
    widget.setVisible (true);
    auto& keyboard = widget.getKeyboard();
    auto& repaints = WidgetTest::countRepaints (keyboard);

    // The first frame uses up whatever setting up the widget left pending; its repaints are then
    // dropped from the count.
    widget.refresh();
    repaints.clear();
    for (int i = 0; i < 10; ++i)
        widget.refresh();
    EXPECT_EQ (repaints.count, 0) << "nothing changed";

    state.noteOn (1, 60, 0.8f);
    EXPECT_EQ (repaints.count, 0) << "the state only flags the change for the next frame";
    widget.refresh();
    EXPECT_TRUE (keyboard.isNoteLit (60));
    EXPECT_GT (repaints.count, 0);
    // The area is checked as well as the count, since a repaint elsewhere would leave the key
    // stale on the screen.
    EXPECT_TRUE (repaints.area.containsRectangle (keyboard.getRectangleForKey (60).getSmallestIntegerContainer()));

    // The frame above consumed the change, so a note that is merely still held must not cause
    // another repaint.
    repaints.clear();
    widget.refresh();
    EXPECT_EQ (repaints.count, 0);

    state.noteOff (1, 60, 0.0f);
    widget.refresh();
    EXPECT_FALSE (keyboard.isNoteLit (60));
    EXPECT_GT (repaints.count, 0);
}

// The whole keyboard is kept as a picture between changes: a paint with nothing changed copies
// it, and after each kind of change the copy shows what a keyboard painted afresh shows.
TEST_F (KeyboardWidgetTest, ThePictureIsDrawnAgainOnlyForAChangeAndShowsWhatAFreshPaintShows)
{
    widget.setShowNoteNames (false);
    widget.resized();
    auto& kb = widget.getKeyboard();

    // Paints a new widget on the same state with the same size, look and glow. The theme needs no
    // copying because it is shared. Having no earlier picture, it shows what the current settings
    // really look like.
    const auto freshRender = [this]
    {
        KeyboardWidget fresh (state, {}, {});
        fresh.setSize (widget.getWidth(), widget.getHeight());
        fresh.setShowNoteNames (false);
        fresh.setLook (widget.getLookName());
        fresh.setGlow (widget.getGlow(), widget.getGlowAmount());
        fresh.resized();
        return WidgetTest::render (fresh);
    };

    struct Change { const char* what; std::function<void()> apply; };
    // The changes build on each other and their order matters: both notes stay down through the
    // glow, look and theme changes, so these are compared with lit keys, and only then are the
    // keys released.
    const Change changes[] = {
        { "a white key down", [this] { state.noteOn (1, 60, 1.0f); } },
        { "a black key down", [this] { state.noteOn (1, 61, 1.0f); } },
        { "glow off", [this] { widget.setGlow (false, 1.0f); } },
        { "another look", [this] { widget.setLook ("Graphite"); } },
        { "the light theme", [] { applyTheme (1, 0xFF3366FFu); } },
        { "keys up", [this] { state.allNotesOff (1); } },
        { "another size", [this] { widget.setSize (640, 160); widget.resized(); } },
    };

    // The first picture is drawn here, so the counts below are about changes only.
    WidgetTest::render (widget);
    for (const auto& change : changes)
    {
        change.apply();
        // Made after the change, which may have altered the widget's glow, and kept through all
        // three renders of the pass so that each paints under the same setting.
        const GlowScope glow (widget.getGlow(), widget.getGlowAmount());
        // Counted after the change but before the paint, so the one new picture must be drawn by
        // the paint itself. The fresh widget has its own keyboard and does not add to this count.
        const auto renders = kb.getPictureRenderCount();
        const auto painted = WidgetTest::render (widget);
        EXPECT_EQ (kb.getPictureRenderCount(), renders + 1) << change.what;
        EXPECT_EQ (uitest::countDifferentPixels (painted, freshRender()), 0) << change.what;

        // With nothing changed the count must stand still and the copied picture must match the
        // one just drawn, pixel for pixel.
        const auto again = WidgetTest::render (widget);
        EXPECT_EQ (kb.getPictureRenderCount(), renders + 1) << change.what << ": nothing changed since";
        EXPECT_EQ (uitest::countDifferentPixels (painted, again), 0) << change.what;
    }
}
