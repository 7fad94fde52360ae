// The standalone program in a real window on an X server of its own: it starts on JACK's dummy
// backend, shows its header and the factory layout, and a click on a key of the on-screen
// keyboard lights that key.
#include "canvas/WidgetPalette.h"
#include "tests/support/StandaloneSession.h"

#include <gtest/gtest.h>

using namespace StandaloneTesting;

namespace
{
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

    // The program plays on the dummy JACK server: its output ports are there. On a busy machine
    // they may register a little after the first frames.
    if (session.jackPid.isNotEmpty() && haveTool ("jack_lsp"))
    {
        bool portsThere = false;
        for (int attempt = 0; attempt < 20 && ! portsThere; ++attempt)
        {
            portsThere = run ("JACK_DEFAULT_SERVER=" + session.jackName + " jack_lsp 2>/dev/null").contains ("Harmolux:");
            if (! portsThere)
                juce::Thread::sleep (250);
        }
        EXPECT_TRUE (portsThere);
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

namespace
{
    // Where the editor sits in the program's window: its header's accent mark is 12 px in and
    // centred in the 46 px header.
    struct EditorPlace
    {
        int x = 0, y = 0, width = 0, height = 0;
        bool found = false;
    };

    EditorPlace findEditor (const juce::Image& image)
    {
        EditorPlace place;
        for (int y = 0; y < juce::jmin (160, image.getHeight()) && ! place.found; ++y)
            for (int x = 0; x < 60 && ! place.found; ++x)
                if (image.getPixelAt (x, y).getARGB() == 0xFFFF5B5Bu)
                {
                    place = { x - 12, y + 4 - 23, image.getWidth() - 2 * (x - 12), image.getHeight() - (y + 4 - 23), true };
                }
        return place;
    }

    juce::XmlElement* lastWidgetOfType (juce::XmlElement& layout, const juce::String& type)
    {
        juce::XmlElement* found = nullptr;
        for (auto* w : layout.getChildWithTagNameIterator ("Widget"))
            if (w->getStringAttribute ("type") == type)
                found = w;
        return found;
    }

    int countWidgets (juce::XmlElement& layout)
    {
        int n = 0;
        for (auto* w : layout.getChildWithTagNameIterator ("Widget"))
            n += w != nullptr ? 1 : 0;
        return n;
    }
}

// Arranging in the real window: EDIT, the palette, a new widget, a drag by one cell, undo and
// DONE, with layout.xml checked after each step. Every step waits for its effect, since the
// program may be slow on a busy machine.
TEST (StandaloneWindow, ArrangesALayoutWithThePaletteADragAndUndo)
{
    if (const auto why = whyNotRunnable(); why.isNotEmpty())
        GTEST_SKIP() << why;

    StandaloneSession session;
    ASSERT_TRUE (session.startServers()) << "Xvfb did not start";
    ASSERT_TRUE (session.startProgram()) << "no window appeared";

    const auto waitFor = [] (const std::function<bool()>& done, int timeoutMs = 8000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 200)
        {
            if (done())
                return true;
            juce::Thread::sleep (200);
        }
        return done();
    };

    // The first layout on screen, written, and the window at the size it asks for.
    juce::Image shot;
    EditorPlace editor;
    std::unique_ptr<juce::XmlElement> layout;
    ASSERT_TRUE (waitFor ([&]
    {
        const auto previous = shot.getBounds();
        shot = session.screenshot ("arrange-0-start.png");
        editor = shot.isValid() ? findEditor (shot) : EditorPlace();
        layout = session.readLayout();
        return editor.found && layout != nullptr && shot.getBounds() == previous;
    }, 15000)) << "no header in the window, or no layout.xml";

    const auto widgetsAtStart = countWidgets (*layout);
    const auto cols = layout->getIntAttribute ("cols"), rows = layout->getIntAttribute ("rows");
    ASSERT_GT (cols, 0);
    ASSERT_GT (rows, 0);

    // In the editor's own coordinates; header 46, edit bar 44, status bar band 48.
    const auto w = editor.width, h = editor.height;
    const int headerH = 46, barH = 44, statusH = 48;
    const auto at = [&] (int x, int y) { session.click (editor.x + x, editor.y + y); };
    const auto pixel = [&] (const juce::Image& image, int x, int y) { return image.getPixelAt (editor.x + x, editor.y + y); };

    // The edit bar shows its arrange group (a field-coloured box) where the canvas is otherwise.
    const auto editBarShown = [&] (const char* name)
    {
        shot = session.screenshot (name);
        return pixel (shot, 160, headerH + barH / 2) != pixel (shot, 160, headerH + barH + 30);
    };

    // EDIT: the button ends 121 px from the right edge and is at least 56 wide.
    at (w - 121 - 20, headerH / 2);
    EXPECT_TRUE (waitFor ([&] { return editBarShown ("arrange-1-edit.png"); })) << "no edit bar";
    layout = session.readLayout();
    ASSERT_NE (layout, nullptr);
    EXPECT_EQ (countWidgets (*layout), widgetsAtStart);

    // ADD WIDGET, at the right end of the edit bar, opens the palette. Its Chord Name tile is
    // where a palette of the editor's size has it.
    WidgetPalette palette;
    palette.setBounds (0, 0, 210, palette.getPreferredHeight());
    auto* tile = palette.getContent().getTiles()[1].get();
    ASSERT_EQ (tile->getButtonText(), "Chord Name");
    const auto tileArea = palette.getLocalArea (tile, tile->getLocalBounds()) + juce::Point<int> (14, headerH + barH + 14);
    const auto canvasShot = session.screenshot ("arrange-1-edit.png");

    at (w - 12 - 50, headerH + barH / 2);
    EXPECT_TRUE (waitFor ([&]
    {
        shot = session.screenshot ("arrange-2-palette.png");
        return pixel (shot, tileArea.getX() + 3, tileArea.getCentreY()) != pixel (canvasShot, tileArea.getX() + 3, tileArea.getCentreY());
    })) << "no palette";

    at (tileArea.getCentreX(), tileArea.getCentreY());
    ASSERT_TRUE (waitFor ([&]
    {
        layout = session.readLayout();
        return layout != nullptr && countWidgets (*layout) == widgetsAtStart + 1;
    })) << "the pick was not written to layout.xml";
    shot = session.screenshot ("arrange-3-added.png");

    auto* added = lastWidgetOfType (*layout, "chordName");
    ASSERT_NE (added, nullptr);
    const auto gx = added->getDoubleAttribute ("gx"), gy = added->getDoubleAttribute ("gy");
    const auto gw = added->getDoubleAttribute ("gw"), gh = added->getDoubleAttribute ("gh");
    const auto addedGx = [&]
    {
        layout = session.readLayout();
        auto* widget = layout != nullptr ? lastWidgetOfType (*layout, "chordName") : nullptr;
        return widget != nullptr ? widget->getDoubleAttribute ("gx") : -100.0;
    };

    // Drag it one cell to the right, from its middle.
    const auto canvasTop = headerH + barH, canvasH = h - headerH - barH - statusH;
    const auto cellW = (double) w / cols, cellH = (double) canvasH / rows;
    const juce::Point<int> centre (juce::roundToInt ((gx + gw / 2) * cellW), canvasTop + juce::roundToInt ((gy + gh / 2) * cellH));
    const juce::Point<int> origin (editor.x, editor.y);
    session.drag (centre + origin, centre + origin + juce::Point<int> (juce::roundToInt (cellW), 0));
    EXPECT_TRUE (waitFor ([&] { return std::abs (addedGx() - gx) > 0.65; })) << "the drag was not written";
    shot = session.screenshot ("arrange-4-dragged.png");

    ASSERT_NE (layout, nullptr);
    added = lastWidgetOfType (*layout, "chordName");
    ASSERT_NE (added, nullptr);
    // Snapping to the pixel grid may move it by a fraction of a cell; never by half of one.
    EXPECT_NEAR (added->getDoubleAttribute ("gx"), gx + 1.0, 0.35);
    EXPECT_NEAR (added->getDoubleAttribute ("gy"), gy, 0.35);

    // Undo puts it back where the palette placed it.
    session.key ("ctrl+z");
    EXPECT_TRUE (waitFor ([&] { return std::abs (addedGx() - gx) < 0.01; })) << "undo was not written";
    shot = session.screenshot ("arrange-5-undone.png");
    ASSERT_NE (layout, nullptr);
    EXPECT_EQ (countWidgets (*layout), widgetsAtStart + 1);

    // DONE leaves edit mode; the layout stays as it is.
    at (w - 121 - 20, headerH / 2);
    EXPECT_TRUE (waitFor ([&] { return ! editBarShown ("arrange-6-done.png"); })) << "still in edit mode";
    juce::Thread::sleep (700);
    layout = session.readLayout();
    ASSERT_NE (layout, nullptr);
    EXPECT_EQ (countWidgets (*layout), widgetsAtStart + 1);
    EXPECT_NEAR (addedGx(), gx, 0.01);
}
