#include "editor/MidiInputChoices.h"

namespace
{
    class JuceMidiInputChoices final : public MidiInputChoices
    {
    public:
        juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return juce::MidiInput::getAvailableDevices(); }

        bool isEnabled (juce::AudioDeviceManager& manager, const juce::String& identifier) override
        {
            return manager.isMidiInputDeviceEnabled (identifier);
        }

        void setEnabled (juce::AudioDeviceManager& manager, const juce::String& identifier, bool enabled) override
        {
            manager.setMidiInputDeviceEnabled (identifier, enabled);
        }
    };

    MidiInputChoices* installed = nullptr;
}

MidiInputChoices& MidiInputChoices::getDefault()
{
    static JuceMidiInputChoices juceChoices;
    return installed != nullptr ? *installed : juceChoices;
}

void MidiInputChoices::setDefault (MidiInputChoices* choices)
{
    installed = choices;
}
