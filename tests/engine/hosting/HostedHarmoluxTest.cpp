// The processor hosting the project's own built Harmolux.vst3: it sounds and its state comes back
// with the processor's.

#include <gtest/gtest.h>

#include "engine/hosting/LoadingMarker.h"
#include "tests/support/BuiltPlugin.h"
#include "tests/support/HostedHarmolux.h"

using HostedHarmolux::HostedHarmoluxTest;
using HostedHarmolux::rate;
using HostedHarmolux::block;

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
