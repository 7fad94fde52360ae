#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Whether a key that JUCE reports as up is still held all the same. X repeats a held key as
// release and press pairs, and JUCE takes the release of a pair for a real one when the press has
// not reached it yet, so its own key state says "up" for a moment while the key is still held.
// On X11 this asks the X server for its keyboard (printable ASCII keys); elsewhere the answer is
// no. Message thread.
bool isKeyStillHeld (const juce::KeyPress& key);
