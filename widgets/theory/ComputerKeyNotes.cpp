/*
 * Turns held computer keys into note-ons and note-offs on a shared MIDI keyboard state. Each
 * mapped key remembers the note and channel it started, so a later change of octave or channel
 * still ends the right note.
 */
#include "widgets/theory/ComputerKeyNotes.h"

#include "ui/HeldKeys.h"

ComputerKeyNotes::ComputerKeyNotes (juce::MidiKeyboardState& s)
    : isDown ([] (const juce::KeyPress& k) { return k.isCurrentlyDown(); }),
      isStillHeld (isKeyStillHeld),
      state (s)
{
    int offset = 0;
    for (const char* c = "awsedftgyhujkolp;"; *c != 0; ++c)
        keys.push_back ({ juce::KeyPress (*c, 0, 0), offset++ });
}

bool ComputerKeyNotes::isMapped (const juce::KeyPress& key) const
{
    for (const auto& k : keys)
        if (k.key == key)
            return true;
    return false;
}

bool ComputerKeyNotes::update (int midiChannel)
{
    bool changed = false;

    for (auto& k : keys)
    {
        if (k.note < 0)
        {
            // With octave 6 the key "a" gives 72 and ";" gives 88. In octave 10 "g" reaches 127,
            // and the keys after it stay silent.
            const auto note = 12 * octave + k.offset;
            if (note <= 127 && isDown (k.key))
            {
                k.note = note;
                k.channel = midiChannel;
                state.noteOn (k.channel, k.note, velocity);
                changed = true;
            }
        }
        else if (! isDown (k.key) && ! isStillHeld (k.key))
        {
            state.noteOff (k.channel, k.note, 0.0f);
            k.note = -1;
            changed = true;
        }
    }

    return changed;
}

void ComputerKeyNotes::releaseAll()
{
    // A key still down afterwards starts its note again at the next update.
    for (auto& k : keys)
    {
        if (k.note >= 0)
            state.noteOff (k.channel, k.note, 0.0f);
        k.note = -1;
    }
}
