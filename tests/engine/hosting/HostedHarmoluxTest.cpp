// The processor hosting the project's own built Harmolux.vst3: it sounds, its state comes back
// with the processor's, and its editor opens in the hosted plug-in window.

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "engine/hosting/LoadingMarker.h"
#include "tests/support/BuiltPlugin.h"
#include "tests/support/FakePluginFormat.h"
#include "tests/support/ProcessorTestSupport.h"

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    class HostedHarmoluxTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            LoadingMarker::getFile().deleteFile();
            description = BuiltPlugin::describe (BuiltPlugin::findBundle (juce::File (HARMOLUX_BINARY_DIR)));
            ASSERT_TRUE (description.name.isNotEmpty()) << "Harmolux.vst3 is not built under " << HARMOLUX_BINARY_DIR;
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
    };
}

TEST_F (HostedHarmoluxTest, TheStandalonesProcessorPlaysNotesThroughTheHostedPlugin)
{
    auto p = hosting (juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_TRUE (p->externalInstrument.hasLoadedPlugin());
    EXPECT_EQ (p->externalInstrument.getPluginChannelCount(), 2);
    EXPECT_GT (playChord (*p, 8), 1.0e-3f);
    EXPECT_FALSE (LoadingMarker::getFile().exists());
}

TEST_F (HostedHarmoluxTest, TheHostedPluginsStateComesBackWithTheProcessorsState)
{
    auto first = hosting (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (first->externalInstrument.hasLoadedPlugin());

    // Something of the hosted instance's own state that its defaults do not have, set through
    // the host's VST3 state (the component's part holds the instance's own state).
    auto* hosted = first->externalInstrument.getPluginInstance();
    juce::MemoryBlock hostedState;
    hosted->getStateInformation (hostedState);
    auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostedState.getData(), (int) hostedState.getSize());
    ASSERT_NE (wrapper, nullptr);
    auto* component = wrapper->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    juce::MemoryBlock own;
    ASSERT_TRUE (own.fromBase64Encoding (component->getAllSubText()));
    auto ownXml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
    ASSERT_NE (ownXml, nullptr);
    ownXml->setAttribute ("metroBpm", 97.0);
    juce::AudioProcessor::copyXmlToBinary (*ownXml, own);
    component->deleteAllTextElements();
    component->addTextElement (own.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (*wrapper, hostedState);
    hosted->setStateInformation (hostedState.getData(), (int) hostedState.getSize());

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    first.reset();

    auto second = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    second->externalInstrument.getKnownPluginList().addType (description);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    second->prepareToPlay (rate, block);
    ASSERT_TRUE (FakePlugins::pumpUntil ([&second] { return second->externalInstrument.hasLoadedPlugin(); }, 10000));

    juce::MemoryBlock restoredState;
    second->externalInstrument.getPluginInstance()->getStateInformation (restoredState);
    const auto restoredWrapper = juce::AudioProcessor::getXmlFromBinary (restoredState.getData(), (int) restoredState.getSize());
    ASSERT_NE (restoredWrapper, nullptr);
    ASSERT_NE (restoredWrapper->getChildByName ("IComponent"), nullptr);
    juce::MemoryBlock restoredOwn;
    ASSERT_TRUE (restoredOwn.fromBase64Encoding (restoredWrapper->getChildByName ("IComponent")->getAllSubText()));
    const auto restored = juce::AudioProcessor::getXmlFromBinary (restoredOwn.getData(), (int) restoredOwn.getSize());
    ASSERT_NE (restored, nullptr);
    EXPECT_DOUBLE_EQ (restored->getDoubleAttribute ("metroBpm"), 97.0);
    EXPECT_GT (playChord (*second, 8), 1.0e-3f);
}

TEST_F (HostedHarmoluxTest, ItsEditorOpensInTheHostedPluginWindowAndClosesWhenAnotherPluginLoads)
{
    auto p = hosting (juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_TRUE (p->externalInstrument.hasLoadedPlugin());

    {
        AudioPluginAudioProcessorEditor editor (*p);
        editor.setSize (1100, 740);
        editor.openHostedPluginWindow();

        auto* window = editor.getHostedPluginWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (window->isOnDesktop());
        EXPECT_TRUE (window->isAlwaysOnTop());
        EXPECT_EQ (window->getName(), description.name);
        EXPECT_NE (window->getContentComponent(), nullptr);
        EXPECT_GT (window->getContentComponent()->getWidth(), 0);
        FakePlugins::pump();

        editor.openHostedPluginWindow(); // again: the same window comes to the front
        EXPECT_EQ (editor.getHostedPluginWindow(), window);

        p->externalInstrument.loadPlugin (description);
        EXPECT_EQ (editor.getHostedPluginWindow(), nullptr);
        ASSERT_TRUE (FakePlugins::pumpUntil ([&p] { return p->externalInstrument.hasLoadedPlugin(); }, 10000));

        editor.openHostedPluginWindow();
        ASSERT_NE (editor.getHostedPluginWindow(), nullptr);
        editor.getHostedPluginWindow()->closeButtonPressed();
        EXPECT_EQ (editor.getHostedPluginWindow(), nullptr);

        editor.openHostedPluginWindow(); // left open: the editor's destructor closes it
    }

    FakePlugins::pump();
    EXPECT_EQ (p->externalInstrument.getPluginInstance()->getActiveEditor(), nullptr);
}
