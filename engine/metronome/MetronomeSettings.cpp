#include "engine/metronome/MetronomeSettings.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr double tempoChangeTolerance = 1.0e-6;
    constexpr double minQuarterNotesPerBar = 1.0e-9;
    constexpr double largestHostPpq = 1.0e12;   // beyond this a host position is nonsense
    constexpr int largestHostTimeSignature = 64;
    constexpr float subdivisionLengthScale = 0.6f;
    constexpr float subdivisionLevelScale = 0.45f;

    constexpr auto relaxed = std::memory_order_relaxed;

    // Modulo that stays in [0, m) for negative positions too (hosts may report a pre-roll).
    double positiveModulo (double x, double m) noexcept
    {
        const double r = std::fmod (x, m);
        return r < 0.0 ? r + m : r;
    }

    int toIntClamped (double x) noexcept
    {
        constexpr double lo = (double) std::numeric_limits<int>::min();
        constexpr double hi = (double) std::numeric_limits<int>::max();
        return (int) juce::jlimit (lo, hi, x);
    }

    double samplesPerBeatFor (double bpm, double sampleRate, int denominator) noexcept
    {
        return 60.0 / bpm * sampleRate * 4.0 / (double) denominator;
    }
}

MetronomeSettings::MetronomeSettings() = default;

void MetronomeSettings::resetClock() noexcept
{
    clock = 0.0;
    subClock = 0.0;
    subIndex = 0;
    beatIndex = 0;
    barCount = 0;
    clickRemaining = 0;
    clickStartOffset = 0;
    hasLastHostBeat = false;
}

void MetronomeSettings::prepare (double newSampleRate)
{
    sampleRate = (newSampleRate > 0.0 && std::isfinite (newSampleRate)) ? newSampleRate : EngineConfig::fallbackSampleRate;
    preparedTempo = MetronomeLimits::clampBpm (bpm.load (relaxed));
    preparedDenominator = juce::jlimit (1, MetronomeLimits::maxDenominator, denominator.load (relaxed));
    samplesPerBeat = samplesPerBeatFor (preparedTempo, sampleRate, preparedDenominator);
    resetClock();
}

bool MetronomeSettings::setEnabled (bool on)
{
    const bool previous = enabled.exchange (on);
    if (on && ! previous)
        restartRequested.store (true);
    return previous;
}

void MetronomeSettings::setTimeSignature (int newNumerator, int newDenominator)
{
    numerator.store (juce::jlimit (1, MetronomeLimits::maxNumerator, newNumerator), relaxed);
    denominator.store (juce::jlimit (1, MetronomeLimits::maxDenominator, newDenominator), relaxed);
}

void MetronomeSettings::setBpm (double newBpm)
{
    bpm.store (newBpm, relaxed);
}

double MetronomeSettings::tapTempo()
{
    return tapTempoAt (juce::Time::getMillisecondCounterHiRes());
}

double MetronomeSettings::tapTempoAt (double nowMs)
{
    if (lastTapTime <= 0.0 || nowMs - lastTapTime > MetronomeLimits::tapSeriesTimeoutMs || nowMs < lastTapTime)
    {
        // The first tap of a series only starts it.
        lastTapTime = nowMs;
        tapIntervalSum = 0.0;
        tapCount = 0;
        return 0.0;
    }

    ++tapCount;
    tapIntervalSum += nowMs - lastTapTime;
    lastTapTime = nowMs;

    if (tapCount > MetronomeLimits::tapsAveraged)
    {
        tapCount = MetronomeLimits::tapsAveraged;
        tapIntervalSum -= tapIntervalSum / (MetronomeLimits::tapsAveraged + 1);
    }

    const double meanInterval = tapIntervalSum / tapCount;
    if (meanInterval < 1.0)
        return 0.0;

    const double newBpm = MetronomeLimits::clampBpm (60000.0 / meanInterval);
    bpm.store (newBpm, relaxed);
    return newBpm;
}

//==============================================================================
bool MetronomeSettings::readHostPosition (juce::AudioPlayHead* playHead, HostPosition& out)
{
    if (playHead == nullptr)
        return false;

    const auto position = playHead->getPosition();
    if (! position.hasValue() || ! position->getIsPlaying())
        return false;

    const auto hostBpm = position->getBpm();
    const auto ppq = position->getPpqPosition();
    if (! hostBpm.hasValue() || ! ppq.hasValue())
        return false;

    // A host's numbers are outside input: a broken tempo or position means no sync.
    if (! std::isfinite (*hostBpm) || *hostBpm <= 0.0 || ! std::isfinite (*ppq) || std::abs (*ppq) > largestHostPpq)
        return false;

    out.bpm = *hostBpm;
    out.ppq = *ppq;
    out.hasTimeSignature = false;

    if (const auto signature = position->getTimeSignature())
    {
        out.hasTimeSignature = true;
        out.numerator = juce::jlimit (1, largestHostTimeSignature, signature->numerator);
        out.denominator = juce::jlimit (1, largestHostTimeSignature, signature->denominator);
    }
    return true;
}

