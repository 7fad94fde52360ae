#pragma once

#include "engine/EngineConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

// Limits of the metronome's settings, shared by the state reader, the bars and the options.
namespace MetronomeLimits
{
    constexpr double minBpm = 20.0, maxBpm = 400.0, defaultBpm = 120.0;
    constexpr int defaultNumerator = 4, maxNumerator = 16;
    constexpr int defaultDenominator = 4, maxDenominator = 32;
    constexpr int defaultSubdivision = 1, maxSubdivision = 4;
    constexpr int numSounds = 4;
    constexpr float defaultVolume = 0.7f;
    constexpr double tapSeriesTimeoutMs = 2000.0;
    constexpr int tapsAveraged = 4;

    // The tempo every writer stores: finite and inside 20..400 (a zero or broken tempo
    // would stall the click clock).
    inline double clampBpm (double bpm) noexcept
    {
        return std::isfinite (bpm) ? juce::jlimit (minBpm, maxBpm, bpm) : defaultBpm;
    }
}

// The metronome's tempo: an atomic double whose every store is clamped to 20..400 (a value
// that is not a finite number is ignored), so no writer can hand the audio thread a zero or
// broken tempo. Reads and writes look like those of a std::atomic<double>.
class ClampedTempo
{
public:
    explicit ClampedTempo (double initial) noexcept : value (MetronomeLimits::clampBpm (initial)) {}

    double load (std::memory_order order = std::memory_order_seq_cst) const noexcept { return value.load (order); }

    void store (double bpm, std::memory_order order = std::memory_order_seq_cst) noexcept
    {
        if (std::isfinite (bpm))
            value.store (juce::jlimit (MetronomeLimits::minBpm, MetronomeLimits::maxBpm, bpm), order);
    }

    ClampedTempo& operator= (double bpm) noexcept
    {
        store (bpm);
        return *this;
    }

    operator double() const noexcept { return load(); }

private:
    std::atomic<double> value;

    JUCE_DECLARE_NON_COPYABLE (ClampedTempo)
};

enum class MetronomeSound
{
    click = 0,
    beep,
    wood,
    tick
};

struct MetronomeClick
{
    const char* name;    // as the options list it
    int wave;            // 0 sine, 1 triangle, 2 sine times white noise
    double accentHz, normalHz;
    double accentMs, normalMs;
    float level;
};

// One row per MetronomeSound.
inline constexpr std::array<MetronomeClick, MetronomeLimits::numSounds> metronomeClickTable { {
    { "Click", 0, 1000.0, 800.0, 30.0, 20.0, 0.40f },
    { "Beep", 1, 1320.0, 990.0, 36.0, 26.0, 0.34f },
    { "Wood", 2, 2100.0, 1700.0, 14.0, 11.0, 0.55f },
    { "Tick", 3, 2400.0, 1900.0, 10.0, 7.0, 0.32f },
} };

// The processor's metronome: the user's settings, the clock that runs on the audio thread,
// the position that the metronome widgets show, and one synthesised click voice.
// The message thread writes the settings and reads everything; the audio thread reads the
// settings once per block and publishes the position. Every field both threads touch is an
// atomic; the clock and the click voice belong to the audio thread alone.
class MetronomeSettings
{
public:
    MetronomeSettings();

    // Audio set-up: restarts the clock without clicking.
    void prepare (double sampleRate);

    // The block step: follows the host's transport when told to and a playing position is
    // given (playHead is nullptr in the standalone), otherwise runs the internal clock; clicks
    // are added into bus.
    void process (juce::AudioBuffer<float>& bus, int numSamples, juce::AudioPlayHead* playHead);

    // Switches on or off and returns the previous value; switching on restarts the bar.
    bool setEnabled (bool on);

    void setTimeSignature (int newNumerator, int newDenominator);

    // Stores a tempo clamped to 20..400 (a non-finite value leaves the tempo as it was); the
    // same as writing bpm directly.
    void setBpm (double newBpm);

    // One tap of tap tempo: returns the new tempo, or 0 when this tap set none.
    double tapTempo();
    // The same with the tap's time given, in milliseconds of a steady clock.
    double tapTempoAt (double nowMs);

    // Settings (message thread writes, audio thread reads at the next block).
    std::atomic<bool> enabled { false };
    ClampedTempo bpm { MetronomeLimits::defaultBpm };
    std::atomic<int> numerator { MetronomeLimits::defaultNumerator };
    std::atomic<int> denominator { MetronomeLimits::defaultDenominator };
    std::atomic<int> subdivision { MetronomeLimits::defaultSubdivision };
    std::atomic<int> sound { 0 };
    std::atomic<float> volume { MetronomeLimits::defaultVolume };
    std::atomic<bool> accent { true };
    std::atomic<bool> audible { true };
    std::atomic<bool> inCapture { false };
    std::atomic<bool> hostSync { true };

    // Position (audio thread writes, widgets read on their timers).
    std::atomic<int> beatInBar { 0 };
    std::atomic<int> barNumber { 0 };
    std::atomic<float> beatFraction { 0.0f };
    std::atomic<double> effectiveBpm { MetronomeLimits::defaultBpm };
    std::atomic<bool> hostSynced { false };
    std::atomic<int> beatCounter { 0 };
    std::atomic<bool> restartRequested { false };

private:
    struct HostPosition
    {
        double bpm = 0.0, ppq = 0.0;
        bool hasTimeSignature = false;
        int numerator = 4, denominator = 4;
    };

    static bool readHostPosition (juce::AudioPlayHead* playHead, HostPosition& out);
    void followHost (juce::AudioBuffer<float>& bus, int n, const HostPosition& host, int N, int D, bool on);
    void runInternalClock (juce::AudioBuffer<float>& bus, int n, int N, int S, bool restart);
    void resetClock() noexcept;

    // The click voice: triggerClick replaces the sounding click; renderClicks adds the sounding
    // click into bus from its start offset up to sample end.
    void triggerClick (int offset, bool accentedBeat, bool isSubdivision);
    void renderClicks (juce::AudioBuffer<float>& bus, int end);

    double sampleRate = EngineConfig::fallbackSampleRate;
    double samplesPerBeat = 22050.0;   // of the internal clock; host sync uses the host's tempo
    double clock = 0.0;
    int beatIndex = 0, barCount = 0;
    double subClock = 0.0;
    int subIndex = 0;
    double preparedTempo = MetronomeLimits::defaultBpm;
    int preparedDenominator = 4;

    // The last host beat clicked, so that a beat on a block edge clicks only once.
    int64_t lastHostBeat = 0;
    double lastHostPpq = 0.0;
    bool hasLastHostBeat = false;

    int clickRemaining = 0, clickLength = 0, clickStartOffset = 0;
    double clickPhase = 0.0;
    double clickFrequency = 1000.0;
    float clickLevel = 0.4f;
    int clickSound = 0;
    float blockVolume = MetronomeLimits::defaultVolume;
    juce::Random noise;

    // Tap tempo (message thread only).
    double lastTapTime = 0.0, tapIntervalSum = 0.0;
    int tapCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeSettings)
};
