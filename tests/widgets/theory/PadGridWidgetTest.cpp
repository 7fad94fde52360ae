/*
 * Plays a pad grid through numbered pointers and mouse events, then looks at the notes sounding in
 * a shared keyboard state, the logged on and off events, the pad levels and the painted pixels. A
 * pointer goes down on a pad, may drag across others and goes up, and its note follows the pad
 * under it. Pad n sounds the base note plus n, which ties the pad indices to the expected note
 * numbers. The fixture owns the keyboard state, the log and the fake MIDI devices that the widget
 * works with, so the widget has to be destroyed before them.
 */
#include "widgets/theory/PadGridWidget.h"
#include "tests/support/FakeMidiInputDevices.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/WidgetPaintChecks.h"
#include "tests/support/UiTestHelpers.h"
#include "tests/support/WidgetTestHelpers.h"

#include "ui/ColourMaps.h"

#include <gtest/gtest.h>

namespace
{
    // Records what reaches the keyboard state, as the processor would receive it.
    struct NoteLog : juce::MidiKeyboardState::Listener
    {
        struct Event { bool on; int channel, note; float velocity; };
        void handleNoteOn (juce::MidiKeyboardState*, int ch, int note, float v) override { events.push_back ({ true, ch, note, v }); }
        void handleNoteOff (juce::MidiKeyboardState*, int ch, int note, float v) override { events.push_back ({ false, ch, note, v }); }
        std::vector<Event> events;
    };

    struct PadGridWidgetTest : ::testing::Test
    {
        void SetUp() override
        {
            applyTheme (0, 0xFFFF5B5Bu);
            FontRegistry::getInstance().loadFonts();
            state.addListener (&log);
            // The widget asks this callback for the last velocity of a note. Clamping to 0..127
            // keeps an out-of-range note inside the array instead of reading past it.
            widget = std::make_unique<PadGridWidget> (state, [this] (int note) { return velocities[(size_t) juce::jlimit (0, 127, note)]; });
            widget->setSize (400, 400);   // 4 × 4 cells of 100 px
        }

        void TearDown() override
        {
            // The widget goes first, while the log still listens, so note-offs sent on its
            // destruction are recorded. The listener is then removed before log itself is
            // destroyed, as state keeps only a pointer to it.
            widget.reset();
            state.removeListener (&log);
        }

        juce::Point<float> centreOfPad (int index) const { return widget->getGeometry().getPadBounds (index).getCentre(); }

        // Scans channel 1 in note order, so the result is ascending whatever the order of the
        // presses.
        std::vector<int> notesOn() const
        {
            std::vector<int> notes;
            for (int n = 0; n < 128; ++n)
                if (state.isNoteOn (1, n))
                    notes.push_back (n);
            return notes;
        }

        uitest::LookReset lookReset;
        FakeMidiInputDevices devices;
        ScopedWidgetMidiInputDevices useDevices { devices };
        juce::MidiKeyboardState state;
        NoteLog log;
        std::array<int, 128> velocities {};
        std::unique_ptr<PadGridWidget> widget;
    };
}

TEST (PadGridGeometry, SquareCellsCentredAndPadsNumberedFromTheBottomLeft)
{
    // The cell is the smaller of 300 / 3 and 100 / 5, so 20, and the 60 px wide grid is centred at
    // (300 - 60) / 2 = 120. A pad is inset by half the gap on each side: pad 0 starts at 120 + 1
    // and, in the bottom row, at 80 + 1, with 18 px left of the 20. Pad 14 is 4 * 3 + 2, the third
    // column of the top row.
    const auto g = PadGridGeometry::compute (300.0f, 100.0f, 3, 5);
    EXPECT_FLOAT_EQ (g.cell, 20.0f);
    EXPECT_FLOAT_EQ (g.gap, 2.0f);
    EXPECT_FLOAT_EQ (g.left, 120.0f);
    EXPECT_FLOAT_EQ (g.top, 0.0f);
    EXPECT_EQ (g.getPadBounds (0), juce::Rectangle<float> (121.0f, 81.0f, 18.0f, 18.0f));
    EXPECT_EQ (g.getPadBounds (14), juce::Rectangle<float> (161.0f, 1.0f, 18.0f, 18.0f));

    struct Case { float x, y; int index; };
    // A hit needs the pad itself, not just its cell: x 120.5 and 139.5 lie in the 1 px insets of
    // the first cell. The outer edges at x 180 and y 100 no longer belong to the grid.
    for (const auto& c : { Case { 121.0f, 81.0f, 0 }, Case { 130.0f, 90.0f, 0 }, Case { 150.0f, 90.0f, 1 },
                           Case { 170.0f, 10.0f, 14 }, Case { 120.5f, 90.0f, -1 },   // in the gap
                           Case { 139.5f, 90.0f, -1 }, Case { 119.0f, 50.0f, -1 }, Case { 180.0f, 50.0f, -1 },
                           Case { 150.0f, 100.0f, -1 }, Case { 150.0f, -1.0f, -1 } })
        EXPECT_EQ (g.getPadIndexAt ({ c.x, c.y }), c.index) << c.x << "," << c.y;

    // Sizes outside 1..8 are clamped; an empty widget has no pads to hit.
    const auto big = PadGridGeometry::compute (100.0f, 100.0f, 20, 0);
    EXPECT_EQ (big.cols, 8);
    EXPECT_EQ (big.rows, 1);
    EXPECT_EQ (PadGridGeometry::compute (0.0f, 0.0f, 4, 4).getPadIndexAt ({ 0.0f, 0.0f }), -1);
    EXPECT_EQ (g.getPadIndexAt ({ std::numeric_limits<float>::quiet_NaN(), 5.0f }), -1);
}

