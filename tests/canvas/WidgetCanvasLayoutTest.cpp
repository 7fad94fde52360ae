/*
 * Checks how a canvas turns into layout XML and back: through layout.xml, through presets and
 * through undo snapshots. Most tests feed a document to the canvas, then compare its frames, its
 * grid and what it would write again. Around this they watch the canvas's callbacks: windowSizes
 * collects the window sizes it asks for, layoutEdits counts announced edits, and the
 * extra-attribute hooks play the part of the editor. A second canvas from makeCanvas is used where
 * only what reached the disk should count.
 */
#include "tests/support/LayoutCanvasFixture.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/DeepLayout.h"
#include "canvas/CanvasEditing.h"

#include "layouts/FactoryLayouts.h"

#include <cmath>

TEST_F (LayoutCanvasTest, RoundTripThroughLayoutXmlKeepsEveryWidget)
{
    canvas = makeCanvas (true);
    midiDevices.plug ("Pads", "pads-1");

    // These positions need all the digits of a float, so any rounding on the way through text
    // would show in the comparisons below.
    canvas->addWidget ("chordName", 2.948344230651855f, 0.3388960063457489f, 6.103311061859131f, 1.232349157333374f, "IBM Plex Sans");
    canvas->addWidget ("keyboard", 0, 6.5f, 12, 1.5f, {});
    canvas->addWidget ("padGrid", 8, 1, 3, 3, "IBM Plex Mono");
    settingsWidgetAt (*canvas, 0)->setting = 42;
    canvas->frames[1]->getWidget()->setGlow (false, 0.25f);
    canvas->frames[2]->getWidget()->setMidiDevice ("pads-1", "Pads");
    canvas->setGutter (6);
    canvas->saveLayout();

    const auto written = layoutFileText();
    // The line endings and the order of the first attributes are part of what is checked, so a
    // change to how the file is written fails here even if it still loads.
    EXPECT_TRUE (written.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<HarmoluxLayout schemaVersion=\"1\" cols=\"12\" rows=\"8\""));

    auto fresh = makeCanvas (true);
    ASSERT_TRUE (fresh->loadLayoutFile());
    ASSERT_EQ (fresh->frames.size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        const auto* a = canvas->frames[i];
        const auto* b = fresh->frames[i];
        EXPECT_EQ (a->typeId, b->typeId);
        EXPECT_FLOAT_EQ (a->gx, b->gx);
        EXPECT_FLOAT_EQ (a->gy, b->gy);
        EXPECT_FLOAT_EQ (a->gw, b->gw);
        EXPECT_FLOAT_EQ (a->gh, b->gh);
        EXPECT_EQ (a->getWidget()->getFontName(), b->getWidget()->getFontName());
        EXPECT_EQ (a->getWidget()->getGlow(), b->getWidget()->getGlow());
        EXPECT_FLOAT_EQ (a->getWidget()->getGlowAmount(), b->getWidget()->getGlowAmount());
        EXPECT_EQ (a->getWidget()->getMidiDeviceId(), b->getWidget()->getMidiDeviceId());
        EXPECT_EQ (a->getWidget()->getMidiDeviceName(), b->getWidget()->getMidiDeviceName());
    }

    EXPECT_EQ (settingsWidgetAt (*fresh, 0)->setting, 42);
    // The widget's own settings are loaded exactly once per read.
    EXPECT_EQ (settingsWidgetAt (*fresh, 0)->loads, 1);

    // Written again, the document is the same text, attribute for attribute.
    fresh->saveLayout();
    EXPECT_EQ (layoutFileText(), written);

    const auto document = fresh->createLayoutXml (true);
    const auto* widget = document->getFirstChildElement();
    // The first widget has no MIDI device, yet its device attributes are written as well. The
    // widget's own setting comes after the common attributes.
    const juce::StringArray order { "type", "gx", "gy", "gw", "gh", "font", "glow", "glowAmount", "midiDeviceId",
                                    "midiDeviceName", "testSetting" };

    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (widget->getAttributeName (i), order[i]);
}

