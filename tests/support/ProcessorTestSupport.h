#pragma once

#include "engine/PluginProcessor.h"

#include <memory>

// Helpers for tests that drive the processor block by block, without a device.
namespace ProcessorTestSupport
{
    // Builds a processor as the given wrapper would, restoring the process's wrapper type afterwards.
    inline std::unique_ptr<AudioPluginAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
    {
        const auto previous = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto processor = std::make_unique<AudioPluginAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
        return processor;
    }

    // A voice that plays a constant level while its note sounds, so tests can see the instrument.
    class ConstantSound : public juce::SynthesiserSound
    {
    public:
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };

    class ConstantVoice : public juce::SynthesiserVoice
    {
    public:
        explicit ConstantVoice (float levelToPlay) : level (levelToPlay) {}

        bool canPlaySound (juce::SynthesiserSound*) override { return true; }
        void startNote (int, float, juce::SynthesiserSound*, int) override { playing = true; }
        void stopNote (float, bool) override
        {
            playing = false;
            clearCurrentNote();
        }
        void pitchWheelMoved (int) override {}
        void controllerMoved (int, int) override {}

        void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override
        {
            if (! playing)
                return;

            for (int c = 0; c < output.getNumChannels(); ++c)
                for (int i = startSample; i < startSample + numSamples; ++i)
                    output.addSample (c, i, level);
        }

    private:
        float level;
        bool playing = false;
    };

    inline void giveSynthConstantVoice (AudioPluginAudioProcessor& p, float level)
    {
        p.synth.clearVoices();
        p.synth.clearSounds();
        p.synth.addSound (new ConstantSound());
        p.synth.addVoice (new ConstantVoice (level));
    }

    // One block through the processor: the buffer holds the input on entry and the output after.
    struct Block
    {
        explicit Block (int numSamples, int numChannels = 2) : audio (numChannels, numSamples) { audio.clear(); }

        void run (AudioPluginAudioProcessor& p) { p.processBlock (audio, midi); }

        juce::AudioBuffer<float> audio;
        juce::MidiBuffer midi;
    };

    inline bool keyboardShows (const AudioPluginAudioProcessor& p, int note)
    {
        return p.keyboardState.isNoteOnForChannels (0xffff, note);
    }

    // The newest n samples of the tap's left channel.
    inline std::vector<float> tapLatest (const AudioPluginAudioProcessor& p, int n, bool right = false)
    {
        std::vector<float> l ((size_t) n), r ((size_t) n);
        p.visualiserTap.readLatest (l.data(), r.data(), n);
        return right ? r : l;
    }
}
