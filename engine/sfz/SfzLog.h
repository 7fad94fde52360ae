#pragma once

#include <juce_core/juce_core.h>

namespace sfz
{
    // Every line the engine writes to the program's log starts the same way, so that a user's
    // log shows which lines are about their instrument file.
    inline void logLine (const juce::String& message)
    {
        juce::Logger::writeToLog ("SFZ: " + message);
    }
}
