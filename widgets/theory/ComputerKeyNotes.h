#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The on-screen keyboard's computer-keyboard notes: JUCE's key map ("awsedftgyhujkolp;" from C of
// the key octave, 6 by default, on the keyboard's MIDI channel at full velocity), with one note
// per held key. A key starts its note when it goes down and ends it only on a real release: X's
// key repeat, which JUCE may see as releases and presses, does not strike the note again.
class ComputerKeyNotes
{
public:
    explicit ComputerKeyNotes (juce::MidiKeyboardState&);

    // Whether the key is one of the map's.
    bool isMapped (const juce::KeyPress&) const;

    // After a key went up or down: starts the notes of mapped keys that are down, ends those of
    // keys that were released. Whether a note started or ended.
    bool update (int midiChannel);

    // Ends every note a key holds (the keyboard lost the keys).
    void releaseAll();

    int octave = 6;
    float velocity = 1.0f;

    // JUCE's key state, and the check that a key JUCE reports as up was really released; tests
    // replace both.
    std::function<bool (const juce::KeyPress&)> isDown;
    std::function<bool (const juce::KeyPress&)> isStillHeld;

private:
    struct Key
    {
        juce::KeyPress key;
        int offset = 0;
        int note = -1, channel = 1;   // the note it sounds, or -1
    };

    juce::MidiKeyboardState& state;
    std::vector<Key> keys;
};
