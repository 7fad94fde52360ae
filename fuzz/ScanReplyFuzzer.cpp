// A scanner's reply, as the program's end of the pipe receives it and a lane keeps its types.
#include "fuzz/FuzzSupport.h"

#include "engine/hosting/ScannerProtocol.h"
#include "engine/hosting/ScannerSuperprocess.h"

#include <cstdlib>

namespace
{
    ScannerSuperprocess* process = nullptr;
    const juce::String askedFile ("/plugins/Asked.vst3");
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    process = new ScannerSuperprocess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    process->handleMessageFromWorker (juce::MemoryBlock (data, size));
    const auto response = process->waitForResponse (0);
    if (response.state != ScannerResponseState::gotReply)
        std::abort();

    auto dropped = 0;
    for (const auto& type : ScannerProtocol::typesForFile (response.reply.get(), askedFile, dropped))
        if (type.fileOrIdentifier != askedFile || type.pluginFormatName != "VST3")
            std::abort();

    return 0;
}
