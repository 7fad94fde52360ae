// The line a plug-in scan the user started ends with: how many instruments it offers and which
// plug-ins it left out, by the names the user knows them by.
#include "editor/PluginScanSummary.h"

#include <gtest/gtest.h>

namespace
{
    juce::PluginDescription instrument (const juce::String& name, const juce::String& file)
    {
        juce::PluginDescription d;
        d.name = name;
        d.fileOrIdentifier = file;
        d.isInstrument = true;
        return d;
    }

    using LeftOut = PluginScanSummary::LeftOut;
}

TEST (PluginScanSummary, NamesLeftOutFilesByTheirInstrumentsElseByFileHungOnesFirst)
{
    const juce::Array<juce::PluginDescription> known { instrument ("Frozen Keys", "/p/Frozen.vst3"),
                                                       instrument ("Alpha", "/p/Alpha.vst3") };
    const juce::StringArray blacklisted { "/p/Crash.vst3", "/p/Frozen.vst3", "/p/Silent.vst3" };
    const juce::StringArray notResponding { "/p/Silent.vst3", "/p/Frozen.vst3", "/p/Gone.vst3" };

    const auto leftOut = PluginScanSummary::findLeftOut (known, blacklisted, notResponding);
    EXPECT_EQ (leftOut, (std::vector<LeftOut> { { "Frozen Keys", true }, { "Silent.vst3", true }, { "Crash.vst3", false } }));

    EXPECT_TRUE (PluginScanSummary::findLeftOut (known, {}, notResponding).empty());
}

TEST (PluginScanSummary, SaysHowManyWereFoundAndListsAtMostThreeLeftOut)
{
    const std::vector<LeftOut> five { { "A", true }, { "B", false }, { "C", false }, { "D", false }, { "E", true } };

    struct Case
    {
        int found;
        std::vector<LeftOut> leftOut;
        const char* text;
    };

    const Case cases[] = {
        { 0, {}, "Plugin scan: no instruments found." },
        { 1, {}, "Plugin scan: 1 instrument found." },
        { 3, { { "Frozen Keys", true } }, "Plugin scan: 3 instruments found. Left out: Frozen Keys (not responding)." },
        { 0, { { "Crash.vst3", false } }, "Plugin scan: no instruments found. Left out: Crash.vst3 (crashed the scanner)." },
        { 2, five, "Plugin scan: 2 instruments found. Left out: A (not responding), B (crashed the scanner), "
                   "C (crashed the scanner) and 2 more." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PluginScanSummary::describe (c.found, c.leftOut), c.text);
}
