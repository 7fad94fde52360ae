#pragma once

// What a shell command prints on its standard output, for tests that look at the world through
// the command-line tools a user would use.
#include <juce_core/juce_core.h>

#include <cstdio>

inline juce::String shellOutput (const juce::String& command)
{
    juce::String out;
    if (auto* pipe = ::popen (command.toRawUTF8(), "r"))
    {
        char buffer[1024];
        while (std::fgets (buffer, sizeof (buffer), pipe) != nullptr)
            out << buffer;
        ::pclose (pipe);
    }
    return out;
}