TEST_F (LayoutCanvasTest, ReadingTable)
{
    // Switched off before reading, because a widget without a glow attribute takes the global
    // switch as it stands when it is added.
    ThemePalette::globalGlowEnabled = false;
    canvas->cols = 16;

    // The name of the root element does not matter. Of the six children three become frames: the
    // unknown type, the widget without a type and the Audio element are skipped. The 40 rows are
    // held to 32.
    canvas->readLayoutXml (*parse ("<Other rows=\"40\" width=\"1200\">"
                                   "<Widget type=\"keyBadge\"/>"
                                   "<Widget type=\"notAWidget\" gx=\"1\"/>"
                                   "<Widget gx=\"1\"/>"
                                   "<Audio/>"
                                   "<Widget type=\"padGrid\" padDeviceId=\"old\" padDeviceName=\"Old pads\" glowAmount=\"3.5\"/>"
                                   "<Widget type=\"padGrid\" midiDeviceId=\"new\" padDeviceId=\"old\" glow=\"1\"/>"
                                   "</Other>"), true);

    EXPECT_EQ (canvas->cols, 16);   // no cols: the current value stays
    EXPECT_EQ (canvas->rows, 32);
    ASSERT_EQ (canvas->frames.size(), 3);

    const auto* bare = canvas->frames[0];
    EXPECT_EQ ((CanvasEditing::GridRect { bare->gx, bare->gy, bare->gw, bare->gh }), (CanvasEditing::GridRect { 0, 0, 2, 1 }));
    EXPECT_FALSE (bare->getWidget()->getGlow());   // the global switch it was added with

    const auto* older = canvas->frames[1]->getWidget();
    // The older attribute name is still read when the new one is missing; where both are present,
    // as in the last widget, the new one wins.
    EXPECT_EQ (older->getMidiDeviceId(), "old");
    EXPECT_EQ (older->getMidiDeviceName(), "Old pads");
    // The 3.5 in the document is limited to 2, the largest glow amount.
    EXPECT_FLOAT_EQ (older->getGlowAmount(), 2.0f);

    EXPECT_EQ (canvas->frames[2]->getWidget()->getMidiDeviceId(), "new");
    EXPECT_TRUE (canvas->frames[2]->getWidget()->getGlow());

    // A width without a height stores no window size.
    EXPECT_TRUE (windowSizes.empty());
    EXPECT_EQ (canvas->layoutWindowWidth, 0);

    // Written back, only the new names of the device attributes remain.
    const auto xml = canvas->createLayoutXml (true);
    // Index 1 is the pad grid that was read with the old attribute names, as skipped elements are
    // not written back.
    const auto* padGrid = xml->getChildElement (1);
    EXPECT_FALSE (padGrid->hasAttribute ("padDeviceId"));
    EXPECT_EQ (padGrid->getStringAttribute ("midiDeviceId"), "old");
}

