#include "engine/sources/SampledInstrument.h"

#include "engine/EngineConfig.h"

namespace
{
    struct InstrumentRow
    {
        const char* id;
        const char* name;
        const char* relativePath;
    };

    constexpr InstrumentRow instrumentTable[] = {
        { "cp80", "CP80 El. Grand", "E-Pianos/CP80/CP80.sfz" },
        { "wurlitzer", "Wurlitzer EP200", "E-Pianos/Wurlitzer EP200/Wurlitzer EP200.sfz" },
        { "pianet", "Pianet T", "E-Pianos/Pianet T/Pianet T.sfz" },
    };

    juce::Array<juce::File> instrumentFolders()
    {
        return {
            juce::File::getSpecialLocation (juce::File::currentApplicationFile).getParentDirectory().getChildFile ("Instruments"),
            juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                .getChildFile (EngineConfig::productFolderName).getChildFile ("Instruments"),
        };
    }
}

SampledInstrument::SampledInstrument() = default;
SampledInstrument::~SampledInstrument() = default;

std::vector<InternalInstrumentInfo> SampledInstrument::listInstruments()
{
    std::vector<InternalInstrumentInfo> list { { "synth", "Synth", {} } };
    const auto folders = instrumentFolders();

    for (const auto& row : instrumentTable)
    {
        for (const auto& folder : folders)
        {
            const auto file = folder.getChildFile (row.relativePath);
            if (file.existsAsFile())
            {
                list.push_back ({ row.id, row.name, file });
                break;
            }
        }
    }

    return list;
}

void SampledInstrument::load (const juce::String& id, const juce::File&)
{
    const juce::ScopedLock sl (lock);
    ++generation;
    currentId = id;
    ready.store (false, std::memory_order_release);
    loading.store (false, std::memory_order_release);
}

void SampledInstrument::unload()
{
    const juce::ScopedLock sl (lock);
    ++generation;
    currentId = {};
    ready.store (false, std::memory_order_release);
    loading.store (false, std::memory_order_release);
}

void SampledInstrument::setPlaybackConfig (double rate, int block)
{
    sampleRate.exchange (rate);
    blockSize.exchange (block);
}

bool SampledInstrument::render (juce::AudioBuffer<float>&, const juce::MidiBuffer&)
{
    return isReady();
}

juce::String SampledInstrument::getCurrentId() const
{
    const juce::ScopedLock sl (lock);
    return currentId;
}
