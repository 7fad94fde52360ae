#pragma once

#include "engine/taps/VisualiserTap.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <vector>

// Generated stereo signals for the meters' calibration tests, and the ways to hand them on:
// into a visualiser tap as an audio thread would, and into a WAV file for an outside tool.
namespace TestSignals
{
    struct Stereo
    {
        std::vector<float> left, right;

        int size() const noexcept { return (int) left.size(); }
    };

    inline float dbToGain (double db) { return (float) std::pow (10.0, db / 20.0); }

    // A sine of the peak amplitudes per channel (0 leaves a channel silent).
    inline Stereo sine (double frequency, double sampleRate, int n, float leftAmp, float rightAmp, double phase = 0.0)
    {
        Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        const double step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        for (int i = 0; i < n; ++i)
        {
            const auto x = std::sin (phase + step * i);
            s.left[(size_t) i] = (float) (leftAmp * x);
            s.right[(size_t) i] = (float) (rightAmp * x);
        }
        return s;
    }

    // Pink noise (Paul Kellet's filter of white noise), peak about `amplitude`; the two channels
    // are independent, or the same when `sameInBoth`.
    inline Stereo pinkNoise (int n, float amplitude, juce::int64 seed, bool sameInBoth = false)
    {
        Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        juce::Random random (seed);

        for (auto* channel : { &s.left, &s.right })
        {
            double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
            for (auto& out : *channel)
            {
                const double white = random.nextDouble() * 2.0 - 1.0;
                b0 = 0.99886 * b0 + white * 0.0555179;
                b1 = 0.99332 * b1 + white * 0.0750759;
                b2 = 0.96900 * b2 + white * 0.1538520;
                b3 = 0.86650 * b3 + white * 0.3104856;
                b4 = 0.55000 * b4 + white * 0.5329522;
                b5 = -0.7616 * b5 - white * 0.0168980;
                const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
                b6 = white * 0.115926;
                out = (float) (pink * 0.11 * amplitude);
            }
        }

        if (sameInBoth)
            s.right = s.left;

        return s;
    }

    // Multiplies every sample by gain(i), e.g. for bursts of changing level.
    inline void shape (Stereo& s, const std::function<float (int)>& gain)
    {
        for (int i = 0; i < s.size(); ++i)
        {
            const auto g = gain (i);
            s.left[(size_t) i] *= g;
            s.right[(size_t) i] *= g;
        }
    }

    // Writes frames [start, start + n) of the signal into the tap as one audio block.
    inline void writeBlock (VisualiserTap& tap, const Stereo& s, int start, int n)
    {
        juce::AudioBuffer<float> block (2, juce::jmax (1, n));
        block.copyFrom (0, 0, s.left.data() + start, n);
        block.copyFrom (1, 0, s.right.data() + start, n);
        tap.write (block, n);
    }

    // Writes the signal as a 32-bit float stereo WAV; false when the file could not be written.
    inline bool writeWav (const juce::File& file, const Stereo& s, double sampleRate)
    {
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (! stream->openedOk())
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2, 32, {}, 0));
        if (writer == nullptr)
            return false;

        stream.release();
        const float* channels[] { s.left.data(), s.right.data() };
        return writer->writeFromFloatArrays (channels, 2, s.size());
    }
}
