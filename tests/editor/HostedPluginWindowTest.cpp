// The hosted plug-in's own editor in its window: it opens once, comes to the front when asked
// again, and goes when another plug-in loads, when its close button is pressed and with the editor.

#include "editor/PluginEditor.h"
#include "tests/support/HostedHarmolux.h"

using HostedHarmolux::HostedHarmoluxTest;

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
