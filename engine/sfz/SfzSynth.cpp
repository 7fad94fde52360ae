#include "engine/sfz/SfzSynth.h"

#include <cstring>

// A stand-in until the SFZ engine lands: it never loads, so the built-in synthesizer plays.
namespace sfz
{
    SfzSynth::SfzSynth() = default;
    SfzSynth::~SfzSynth() = default;

    bool SfzSynth::loadSfzFile (const juce::File&, std::function<bool()>) { return false; }
    void SfzSynth::setSampleRate (float) {}
    void SfzSynth::setSamplesPerBlock (int) {}
    void SfzSynth::setNumVoices (int) {}
    int SfzSynth::getNumVoices() const noexcept { return 0; }
    int SfzSynth::getNumRegions() const noexcept { return 0; }
    void SfzSynth::noteOn (int, int, int) {}
    void SfzSynth::noteOff (int, int, int) {}
    void SfzSynth::cc (int, int, int) {}
    void SfzSynth::pitchWheel (int, int) {}
    void SfzSynth::allSoundOff() {}

    void SfzSynth::renderBlock (float* const* buffers, int numFrames)
    {
        for (int c = 0; c < 2; ++c)
            std::memset (buffers[c], 0, sizeof (float) * (size_t) juce::jmax (0, numFrames));
    }
}
