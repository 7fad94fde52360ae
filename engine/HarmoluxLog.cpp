#include "engine/HarmoluxLog.h"

#include "engine/EngineConfig.h"

#include <atomic>
#include <mutex>

namespace
{
    std::once_flag loggerOnce;
    std::atomic<juce::FileLogger*> installedLogger { nullptr };

    // Uninstalls and deletes the logger at process end. It is constructed after the logger, so it is
    // destroyed before JUCE's leak counters.
    struct LoggerOwner
    {
        explicit LoggerOwner (std::unique_ptr<juce::FileLogger> l) : logger (std::move (l)) {}

        ~LoggerOwner()
        {
            if (juce::Logger::getCurrentLogger() == logger.get())
                juce::Logger::setCurrentLogger (nullptr);

            installedLogger.store (nullptr);
        }

        std::unique_ptr<juce::FileLogger> logger;
    };
}

juce::String HarmoluxLog::makeLogWelcomeLine()
{
    auto osName = juce::SystemStats::getOperatingSystemName().trim();
    if (osName.isEmpty())
        osName = "Unknown OS";

    return juce::String ("Harmolux ") + HARMOLUX_VERSION_STRING + " | " + osName + " | Linux (Desktop)";
}

juce::File HarmoluxLog::getDefaultLogFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (EngineConfig::productFolderName)
        .getChildFile ("Harmolux.log");
}

std::unique_ptr<juce::FileLogger> HarmoluxLog::openLogFile (const juce::File& file)
{
    return std::make_unique<juce::FileLogger> (file, makeLogWelcomeLine(), maxInitialFileSize);
}

void HarmoluxLog::createLogger()
{
    std::call_once (loggerOnce, []
    {
        auto logger = openLogFile (getDefaultLogFile());
        juce::Logger::setCurrentLogger (logger.get());
        installedLogger.store (logger.get());
        static LoggerOwner owner (std::move (logger));
    });
}

juce::File HarmoluxLog::getLogFile()
{
    if (auto* logger = installedLogger.load())
        return logger->getLogFile();

    return {};
}
