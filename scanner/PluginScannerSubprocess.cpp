#include "scanner/PluginScannerSubprocess.h"

#include "engine/hosting/ScannerProtocol.h"

#include <cstdlib>
#include <thread>

namespace
{
    // A plug-in that hangs while it is described holds the message thread, so the quit message
    // would never be seen; the scanner then ends itself this long after its coordinator went.
    constexpr int exitGraceMs = 3000;
}

PluginScannerSubprocess::PluginScannerSubprocess()
{
    formatManager.addFormat (new juce::VST3PluginFormat());
}

PluginScannerSubprocess::~PluginScannerSubprocess()
{
    cancelPendingUpdate();
}

void PluginScannerSubprocess::handleMessageFromCoordinator (const juce::MemoryBlock& message)
{
    if (message.getSize() == 0)
        return;

    // VST3 (the only format) describes nothing off the message thread, so every request is
    // queued; the order of the queue is the order of the replies.
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        pendingRequests.push_back (message);
    }
    triggerAsyncUpdate();
}

void PluginScannerSubprocess::handleConnectionLost()
{
    juce::JUCEApplicationBase::quit();

    static std::once_flag watchdogStarted;
    std::call_once (watchdogStarted, []
    {
        std::thread ([]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (exitGraceMs));
            std::_Exit (0);
        }).detach();
    });
}

void PluginScannerSubprocess::handleAsyncUpdate()
{
    for (;;)
    {
        juce::MemoryBlock request;
        {
            const std::lock_guard<std::mutex> lock (queueMutex);
            if (pendingRequests.empty())
                return;

            request = std::move (pendingRequests.front());
            pendingRequests.pop_front();
        }

        sendScanReply (runScanRequest (request));
    }
}

juce::OwnedArray<juce::PluginDescription> PluginScannerSubprocess::runScanRequest (const juce::MemoryBlock& block)
{
    const auto request = ScannerProtocol::readRequest (block);

    juce::PluginDescription asked;
    asked.fileOrIdentifier = request.file;
    asked.uniqueId = asked.deprecatedUid = 0;

    juce::OwnedArray<juce::PluginDescription> results;
    auto* format = findFormatByName (request.formatName);
    if (format != nullptr
        && (juce::MessageManager::getInstance()->isThisTheMessageThread()
            || format->requiresUnblockedMessageThreadDuringCreation (asked)))
        format->findAllTypesForFile (results, request.file);

    return results;
}

juce::AudioPluginFormat* PluginScannerSubprocess::findFormatByName (const juce::String& name) const
{
    for (auto* format : formatManager.getFormats())
        if (format->getName() == name)
            return format;

    return nullptr;
}

void PluginScannerSubprocess::sendScanReply (const juce::OwnedArray<juce::PluginDescription>& results)
{
    const auto text = ScannerProtocol::makeReplyText (results);
    // A coordinator that has gone cannot be told; the scanner is quitting then anyway.
    sendMessageToCoordinator (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}
