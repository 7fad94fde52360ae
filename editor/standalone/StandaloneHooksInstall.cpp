// Compiled into the standalone program only: fills the shared code's hooks into JUCE's
// standalone wrapper before main runs.
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "editor/StandaloneHooks.h"

namespace
{
    juce::AudioDeviceManager* getHolderDeviceManager()
    {
        if (auto* holder = juce::StandalonePluginHolder::getInstance())
            return &holder->deviceManager;

        return nullptr;
    }

    void installStandaloneHooks()
    {
        hideStandaloneOptionsButton = &hideOptionsButtonUnder;
        getStandaloneDeviceManager = &getHolderDeviceManager;
    }

    [[maybe_unused]] const bool hooksInstalled = (installStandaloneHooks(), true);
}
