#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What a plug-in scan the user started ends with, in one line for a toast: how many instruments
// the menus now offer, and which plug-ins are left out (their files hung or crashed the scanner),
// by name.
namespace PluginScanSummary
{
    struct LeftOut
    {
        juce::String name;
        bool notResponding = false;   // else it crashed its scanner

        bool operator== (const LeftOut& o) const { return name == o.name && notResponding == o.notResponding; }
    };

    // The blacklisted files as the user knows them: the instrument names an earlier scan found in
    // each, else the file's name; those that did not answer in time first, each group in menu order.
    std::vector<LeftOut> findLeftOut (const juce::Array<juce::PluginDescription>& knownTypes,
                                      const juce::StringArray& blacklistedFiles,
                                      const juce::StringArray& notRespondingFiles);

    // "Plugin scan: 3 instruments found." with, when some are left out, " Left out: Frozen Keys (not
    // responding), Crashy.vst3 (crashed the scanner)." Names past the third are counted, not listed.
    juce::String describe (int instrumentsFound, const std::vector<LeftOut>& leftOut);

    constexpr int maxNamesShown = 3;
}