TEST_F (PadGridWidgetTest, NotesOfTheGridAndItsBase)
{
    EXPECT_EQ (widget->getNoteAt (centreOfPad (0)), 36);
    EXPECT_EQ (widget->getNoteAt (centreOfPad (15)), 51);
    EXPECT_EQ (widget->getPadIndexAt ({ 50.0f, 350.0f }), 0);   // bottom-left
    EXPECT_EQ (widget->getPadIndexAt ({ 350.0f, 50.0f }), 15);  // top-right

    widget->setBaseNote (127);
    // The top pad must stay within MIDI: 128 - 16 = 112 is the highest base for 16 pads and 128 -
    // 64 = 64 for 64 pads. setGridSize applies the limit again, so enlarging the grid alone lowers
    // the base.
    EXPECT_EQ (widget->getBaseNote(), 112);
    widget->setGridSize (8, 8);
    EXPECT_EQ (widget->getBaseNote(), 64);
    widget->setBaseNote (-20);
    EXPECT_EQ (widget->getBaseNote(), 0);
    widget->setGridSize (0, 99);
    EXPECT_EQ (widget->getCols(), 1);
    EXPECT_EQ (widget->getRows(), 8);
}

TEST_F (PadGridWidgetTest, ThreePointersHoldThreeNotesAndEachReleasesOnlyItsOwn)
{
    widget->pointerDown (0, centreOfPad (0));
    widget->pointerDown (1, centreOfPad (5));
    widget->pointerDown (2, centreOfPad (10));
    EXPECT_EQ (notesOn(), (std::vector<int> { 36, 41, 46 }));

    for (const auto& e : log.events)
    {
        EXPECT_TRUE (e.on);
        EXPECT_EQ (e.channel, 1);
        EXPECT_FLOAT_EQ (e.velocity, 100.0f / 127.0f);
    }

    widget->pointerUp (1);
    EXPECT_EQ (notesOn(), (std::vector<int> { 36, 46 }));

    // Pointer 0 slides onto the next pad: its old note goes off, the new one on.
    log.events.clear();
    widget->pointerDrag (0, centreOfPad (1));
    EXPECT_EQ (notesOn(), (std::vector<int> { 37, 46 }));
    ASSERT_EQ (log.events.size(), 2u);
    // The off comes before the on, so the pointer holds no more than one note at a time.
    EXPECT_TRUE (! log.events[0].on && log.events[0].note == 36);
    EXPECT_TRUE (log.events[1].on && log.events[1].note == 37);

    // Moving within the pad changes nothing; sliding into a gap releases; back onto a pad plays.
    widget->pointerDrag (0, centreOfPad (1).translated (10.0f, 10.0f));
    EXPECT_EQ (log.events.size(), 2u);
    const auto pad1 = widget->getGeometry().getPadBounds (1);
    // The pointer stays registered while it is over no pad, which is why the next drag can sound
    // pad 2 without a new pointerDown.
    widget->pointerDrag (0, { pad1.getRight() + 1.0f, pad1.getCentreY() });
    EXPECT_EQ (notesOn(), (std::vector<int> { 46 }));
    widget->pointerDrag (0, centreOfPad (2));
    EXPECT_EQ (notesOn(), (std::vector<int> { 38, 46 }));

    // Off the widget altogether also releases.
    widget->pointerDrag (2, { -50.0f, -50.0f });
    EXPECT_EQ (notesOn(), (std::vector<int> { 38 }));
    widget->pointerUp (2);
    widget->pointerUp (0);
    EXPECT_TRUE (notesOn().empty());
    EXPECT_TRUE (widget->getPointers().isEmpty());
}

