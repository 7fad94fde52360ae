#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

// What every fuzz target needs before its first input: a home folder of its own (prefs.xml,
// layouts and the log live in ~/.config/Harmolux) and JUCE's message thread and singletons.
namespace FuzzSupport
{
    inline void useTemporaryHome()
    {
        char pattern[] = "/tmp/harmolux-fuzz-XXXXXX";
        if (const char* dir = ::mkdtemp (pattern))
        {
            const std::string home (dir);
            ::setenv ("HOME", home.c_str(), 1);
            const auto config = home + "/.config";
            ::mkdir (config.c_str(), 0700);
            ::setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
        }
    }

    // JUCE stays up until the process ends, and is never shut down: libFuzzer leaves through
    // exit(), after JUCE's own statics are gone. What a target keeps is likewise never deleted.
    inline juce::ScopedJuceInitialiser_GUI* juceRunning = nullptr;

    inline void initialise()
    {
        useTemporaryHome();
        juceRunning = new juce::ScopedJuceInitialiser_GUI();
    }
}
