// The on-screen keyboard's computer-keyboard notes under key events as X sends them: a held key
// repeats as release and press pairs, and JUCE may report the key up between the two.
#include "widgets/theory/KeyboardComponent.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    // What the keyboard state was told, in order: "+72" for a note on, "-72" for a note off.
    struct NoteLog : juce::MidiKeyboardState::Listener
    {
        void handleNoteOn (juce::MidiKeyboardState*, int, int note, float) override { events.add ("+" + juce::String (note)); }
        void handleNoteOff (juce::MidiKeyboardState*, int, int note, float) override { events.add ("-" + juce::String (note)); }
        juce::StringArray events;
    };

    struct ComputerKeyNotesTest : ::testing::Test
    {
        void SetUp() override
        {
            state.addListener (&log);
            fake (keyboard.getComputerKeys());
        }

        void TearDown() override
        {
            state.removeListener (&log);
        }

        // JUCE's key state and the X server's, as the test sets them.
        void fake (ComputerKeyNotes& keys)
        {
            keys.isDown = [this] (const juce::KeyPress& k) { return juceDown.count ((char) k.getKeyCode()) > 0; };
            keys.isStillHeld = [this] (const juce::KeyPress& k) { return serverDown.count ((char) k.getKeyCode()) > 0; };
        }

        // One key event as JUCE delivers it to the focused keyboard.
        void event (std::set<char> juceState, std::set<char> serverState)
        {
            juceDown = std::move (juceState);
            serverDown = std::move (serverState);
            keyboard.keyStateChanged (true);
        }

        juce::MidiKeyboardState state;
        NoteLog log;
        HarmoluxKeyboardComponent keyboard { state, juce::KeyboardComponentBase::horizontalKeyboard };
        std::set<char> juceDown, serverDown;
    };
}

TEST_F (ComputerKeyNotesTest, AHeldKeyPlaysOneNoteThroughItsRepeatsAndStrikesAgainOnlyAfterARealRelease)
{
    event ({ 'a' }, { 'a' });                   // 'a' is C of octave 6
    for (int repeat = 0; repeat < 5; ++repeat)
    {
        event ({}, { 'a' });                    // the release of a repeat pair, taken for a real one
        event ({ 'a' }, { 'a' });               // its press
    }
    event ({}, {});                             // the real release
    EXPECT_EQ (log.events, juce::StringArray ({ "+72", "-72" }));

    event ({ 'a' }, { 'a' });
    event ({}, {});
    EXPECT_EQ (log.events, juce::StringArray ({ "+72", "-72", "+72", "-72" }));
}

TEST_F (ComputerKeyNotesTest, KeysPlayTheirOwnNotesSideBySideAndEndTheNoteTheyStarted)
{
    event ({ 'a' }, { 'a' });
    event ({ 'a', 'w' }, { 'a', 'w' });         // C and C sharp held together
    event ({ 'w' }, { 'a', 'w' });              // a's repeat release while w is pressed too
    event ({ 'a', 'w' }, { 'a', 'w' });

    // A new key octave does not change the note a held key ends.
    keyboard.getComputerKeys().octave = 5;
    event ({ 'w' }, { 'w' });
    event ({ ';' }, { ';' });                   // w released, ';' pressed: E of the octave above
    EXPECT_EQ (log.events, juce::StringArray ({ "+72", "+73", "-72", "-73", "+76" }));

    // Losing the keys ends what they hold.
    keyboard.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_EQ (log.events[log.events.size() - 1], "-76");
    EXPECT_FALSE (state.isNoteOnForChannels (0xffff, 76));
}

TEST_F (ComputerKeyNotesTest, OnlyTheMappedKeysAreTakenAndTheyPlayOnTheKeyboardsChannel)
{
    for (const char c : juce::String ("awsedftgyhujkolp;").toStdString())
        EXPECT_TRUE (keyboard.keyPressed (juce::KeyPress (c, 0, 0))) << c;
    for (const char c : { 'z', 'q', ' ', '1' })
        EXPECT_FALSE (keyboard.keyPressed (juce::KeyPress (c, 0, 0))) << c;

    keyboard.setMidiChannel (3);
    event ({ 'z' }, { 'z' });
    EXPECT_TRUE (log.events.isEmpty());
    event ({ 'k' }, { 'k' });
    EXPECT_TRUE (state.isNoteOn (3, 84));
    event ({}, {});
    EXPECT_FALSE (state.isNoteOn (3, 84));
}