TEST_F (PadGridWidgetTest, APadHeldByTwoPointersSoundsUntilTheLastLetsGo)
{
    widget->pointerDown (0, centreOfPad (3));
    widget->pointerDown (1, centreOfPad (4));
    // Pointer 1 gives up note 40 and joins pointer 0 on note 39. That pad now has two holders, and
    // the first pointerUp must not silence it.
    widget->pointerDrag (1, centreOfPad (3));
    EXPECT_EQ (notesOn(), (std::vector<int> { 39 }));

    widget->pointerUp (0);
    EXPECT_EQ (notesOn(), (std::vector<int> { 39 }));
    EXPECT_FLOAT_EQ (widget->getPadLevel (39), 100.0f / 127.0f);
    widget->pointerUp (1);
    EXPECT_TRUE (notesOn().empty());

    // Every note-on has its note-off.
    int balance = 0;
    // MidiKeyboardState ignores an off for a note that is not sounding, so a surplus note-on would
    // remain here as a positive balance.
    for (const auto& e : log.events)
        balance += e.on ? 1 : -1;
    EXPECT_EQ (balance, 0);
}

TEST_F (PadGridWidgetTest, OnlyTheLeftButtonPlays)
{
    const auto p = centreOfPad (6);
    widget->mouseDown (makeMouseEvent (*widget, p, rightButton));
    // This drag follows a press that the widget refused, so there is no held pointer to move and
    // it must stay silent.
    widget->mouseDrag (makeMouseEvent (*widget, centreOfPad (7), rightButton, p, true));
    widget->mouseDown (makeMouseEvent (*widget, p, juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier)));
    widget->mouseDrag (makeMouseEvent (*widget, centreOfPad (7), juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier), p, true));
    EXPECT_TRUE (log.events.empty());
    widget->mouseUp (makeMouseEvent (*widget, p, {}));
    EXPECT_TRUE (log.events.empty());

    widget->mouseDown (makeMouseEvent (*widget, p, leftButton));
    EXPECT_EQ (notesOn(), (std::vector<int> { 42 }));
    widget->mouseDrag (makeMouseEvent (*widget, centreOfPad (7), leftButton, p, true));
    EXPECT_EQ (notesOn(), (std::vector<int> { 43 }));
    widget->mouseUp (makeMouseEvent (*widget, centreOfPad (7), {}, p, true));
    EXPECT_TRUE (notesOn().empty());

    // A right-click passes through the widget to its frame's menu.
    ScopedCurrentModifiers rightHeld (rightButton);
    // hitTest gets only coordinates, so the button has to come from the current modifiers, which
    // the scoped object sets. Returning false makes JUCE look for a component behind this one.
    EXPECT_FALSE (widget->hitTest (200, 200));
}

TEST_F (PadGridWidgetTest, NoNoteIsLeftHeldWhenTheGridChangesOrGoes)
{
    // A held note has to be released under its old number. If base 60 replaced 36 while pad 0 was
    // down, a release by the new numbering would send note 60 off and leave 36 sounding.
    struct Step { const char* what; std::function<void (PadGridWidget&)> change; };
    const Step steps[] {
        { "size", [] (PadGridWidget& w) { w.setGridSize (3, 4); } },
        { "base", [] (PadGridWidget& w) { w.setBaseNote (60); } },
        { "device", [] (PadGridWidget& w) { w.setMidiDevice ("pads", "Pads"); } },
        { "load", [] (PadGridWidget& w) { juce::XmlElement e ("Widget"); e.setAttribute ("padCols", 8); w.loadSettings (e); } },
    };

    for (const auto& step : steps)
    {
        // The size is restored before the base, because the allowed base depends on the grid. The
        // device is cleared for the sake of the step that sets one.
        widget->setGridSize (4, 4);
        widget->setBaseNote (36);
        widget->setMidiDevice ({}, {});
        widget->pointerDown (0, centreOfPad (0));
        widget->pointerDown (1, centreOfPad (15));
        ASSERT_EQ (notesOn().size(), 2u) << step.what;

        step.change (*widget);
        EXPECT_TRUE (notesOn().empty()) << step.what;
        EXPECT_TRUE (widget->getPointers().isEmpty()) << step.what;

        // A drag of a pointer forgotten that way plays nothing.
        widget->pointerDrag (0, centreOfPad (1));
        EXPECT_TRUE (notesOn().empty()) << step.what;
    }

    // The same base again, or the same size, keeps the pads held.
    widget->pointerDown (0, centreOfPad (2));
    widget->setBaseNote (widget->getBaseNote());
    widget->setGridSize (widget->getCols(), widget->getRows());
    EXPECT_EQ (notesOn().size(), 1u);

    widget->pointerDown (1, centreOfPad (3));
    // Destroyed with pads still held, so the destruction itself has to send the note-offs.
    // TearDown then resets an already empty pointer, which does nothing.
    widget.reset();
    EXPECT_TRUE (notesOn().empty());
}

