#pragma once

#include "engine/taps/VisualiserTap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

namespace TapSignals
{
    // Fills the whole ring of a tap with a sine (the same on both channels) plus an offset, at the
    // given rate, as the audio thread would write it block by block.
    inline void writeSine (VisualiserTap& tap, double sampleRate, double frequency, float amplitude,
                           float offset = 0.0f)
    {
        tap.setSampleRate (sampleRate);
        constexpr int block = 512;
        juce::AudioBuffer<float> buffer (2, block);

        for (int start = 0; start < VisualiserTap::ringSize; start += block)
        {
            for (int i = 0; i < block; ++i)
            {
                const auto phase = 2.0 * juce::MathConstants<double>::pi * frequency * (start + i) / sampleRate;
                const auto value = offset + amplitude * (float) std::sin (phase);
                buffer.setSample (0, i, value);
                buffer.setSample (1, i, value);
            }
            tap.write (buffer, block);
        }
    }

    inline void writeSilence (VisualiserTap& tap)
    {
        juce::AudioBuffer<float> buffer (2, VisualiserTap::ringSize);
        buffer.clear();
        tap.write (buffer, VisualiserTap::ringSize);
    }

    // The frequency of FFT bin k at N points.
    inline double binCentre (int k, int fftSize, double sampleRate)
    {
        return k * sampleRate / fftSize;
    }

    // The combo boxes of a settings editor, in row order.
    inline std::vector<juce::ComboBox*> comboBoxesOf (juce::Component& editor)
    {
        std::vector<juce::ComboBox*> boxes;
        for (auto* child : editor.getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                boxes.push_back (box);
        return boxes;
    }

    inline juce::ToggleButton* firstToggleOf (juce::Component& editor)
    {
        for (auto* child : editor.getChildren())
            if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
                return toggle;
        return nullptr;
    }
}
