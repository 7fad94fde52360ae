#pragma once

#include "engine/HarmoluxLog.h"
#include "engine/hosting/LoadingMarker.h"
#include "tests/support/BuiltPlugin.h"
#include "tests/support/FakePluginFormat.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Tests with the project's own built Harmolux.vst3 loaded into a processor.
namespace HostedHarmolux
{
    inline constexpr double rate = 48000.0;
    inline constexpr int block = 512;

    class HostedHarmoluxTest : public ::testing::Test
    {
    protected:
        // The hosted plug-in is a second copy of this program inside the same process, with a
        // log of its own: while it is hosted the home folder is another, so that this process's log
        // keeps its single banner. This process's log is opened first, where it always is.
        void SetUp() override
        {
            createLogger();
            const char* previous = std::getenv ("HOME");
            savedHome = previous != nullptr ? std::string (previous) : std::string();
            ownHome.getFile().createDirectory();
            ::setenv ("HOME", ownHome.getFile().getFullPathName().toRawUTF8(), 1);

            LoadingMarker::getFile().deleteFile();
            description = BuiltPlugin::describe (BuiltPlugin::findTestBuildBundle());
            ASSERT_TRUE (description.name.isNotEmpty()) << "Harmolux.vst3 is not built beside the tests";
        }

        void TearDown() override
        {
            ::setenv ("HOME", savedHome.c_str(), 1);
            ownHome.getFile().deleteRecursively();
        }

        // A processor of this wrapper type with the built plug-in loaded and chosen as the sound.
        std::unique_ptr<AudioPluginAudioProcessor> hosting (juce::AudioProcessor::WrapperType type)
        {
            auto p = ProcessorTestSupport::makeProcessor (type);
            p->prepareToPlay (rate, block);
            p->externalInstrument.getKnownPluginList().addType (description);
            p->externalInstrument.loadPlugin (description);
            EXPECT_TRUE (FakePlugins::pumpUntil ([&p] { return p->externalInstrument.hasLoadedPlugin(); }, 10000));
            p->soundSource = SoundSource::hostedPlugin;
            return p;
        }

        static float playChord (AudioPluginAudioProcessor& p, int blocks)
        {
            float rms = 0.0f;
            for (int i = 0; i < blocks; ++i)
            {
                juce::AudioBuffer<float> audio (2, block);
                audio.clear();
                juce::MidiBuffer midi;
                if (i == 0)
                    for (const int note : { 60, 64, 67 })
                        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);

                p.processBlock (audio, midi);
                rms = juce::jmax (rms, audio.getRMSLevel (0, 0, block), audio.getRMSLevel (1, 0, block));
            }
            return rms;
        }

        juce::PluginDescription description;
        juce::TemporaryFile ownHome;
        std::string savedHome;
    };
}
