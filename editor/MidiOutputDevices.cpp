#include "editor/MidiOutputDevices.h"

namespace MidiOutputDevices
{
    namespace
    {
        Lister& installedLister()
        {
            static Lister lister;
            return lister;
        }
    }

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices()
    {
        if (auto& lister = installedLister())
            return lister();

        return juce::MidiOutput::getAvailableDevices();
    }

    void setLister (Lister lister)
    {
        installedLister() = std::move (lister);
    }
}
