#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <vector>

struct InternalInstrumentInfo
{
    juce::String id;
    juce::String name;
    juce::File file; // empty for the built-in synthesizer
};

// The SFZ instrument player. Until the SFZ engine exists it never becomes ready, so the
// built-in synthesizer plays.
class SampledInstrument
{
public:
    SampledInstrument();
    ~SampledInstrument();

    // The built-in synthesizer, then each shipped instrument whose SFZ file is found.
    static std::vector<InternalInstrumentInfo> listInstruments();

    void load (const juce::String& id, const juce::File& sfzFile);
    void unload();
    void setPlaybackConfig (double sampleRate, int blockSize);

    // Audio thread: true when the instrument produced this block.
    bool render (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi);

    bool isReady() const noexcept { return ready.load (std::memory_order_acquire); }
    bool isLoading() const noexcept { return loading.load (std::memory_order_acquire); }
    juce::String getCurrentId() const;

    std::function<void (const juce::String& id, bool ok)> onLoaded;

private:
    juce::CriticalSection lock;
    std::atomic<bool> ready { false }, loading { false };
    std::atomic<int> generation { 0 };
    juce::String currentId;
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<int> blockSize { 1024 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampledInstrument)
};
