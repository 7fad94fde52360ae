// The least a JUCE program with a window and a JACK client costs while it waits: one window of the
// standalone's size with a plain fill, and an audio device callback that writes silence. The idle
// measurement (scripts/idle-cpu.sh) runs it beside the program, so that its figures can be read
// against what JUCE's own message loop, vertical-blank timer and the audio callback cost on the
// same machine at the same moment.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    struct Silence final : juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            for (int channel = 0; channel < numOutputs; ++channel)
                if (outputs[channel] != nullptr)
                    juce::FloatVectorOperations::clear (outputs[channel], numSamples);
        }

        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
    };

    struct Plain final : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff101014)); }
    };

    class IdleReference final : public juce::JUCEApplication
    {
    public:
        const juce::String getApplicationName() override { return "HarmoluxIdleReference"; }
        const juce::String getApplicationVersion() override { return "1.0"; }

        void initialise (const juce::String&) override
        {
            window = std::make_unique<juce::DocumentWindow> ("HarmoluxIdleReference", juce::Colours::black,
                                                             juce::DocumentWindow::allButtons);
            window->setUsingNativeTitleBar (true);
            window->setContentOwned (new Plain(), false);
            window->centreWithSize (1298, 876);
            window->setVisible (true);

            // The JACK server the environment names (JACK_DEFAULT_SERVER), output only, as the
            // program's main device is.
            devices.initialise (0, 2, nullptr, false);
            devices.setCurrentAudioDeviceType ("JACK", true);
            auto setup = devices.getAudioDeviceSetup();
            setup.outputDeviceName = "system";
            setup.inputDeviceName = {};
            setup.useDefaultOutputChannels = true;
            const auto error = devices.setAudioDeviceSetup (setup, true);
            if (error.isNotEmpty() || devices.getCurrentAudioDevice() == nullptr)
                std::cerr << "HarmoluxIdleReference: no JACK device (" << error << ")" << std::endl;
            devices.addAudioCallback (&silence);
        }

        void shutdown() override
        {
            devices.removeAudioCallback (&silence);
            devices.closeAudioDevice();
            window.reset();
        }

    private:
        juce::AudioDeviceManager devices;
        Silence silence;
        std::unique_ptr<juce::DocumentWindow> window;
    };
}

START_JUCE_APPLICATION (IdleReference)
