#pragma once

#include "engine/update/UpdaterApi.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The alert that ends an update check the user asked for. It offers the release page, whose
// address is a build setting, never one taken from the feed.
struct UpdateNoticeText
{
    juce::String title, message;
    juce::String openButton;   // empty when the release page is not offered
    juce::String closeButton;
};

UpdateNoticeText describeUpdateNotice (const UpdateNotice& notice, bool releasePageKnown);

// Shows the alert without blocking; its first button opens the release page in the browser.
void showUpdateNoticeAlert (const UpdateNotice& notice);
