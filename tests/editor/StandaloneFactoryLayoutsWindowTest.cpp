// The standalone program started with each factory layout as its layout.xml, on a 1600 x 1000
// screen of its own: the window opens at the layout's size and lies whole on the screen. (A tall
// layout once opened smaller than its size and low on the screen, its keyboard below the edge.)
#include "layouts/FactoryLayouts.h"
#include "tests/support/StandaloneSession.h"

#include <gtest/gtest.h>

using namespace StandaloneTesting;

namespace
{
    // The window's place and size on the screen as xdotool reports them; empty when unknown.
    juce::Rectangle<int> windowGeometry (const StandaloneSession& session)
    {
        const auto lines = juce::StringArray::fromLines (session.xdotool ("getwindowgeometry --shell " + session.window));
        juce::StringPairArray values;
        for (const auto& line : lines)
            if (line.contains ("="))
                values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

        if (values["WIDTH"].isEmpty())
            return {};
        return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
    }

    // Until the window has stood still for half a second (it is placed once more after it opens).
    juce::Rectangle<int> settledGeometry (const StandaloneSession& session)
    {
        auto last = windowGeometry (session);
        for (int attempt = 0, still = 0; attempt < 40 && still < 5; ++attempt)
        {
            juce::Thread::sleep (100);
            const auto now = windowGeometry (session);
            still = (now == last && ! now.isEmpty()) ? still + 1 : 0;
            last = now;
        }
        return last;
    }
}

TEST (StandaloneFactoryLayoutsWindow, EachLayoutOpensAtItsSizeWholeOnTheScreen)
{
    if (const auto why = whyNotRunnable(); why.isNotEmpty())
        GTEST_SKIP() << why;

    StandaloneSession session;
    ASSERT_TRUE (session.startServers()) << "Xvfb did not start";
    const juce::Rectangle<int> screen (0, 0, 1600, 1000);

    for (const auto& layout : getFactoryLayouts())
    {
        const auto document = juce::parseXML (layout.text);
        ASSERT_NE (document, nullptr) << layout.name;
        const auto width = document->getIntAttribute ("width"), height = document->getIntAttribute ("height");

        session.dataFolder().createDirectory();
        ASSERT_TRUE (session.dataFolder().getChildFile ("layout.xml").replaceWithText (layout.text)) << layout.name;
        ASSERT_TRUE (session.startProgram()) << layout.name << ": no window appeared";

        const auto placed = settledGeometry (session);
        session.screenshotOfDisplay ("standalone-" + layout.name.replaceCharacter (' ', '-') + ".png");
        session.stopProgram();

        ASSERT_FALSE (placed.isEmpty()) << layout.name;
        EXPECT_TRUE (screen.contains (placed)) << layout.name << ": window " << placed.toString();

        // The window's frame and title bar come around the layout's editor, never out of it.
        EXPECT_GE (placed.getWidth(), width) << layout.name << ": window " << placed.toString();
        EXPECT_LE (placed.getWidth(), width + 16) << layout.name << ": window " << placed.toString();
        EXPECT_GE (placed.getHeight(), height) << layout.name << ": window " << placed.toString();
        EXPECT_LE (placed.getHeight(), height + 60) << layout.name << ": window " << placed.toString();
    }
}
