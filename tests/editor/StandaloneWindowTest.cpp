// The standalone program in a real window on an X server of its own: it starts on JACK's dummy
// backend, shows its header and the factory layout, and a click on a key of the on-screen
// keyboard lights that key.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

namespace
{
    juce::String run (const juce::String& command)
    {
        juce::String out;
        if (auto* pipe = ::popen (command.toRawUTF8(), "r"))
        {
            char buffer[512];
            while (std::fgets (buffer, sizeof (buffer), pipe) != nullptr)
                out << buffer;
            ::pclose (pipe);
        }
        return out.trim();
    }

    bool haveTool (const char* name)
    {
        return run (juce::String ("command -v ") + name).isNotEmpty();
    }

    juce::File findStandalone()
    {
        const juce::File build (HARMOLUX_BINARY_DIR);
        for (auto* config : { "RelWithDebInfo", "Release", "Debug", "MinSizeRel" })
        {
            auto f = build.getChildFile ("Harmolux_artefacts").getChildFile (config).getChildFile ("Standalone/Harmolux");
            if (f.existsAsFile())
                return f;
        }
        return {};
    }

    // Commands for the test's own X server: without a compositor a window grab shows whatever
    // lies on top, and other test programs on a shared server open windows over this one.
    juce::String display;

    juce::String onDisplay (const juce::String& command)
    {
        return "DISPLAY=" + display + " " + command;
    }

    juce::Image screenshot (const juce::String& window, const juce::File& file)
    {
        file.deleteFile();
        run (onDisplay ("import -window " + window + " png:" + file.getFullPathName().quoted()));
        return juce::ImageFileFormat::loadFrom (file);
    }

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
        // The accent square at the header's left edge.
        for (int y = 0; y < juce::jmin (120, image.getHeight()); ++y)
            for (int x = 0; x < 40; ++x)
                if (image.getPixelAt (x, y).getARGB() == 0xFFFF5B5Bu)
                    return true;
        return false;
    }

    struct StandaloneProcess
    {
        juce::String pid, jackPid, xvfbPid;

        ~StandaloneProcess()
        {
            if (pid.isNotEmpty())
                run ("kill " + pid + " 2>/dev/null; sleep 0.5; kill -9 " + pid + " 2>/dev/null");
            if (jackPid.isNotEmpty())
                run ("kill " + jackPid + " 2>/dev/null");
            if (xvfbPid.isNotEmpty())
                run ("kill " + xvfbPid + " 2>/dev/null");
        }
    };
}

TEST (StandaloneWindow, ShowsHeaderAndFactoryLayoutAndLightsAClickedKey)
{
    const auto app = findStandalone();
    if (! app.existsAsFile())
        GTEST_SKIP() << "the standalone program is not built";
    if (! haveTool ("xdotool") || ! haveTool ("import") || ! haveTool ("Xvfb"))
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";

    const auto artifacts = juce::File (HARMOLUX_BINARY_DIR).getChildFile ("test-artifacts");
    artifacts.createDirectory();

    // A home of its own: first start, no layouts, a device setup that names JACK.
    const auto home = juce::File::createTempFile ("harmolux-window-home");
    home.createDirectory();
    const auto config = home.getChildFile (".config");
    config.createDirectory();

    StandaloneProcess process;

    const auto displayFile = home.getChildFile ("display");
    process.xvfbPid = run ("Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>" + displayFile.getFullPathName().quoted()
                           + " >/dev/null 2>&1 & echo $!");
    for (int attempt = 0; attempt < 50 && displayFile.loadFileAsString().trim().isEmpty(); ++attempt)
        juce::Thread::sleep (100);
    const auto displayNumber = displayFile.loadFileAsString().trim();
    ASSERT_TRUE (displayNumber.isNotEmpty()) << "Xvfb did not start";
    display = ":" + displayNumber;

    const auto jackName = "harmolux-test-" + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30));
    if (haveTool ("jackd"))
    {
        process.jackPid = run ("jackd --no-realtime -n " + jackName + " -d dummy -r 48000 -p 512 >"
                               + home.getChildFile ("jackd.log").getFullPathName().quoted() + " 2>&1 & echo $!");
        config.getChildFile ("Harmolux.settings").replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n"
            "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"\"\n"
            "                 audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"512\"/>\n  </VALUE>\n</PROPERTIES>\n");
        juce::Thread::sleep (500);
    }

    process.pid = run ("DISPLAY=" + display + " HOME=" + home.getFullPathName().quoted() + " XDG_CONFIG_HOME=" + config.getFullPathName().quoted()
                       + " JACK_DEFAULT_SERVER=" + jackName + " " + app.getFullPathName().quoted()
                       + " >" + home.getChildFile ("app.log").getFullPathName().quoted() + " 2>&1 & echo $!");
    ASSERT_TRUE (process.pid.isNotEmpty());

    const auto window = run (onDisplay ("timeout 30 xdotool search --sync --onlyvisible --pid " + process.pid + " 2>/dev/null | head -n 1"));
    ASSERT_TRUE (window.isNotEmpty()) << "no window appeared";

    // Wait for the first frames: the header and the keyboard of the factory layout.
    juce::Image first;
    int keyboardRow = -1;
    for (int attempt = 0; attempt < 40 && keyboardRow < 0; ++attempt)
    {
        juce::Thread::sleep (250);
        first = screenshot (window, artifacts.getChildFile ("standalone-start.png"));
        if (first.isValid() && hasHeaderMark (first))
            keyboardRow = findKeyboardRow (first);
    }

    ASSERT_TRUE (first.isValid());
    EXPECT_TRUE (hasHeaderMark (first));

    // The program plays on the dummy JACK server: its output ports are there.
    if (process.jackPid.isNotEmpty() && haveTool ("jack_lsp"))
    {
        EXPECT_TRUE (run ("JACK_DEFAULT_SERVER=" + jackName + " jack_lsp 2>/dev/null").contains ("Harmolux:"));
    }
    ASSERT_GT (keyboardRow, 0) << "no keyboard in " << artifacts.getChildFile ("standalone-start.png").getFullPathName();

    // A point low on a white key near the middle of the keyboard.
    const auto y = keyboardRow - 8;
    int x = first.getWidth() / 2;
    while (x < first.getWidth() - 1 && ! (isKeyWhite (first.getPixelAt (x, y)) && isKeyWhite (first.getPixelAt (x + 3, y))))
        ++x;
    x += 2;
    const auto before = first.getPixelAt (x, y);
    ASSERT_TRUE (isKeyWhite (before));

    run (onDisplay ("xdotool mousemove --window " + window + " " + juce::String (x) + " " + juce::String (y) + " mousedown 1"));
    juce::Image pressed;
    bool lit = false;
    for (int attempt = 0; attempt < 20 && ! lit; ++attempt)
    {
        juce::Thread::sleep (100);
        pressed = screenshot (window, artifacts.getChildFile ("standalone-key-pressed.png"));
        lit = pressed.isValid() && ! isKeyWhite (pressed.getPixelAt (x, y));
    }
    run (onDisplay ("xdotool mouseup 1"));

    ASSERT_TRUE (pressed.isValid());
    const auto after = pressed.getPixelAt (x, y);
    EXPECT_TRUE (lit) << "the key under the pointer did not light";
    // Lit keys take the accent colour (red by default) over the white face.
    EXPECT_GT ((int) after.getRed(), (int) after.getBlue() + 40);
    home.deleteRecursively();
}
