#pragma once

// The standalone's editor in a window of its own on the X display, as the wrapper shows it, for
// tests that need a display of their own (full screen, the input focus): such a test skips unless
// its variable is set, and one runner test starts this program again on an X server of its own
// with the variable set (runOnOwnDisplay).
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/StandaloneSession.h"

#include <cstdlib>

namespace EditorTest
{
    struct StandaloneEditorWindowFixture : ::testing::Test
    {
        void openStandaloneWindow (juce::Point<int> topLeft)
        {
            removeLayoutFiles();
            processor = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
            processor->prepareToPlay (sampleRate, blockSize);
            editor = std::make_unique<AudioPluginAudioProcessorEditor> (*processor);

            window = std::make_unique<juce::DocumentWindow> ("Harmolux", juce::Colours::black, 0);
            window->setContentNonOwned (editor.get(), true);
            window->setTopLeftPosition (topLeft);
            window->addToDesktop();
            window->setVisible (true);
        }

        void closeStandaloneWindow()
        {
            if (processor == nullptr)
                return;

            window.reset();
            editor.reset();
            processor->releaseResources();
            processor.reset();
        }

        uitest::LookReset lookReset;
        std::unique_ptr<AudioPluginAudioProcessor> processor;
        std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
        std::unique_ptr<juce::DocumentWindow> window;
    };

    // Runs the tests of this program that the filter names on an X server of their own, with the
    // variable set, and expects that many of them to pass.
    inline void runOnOwnDisplay (const char* variable, const juce::String& filter, int expectedPasses)
    {
        if (std::getenv (variable) != nullptr)
            GTEST_SKIP() << "already on its own display";
        if (! StandaloneTesting::haveTool ("Xvfb"))
            GTEST_SKIP() << "Xvfb missing";

        StandaloneTesting::StandaloneSession session;
        ASSERT_TRUE (session.startDisplay()) << "Xvfb did not start";

        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        const auto out = StandaloneTesting::run (session.onDisplay (juce::String (variable) + "=1 "
                                                                    + self.getFullPathName().quoted()
                                                                    + " --gtest_filter='" + filter + "' 2>&1; echo \"exit $?\""));
        EXPECT_TRUE (out.endsWith ("exit 0")) << out;
        EXPECT_TRUE (out.contains ("[  PASSED  ] " + juce::String (expectedPasses) + " tests.")) << out;
    }
}
