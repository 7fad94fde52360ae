// The standalone program in a real window on an X server of its own: it starts on JACK's dummy
// backend, shows its header and the factory layout, and a click on a key of the on-screen
// keyboard lights that key.
#include "tests/support/StandaloneSession.h"

#include <gtest/gtest.h>

using namespace StandaloneTesting;

namespace
{
    bool isKeyWhite (juce::Colour c)
    {
        return c.getRed() > 0xD0 && c.getGreen() > 0xD0 && c.getBlue() > 0xD0;
    }

    // The lowest row band whose pixels are mostly white: the bottom of the white keys.
    int findKeyboardRow (const juce::Image& image)
    {
        for (int y = image.getHeight() - 1; y > image.getHeight() / 2; --y)
        {
            int white = 0;
            for (int x = 0; x < image.getWidth(); x += 4)
                if (isKeyWhite (image.getPixelAt (x, y)))
                    ++white;
            if (white * 4 > image.getWidth() * 3 / 4)
                return y;
        }
        return -1;
    }

    bool hasHeaderMark (const juce::Image& image)
    {
        return findHeaderMarkRow (image) >= 0;
    }
}

TEST (StandaloneWindow, ShowsHeaderAndFactoryLayoutAndLightsAClickedKey)
{
    if (const auto why = whyNotRunnable(); why.isNotEmpty())
        GTEST_SKIP() << why;

    // A home of its own: first start, no layouts, a device setup that names JACK.
    StandaloneSession session;
    ASSERT_TRUE (session.startServers()) << "Xvfb did not start";
    ASSERT_TRUE (session.startProgram()) << "no window appeared";

    // Wait for the first frames: the header and the keyboard of the factory layout.
    juce::Image first;
    int keyboardRow = -1;
    for (int attempt = 0; attempt < 40 && keyboardRow < 0; ++attempt)
    {
        juce::Thread::sleep (250);
        first = session.screenshot ("standalone-start.png");
        if (first.isValid() && hasHeaderMark (first))
            keyboardRow = findKeyboardRow (first);
    }

    ASSERT_TRUE (first.isValid());
    EXPECT_TRUE (hasHeaderMark (first));

    // The program plays on the dummy JACK server: its output ports are there.
    if (session.jackPid.isNotEmpty() && haveTool ("jack_lsp"))
    {
        EXPECT_TRUE (run ("JACK_DEFAULT_SERVER=" + session.jackName + " jack_lsp 2>/dev/null").contains ("Harmolux:"));
    }
    ASSERT_GT (keyboardRow, 0) << "no keyboard in " << artifactsFolder().getChildFile ("standalone-start.png").getFullPathName();

    // A point low on a white key near the middle of the keyboard.
    const auto y = keyboardRow - 8;
    int x = first.getWidth() / 2;
    while (x < first.getWidth() - 1 && ! (isKeyWhite (first.getPixelAt (x, y)) && isKeyWhite (first.getPixelAt (x + 3, y))))
        ++x;
    x += 2;
    const auto before = first.getPixelAt (x, y);
    ASSERT_TRUE (isKeyWhite (before));

    session.xdotool ("mousemove --window " + session.window + " " + juce::String (x) + " " + juce::String (y) + " mousedown 1");
    juce::Image pressed;
    bool lit = false;
    for (int attempt = 0; attempt < 20 && ! lit; ++attempt)
    {
        juce::Thread::sleep (100);
        pressed = session.screenshot ("standalone-key-pressed.png");
        lit = pressed.isValid() && ! isKeyWhite (pressed.getPixelAt (x, y));
    }
    session.xdotool ("mouseup 1");

    ASSERT_TRUE (pressed.isValid());
    const auto after = pressed.getPixelAt (x, y);
    EXPECT_TRUE (lit) << "the key under the pointer did not light";
    // Lit keys take the accent colour (red by default) over the white face.
    EXPECT_GT ((int) after.getRed(), (int) after.getBlue() + 40);
}