TEST_F (PadGridWidgetTest, PadLevelsFollowPointersTheMainInputOrTheOwnDevice)
{
    // A pad held by a pointer shows 100/127 even though the main input does not report it.
    widget->pointerDown (0, centreOfPad (0));
    EXPECT_FLOAT_EQ (widget->getPadLevel (36), 100.0f / 127.0f);
    widget->pointerUp (0);
    EXPECT_FLOAT_EQ (widget->getPadLevel (36), 0.0f);

    velocities[40] = 0;
    velocities[41] = 127;
    // The state says which notes are held and the callback how loud they are. Note 40 has velocity
    // 0 and is raised to 1 / 127, so that its held pad does not look idle.
    widget->setMusicState (WidgetTest::stateOf ({ 40, 41 }));
    EXPECT_FLOAT_EQ (widget->getPadLevel (40), 1.0f / 127.0f);   // last velocity 0 still lights
    EXPECT_FLOAT_EQ (widget->getPadLevel (41), 1.0f);
    EXPECT_FLOAT_EQ (widget->getPadLevel (42), 0.0f);
    EXPECT_FLOAT_EQ (widget->getPadLevel (200), 0.0f);

    PadGridWidget noCallback (state, {});
    noCallback.setMusicState (WidgetTest::stateOf ({ 40 }));
    EXPECT_FLOAT_EQ (noCallback.getPadLevel (40), 100.0f / 127.0f);

    // With an own device only its velocities count.
    devices.plug ("Pads", "pads");
    widget->setMidiDevice ("pads", "Pads");
    // Note 41 is still held in the music state with velocity 127, so the 0 shows that the main
    // input is now ignored.
    EXPECT_FLOAT_EQ (widget->getPadLevel (41), 0.0f);
    devices.send ("pads", juce::MidiMessage::noteOn (1, 44, (juce::uint8) 64));
    EXPECT_FLOAT_EQ (widget->getPadLevel (44), 64.0f / 127.0f);
}

