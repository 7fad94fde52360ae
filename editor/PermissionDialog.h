#pragma once

#include "ui/PromptDialog.h"

#include <optional>

// What the editor tells the user when a capture source could not be started (the audio-source
// failure codes: 1 the audio input, 2 the desktop capture). On Linux there is no privacy page to
// send the user to, so the card explains and offers only "OK".
struct PermissionDialogText
{
    juce::String title, message;
};

// The texts for a failure code, or nothing for a code that is not a failure.
std::optional<PermissionDialogText> getPermissionDialogText (int code);

// Shows the card for the code on the editor's prompt dialog, over the whole editor (after the
// card that is showing, when there is one); false (and nothing shown) for a code that is not a
// failure.
bool showPermissionDialog (PromptDialog& dialog, juce::Component& editor, int code);
