#include "editor/PluginScanSummary.h"

#include "engine/hosting/InstrumentChoices.h"

std::vector<PluginScanSummary::LeftOut> PluginScanSummary::findLeftOut (const juce::Array<juce::PluginDescription>& knownTypes,
                                                                        const juce::StringArray& blacklistedFiles,
                                                                        const juce::StringArray& notRespondingFiles)
{
    juce::StringArray hung, crashed;
    for (const auto& file : blacklistedFiles)
        (notRespondingFiles.contains (file) ? hung : crashed).addIfNotAlreadyThere (file);

    std::vector<LeftOut> result;
    // The menus name a file that gave no answer this way; a crashed one is named alike.
    for (const auto& name : InstrumentChoices::notRespondingNames (knownTypes, hung))
        result.push_back ({ name, true });
    for (const auto& name : InstrumentChoices::notRespondingNames (knownTypes, crashed))
        result.push_back ({ name, false });
    return result;
}

juce::String PluginScanSummary::describe (int instrumentsFound, const std::vector<LeftOut>& leftOut)
{
    juce::String text ("Plugin scan: ");
    if (instrumentsFound <= 0)
        text << "no instruments found.";
    else
        text << instrumentsFound << (instrumentsFound == 1 ? " instrument" : " instruments") << " found.";

    if (leftOut.empty())
        return text;

    juce::StringArray names;
    for (size_t i = 0; i < leftOut.size() && i < (size_t) maxNamesShown; ++i)
        names.add (leftOut[i].name + (leftOut[i].notResponding ? " (not responding)" : " (crashed the scanner)"));

    text << " Left out: " << names.joinIntoString (", ");
    if (leftOut.size() > (size_t) maxNamesShown)
        text << " and " << (int) (leftOut.size() - (size_t) maxNamesShown) << " more";
    return text + ".";
}
