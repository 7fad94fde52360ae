#pragma once

#include <juce_core/juce_core.h>

// Collects log lines, for tests that check what a reader said about its input.
struct CapturingLogger : public juce::Logger
{
    void logMessage (const juce::String& message) override { lines.add (message); }

    bool contains (const juce::String& fragment) const
    {
        for (const auto& l : lines)
            if (l.contains (fragment))
                return true;
        return false;
    }

    juce::StringArray lines;
};
