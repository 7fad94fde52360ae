#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The file that names the plug-ins being created right now, so that a plug-in that takes the
// program down while it is created is skipped once at the next attempt. Each line holds the
// process id and the plug-in name; the creations still pending in this process are kept here
// too, so that two instances of one plug-in, or two quick loads, never look like a crash. Only a
// line left by a process that is gone counts as one. Message thread.
namespace LoadingMarker
{
    struct Entry
    {
        int processId = 0; // 0: a line without a process id (an older marker), read as gone
        juce::String name;

        bool operator== (const Entry& other) const { return processId == other.processId && name == other.name; }
    };

    juce::File getFile();

    // The file's lines; none when it is missing, far larger than a marker ever is, or not UTF-8.
    std::vector<Entry> readFile();
    std::vector<Entry> parse (const juce::String& text);
    juce::String format (const std::vector<Entry>& entries);

    int getCurrentProcessId();
    bool isProcessAlive (int processId);

    // Before a creation: true when a process that is gone left a line with this name (the
    // creation is to be skipped). Lines of gone processes are removed either way.
    bool shouldSkip (const juce::String& name);

    // A creation starts: its line is written; the token ends it.
    int beginCreation (const juce::String& name);
    // The creation finished, whatever its outcome: its line goes, and the file with the last line.
    void endCreation (int token);

    int getNumPendingCreations();
}
