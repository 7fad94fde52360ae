/*
 * Tests the base class of the visualiser widgets through a fake widget that records each music
 * state it receives and a fake set of MIDI devices. Nothing runs on a timer here: a test chooses a
 * device, sends messages, then calls the poll by hand, and a state is recorded only if something
 * changed or a new choice forces one. Reconnecting is driven the same way, by calling the input's
 * timer callback directly. The later tests need no device and cover glow, font, hit testing and
 * the base defaults.
 */
#include <gtest/gtest.h>

#include "tests/support/FakeMidiInputDevices.h"
#include "tests/support/FakeWidget.h"
#include "tests/support/MouseEvents.h"

namespace
{
struct VizWidgetTest : public ::testing::Test
{
    VizWidgetTest() { devices.plug ("Keys A", "id-a"); }

    void play (std::initializer_list<int> notes)
    {
        for (int n : notes)
            devices.send ("id-a", juce::MidiMessage::noteOn (1, n, (uint8_t) 90));
    }

    // Declared before the widget, which is constructed with it and must also be destroyed first.
    FakeMidiInputDevices devices;
    FakeWidget widget { devices };
};
} // namespace

TEST_F (VizWidgetTest, choosingADeviceForcesOneEmptyMusicState)
{
    widget.setMidiDevice ("id-a", "Keys A");
    widget.pollOwnMidiInput();
    widget.pollOwnMidiInput();

    // Two polls, one state: the choice forces an update even without notes, which clears what the
    // widget showed before, and the second poll finds nothing new. A root of -1 stands for no
    // chord.
    ASSERT_EQ (widget.states.size(), 1u);
    const auto& s = widget.states.front();
    EXPECT_TRUE (s.notes.empty());
    EXPECT_TRUE (s.pitchClasses.empty());
    EXPECT_EQ (s.chord.root, -1);
    EXPECT_EQ (s.chord.kind, chordKindNone);
    EXPECT_EQ (s.chordRoot, -1);
}

TEST_F (VizWidgetTest, theSameDeviceAgainChangesNothing)
{
    widget.setMidiDevice ("id-a", "Keys A");
    widget.pollOwnMidiInput();
    play ({ 60 });
    widget.pollOwnMidiInput();
    // One forced empty state and one for note 60.
    ASSERT_EQ (widget.states.size(), 2u);

    const int opens = devices.openCalls;
    widget.setMidiDevice ("id-a", "Keys A");
    widget.pollOwnMidiInput();

    EXPECT_EQ (devices.openCalls, opens);
    // The held note proves that the input was not closed and reopened, which would have lost it.
    EXPECT_EQ (widget.getMidiInput().getVelocity (60), 90);
    EXPECT_EQ (widget.states.size(), 2u);

    // A different name for the same identifier is a new choice.
    widget.setMidiDevice ("id-a", "Renamed");
    EXPECT_EQ (devices.openCalls, opens + 1);
}

TEST_F (VizWidgetTest, ownNotesBecomeAMusicStateWithPitchClassesInOrderOfFirstAppearance)
{
    struct Case { std::vector<int> held; std::vector<int> pitchClasses; };
    // Pitch classes follow the notes in ascending order, modulo 12, with repeats dropped. 55, 60,
    // 64, 67 give 7, 0, 4, 7, so the second 7 is left out. 127 is 10 * 12 + 7, and although it is
    // sent first, note 0 leads.
    const Case cases[] = {
        { { 127, 0 }, { 0, 7 } },
        { { 55, 60, 64, 67 }, { 7, 0, 4 } },
        { { 64, 76 }, { 4 } },
        { { 48, 52, 55, 59 }, { 0, 4, 7, 11 } },
    };

    widget.setMidiDevice ("id-a", "Keys A");

    for (const auto& c : cases)
    {
        // Sent on channel 1 while the notes below use channel 2, so clearing must not depend on
        // the channel. Otherwise notes of the previous case would appear in the next one.
        devices.send ("id-a", juce::MidiMessage::allNotesOff (1));

        for (int n : c.held)
            devices.send ("id-a", juce::MidiMessage::noteOn (2, n, (uint8_t) 70));

        widget.states.clear();
        widget.pollOwnMidiInput();

        // In the first case the forced update from choosing the device is still due. It merges
        // with the notes into a single state instead of adding an empty one.
        ASSERT_EQ (widget.states.size(), 1u);
        auto sorted = c.held;
        std::sort (sorted.begin(), sorted.end());
        EXPECT_EQ (widget.states[0].notes, sorted);
        EXPECT_EQ (widget.states[0].pitchClasses, c.pitchClasses);
    }

    // The recognised chord comes along: C major seventh.
    EXPECT_EQ (VizWidget::makeStateFromVelocities (widget.getMidiInput()).chordRoot, 0);
}

