#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class MetronomeSettings
{
public:
    void prepare (double sampleRate);
    void process (juce::AudioBuffer<float>& bus, int numSamples, juce::AudioPlayHead* playHead);

    std::atomic<bool> audible { true }, inCapture { false }, hostSync { true }, enabled { false };
};
