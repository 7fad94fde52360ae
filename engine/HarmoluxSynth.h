#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class HarmoluxSynth : public juce::Synthesiser
{
public:
    HarmoluxSynth();
    ~HarmoluxSynth() override;

    std::atomic<float> masterGain { 0.7f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmoluxSynth)
};
