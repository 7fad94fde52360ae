#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// Measures a recorded tone: its frequency from the rising zero crossings and its RMS level.
namespace ToneChecks
{
    inline double frequencyByZeroCrossings (const float* samples, int n, double sampleRate)
    {
        int first = -1, last = -1, crossings = 0;

        for (int i = 1; i < n; ++i)
        {
            if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            {
                if (first < 0)
                    first = i;
                last = i;
                ++crossings;
            }
        }

        if (crossings < 2)
            return 0.0;

        return (crossings - 1) * sampleRate / (double) (last - first);
    }

    inline double frequencyByZeroCrossings (const std::vector<float>& samples, double sampleRate)
    {
        return frequencyByZeroCrossings (samples.data(), (int) samples.size(), sampleRate);
    }

    inline double rms (const float* samples, int n)
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += (double) samples[i] * samples[i];
        return n > 0 ? std::sqrt (sum / n) : 0.0;
    }

    inline double rmsDb (const std::vector<float>& samples)
    {
        return 20.0 * std::log10 (std::max (1.0e-12, rms (samples.data(), (int) samples.size())));
    }
}
