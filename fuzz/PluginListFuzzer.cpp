// pluginList.xml, read as the hosted instrument reads it at start-up and written back.
#include "fuzz/FuzzSupport.h"

#include "engine/hosting/ExternalInstrument.h"

namespace
{
    ExternalInstrument* instrument = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    instrument = new ExternalInstrument();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! ExternalInstrument::getPluginListFile().replaceWithData (data, size))
        return 0;

    instrument->loadKnownPluginList();
    instrument->getInstrumentTypes();
    instrument->saveKnownPluginList (instrument->isScanCompleted());
    return 0;
}