TEST_F (VizWidgetTest, noOwnDeviceClosesTheInputAndFollowsTheMainInput)
{
    widget.setMidiDevice ("id-a", "Keys A");
    play ({ 60, 64 });
    widget.setMidiDevice ({}, {});

    EXPECT_FALSE (widget.getMidiInput().isOpen());
    EXPECT_EQ (widget.getMidiInput().getVelocity (60), 0);

    widget.states.clear();
    widget.pollOwnMidiInput();
    // The timer callback is what opens a device that turns up later. With no device chosen it must
    // not open one, even though "Keys A" is still plugged in.
    widget.getMidiInput().timerCallback();
    widget.pollOwnMidiInput();
    // Unlike choosing a device, giving it up forces no empty state; that would wipe what the main
    // input is showing.
    EXPECT_TRUE (widget.states.empty());
    EXPECT_FALSE (widget.getMidiInput().isOpen());
}

TEST_F (VizWidgetTest, aMissingDeviceStillGivesTheEmptyStateAndLaterItsNotes)
{
    widget.setMidiDevice ("id-late", "Late");
    widget.pollOwnMidiInput();
    ASSERT_EQ (widget.states.size(), 1u);

    devices.plug ("Late", "id-late");
    // Stands in for the periodic retry. The device was absent when chosen, so without this call
    // the note below would not be received.
    widget.getMidiInput().timerCallback();
    devices.send ("id-late", juce::MidiMessage::noteOn (1, 62, (uint8_t) 50));
    widget.pollOwnMidiInput();

    ASSERT_EQ (widget.states.size(), 2u);
    EXPECT_EQ (widget.states[1].notes, std::vector<int> { 62 });
}

TEST (VizWidget, glowIsClampedAndNonNumbersAreIgnored)
{
    struct Case { bool on; float amount; bool expectedOn; float expectedAmount; };
    // Amounts are limited to 0 to 2. NaN and infinity are not clamped but ignored, so the default
    // of 1 remains, while the on flag is still taken over.
    const Case cases[] = {
        { true, 3.5f, true, 2.0f },
        { true, -1.0f, true, 0.0f },
        { false, 0.5f, false, 0.5f },
        { true, std::numeric_limits<float>::quiet_NaN(), true, 1.0f },
        { true, std::numeric_limits<float>::infinity(), true, 1.0f },
    };

    for (const auto& c : cases)
    {
        // A new widget for each case, so an ignored amount shows the default and not the previous
        // case's value.
        FakeWidget w;
        w.setGlow (c.on, c.amount);
        EXPECT_EQ (w.getGlow(), c.expectedOn);
        EXPECT_FLOAT_EQ (w.getGlowAmount(), c.expectedAmount);
    }

    FakeWidget fresh;
    EXPECT_TRUE (fresh.getGlow());
    EXPECT_FLOAT_EQ (fresh.getGlowAmount(), 1.0f);
}

TEST (VizWidget, fontChangesAreNotifiedOnlyWhenTheNameChanges)
{
    FakeWidget w;
    // The name is empty from the start, so this is no change.
    w.setFontName ({});
    EXPECT_EQ (w.fontChanges, 0);

    w.setFontName ("IBM Plex Mono");
    w.setFontName ("IBM Plex Mono");
    EXPECT_EQ (w.fontChanges, 1);
    EXPECT_EQ (w.getFontName(), "IBM Plex Mono");

    w.setFontName ({});
    EXPECT_EQ (w.fontChanges, 2);
}

TEST (VizWidget, popupClicksPassThroughToTheFrame)
{
    FakeWidget w;
    w.setSize (100, 50);

    {
        ScopedCurrentModifiers right (rightButton);
        // hitTest receives only a position, so the pressed button has to come from the current
        // modifiers. Returning false lets JUCE pass the click to the component behind. Each
        // modifier object has its own block so that the two never overlap.
        EXPECT_FALSE (w.hitTest (10, 10));
    }
    {
        ScopedCurrentModifiers left (leftButton);
        EXPECT_TRUE (w.hitTest (10, 10));
    }
}

TEST (VizWidget, baseOperationsDoNothing)
{
    // Overrides nothing, which also proves that the base class can be instantiated without any
    // virtual method left open.
    struct Plain final : public VizWidget {};
    Plain w;
    EXPECT_EQ (w.getOwnKeyIndex(), -1);
    EXPECT_FALSE (w.acceptsMidiInput());

    bool called = false;
    // The callback must neither be needed nor be called when there is no editor to create.
    EXPECT_EQ (w.createSettingsEditor ([&] { called = true; }), nullptr);
    EXPECT_FALSE (called);
}
