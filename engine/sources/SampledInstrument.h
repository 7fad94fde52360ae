#pragma once

#include "engine/sources/SampledEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct InternalInstrumentInfo
{
    juce::String id;
    juce::String name;
    juce::File file; // empty for the built-in synthesizer
};

// The SFZ instrument player. An instrument loads on a background thread; until it is ready, and in
// every block it cannot render, render() returns false and the built-in synthesizer plays.
class SampledInstrument
{
public:
    SampledInstrument();
    explicit SampledInstrument (std::unique_ptr<SampledEngine> engineToUse);
    ~SampledInstrument();

    // The built-in synthesizer, then each shipped instrument whose SFZ file is found, looked up in
    // the given folders in order of preference (by default instrumentFolders()).
    static std::vector<InternalInstrumentInfo> listInstruments();
    static std::vector<InternalInstrumentInfo> listInstruments (const juce::Array<juce::File>& folders);

    // The shipped instruments whose SFZ file is in none of the folders, each with the place its
    // file belongs in the last folder (the user's own, by default).
    static std::vector<InternalInstrumentInfo> listMissingInstruments();
    static std::vector<InternalInstrumentInfo> listMissingInstruments (const juce::Array<juce::File>& folders);

    // Beside the running module first, then in the user's application-data folder.
    static juce::Array<juce::File> instrumentFolders();

    // The name the user knows an instrument id by ("CP80 El. Grand"); the id itself when unknown.
    static juce::String getDisplayName (const juce::String& id);

    // Starts an asynchronous load; what was loading or loaded before is dropped.
    void load (const juce::String& id, const juce::File& sfzFile);
    // Loads unless this instrument is already loaded or loading.
    void select (const juce::String& id, const juce::File& sfzFile);
    // Nothing renders afterwards until the next load.
    void unload();
    void setPlaybackConfig (double sampleRate, int blockSize);

    // Audio thread: true when the instrument produced this block (added into the output).
    bool render (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi);

    bool isReady() const noexcept { return ready.load (std::memory_order_acquire); }
    bool isLoading() const noexcept { return loading.load (std::memory_order_acquire); }
    juce::String getCurrentId() const;

    // Why the current instrument's last load failed, in a few words for the user ("no region
    // has a readable sample"); empty while it loads or when it loaded.
    juce::String getLoadFailure() const;

    // Waits until no load job is queued or running; false when the time ran out.
    bool waitUntilIdle (int timeoutMs) const;

    // Message thread: called when a load that is still current has finished.
    std::function<void (const juce::String& id, bool ok)> onLoaded;

    // The reverb's wet level against a dry level of 1; the dry sound passes at unity gain.
    static constexpr float reverbAmount = 0.15f;
    // The reverb rests once its tail has stayed below this level (-100 dB) for this long with no
    // sound coming in; whether it rests now (read on the audio thread, or by tests after a render).
    static constexpr float reverbRestLevel = 1.0e-5f;
    static constexpr double reverbRestAfterSeconds = 0.2;
    bool isReverbResting() const noexcept { return reverbResting; }
    static constexpr int numVoices = 128;
    // The id of the built-in synthesizer's entry in listInstruments.
    static constexpr const char* builtInSynthId = "synth";

    // How long destruction waits for a load to stop before leaving it to finish on its own.
    static constexpr int loaderStopWaitMs = 1000;

private:
    class LoadJob;
    struct JobLink;

    void prepare();
    void finishLoad (int jobGeneration, const juce::String& id, const juce::File& file, bool ok, const juce::String& failure);
    void passMidiToEngine (const juce::MidiBuffer& midi, int numSamples) noexcept;

    // Shared with the load jobs, which may outlive the instrument (see the destructor).
    std::shared_ptr<SampledEngine> engine;
    std::shared_ptr<JobLink> link;

    // Guards the engine, the scratch buffer and the reverb. A load reads its file without it and
    // takes it only to put the new instrument in place, so the audio thread's try-lock rarely
    // finds it taken.
    juce::CriticalSection lock;

    // Guards the current id and the publishing of ready and loading, so that a load job can
    // never publish a result after a newer load or an unload. Never taken on the audio thread,
    // never held for long.
    juce::CriticalSection stateLock;
    juce::String currentId;
    juce::String loadFailure;

    std::atomic<bool> ready { false }, loading { false };
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<int> blockSize { 1024 };
    std::atomic<bool> configPending { false }; // stored but not yet applied to the engine

    juce::AudioBuffer<float> scratch;
    juce::Reverb reverb;
    float lastAppliedAmount = -1.0f;

    // The reverb over the dry block in scratch, or nothing while it rests (audio thread).
    void applyReverb (int numSamples) noexcept;
    bool reverbResting = false;
    int reverbQuietSamples = 0;

    std::unique_ptr<juce::ThreadPool> loader = std::make_unique<juce::ThreadPool> (1);

    JUCE_DECLARE_WEAK_REFERENCEABLE (SampledInstrument)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampledInstrument)
};