TEST_F (LayoutCanvasTest, HostileLayoutFilesNeverCrashAndKeepKnownWidgetsInsideTheGrid)
{
    // Text that reads as not-a-number, as infinity, as more than a float or an int can hold, as
    // negative, or as no number whatsoever.
    const juce::StringArray values { "nan", "inf", "-inf", "1e39", "-1e39", "1e400", "-5", "0", "99999999999",
                                     "abc", "", "0.5", "12", "-0.0001", "3.4e38" };
    const juce::StringArray types { "keyboard", "chordName", "", "KEYBOARD", "nope", "spectrum" };
    const juce::StringArray keys { "gx", "gy", "gw", "gh", "glowAmount", "glow", "testSetting" };
    // A fixed seed makes the same 60 documents on each run, so a failure can be repeated.
    juce::Random random (2024);

    // The rounds share one canvas, so a value kept from an earlier round is also checked against
    // the limits.
    for (int round = 0; round < 60; ++round)
    {
        juce::XmlElement root ("HarmoluxLayout");
        root.setAttribute ("cols", values[random.nextInt (values.size())]);
        root.setAttribute ("rows", values[random.nextInt (values.size())]);
        root.setAttribute ("width", values[random.nextInt (values.size())]);
        root.setAttribute ("height", values[random.nextInt (values.size())]);
        int known = 0;

        for (int i = 0; i < 6; ++i)
        {
            auto* w = root.createNewChildElement (random.nextBool() ? "Widget" : "Junk");
            const auto type = types[random.nextInt (types.size())];
            w->setAttribute ("type", type);

            for (const auto& key : keys)
                if (random.nextBool())
                    w->setAttribute (key, values[random.nextInt (values.size())]);

            // The lookup itself decides which types count as known, so the expected number follows
            // the registry, also for the empty and the upper-case name.
            if (w->hasTagName ("Widget") && findWidgetType (type) != nullptr)
                ++known;
        }

        canvas->readLayoutXml (root, true);

        // Each read replaces the frames of the round before. A wrong count stops the test here.
        ASSERT_EQ (canvas->frames.size(), known);
        EXPECT_TRUE (canvas->cols >= 2 && canvas->cols <= 48);
        EXPECT_TRUE (canvas->rows >= 2 && canvas->rows <= 32);

        for (auto* f : canvas->frames)
        {
            EXPECT_TRUE (std::isfinite (f->gx) && std::isfinite (f->gy) && std::isfinite (f->gw) && std::isfinite (f->gh));
            EXPECT_GT (f->gw, 0.0f);
            EXPECT_GT (f->gh, 0.0f);
            EXPECT_GE (f->gx, 0.0f);
            EXPECT_GE (f->gy, 0.0f);
            // The sum of two floats may end slightly above the limit, hence the small allowance.
            EXPECT_LE (f->gx + f->gw, (float) canvas->cols + 1.0e-3f);
            EXPECT_LE (f->gy + f->gh, (float) canvas->rows + 1.0e-3f);
            EXPECT_TRUE (f->getWidget()->getGlowAmount() >= 0.0f && f->getWidget()->getGlowAmount() <= 2.0f);
            EXPECT_TRUE (f->getBounds().getWidth() >= 0 && f->getBounds().getHeight() >= 0);
        }

        // The sizes of all rounds so far are in this list. A bad width or height must lead to no
        // request or to a limited one, never to zero, a negative or a huge window.
        for (auto [w, h] : windowSizes)
            EXPECT_TRUE (w > 0 && h > 0 && w <= 16384 && h <= 16384);
    }

    // Garbage files give no document at all.
    for (auto text : { "", "\x01\x02\x03", "<HarmoluxLayout", "<<<>>>", "{ \"json\": true }" })
    {
        getLayoutFile().replaceWithText (text);
        EXPECT_FALSE (makeCanvas()->loadLayoutFile()) << text;
    }
}

TEST_F (LayoutCanvasTest, DeeplyNestedFilesAreRefusedLikeUnreadableOnes)
{
    ScopedCapturingLogger log;
    // Counts how often a document gets as far as the editor's settings; it must stay 0 for both
    // the preset and its look.
    int extraReads = 0;
    canvas->readExtraAttributes = [&] (juce::XmlElement&) { ++extraReads; };
    canvas->addWidget ("keyboard", 0, 6, 12, 2, {});
    // Saved first, so there is a known text to compare with after the refused loads.
    canvas->saveLayout();
    const auto layoutBefore = layoutFileText();

    const auto deep = deeplyNestedLayout();
    getPresetFile ("Deep").replaceWithText (deep);

    // Loading the preset or its look leaves the canvas, its look and layout.xml as they were.
    canvas->loadPreset ("Deep");
    canvas->applyPresetLook ("Deep");
    ASSERT_EQ (canvas->frames.size(), 1);
    EXPECT_EQ (canvas->frames[0]->typeId, "keyboard");
    EXPECT_EQ (canvas->cols, 12);
    EXPECT_EQ (extraReads, 0);
    EXPECT_EQ (layoutFileText(), layoutBefore);
    EXPECT_TRUE (log.contains ("Deep.xml could not be read")) << log.all();

    // layout.xml gives no layout, and reading it does not replace it.
    getLayoutFile().replaceWithText (deep);
    EXPECT_FALSE (makeCanvas()->loadLayoutFile());
    // The unreadable file is kept as it is instead of being overwritten with an empty or default
    // layout.
    EXPECT_EQ (layoutFileText(), deep);
    EXPECT_TRUE (log.contains ("layout.xml could not be read")) << log.all();
}

