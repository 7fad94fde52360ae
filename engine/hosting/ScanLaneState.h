#pragma once

#include "engine/hosting/PluginScanRules.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// The lanes of one out-of-process scan: each lane thread drives a scanner program of its own and
// claims candidates one at a time, so every candidate is described once. The message thread reads
// the counters and flags; lane threads never call back into it.
class ScanLaneState
{
public:
    ScanLaneState (juce::KnownPluginList& list, const juce::File& scannerProgram, const juce::File& pedalFile,
                   std::vector<ScanCandidate> candidates, int laneCount, const ScanOptions& options,
                   const juce::StringArray& pedalEntries);

    // Stops and joins the lanes: a waiting lane gives its file up at its next poll.
    ~ScanLaneState();

    void start();
    void stop();

    int getTotal() const noexcept { return total; }
    int getLaneCount() const noexcept { return laneCount; }
    int getDone() const noexcept { return done.load(); }
    bool areAllLanesDone() const noexcept { return allLanesDone.load(); }
    bool didLaunchFail() const noexcept { return launchFailed.load(); }

    // Files whose scanner crashed, closed the connection or ran out of time, each once.
    juce::StringArray copyFailures() const;

private:
    enum class Outcome { described, failed, abandoned };

    void runLane();
    void updatePedal (const juce::String& file, const juce::String& newEntry);

    juce::KnownPluginList& list;
    const juce::File scannerProgram, pedalFile;
    const std::vector<ScanCandidate> candidates;
    const int total;
    const int laneCount;
    const ScanOptions options;

    std::atomic<juce::int64> nextIndex { 0 };
    std::atomic<int> done { 0 }, lanesFinished { 0 };
    std::atomic<bool> stopRequested { false }, allLanesDone { false }, launchFailed { false };

    // Guards the two lists and every write of the pedal file.
    mutable std::mutex mutex;
    juce::StringArray inProgress, failures;

    std::vector<std::thread> threads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanLaneState)
};