TEST_F (PadGridWidgetTest, SettingsRoundTripAndHostileValues)
{
    widget->setGridSize (6, 3);
    widget->setBaseNote (50);
    widget->setLabelMode (2);
    widget->setColorMap (3);

    juce::XmlElement e ("Widget");
    widget->saveSettings (e);
    ASSERT_EQ (e.getNumAttributes(), 5);
    const char* order[] { "padCols", "padRows", "padBase", "padLabels", "padColorMap" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (e.getAttributeName (i), order[i]);

    PadGridWidget other (state, {});
    other.loadSettings (e);
    EXPECT_EQ (other.getCols(), 6);
    EXPECT_EQ (other.getRows(), 3);
    EXPECT_EQ (other.getBaseNote(), 50);
    EXPECT_EQ (other.getLabelMode(), 2);
    EXPECT_EQ (other.getColorMap(), 3);

    // Absent keys read as the defaults.
    other.loadSettings (juce::XmlElement ("Widget"));
    EXPECT_EQ (other.getCols(), 4);
    EXPECT_EQ (other.getRows(), 4);
    EXPECT_EQ (other.getBaseNote(), 36);
    EXPECT_EQ (other.getLabelMode(), 0);
    EXPECT_EQ (other.getColorMap(), 0);

    struct Case { const char *cols, *rows, *base, *labels, *map; int c, r, b, l, m; };
    // Numbers are clamped, to 1..8 for the sizes, 0..2 for the labels and 0..4 for the map, and
    // text that is no number gives the default. The base is limited by the grid loaded with it: in
    // the last row 127 becomes 128 - 2 * 2 = 124, while the 8 x 8 grid left from the row before
    // would allow only 64. The new size therefore has to count before the base is clamped.
    for (const auto& c : { Case { "0", "12", "36", "7", "9", 1, 8, 36, 2, 4 },
                           Case { "nan", "junk", "abc", "x", "", 4, 4, 36, 0, 0 },
                           Case { "-3", "99999999999", "-5", "-1", "-1", 1, 8, 0, 0, 0 },
                           Case { "8", "8", "1000", "1", "2", 8, 8, 64, 1, 2 },
                           Case { "2", "2", "127", "2", "4", 2, 2, 124, 2, 4 } })
    {
        juce::XmlElement h ("Widget");
        h.setAttribute ("padCols", c.cols);
        h.setAttribute ("padRows", c.rows);
        h.setAttribute ("padBase", c.base);
        h.setAttribute ("padLabels", c.labels);
        h.setAttribute ("padColorMap", c.map);
        other.loadSettings (h);
        EXPECT_EQ (other.getCols(), c.c) << c.cols;
        EXPECT_EQ (other.getRows(), c.r) << c.rows;
        EXPECT_EQ (other.getBaseNote(), c.b) << c.base;
        EXPECT_EQ (other.getLabelMode(), c.l) << c.labels;
        EXPECT_EQ (other.getColorMap(), c.m) << c.map;
    }
}

TEST_F (PadGridWidgetTest, SettingsEditorStartsFromTheWidgetAndWritesIntoIt)
{
    widget->setBaseNote (100);   // above the base choices
    int changes = 0;
    auto editor = widget->createSettingsEditor ([&changes] { ++changes; });
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 236);
    EXPECT_EQ (editor->getHeight(), 122);

    auto* cols = uitest::findChild<juce::ComboBox> (*editor, 0);
    auto* rows = uitest::findChild<juce::ComboBox> (*editor, 1);
    auto* base = uitest::findChild<juce::ComboBox> (*editor, 2);
    auto* colour = uitest::findChild<juce::ComboBox> (*editor, 3);
    auto* labels = uitest::findChild<juce::ComboBox> (*editor, 4);
    ASSERT_TRUE (cols && rows && base && colour && labels);
    EXPECT_EQ (cols->getSelectedId(), 4);
    EXPECT_EQ (rows->getSelectedId(), 4);
    // The box offers notes 0 to 96 under ids 1 to 97, so base 100 has no item and nothing is
    // selected. The size boxes use the number itself as id, as it starts at 1.
    EXPECT_EQ (base->getSelectedId(), 0);
    EXPECT_EQ (base->getNumItems(), 97);
    EXPECT_EQ (base->getItemText (36), "C2");
    EXPECT_EQ (colour->getItemText (4), "Mono");
    EXPECT_EQ (labels->getItemText (2), "Note names");
    EXPECT_EQ (cols->getBounds(), juce::Rectangle<int> (44, 0, 84, 26));
    EXPECT_EQ (rows->getBounds(), juce::Rectangle<int> (148, 0, 88, 26));
    EXPECT_EQ (labels->getBounds(), juce::Rectangle<int> (44, 96, 192, 26));
    EXPECT_EQ (changes, 0);

    base->setSelectedId (97, juce::sendNotificationSync);
    EXPECT_EQ (widget->getBaseNote(), 96);
    EXPECT_EQ (changes, 1);

    // A bigger grid lowers the base, and the base box follows.
    cols->setSelectedId (8, juce::sendNotificationSync);
    rows->setSelectedId (8, juce::sendNotificationSync);
    EXPECT_EQ (widget->getCols(), 8);
    EXPECT_EQ (widget->getRows(), 8);
    // With 8 x 4 pads the limit is 128 - 32 = 96, just enough for the base chosen above. The
    // second change, to 8 x 8, brings it down to 64, shown as id 65.
    EXPECT_EQ (widget->getBaseNote(), 64);
    EXPECT_EQ (base->getSelectedId(), 65);
    // Three edits, three calls: the base box following the grid is not reported as an edit of its
    // own.
    EXPECT_EQ (changes, 3);

    colour->setSelectedId (2, juce::sendNotificationSync);
    labels->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (widget->getColorMap(), 1);
    EXPECT_EQ (widget->getLabelMode(), 2);
    EXPECT_EQ (changes, 5);
}