void MetronomeSettings::process (juce::AudioBuffer<float>& bus, int numSamples, juce::AudioPlayHead* playHead)
{
    const int n = juce::jlimit (0, bus.getNumSamples(), numSamples);

    const bool restart = restartRequested.exchange (false);
    if (restart)
    {
        resetClock();
        beatInBar.store (0, relaxed);
        barNumber.store (0, relaxed);
        beatFraction.store (0.0f, relaxed);
    }

    const int N = juce::jlimit (1, MetronomeLimits::maxNumerator, numerator.load (relaxed));
    const int D = juce::jlimit (1, MetronomeLimits::maxDenominator, denominator.load (relaxed));
    const int S = juce::jlimit (1, MetronomeLimits::maxSubdivision, subdivision.load (relaxed));
    const bool on = enabled.load (relaxed);

    const float v = volume.load (relaxed);
    blockVolume = std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f;

    HostPosition host;
    if (hostSync.load (relaxed) && readHostPosition (playHead, host))
    {
        followHost (bus, n, host, N, D, on);
        return;
    }

    hostSynced.store (false, relaxed);
    hasLastHostBeat = false;   // a later transport start is a fresh start

    const double tempo = MetronomeLimits::clampBpm (bpm.load (relaxed));
    effectiveBpm.store (tempo, relaxed);

    if (! on)
    {
        beatInBar.store (0, relaxed);
        beatFraction.store (0.0f, relaxed);
        clickRemaining = 0;   // a click still sounding is cut
        return;
    }

    // Rescale the clock to a new tempo or beat unit so the fraction of the beat already
    // played is kept. Host sync never touches this clock, so after it ends the clock goes on
    // at the set tempo from where it stood.
    if (std::abs (tempo - preparedTempo) > tempoChangeTolerance || D != preparedDenominator)
    {
        const double phase = samplesPerBeat > 0.0 ? clock / samplesPerBeat : 0.0;
        samplesPerBeat = samplesPerBeatFor (tempo, sampleRate, D);
        clock = samplesPerBeat * phase;
        preparedTempo = tempo;
        preparedDenominator = D;
    }

    runInternalClock (bus, n, N, S, restart);
}

void MetronomeSettings::followHost (juce::AudioBuffer<float>& bus, int n, const HostPosition& host, int N, int D, bool on)
{
    // One beat is one quarter note of the host, whatever the beat unit.
    const double hostSamplesPerBeat = 60.0 / host.bpm * sampleRate;
    effectiveBpm.store (host.bpm, relaxed);
    hostSynced.store (true, relaxed);

    if (host.hasTimeSignature)
    {
        N = host.numerator;
        D = host.denominator;
    }

    const double ppq = host.ppq;
    const double quartersPerBar = N * 4.0 / juce::jmax (1, D);
    const double inBar = quartersPerBar > 0.0 ? positiveModulo (ppq, quartersPerBar) : 0.0;

    beatInBar.store (juce::jlimit (0, N - 1, toIntClamped (std::floor (D * inBar / 4.0))), relaxed);
    barNumber.store (toIntClamped (std::floor (ppq / juce::jmax (quartersPerBar, minQuarterNotesPerBar))), relaxed);
    beatFraction.store ((float) (ppq - std::floor (ppq)), relaxed);

    // The block covers [ppq, ppq + n samples). A whole quarter note within half a sample of
    // the block's start belongs to this block, one within half a sample of its end to the
    // next one; so a downbeat at ppq 0 clicks, and a beat on a block edge clicks once.
    const double halfSample = 0.5 / hostSamplesPerBeat;
    const double beat = std::ceil (ppq - halfSample);

    if (beat < ppq + n / hostSamplesPerBeat - halfSample)
    {
        const auto beatNumber = (int64_t) beat;
        const bool alreadyClicked = hasLastHostBeat && beatNumber == lastHostBeat && ppq >= lastHostPpq;

        if (! alreadyClicked)
        {
            beatCounter.fetch_add (1, relaxed);
            lastHostBeat = beatNumber;
            hasLastHostBeat = true;

            if (on)
            {
                // Rounded, not truncated: a beat 1e-9 samples before sample k is at sample k.
                const int offset = juce::jlimit (0, juce::jmax (0, n - 1), (int) std::floor ((beat - ppq) * hostSamplesPerBeat + 0.5));
                const bool startsBar = quartersPerBar > 0.0 && positiveModulo (beat, quartersPerBar) < 0.5;
                renderClicks (bus, offset);
                triggerClick (offset, startsBar, false);
            }
        }
    }

    lastHostPpq = ppq;

    // No subdivision clicks under host sync.
    if (on)
        renderClicks (bus, n);
    else
        clickRemaining = 0;

    clickStartOffset = 0;
}