// The window takes the layout's size while the layout is read, as the editor's does; a frame
// under the smallest size must be measured against that final size, or reading back what was
// written makes it larger.
TEST_F (LayoutCanvasTest, AFrameUnderTheSmallestSizeReadsBackTheSame)
{
    // Resizes the canvas in the middle of the read, which makes the order of the steps inside the
    // read matter.
    canvas->onLayoutWindowSize = [this] (int w, int h) { canvas->setSize (w, h); };
    ASSERT_TRUE (getLayoutFile().replaceWithText ("<HarmoluxLayout cols=\"12\" rows=\"8\" width=\"600\" height=\"400\">"
                                                  "<Widget type=\"keyboard\" gx=\"1\" gy=\"1\" gw=\"0.1\" gh=\"0.1\"/>"
                                                  "</HarmoluxLayout>"));
    ASSERT_TRUE (canvas->loadLayoutFile());
    ASSERT_EQ (canvas->getWidth(), 600);
    // At 600 by 400 a cell is 50 pixels, so a width of 0.1 is 5 pixels and is raised to the
    // minimum. Measured against the earlier width of 1200, the minimum would come out at half as
    // many columns and would grow on the next read.
    EXPECT_FLOAT_EQ (canvas->frames[0]->gw, CanvasEditing::Limits::minFramePixels / 50.0f);

    // Reading the written text and writing it again must change nothing, so repeated starts do not
    // slowly enlarge the frame.
    const auto written = canvas->createLayoutXml (true)->toString();
    ASSERT_TRUE (getLayoutFile().replaceWithText (written));
    ASSERT_TRUE (canvas->loadLayoutFile());
    EXPECT_EQ (canvas->createLayoutXml (true)->toString(), written);
}

TEST_F (LayoutCanvasTest, ReadingNeverWritesLayoutXmlHalfway)
{
    // The editor applies the gutter through setGutter while it reads, which saves.
    int reads = 0;
    canvas->readExtraAttributes = [&] (juce::XmlElement& root)
    {
        ++reads;
        // Setting the gutter saves by itself, and the next line asks for a save outright, so both
        // ways of writing are tried while the read is still going on.
        canvas->setGutter (root.getIntAttribute ("canvasGutter"));
        canvas->saveLayout();
    };

    canvas->readLayoutXml (*parse ("<HarmoluxLayout cols=\"20\" width=\"800\" height=\"600\" canvasGutter=\"8\">"
                                   "<Widget type=\"keyboard\" gx=\"1\"/></HarmoluxLayout>"), true);

    EXPECT_EQ (reads, 1);
    EXPECT_EQ (canvas->gutter, 8);
    // A save at that point would have stored a half-read layout over the full one. The file was
    // never there, so its absence shows that both saves were held back and that the read itself
    // did not write.
    EXPECT_FALSE (getLayoutFile().exists());

    // Widgets that save from loadSettings are held back the same way; afterwards saving works.
    canvas->saveLayout();
    EXPECT_TRUE (getLayoutFile().existsAsFile());
}

TEST_F (LayoutCanvasTest, WindowSizeFromFilesButNeverFromUndo)
{
    canvas->readLayoutXml (*parse ("<HarmoluxLayout width=\"1265\" height=\"821\"><Widget type=\"keyboard\"/></HarmoluxLayout>"), true);
    ASSERT_EQ (windowSizes.size(), 1u);
    EXPECT_EQ (windowSizes[0], std::make_pair (1265, 821));
    EXPECT_EQ (canvas->layoutWindowWidth, 1265);

    // With no parent the remembered size is written back.
    const auto xml = canvas->createLayoutXml (false);
    EXPECT_EQ (xml->getIntAttribute ("width"), 1265);
    // Width and height follow schemaVersion, cols and rows, which take the positions 0 to 2.
    EXPECT_EQ (xml->getAttributeName (3), "width");
    EXPECT_EQ (xml->getAttributeName (4), "height");

    canvas->pushUndoSnapshot();
    canvas->addWidget ("chordName", 0, 0, 2, 1, {});
    canvas->undo();
    // Undo took the added widget away but asked for no window size, so the window does not jump
    // while the user steps back.
    EXPECT_EQ (windowSizes.size(), 1u);
    EXPECT_EQ (canvas->frames.size(), 1);

    // A parent with a size is the window.
    juce::Component editor;
    editor.setSize (900, 700);
    editor.addAndMakeVisible (*canvas);
    // The parent's current size takes precedence over the 1265 remembered from the file.
    EXPECT_EQ (canvas->createLayoutXml (true)->getIntAttribute ("width"), 900);
    // The editor component is local and does not own the canvas, so the canvas is taken out before
    // the editor goes.
    editor.removeChildComponent (canvas.get());
}

