#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// Measures a recorded tone: its frequency from the rising zero crossings and its RMS level.
namespace ToneChecks
{
    // The median period between rising zero crossings (placed between samples by linear
    // interpolation), so that a short drop-out in a live capture does not move the answer.
    inline double frequencyByZeroCrossings (const float* samples, int n, double sampleRate)
    {
        std::vector<double> crossings;

        for (int i = 1; i < n; ++i)
        {
            const float a = samples[i - 1], b = samples[i];
            if (a < 0.0f && b >= 0.0f)
                crossings.push_back ((i - 1) + (double) a / ((double) a - (double) b));
        }

        if (crossings.size() < 3)
            return 0.0;

        std::vector<double> periods;
        for (size_t i = 1; i < crossings.size(); ++i)
            periods.push_back (crossings[i] - crossings[i - 1]);

        std::nth_element (periods.begin(), periods.begin() + (std::ptrdiff_t) (periods.size() / 2), periods.end());
        const double median = periods[periods.size() / 2];
        return median > 0.0 ? sampleRate / median : 0.0;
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
