#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/TemporaryHome.h"

// What every fuzz target needs before its first input: a home folder of its own (prefs.xml,
// layouts and the log live in ~/.config/Harmolux) and JUCE's message thread and singletons.
namespace FuzzSupport
{
    // JUCE stays up until the process ends, and is never shut down: libFuzzer leaves through
    // exit(), after JUCE's own statics are gone. What a target keeps is likewise never deleted.
    inline juce::ScopedJuceInitialiser_GUI* juceRunning = nullptr;

    inline void initialise()
    {
        useTemporaryHome ("harmolux-fuzz");
        juceRunning = new juce::ScopedJuceInitialiser_GUI();
    }
}
