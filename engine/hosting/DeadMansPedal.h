#pragma once

#include <juce_core/juce_core.h>

// deadMansPedal.txt names the plug-in files being scanned, one per line, so that a file that took
// the program down is not tried again by the next fast scan. Files that lanes are describing in a
// scanner process are marked as such: if the program dies meanwhile, they are innocent, and the
// next scan tries them again. Unmarked lines (files scanned inside the program, and files whose
// scanner crashed or timed out) are blacklisted.
namespace DeadMansPedal
{
    // In the Harmolux folder of the user's application-data folder (made if need be).
    juce::File getFile();

    // The file's non-empty lines, in order; none when there is no file.
    juce::StringArray read (const juce::File& pedal);

    // Written as UTF-16 with a byte-order mark and CR LF line ends; no entries deletes the file.
    void write (const juce::File& pedal, const juce::StringArray& entries);

    // The entry of a file that a scanner process is describing.
    juce::String laneEntry (const juce::String& file);
    bool isLaneEntry (const juce::String& entry);

    // The entries to blacklist: every one that is not a lane's.
    juce::StringArray crashSuspects (const juce::StringArray& entries);

    // Drops both entries of a file (plain and a lane's).
    void removeFile (juce::StringArray& entries, const juce::String& file);
}
