#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The process-wide log file: one juce::FileLogger, opened by the first processor of the process
// and installed as JUCE's current logger until the process ends.
namespace HarmoluxLog
{
    constexpr juce::int64 maxInitialFileSize = 262144; // a longer log keeps only its last 256 KiB

    // "Harmolux <version> | <OS name> | Linux (Desktop)"
    juce::String makeLogWelcomeLine();

    // Harmolux.log in the Harmolux folder of the user's application-data folder.
    juce::File getDefaultLogFile();

    // A logger for that file with the welcome line, trimmed when the file is too long.
    std::unique_ptr<juce::FileLogger> openLogFile (const juce::File& file);

    // Creates and installs the logger; further calls in the same process do nothing.
    void createLogger();

    // The installed logger's file, or an empty file while none has been created.
    juce::File getLogFile();
}

using HarmoluxLog::createLogger;
using HarmoluxLog::getLogFile;
using HarmoluxLog::makeLogWelcomeLine;
