// The options window of the real standalone program, on an X server of its own: the gear button
// opens it, choosing the light theme repaints the editor in the light palette, and a preference
// changed there is in prefs.xml once the window is closed.
#include "tests/support/StandaloneSession.h"
#include "tests/support/UiTestHelpers.h"

#include <gtest/gtest.h>

using namespace StandaloneTesting;

namespace
{
    constexpr juce::uint32 defaultAccent = 0xFFFF5B5Bu;

    // The rows of the accent square at the header's left edge, or an empty range.
    juce::Range<int> findHeaderMark (const juce::Image& image)
    {
        int first = -1, last = -1;
        for (int y = 0; y < juce::jmin (160, image.getHeight()); ++y)
            for (int x = 0; x < 40; ++x)
                if (image.getPixelAt (x, y).getARGB() == defaultAccent)
                {
                    if (first < 0)
                        first = y;
                    last = y;
                }
        return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    }

    // The share of pixels in exactly this colour.
    double shareOf (const juce::Image& image, juce::Colour colour)
    {
        if (! image.isValid())
            return 0.0;

        int count = 0, total = 0;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2, ++total)
                if (image.getPixelAt (x, y).getARGB() == colour.getARGB())
                    ++count;
        return (double) count / juce::jmax (1, total);
    }

    juce::String findOptionsWindow (const StandaloneSession& session, int seconds)
    {
        return run (session.onDisplay ("timeout " + juce::String (seconds)
                                       + " xdotool search --sync --onlyvisible --name '^Options$' 2>/dev/null | head -n 1"));
    }

    void clickIn (const StandaloneSession& session, const juce::String& window, int x, int y)
    {
        session.xdotool ("mousemove --window " + window + " " + juce::String (x) + " " + juce::String (y)
                         + " click 1");
        juce::Thread::sleep (300);
    }
}

TEST (OptionsWindowStandalone, GearOpensItThemeRepaintsTheEditorAndPrefsKeepTheChange)
{
    if (const auto why = whyNotRunnable(); why.isNotEmpty())
        GTEST_SKIP() << why;

    // The light palette's header colour, as this build computes it.
    juce::Colour lightBar, darkBar;
    {
        uitest::LookReset reset;
        applyTheme (1, defaultAccent);
        lightBar = ThemePalette::barBackground;
        applyTheme (0, defaultAccent);
        darkBar = ThemePalette::barBackground;
    }
    ASSERT_NE (lightBar, darkBar);

    StandaloneSession session;
    ASSERT_TRUE (session.startServers()) << "Xvfb did not start";
    ASSERT_TRUE (session.startProgram()) << "no window appeared";

    juce::Image first;
    juce::Range<int> mark;
    for (int attempt = 0; attempt < 40 && mark.isEmpty(); ++attempt)
    {
        juce::Thread::sleep (250);
        first = session.screenshot ("options-before.png");
        if (first.isValid())
            mark = findHeaderMark (first);
    }
    ASSERT_FALSE (mark.isEmpty()) << "no header in " << artifactsFolder().getChildFile ("options-before.png").getFullPathName();
    EXPECT_GT (shareOf (first, darkBar), 0.005);
    EXPECT_LT (shareOf (first, lightBar), 0.001);

    // The gear is the last button at the header's right end, level with the accent square.
    const auto gearX = first.getWidth() - 26, gearY = (mark.getStart() + mark.getEnd()) / 2;
    juce::String options;
    for (int attempt = 0; attempt < 3 && options.isEmpty(); ++attempt)
    {
        clickIn (session, session.window, gearX, gearY);
        options = findOptionsWindow (session, 5);
    }
    ASSERT_TRUE (options.isNotEmpty()) << "the gear button opened no options window";

    // Sidebar "Theme", then "Light" in the Mode row (the window opens 820 × 640).
    clickIn (session, options, 93, 193);
    clickIn (session, options, 186 + 140 + 112, 133);

    juce::Image after;
    double light = 0.0;
    for (int attempt = 0; attempt < 20 && light < 0.005; ++attempt)
    {
        juce::Thread::sleep (150);
        after = session.screenshot ("options-light-editor.png");
        light = shareOf (after, lightBar);
    }
    EXPECT_GT (light, 0.005) << "the editor did not repaint in the light palette";
    EXPECT_LT (shareOf (after, darkBar), 0.001);

    // A picture of the options window itself, for a person to look at.
    run (session.onDisplay ("import -window " + options + " png:"
                            + artifactsFolder().getChildFile ("options-window-theme.png").getFullPathName().quoted()));

    // Glow "Off" in the Visualizer card, then "Done".
    clickIn (session, options, 186 + 140 + 30, 429);
    clickIn (session, options, 820 - 108 + 46, 640 - 46 + 17);
    EXPECT_TRUE (findOptionsWindow (session, 1).isEmpty()) << "Done left the window open";

    const auto prefs = session.dataFolder().getChildFile ("prefs.xml");
    std::unique_ptr<juce::XmlElement> xml;
    for (int attempt = 0; attempt < 20 && (xml == nullptr || xml->getIntAttribute ("glowEnabled", 1) != 0); ++attempt)
    {
        juce::Thread::sleep (100);
        xml = juce::XmlDocument::parse (prefs);
    }
    ASSERT_NE (xml, nullptr) << prefs.getFullPathName() << " is missing";
    EXPECT_EQ (xml->getStringAttribute ("glowEnabled"), "0");

    // The theme itself travels with the layout.
    const auto layout = juce::XmlDocument::parse (session.dataFolder().getChildFile ("layout.xml"));
    ASSERT_NE (layout, nullptr);
    EXPECT_EQ (layout->getIntAttribute ("themeMode", -1), 1);
}
