#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Small services of the desktop for the editor, message thread only: a saved file on the
// clipboard so that it pastes as a file into another program, and full screen for a window.

// Puts the file on the clipboard as a file (with its path as text); false for an empty path, a
// missing file or a folder, or when the clipboard could not be taken.
bool copyFileToClipboard (const juce::File& file);

// Full screen on or off for the component (JUCE's kiosk mode; the old bounds come back when it
// ends). A null component does nothing.
void toggleKioskMode (juce::Component* component);

// Whether the component is the desktop's full-screen component.
bool isKioskMode (const juce::Component* component);
