#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <mutex>

// The scanner program's end of the pipe. Requests arrive on the connection's reading thread and
// are described, one after another in arrival order, on the message thread, where VST3 modules
// expect to be loaded.
class PluginScannerSubprocess final : public juce::ChildProcessWorker,
                                      private juce::AsyncUpdater
{
public:
    PluginScannerSubprocess();
    ~PluginScannerSubprocess() override;

    void handleMessageFromCoordinator (const juce::MemoryBlock& message) override;
    void handleConnectionLost() override;

private:
    void handleAsyncUpdate() override;

    // The types found in the file a request names; empty for an unknown format, and on any thread
    // but the message thread for a format that needs the message thread free.
    juce::OwnedArray<juce::PluginDescription> runScanRequest (const juce::MemoryBlock& request);
    juce::AudioPluginFormat* findFormatByName (const juce::String& name) const;
    void sendScanReply (const juce::OwnedArray<juce::PluginDescription>& results);

    // Guards only the queue: the reading thread must never wait behind a running scan, or it
    // could not take the coordinator's pings and the connection would be dropped as dead.
    std::mutex queueMutex;
    std::deque<juce::MemoryBlock> pendingRequests;
    juce::AudioPluginFormatManager formatManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginScannerSubprocess)
};
