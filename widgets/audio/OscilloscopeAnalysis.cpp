#include "widgets/audio/OscilloscopeAnalysis.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace OscilloscopeAnalysis
{
    int windowSamples (float timeMs, double sampleRate)
    {
        const double samples = (double) timeMs * sampleRate / 1000.0;

        if (! std::isfinite (samples))
            return minWindow;

        return (int) std::round (juce::jlimit ((double) minWindow, (double) maxWindow, samples));
    }

    TraceWindow findTraceWindow (const std::vector<float>& mid, int window, bool trigger)
    {
        const int size = (int) mid.size();

        if (size < 2)
            return {};

        const int n = juce::jmin (size, juce::jmax (window, 2));
        int start = size - n;

        if (trigger)
        {
            for (int i = start; i >= 1; --i)
            {
                if (mid[(size_t) i - 1] <= 0.0f && mid[(size_t) i] > 0.0f)
                {
                    start = i;
                    break;
                }
            }
        }

        return { start, n };
    }

    int pointStep (int length, int width) noexcept
    {
        return juce::jmax (1, length / juce::jmax (1, 2 * width));
    }

    int segmentStep (int length, int pointStepSamples, int width) noexcept
    {
        return juce::jmax (pointStepSamples, length / juce::jmax (1, width));
    }
}