TEST_F (LayoutCanvasTest, UndoRestoresTheCanvasOnlyNotTheEditorsSettings)
{
    int reads = 0;
    int extraWrites = 0;
    canvas->readExtraAttributes = [&] (juce::XmlElement&) { ++reads; };
    canvas->writeExtraAttributes = [&] (juce::XmlElement& root, bool)
    {
        ++extraWrites;
        // Gives a different value at each write, like an editor whose settings have moved on since
        // the snapshot was taken.
        root.setAttribute ("internalInstrument", "instrument-" + juce::String (extraWrites));
    };

    canvas->addWidget ("keyboard", 0, 0, 4, 2, {});
    canvas->pushUndoSnapshot();
    // Changed behind the canvas's back after the snapshot, so undo has to lead from 5 back to 0.
    canvas->frames[0]->gx = 5;
    canvas->undo();

    EXPECT_EQ (reads, 0);
    EXPECT_FLOAT_EQ (canvas->frames[0]->gx, 0.0f);
    EXPECT_EQ (layoutEdits, 1);

    // The 5 was never in a pushed snapshot, so redo can bring it back only because undo recorded
    // the current state first.
    canvas->redo();
    EXPECT_EQ (reads, 0);
    EXPECT_FLOAT_EQ (canvas->frames[0]->gx, 5.0f);
    EXPECT_EQ (layoutEdits, 2);
}

TEST_F (LayoutCanvasTest, PresetsSaveLoadAndRefuse)
{
    canvas->addWidget ("keyboard", 0, 6, 12, 2, {});

    // Outer spaces are trimmed and characters that a file name cannot hold are dropped, which
    // leaves StageLeft.
    EXPECT_TRUE (canvas->savePreset (" Stage/Left? "));
    EXPECT_EQ (listPresetNames(), juce::StringArray ({ "StageLeft" }));
    // Refused are a name that is empty after trimming, a device name reserved by Windows and a
    // name ending in a dot, which Windows does not keep.
    EXPECT_FALSE (canvas->savePreset ("   "));
    EXPECT_FALSE (canvas->savePreset ("AUX"));
    EXPECT_FALSE (canvas->savePreset ("ends."));
    EXPECT_EQ (listPresetNames().size(), 1);

    getPresetFile ("Big").replaceWithText ("<HarmoluxLayout cols=\"20\" rows=\"10\" width=\"1000\" height=\"600\">"
                                           "<Widget type=\"chordName\" gx=\"3\"/><Widget type=\"notePills\"/></HarmoluxLayout>");
    // Loading replaces the frames, so a selection left over from before would point at frames that
    // are gone.
    canvas->selectAll();
    canvas->loadPreset ("Big");

    EXPECT_EQ (canvas->cols, 20);
    EXPECT_EQ (canvas->frames.size(), 2);
    EXPECT_TRUE (canvas->selection.isEmpty());
    EXPECT_EQ (windowSizes.back(), std::make_pair (1000, 600));
    // A loaded preset also becomes the current layout on disk.
    EXPECT_TRUE (layoutFileText().contains ("chordName"));

    canvas->loadPreset ("Missing");
    EXPECT_EQ (canvas->frames.size(), 2);
}

TEST_F (LayoutCanvasTest, PresetLookCopiesOnlyTheLookKeys)
{
    // The preset mixes look keys (theme, accent, gutter) with keys that are not part of a look
    // (columns, source mode, instrument, the Audio element), each with a value unlike the canvas's
    // own.
    getPresetFile ("Look").replaceWithText ("<HarmoluxLayout cols=\"20\" themeMode=\"1\" accentColour=\"4284189951\""
                                            " sourceMode=\"2\" internalInstrument=\"wurlitzer\" canvasGutter=\"6\">"
                                            "<Audio appOn=\"0\"/></HarmoluxLayout>");
    canvas->addWidget ("keyboard", 0, 0, 2, 1, {});
    canvas->writeExtraAttributes = [] (juce::XmlElement& root, bool)
    {
        root.addChildElement (new juce::XmlElement ("Audio"));
        root.setAttribute ("themeMode", 0);
        root.setAttribute ("sourceMode", 1);
        root.setAttribute ("internalInstrument", "cp80");
    };

    std::unique_ptr<juce::XmlElement> seen;
    // Takes a copy, because the document is inspected after the call that supplied it has
    // returned.
    canvas->readExtraAttributes = [&] (juce::XmlElement& root) { seen = std::make_unique<juce::XmlElement> (root); };

    canvas->applyPresetLook ("Look");

    ASSERT_NE (seen, nullptr);
    EXPECT_EQ (seen->getIntAttribute ("themeMode"), 1);
    // Compared as text, since 4284189951 is more than a signed 32-bit int can hold.
    EXPECT_EQ (seen->getStringAttribute ("accentColour"), "4284189951");
    EXPECT_EQ (seen->getIntAttribute ("canvasGutter"), 6);
    // The document handed over starts from the canvas's current settings, so the source mode stays
    // 1 and not the preset's 2.
    EXPECT_EQ (seen->getIntAttribute ("sourceMode"), 1);
    EXPECT_EQ (seen->getStringAttribute ("internalInstrument"), "cp80");
    EXPECT_EQ (seen->getIntAttribute ("cols"), 12);
    // The element is left out altogether, even the one the canvas's own writer added, so applying
    // a look does not touch the audio settings.
    EXPECT_EQ (seen->getChildByName ("Audio"), nullptr);
    EXPECT_EQ (canvas->cols, 12);
    EXPECT_EQ (canvas->frames.size(), 1);

    // Cleared, so a hook call for a missing preset or an empty name would be noticed.
    seen.reset();
    canvas->applyPresetLook ("Missing");
    canvas->applyPresetLook ("");
    EXPECT_EQ (seen, nullptr);
}

