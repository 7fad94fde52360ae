// loadingPlugin.txt as whatever another process or an older version left there: read before a
// creation, rewritten when one starts and ends.
#include "fuzz/FuzzSupport.h"

#include "engine/hosting/LoadingMarker.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = LoadingMarker::getFile();
    if (! file.replaceWithData (data, size))
        return 0;

    const auto entries = LoadingMarker::readFile();
    const auto name = entries.empty() ? juce::String ("Synth") : entries.front().name;

    LoadingMarker::shouldSkip (name);
    const int token = LoadingMarker::beginCreation (name);
    LoadingMarker::endCreation (token);

    // Once its creation has ended, no line of this process may be left.
    if (LoadingMarker::getNumPendingCreations() != 0)
        std::abort();

    if (file.existsAsFile())
        for (const auto& e : LoadingMarker::readFile())
            if (e.processId == LoadingMarker::getCurrentProcessId())
                std::abort();

    return 0;
}
