#include <gtest/gtest.h>
#include "engine/PluginProcessor.h"

TEST (ProcessorBasics, reportsItsIdentity)
{
    AudioPluginAudioProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("Harmolux"));
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
}
