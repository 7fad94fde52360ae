#pragma once

#include "engine/taps/VisualiserTap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>

namespace TapSignals
{
    // A stereo sample from its index.
    using Generator = std::function<std::pair<float, float> (juce::int64 index)>;

    // Writes numSamples of the generator into the tap as one audio block would, continuing from
    // the index `next` and advancing it.
    inline void write (VisualiserTap& tap, const Generator& gen, int numSamples, juce::int64& next)
    {
        juce::AudioBuffer<float> block (2, juce::jmax (1, numSamples));

        for (int i = 0; i < numSamples; ++i)
        {
            const auto [l, r] = gen (next + i);
            block.setSample (0, i, l);
            block.setSample (1, i, r);
        }

        tap.write (block, numSamples);
        next += numSamples;
    }

    inline Generator sine (double hz, double rate, float gain = 0.5f, double rightPhase = 0.0, float rightGain = 1.0f)
    {
        return [=] (juce::int64 i)
        {
            const double w = juce::MathConstants<double>::twoPi * hz * (double) i / rate;
            return std::pair<float, float> { gain * (float) std::sin (w),
                                             rightGain * gain * (float) std::sin (w - rightPhase) };
        };
    }

    inline Generator silence()
    {
        return [] (juce::int64) { return std::pair<float, float> { 0.0f, 0.0f }; };
    }

    // Two independent white noises, repeatable from the seed.
    inline Generator noise (juce::int64 seed, float gain = 0.5f)
    {
        auto random = std::make_shared<juce::Random> (seed);
        return [=] (juce::int64)
        {
            const float l = gain * (2.0f * random->nextFloat() - 1.0f);
            const float r = gain * (2.0f * random->nextFloat() - 1.0f);
            return std::pair<float, float> { l, r };
        };
    }
}
