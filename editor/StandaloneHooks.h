#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Two process-wide hooks into JUCE's standalone wrapper. Only the standalone program fills them,
// at static initialisation; in the plug-in both stay null, so every caller tests them first.
using HideStandaloneOptionsButtonHook = bool (*) (juce::Component& windowRoot);
using GetStandaloneDeviceManagerHook = juce::AudioDeviceManager* (*) ();

extern HideStandaloneOptionsButtonHook hideStandaloneOptionsButton;
extern GetStandaloneDeviceManagerHook getStandaloneDeviceManager;

// Depth-first, children in order and each child before its own children: the first TextButton
// whose text is exactly "Options", or null.
juce::TextButton* findOptionsButton (juce::Component& root);

// Hides the wrapper's "Options" button under the root; true when it was found.
bool hideOptionsButtonUnder (juce::Component& root);
