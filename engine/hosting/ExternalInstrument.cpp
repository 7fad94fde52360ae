#include "engine/hosting/ExternalInstrument.h"

#include "engine/hosting/ScanLaneState.h"

ExternalInstrument::ExternalInstrument() = default;

ExternalInstrument::~ExternalInstrument()
{
    shutdownScanning();
    stopTimer();
    const juce::ScopedLock sl (instanceLock);
    instance.reset();
}

void ExternalInstrument::initialise()
{
    initialiseScanning();
}

void ExternalInstrument::loadPlugin (const juce::PluginDescription&)
{
    unloadPlugin();
}

void ExternalInstrument::restoreFromXml (const juce::XmlElement&, double rate, int block)
{
    sampleRate = rate;
    blockSize = block;
    ++generation;
}

void ExternalInstrument::unloadPlugin()
{
    if (onPluginWillUnload)
        onPluginWillUnload();

    ++generation;
    std::unique_ptr<juce::AudioPluginInstance> old;
    {
        const juce::ScopedLock sl (instanceLock);
        std::swap (old, instance);
    }

    if (old != nullptr)
        old->releaseResources();
}

void ExternalInstrument::prepareToPlay (double rate, int block)
{
    sampleRate = rate;
    blockSize = block;
    scratch.setSize (8, juce::jmax (1, block), false, false, true);

    const juce::ScopedLock sl (instanceLock);
    if (instance != nullptr)
        instance->prepareToPlay (rate, block);
}

void ExternalInstrument::releaseResources()
{
    const juce::ScopedLock sl (instanceLock);
    if (instance != nullptr)
        instance->releaseResources();
}

bool ExternalInstrument::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedTryLock tl (instanceLock);
    if (! tl.isLocked() || instance == nullptr)
        return false;

    instance->processBlock (buffer, midi);
    return true;
}

std::unique_ptr<juce::XmlElement> ExternalInstrument::createStateXml() const
{
    return std::make_unique<juce::XmlElement> (stateTag);
}

bool ExternalInstrument::hasLoadedPlugin() const
{
    const juce::ScopedLock sl (instanceLock);
    return instance != nullptr;
}

juce::String ExternalInstrument::getLoadedPluginName() const
{
    const juce::ScopedLock sl (instanceLock);
    return instance != nullptr ? instance->getName() : juce::String();
}

juce::AudioPluginInstance* ExternalInstrument::getPluginInstance() const
{
    const juce::ScopedLock sl (instanceLock);
    return instance.get();
}
