#pragma once

#include "engine/taps/VisualiserTap.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

// Generated stereo signals for the audio widgets' tests, and the ways to hand them on: into a
// visualiser tap as the audio thread would, into a buffer for a reference meter, into a WAV file
// for an outside tool.
namespace TestSignals
{
    // A stereo sample from its index; a generator may keep state, so ask for indices in order.
    using Generator = std::function<std::pair<float, float> (juce::int64 index)>;

    // A signal of known length, for code that wants whole channels at once.
    struct Stereo
    {
        std::vector<float> left, right;

        int size() const noexcept { return (int) left.size(); }
    };

    inline float dbToGain (double db) { return (float) std::pow (10.0, db / 20.0); }

    // The frequency of FFT bin k at N points.
    inline double binCentre (int k, int fftSize, double sampleRate)
    {
        return k * sampleRate / fftSize;
    }

    // A sine of the peak amplitudes per channel (0 leaves a channel silent, a negative one inverts
    // it), starting at `phase`, with the right channel lagging the left by `rightLag` radians.
    inline Generator sine (double frequency, double sampleRate, float leftAmp, float rightAmp,
                           double phase = 0.0, double rightLag = 0.0)
    {
        const double step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        return [=] (juce::int64 i)
        {
            const double w = phase + step * (double) i;
            return std::pair<float, float> { (float) (leftAmp * std::sin (w)), (float) (rightAmp * std::sin (w - rightLag)) };
        };
    }

    inline Generator silence()
    {
        return [] (juce::int64) { return std::pair<float, float> { 0.0f, 0.0f }; };
    }

    enum class NoiseColour { white, pink };

    // Two independent noises, repeatable from the seed: white of peak `gain`, or pink (Paul
    // Kellet's filter of that white noise) of peak about `gain`.
    inline Generator noise (juce::int64 seed, float gain = 0.5f, NoiseColour colour = NoiseColour::white)
    {
        struct Pink
        {
            double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;

            double next (double white)
            {
                b0 = 0.99886 * b0 + white * 0.0555179;
                b1 = 0.99332 * b1 + white * 0.0750759;
                b2 = 0.96900 * b2 + white * 0.1538520;
                b3 = 0.86650 * b3 + white * 0.3104856;
                b4 = 0.55000 * b4 + white * 0.5329522;
                b5 = -0.7616 * b5 - white * 0.0168980;
                const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
                b6 = white * 0.115926;
                return pink * 0.11;
            }
        };

        struct State
        {
            juce::Random random;
            Pink left, right;
        };

        auto state = std::make_shared<State> (State { juce::Random (seed), {}, {} });
        return [=] (juce::int64)
        {
            const float l = 2.0f * state->random.nextFloat() - 1.0f;
            const float r = 2.0f * state->random.nextFloat() - 1.0f;
            if (colour == NoiseColour::white)
                return std::pair<float, float> { gain * l, gain * r };

            return std::pair<float, float> { (float) (state->left.next (l) * gain), (float) (state->right.next (r) * gain) };
        };
    }

    // The left channel of a generator in both.
    inline Generator mono (Generator gen)
    {
        return [gen = std::move (gen)] (juce::int64 i)
        {
            const auto l = gen (i).first;
            return std::pair<float, float> { l, l };
        };
    }

    // A generator with a constant added to both channels.
    inline Generator offset (Generator gen, float dc)
    {
        return [gen = std::move (gen), dc] (juce::int64 i)
        {
            const auto [l, r] = gen (i);
            return std::pair<float, float> { l + dc, r + dc };
        };
    }

    // The first n samples of a generator.
    inline Stereo render (const Generator& gen, int n)
    {
        Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        for (int i = 0; i < n; ++i)
            std::tie (s.left[(size_t) i], s.right[(size_t) i]) = gen (i);
        return s;
    }

    // Plays a signal back (the caller keeps it alive); silence past its end.
    inline Generator playback (const Stereo& s)
    {
        return [&s] (juce::int64 i)
        {
            if (i < 0 || i >= s.size())
                return std::pair<float, float> { 0.0f, 0.0f };
            return std::pair<float, float> { s.left[(size_t) i], s.right[(size_t) i] };
        };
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

    // Writes numSamples of the generator into the tap as audio blocks of at most blockSize
    // (0: all in one block) would, continuing from the index `next` and advancing it.
    inline void write (VisualiserTap& tap, const Generator& gen, int numSamples, juce::int64& next, int blockSize = 0)
    {
        const int most = blockSize > 0 ? blockSize : numSamples;
        juce::AudioBuffer<float> block (2, juce::jmax (1, juce::jmin (most, numSamples)));

        for (int done = 0; done < numSamples;)
        {
            const int n = juce::jmin (most, numSamples - done);
            for (int i = 0; i < n; ++i)
            {
                const auto [l, r] = gen (next + i);
                block.setSample (0, i, l);
                block.setSample (1, i, r);
            }

            tap.write (block, n);
            next += n;
            done += n;
        }
    }

    // Fills the whole ring of a tap with the generator from its start, at the given rate, in
    // blocks the size an audio callback might have.
    inline void fillRing (VisualiserTap& tap, double sampleRate, const Generator& gen)
    {
        tap.setSampleRate (sampleRate);
        juce::int64 next = 0;
        write (tap, gen, VisualiserTap::ringSize, next, 512);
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
