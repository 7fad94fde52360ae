#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace sfz
{
    class SfzSynth
    {
    public:
        SfzSynth();
        ~SfzSynth();
        // Loader thread. Parses the file and loads its samples; true when at least one region
        // with a readable sample was loaded. shouldExit is polled between files and samples: a
        // true answer abandons the load (returns false). Replaces what was loaded before.
        bool loadSfzFile (const juce::File& file, std::function<bool()> shouldExit = {});
        void setSampleRate (float sampleRate);     // not while rendering
        void setSamplesPerBlock (int samplesPerBlock);
        void setNumVoices (int numVoices);         // fixed voice pool, stealing when full
        int getNumVoices() const noexcept;
        int getNumRegions() const noexcept;
        // Audio thread: events for the next renderBlock, at a frame offset within it.
        void noteOn (int delay, int noteNumber, int velocity);
        void noteOff (int delay, int noteNumber, int velocity);
        void cc (int delay, int ccNumber, int ccValue);   // 64 = sustain pedal
        void pitchWheel (int delay, int pitch);           // -8192..8191
        void allSoundOff();
        // Audio thread: renders (replaces) numFrames into two channels; no allocation, no lock.
        void renderBlock (float* const* buffers, int numFrames);
    };
}
