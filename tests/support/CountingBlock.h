#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Blocks whose samples count up from a start value (right channel negated), so a reader can tell
// exactly which samples it got back and in which order.
inline juce::AudioBuffer<float> countingBlock (int numSamples, float start, int numChannels = 2)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        b.setSample (0, i, start + (float) i);
        if (numChannels > 1)
            b.setSample (1, i, -(start + (float) i));
    }
    return b;
}