void MetronomeSettings::runInternalClock (juce::AudioBuffer<float>& bus, int n, int N, int S, bool restart)
{
    if (restart)
    {
        beatInBar.store (0, relaxed);
        barNumber.store (0, relaxed);
        beatCounter.fetch_add (1, relaxed);
        triggerClick (0, true, false);
    }

    // The clock counts the samples since the last beat; the sample where it reaches a whole
    // beat is the next beat (so a start at sample 0 puts the next beat at exactly one beat).
    const double subLength = samplesPerBeat / S;

    for (int j = 0; j < n; ++j)
    {
        if (clock >= samplesPerBeat)
        {
            clock -= samplesPerBeat;
            subClock = clock;
            subIndex = 0;
            beatIndex = (beatIndex + 1) % N;
            if (beatIndex == 0)
                ++barCount;

            beatInBar.store (beatIndex, relaxed);
            barNumber.store (barCount, relaxed);
            beatCounter.fetch_add (1, relaxed);

            renderClicks (bus, j);
            triggerClick (j, beatIndex == 0, false);
        }
        else if (S > 1 && subIndex < S - 1 && subClock >= subLength)
        {
            subClock -= subLength;
            ++subIndex;

            renderClicks (bus, j);
            triggerClick (j, false, true);
        }

        clock += 1.0;
        subClock += 1.0;
    }

    beatFraction.store (samplesPerBeat > 0.0 ? juce::jlimit (0.0f, 1.0f, (float) (clock / samplesPerBeat)) : 0.0f, relaxed);

    renderClicks (bus, n);
    clickStartOffset = 0;
}

//==============================================================================
void MetronomeSettings::triggerClick (int offset, bool accentedBeat, bool isSubdivision)
{
    clickSound = juce::jlimit (0, MetronomeLimits::numSounds - 1, sound.load (relaxed));
    const auto& row = metronomeClickTable[(size_t) clickSound];

    const bool useAccent = accent.load (relaxed) && accentedBeat;
    clickFrequency = useAccent ? row.accentHz : row.normalHz;
    double lengthMs = useAccent ? row.accentMs : row.normalMs;
    clickLevel = row.level;

    if (isSubdivision)
    {
        lengthMs = (double) ((float) lengthMs * subdivisionLengthScale);
        clickLevel *= subdivisionLevelScale;
    }

    clickStartOffset = offset;
    clickPhase = 0.0;
    clickLength = clickRemaining = juce::jmax (1, (int) std::floor (lengthMs * sampleRate / 1000.0));
}

void MetronomeSettings::renderClicks (juce::AudioBuffer<float>& bus, int end)
{
    if (clickRemaining <= 0)
        return;

    int i = juce::jmax (0, clickStartOffset);
    end = juce::jmin (end, bus.getNumSamples());

    const double increment = clickFrequency / sampleRate * juce::MathConstants<double>::twoPi;
    const int numChannels = bus.getNumChannels();
    auto* const* channels = bus.getArrayOfWritePointers();
    const float gain = clickLevel * blockVolume;
    const int wave = metronomeClickTable[(size_t) juce::jlimit (0, MetronomeLimits::numSounds - 1, clickSound)].wave;

    while (clickRemaining > 0 && i < end)
    {
        const float envelope = (float) clickRemaining / (float) juce::jmax (clickLength, 1);

        float value;
        switch (wave)
        {
            case 1:  value = (float) (2.0 / juce::MathConstants<double>::pi * std::asin (std::sin (clickPhase))); break;
            case 2:  value = (float) std::sin (clickPhase) * (2.0f * noise.nextFloat() - 1.0f); break;
            default: value = (float) std::sin (clickPhase); break;
        }

        const float sample = value * gain * envelope;
        clickPhase += increment;

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] += sample;

        --clickRemaining;
        ++i;
    }

    clickStartOffset = i;
}
