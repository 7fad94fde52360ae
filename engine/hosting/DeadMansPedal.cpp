#include "engine/hosting/DeadMansPedal.h"

#include "engine/hosting/PluginScanRules.h"

namespace
{
    // Plug-in paths are absolute, so no file's own entry starts like this.
    constexpr const char* lanePrefix = "[scanner process] ";
}

namespace DeadMansPedal
{
juce::File getFile()
{
    return getScanDataFile ("deadMansPedal.txt");
}

juce::StringArray read (const juce::File& pedal)
{
    juce::StringArray lines;
    if (pedal.existsAsFile())
        pedal.readLines (lines);

    lines.removeEmptyStrings (false);
    return lines;
}

void write (const juce::File& pedal, const juce::StringArray& entries)
{
    if (entries.isEmpty())
    {
        pedal.deleteFile();
        return;
    }

    if (! pedal.replaceWithText (entries.joinIntoString ("\n"), true, true, "\r\n"))
        juce::Logger::writeToLog ("Scan: could not write " + pedal.getFullPathName());
}

juce::String laneEntry (const juce::String& file)
{
    return lanePrefix + file;
}

bool isLaneEntry (const juce::String& entry)
{
    return entry.startsWith (lanePrefix);
}

juce::StringArray crashSuspects (const juce::StringArray& entries)
{
    juce::StringArray suspects;
    for (const auto& entry : entries)
        if (! isLaneEntry (entry))
            suspects.add (entry);

    return suspects;
}

void removeFile (juce::StringArray& entries, const juce::String& file)
{
    entries.removeString (file);
    entries.removeString (laneEntry (file));
}
}
