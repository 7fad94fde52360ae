// prefs.xml, through loadPrefs and then savePrefs (which reads the file again to keep what it
// does not know).
#include "fuzz/FuzzSupport.h"

#include "engine/PluginProcessor.h"
#include "engine/ProcessorState.h"

#include <cmath>

namespace
{
    AudioPluginAudioProcessor* processor = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    processor = new AudioPluginAudioProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = ProcessorState::getPrefsFile();
    if (! file.replaceWithData (data, size))
        return 0;

    processor->loadPrefs();
    processor->savePrefs();

    if (! std::isfinite (processor->glowAmount) || processor->savedAccents.size() > 12)
        std::abort();

    return 0;
}
