// The host's state chunk, through setStateInformation (which also reads and writes prefs.xml).
#include "fuzz/FuzzSupport.h"

#include "engine/PluginProcessor.h"

#include <cmath>
#include <limits>

namespace
{
    AudioPluginAudioProcessor* processor = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    processor = new AudioPluginAudioProcessor();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    processor->setStateInformation (data, (int) size);

    // Whatever was read, the values the audio thread uses stay finite.
    if (! std::isfinite (processor->synth.masterGain.load()) || ! std::isfinite (processor->metronome.bpm.load())
        || ! std::isfinite (processor->glowAmount) || ! std::isfinite (processor->canvasBgDim))
        std::abort();

    return 0;
}
