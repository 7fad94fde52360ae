#include "canvas/WidgetMidiInputDevices.h"

namespace
{
class JuceMidiInputDevice final : public WidgetMidiInputDevice
{
public:
    explicit JuceMidiInputDevice (std::unique_ptr<juce::MidiInput> in) : input (std::move (in)) {}

    ~JuceMidiInputDevice() override
    {
        input->stop();
    }

    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

class JuceMidiInputDevices final : public WidgetMidiInputDevices
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        return juce::MidiInput::getAvailableDevices();
    }

    std::unique_ptr<WidgetMidiInputDevice> openDevice (const juce::String& identifier,
                                                       juce::MidiInputCallback* callback) override
    {
        if (auto input = juce::MidiInput::openDevice (identifier, callback))
            return std::make_unique<JuceMidiInputDevice> (std::move (input));

        return nullptr;
    }
};

WidgetMidiInputDevices* installedDevices = nullptr;
} // namespace

WidgetMidiInputDevices& WidgetMidiInputDevices::getDefault()
{
    if (installedDevices != nullptr)
        return *installedDevices;

    static JuceMidiInputDevices juceDevices;
    return juceDevices;
}

void WidgetMidiInputDevices::setDefault (WidgetMidiInputDevices* devices)
{
    installedDevices = devices;
}
