// The standalone program in a real window, driven with real key presses and clicks: Ctrl+S saves
// a changed layout into its preset, the focus button hides the chrome and Escape brings it back.
#include "tests/support/StandaloneSession.h"

#include <gtest/gtest.h>

using namespace StandaloneTesting;

namespace
{
    // The accent mark sits 4 px above the middle of the 46 px header.
    constexpr int markBelowHeaderTop = 46 / 2 - 4;

    juce::Image waitForScreenshot (StandaloneSession& session, const juce::String& name,
                                   std::function<bool (const juce::Image&)> done)
    {
        juce::Image shot;
        for (int attempt = 0; attempt < 40; ++attempt)
        {
            juce::Thread::sleep (150);
            shot = session.screenshot (name);
            if (shot.isValid() && done (shot))
                break;
        }
        return shot;
    }

    int presetWidth (const juce::File& preset)
    {
        auto xml = juce::parseXML (preset);
        return xml != nullptr ? xml->getIntAttribute ("width") : 0;
    }
}

TEST (StandaloneShortcutsWindow, CtrlSSavesAndTheFocusButtonHidesTheChromeUntilEscape)
{
    if (const auto why = whyNotRunnable(); why.isNotEmpty())
        GTEST_SKIP() << why;

    // The factory layout "Wide Layout" is the one in use, so Ctrl+S saves into its preset.
    StandaloneSession session;
    ASSERT_TRUE (session.dataFolder().createDirectory());
    session.dataFolder().getChildFile ("active-preset.txt").replaceWithText ("Wide Layout");
    ASSERT_TRUE (session.startServers()) << "Xvfb did not start";
    ASSERT_TRUE (session.startProgram()) << "no window appeared";

    const auto hasHeader = [] (const juce::Image& i) { return findHeaderMarkRow (i) >= 0; };
    const auto first = waitForScreenshot (session, "shortcuts-start.png", hasHeader);
    ASSERT_TRUE (hasHeader (first)) << "no header in " << artifactsFolder().getChildFile ("shortcuts-start.png").getFullPathName();

    const auto preset = session.dataFolder().getChildFile ("presets").getChildFile ("Wide Layout.xml");
    ASSERT_TRUE (preset.existsAsFile());
    const auto widthBefore = presetWidth (preset);

    // A new window size is a change of the layout; Ctrl+S writes it into the preset.
    const auto newWidth = first.getWidth() - 120;
    session.xdotool ("windowsize " + session.window + " " + juce::String (newWidth) + " " + juce::String (first.getHeight()));
    juce::Thread::sleep (600);
    EXPECT_EQ (presetWidth (preset), widthBefore) << "saved before Ctrl+S";

    // Without a window manager to activate it, the window takes keys after its first click.
    session.xdotool ("mousemove --window " + session.window + " " + juce::String (newWidth / 2) + " 120 click 1");
    session.xdotool ("key ctrl+s");
    for (int attempt = 0; attempt < 30 && presetWidth (preset) == widthBefore; ++attempt)
        juce::Thread::sleep (100);
    EXPECT_EQ (presetWidth (preset), widthBefore - 120) << "Ctrl+S did not save the changed layout";

    // The focus button: the third square from the right of the header (settings, full screen, focus).
    const auto resized = waitForScreenshot (session, "shortcuts-resized.png",
                                            [newWidth] (const juce::Image& i) { return i.getWidth() == newWidth; });
    const auto headerTop = findHeaderMarkRow (resized) - markBelowHeaderTop;
    ASSERT_GE (headerTop, 0);
    const auto focusX = resized.getWidth() - 12 - 2 * 34 - 14;
    const auto focusY = headerTop + 9 + 14;
    session.xdotool ("mousemove --window " + session.window + " " + juce::String (focusX) + " " + juce::String (focusY)
                     + " click 1");

    const auto focused = waitForScreenshot (session, "shortcuts-focus-mode.png",
                                            [&] (const juce::Image& i) { return ! hasHeader (i); });
    EXPECT_FALSE (hasHeader (focused)) << "the chrome still shows in focus mode";
    session.screenshotOfDisplay ("shortcuts-focus-display.png");

    // The floating leave button is a window of the program's own.
    const auto windows = session.xdotool ("search --onlyvisible --pid " + session.pid);
    EXPECT_GE (juce::StringArray::fromLines (windows).size(), 2) << windows;

    session.xdotool ("windowfocus --sync " + session.window);
    session.xdotool ("key Escape");
    const auto back = waitForScreenshot (session, "shortcuts-focus-left.png", hasHeader);
    EXPECT_TRUE (hasHeader (back)) << "Escape did not bring the chrome back";
}