TEST_F (PadGridWidgetTest, PaintsHeldChordAtTwoSizesInBothThemes)
{
    widget->setBaseNote (48);
    widget->setLabelMode (2);
    // Full velocity makes the level 1, the brightest a lit pad can get.
    for (int& v : velocities)
        v = 127;

    for (int theme : { 0, 1 })
    {
        applyTheme (theme, 0xFF4A9DFFu);
        for (auto size : { juce::Point<int> (320, 320), juce::Point<int> (300, 120) })
        {
            constexpr int m = 10;
            for (bool chord : { true, false })
            {
                widget->setMusicState (WidgetTest::stateOf (chord ? std::vector<int> { 48, 52, 55, 60 } : std::vector<int> {}));
                // Glow is off so that light from a lit pad does not tint the idle neighbours
                // probed below.
                GlowScope noGlow (false, 1.0f);
                const auto image = WidgetTest::renderWithMargin (*widget, size.x, size.y, m);
                const auto name = juce::String ("pad-grid-") + (theme == 0 ? "dark-" : "light-") + juce::String (size.x) + "x"
                                  + juce::String (size.y) + (chord ? "-chord" : "-empty");
                WidgetTest::saveArtifact (image, name);
                EXPECT_TRUE (juce::Rectangle<int> (m, m, size.x, size.y).contains (uitest::inkBounds (image))) << name;

                // Probe a pad just inside its top-left corner, clear of the outline and the label.
                const auto geo = widget->getGeometry();
                const auto probe = [&] (int index)
                {
                    const auto r = geo.getPadBounds (index);
                    return image.getPixelAt (juce::roundToInt (r.getX() + 0.5f * geo.corner + 2.0f) + m,
                                             juce::roundToInt (r.getCentreY()) + m);
                };
                // Base 48 puts the notes 48, 52, 55 and 60 on pads 0, 4, 7 and 12. On the empty
                // pass the same pads must lack the accent, hence the comparison with chord.
                for (int index : { 0, 4, 7, 12 })
                    EXPECT_EQ (uitest::near (probe (index), ThemePalette::accent, 3), chord) << name << " pad " << index;
                for (int index : { 1, 5, 15 })
                {
                    const auto p = probe (index);
                    EXPECT_FALSE (uitest::near (p, ThemePalette::accent, 30)) << name << " pad " << index;
                    EXPECT_TRUE (uitest::near (p, ThemePalette::raisedBackground.interpolatedWith (ThemePalette::controlBackground, 0.5f), 12))
                        << name << " pad " << index;
                }
            }
        }
    }

    // A colour map colours the lit pads by level.
    widget->setSize (320, 320);
    widget->setColorMap (1);
    widget->setMusicState (WidgetTest::stateOf ({ 48 }));
    GlowScope glow (true, 1.0f);
    const auto image = WidgetTest::renderWithMargin (*widget, 320, 320, 0);
    WidgetTest::saveArtifact (image, "pad-grid-magma-glow");
    const auto r = widget->getGeometry().getPadBounds (0);
    // The velocities are still 127, so the expected colour is the one the map gives for level 1.
    // The margin is 0 this time, so pad coordinates are image coordinates.
    EXPECT_TRUE (uitest::near (image.getPixelAt ((int) (r.getX() + 5.0f), (int) r.getCentreY()), getColorMapColour (1, 1.0f), 3));
}

TEST_F (PadGridWidgetTest, AnUnpluggedOwnDeviceIsNamedInTheCaption)
{
    widget->setSize (300, 200);
    const auto before = WidgetTest::renderWithMargin (*widget, 300, 200, 0);
    widget->setMidiDevice ("gone", "Pad Controller");
    ASSERT_FALSE (widget->getMidiInput().isOpen());
    const auto after = WidgetTest::renderWithMargin (*widget, 300, 200, 0);
    WidgetTest::saveArtifact (after, "pad-grid-waiting");

    // The two renders are compared pixel by pixel: the caption may alter the top 14 rows, while
    // the pads below must not change by a single pixel.
    int changedInCaption = 0, changedBelow = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                ++(y < 14 ? changedInCaption : changedBelow);
    EXPECT_GT (changedInCaption, 20);
    EXPECT_EQ (changedBelow, 0);

    juce::GlyphArrangement glyphs;
    // 14 characters of name and 21 of suffix make 35, so more than 30 glyphs means that the line
    // was not cut short. fromUTF8 is needed for the dash, whose bytes are not ASCII.
    glyphs.addLineOfText (widget->getWidgetFont (10.0f, 400),
                          "Pad Controller" + juce::String::fromUTF8 (" \xe2\x80\x94 waiting for device"), 0.0f, 0.0f);
    EXPECT_GT (glyphs.getNumGlyphs(), 30);
}
