#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Shows a saved file or a folder in the desktop's file manager: the folder is opened with
// xdg-open, started directly (no shell reads the path), so a folder name from a settings file
// cannot become a command. Tests replace the opener. Message thread only.
namespace FileReveal
{
    using Opener = std::function<bool (const juce::File& folder)>;

    // Opens the file's folder (or the folder itself); false when there is none or it did not start.
    bool reveal (const juce::File& fileOrFolder);

    // Replaces the opener; an empty one puts xdg-open back.
    void setOpener (Opener opener);

    // Starts xdg-open on the folder without waiting for it.
    bool openWithXdgOpen (const juce::File& folder);

    // Starts the program with the folder's path as its one argument, no shell between them;
    // false when it could not be started.
    bool startProgramOn (const juce::File& program, const juce::File& folder);
}