TEST_F (LayoutCanvasTest, FirstStartSeedsAndLoadsTheWideLayout)
{
    seedFactoryPresets();
    // There is no layout.xml yet, and that result is what leads to loading the default preset
    // instead.
    EXPECT_FALSE (canvas->loadLayoutFile());
    ASSERT_TRUE (presetExists (readDefaultPresetName()));
    canvas->loadPreset (readDefaultPresetName());

    ASSERT_EQ (canvas->frames.size(), 4);
    EXPECT_EQ (canvas->frames[0]->typeId, "chordName");
    EXPECT_EQ (canvas->frames[0]->getWidget()->getFontName(), "IBM Plex Sans");
    EXPECT_EQ (canvas->frames[3]->typeId, "musicStaff");
    EXPECT_EQ (windowSizes.back(), std::make_pair (1265, 821));

    // layout.xml now holds the same layout.
    auto again = makeCanvas();
    // Loading the preset saved it, so the next start no longer needs the default.
    EXPECT_TRUE (again->loadLayoutFile());
    EXPECT_EQ (again->frames.size(), 4);

    for (const auto& layout : getFactoryLayouts())
    {
        auto c = makeCanvas();
        // Each layout gets a fresh canvas, so none can pass on the widgets of the one before.
        c->loadPreset (layout.name);
        EXPECT_GE (c->frames.size(), 3) << layout.name;
    }
}

TEST_F (LayoutCanvasTest, DeletingTheLayoutLeavesLayoutXmlShowingTheCanvas)
{
    seedFactoryPresets();
    canvas->loadPreset ("Meter Layout");
    ASSERT_TRUE (layoutFileText().contains ("stereometer"));

    deletePreset ("Meter Layout");
    // Puts the built-in set of six widgets on the canvas and saves it; otherwise layout.xml would
    // still describe the deleted preset.
    canvas->loadDefaultLayout();

    ASSERT_EQ (canvas->frames.size(), 6);
    EXPECT_EQ (canvas->cols, 20);   // the grid keeps its values

    // A new canvas reads the file, so these checks cover what was saved and not just what is in
    // memory.
    auto shown = makeCanvas();
    ASSERT_TRUE (shown->loadLayoutFile());
    ASSERT_EQ (shown->frames.size(), 6);
    EXPECT_EQ (shown->frames[0]->typeId, "keyBadge");
    EXPECT_EQ (shown->frames[5]->typeId, "keyboard");
    EXPECT_FLOAT_EQ (shown->frames[5]->gy, 6.5f);
}

TEST_F (LayoutCanvasTest, AFileWithThousandsOfWidgetsLoadsOnlyAScreenful)
{
    juce::XmlElement root ("HarmoluxLayout");

    for (int i = 0; i < 5000; ++i)
        root.createNewChildElement ("Widget")->setAttribute ("type", "keyBadge");

    canvas->readLayoutXml (root, true);
    // Widgets beyond the limit are left out, while the rest of the file still loads.
    EXPECT_EQ (canvas->frames.size(), LayoutRanges::maxWidgets);
}
