// Switching layouts as the user does it: unsaved work is asked about first, what a layout changes
// besides its widgets is told, running capture sources keep running, the header and the options
// show the values in force, and the window's size and shape outlive the editor.
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/FakeDesktopCapture.h"

#include <functional>

using namespace EditorTest;

namespace
{
    using Editor = AudioPluginAudioProcessorEditor;

    // A preset written by hand: root attributes, one chord-name widget, and (for the standalone)
    // an Audio element with the given attributes.
    void writePreset (const juce::String& name, std::initializer_list<std::pair<const char*, juce::var>> attributes,
                      std::initializer_list<std::pair<const char*, juce::var>> audio = {})
    {
        juce::XmlElement root (LayoutKeys::rootTag);
        for (const auto& [key, value] : attributes)
            root.setAttribute (key, value.toString());

        LayoutWidgetEntry chordName;
        chordName.type = "chordName";
        chordName.rect = { 0.0f, 0.0f, 4.0f, 2.0f };
        writeWidgetEntry (*root.createNewChildElement (LayoutKeys::widgetTag), chordName);

        if (audio.size() > 0)
        {
            auto* element = root.createNewChildElement (LayoutKeys::audioTag);
            for (const auto& [key, value] : audio)
                element->setAttribute (key, value.toString());
        }

        ASSERT_TRUE (writeLayoutDocument (getPresetFile (name), root));
    }

    // The gx of every widget a preset file holds, in order.
    std::vector<double> widgetXIn (const juce::String& preset)
    {
        std::vector<double> xs;
        if (const auto doc = readLayoutDocument (getPresetFile (preset)))
            for (auto* w : doc->getChildWithTagNameIterator (LayoutKeys::widgetTag))
                xs.push_back (w->getDoubleAttribute ("gx"));
        return xs;
    }

    std::vector<double> widgetXOnCanvas (Editor& editor)
    {
        std::vector<double> xs;
        for (auto* f : editor.getCanvas()->frames)
            xs.push_back (f->gx);
        return xs;
    }

    struct EditorLayoutSwitchTest : EditorFixture
    {
        void SetUp() override
        {
            EditorFixture::SetUp();
            // No factory presets: each test writes the ones it needs.
            ASSERT_TRUE (writeTextFileSafely (getFactorySeededMarkerFile(), "1"));
        }

        void TearDown() override
        {
            editor.reset();
            if (standalone != nullptr)
                standalone->releaseResources();
            standalone.reset();
            EditorFixture::TearDown();
        }

        Editor& open (AudioPluginAudioProcessor& p)
        {
            editor = std::make_unique<Editor> (p);
            editor->setSize (1100, 740);
            return *editor;
        }

        // A standalone processor whose desktop capture is a fake.
        AudioPluginAudioProcessor& makeStandalone()
        {
            standalone = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
            auto fake = std::make_unique<FakeDesktopCapture>();
            capture = fake.get();
            standalone->desktopCapture = std::move (fake);
            standalone->prepareToPlay (sampleRate, blockSize);
            return *standalone;
        }

        // "Stage" is current with two widgets, then both are aligned right and not saved.
        void editStageWithoutSaving (Editor& e)
        {
            auto& canvas = *e.getCanvas();
            canvas.clearWidgets();
            canvas.addWidget ("chordName", 0, 0, 4, 2, {});
            canvas.addWidget ("keyBadge", 1, 3, 2, 1, {});
            canvas.layoutFrames();
            e.saveLayoutAs ("Stage");
            ASSERT_EQ (e.getCurrentLayoutName(), "Stage");
            ASSERT_FALSE (e.isLayoutDirty());

            canvas.selectAll();
            canvas.alignSelected (2);
            ASSERT_TRUE (e.isLayoutDirty());
        }

        void choosePreset (const juce::String& name)
        {
            const auto names = listPresetNames();
            ASSERT_TRUE (names.contains (name)) << name;
            editor->handleLayoutsMenuResult (1000 + names.indexOf (name), names);
        }

        juce::String toastText()
        {
            const auto& toast = editor->getRecordOverlay().getToast();
            return toast.isVisible() ? toast.getText() : juce::String();
        }

        std::unique_ptr<Editor> editor;
        std::unique_ptr<AudioPluginAudioProcessor> standalone;
        FakeDesktopCapture* capture = nullptr;
    };
}

// Each pick (a preset from the menu, or New layout) with each answer to the question.
TEST_F (EditorLayoutSwitchTest, UnsavedChangesAreAskedAboutBeforeALayoutIsPicked)
{
    enum class Answer { save, discard, cancel };

    struct Case
    {
        const char* name;
        bool newLayout;
        Answer answer;
        juce::String current;
        bool stageKeepsTheEdit, switched;
    };

    const Case cases[] = {
        { "preset, Save", false, Answer::save, "Other", true, true },
        { "preset, Discard", false, Answer::discard, "Other", false, true },
        { "preset, Cancel", false, Answer::cancel, "Stage", false, false },
        { "new layout, Save", true, Answer::save, "", true, true },
        { "new layout, Discard", true, Answer::discard, "", false, true },
        { "new layout, Cancel", true, Answer::cancel, "Stage", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor.reset();
        getPresetsFolder().deleteRecursively();
        writePreset ("Other", {});

        auto& e = open (processor);
        editStageWithoutSaving (e);
        const auto savedX = widgetXIn ("Stage");
        const auto editedX = widgetXOnCanvas (e);
        ASSERT_NE (savedX, editedX);

        if (c.newLayout)
            e.handleLayoutsMenuResult (7, listPresetNames());
        else
            choosePreset ("Other");

        // Nothing has happened yet: the question is up.
        auto& prompt = e.getPromptDialog();
        ASSERT_TRUE (prompt.isVisible());
        ASSERT_TRUE (prompt.isMessageMode());
        EXPECT_EQ (prompt.getTitleText(), "Save changes?");
        EXPECT_TRUE (prompt.getMessageText().contains ("\"Stage\""));
        EXPECT_EQ (prompt.getAcceptButton().getButtonText(), "Save");
        EXPECT_EQ (prompt.getAlternativeButton().getButtonText(), "Discard");
        EXPECT_TRUE (prompt.getAlternativeButton().isVisible());
        EXPECT_EQ (prompt.getCancelButton().getButtonText(), "Cancel");
        EXPECT_EQ (widgetXOnCanvas (e), editedX);
        EXPECT_EQ (e.getCurrentLayoutName(), "Stage");

        switch (c.answer)
        {
            case Answer::save:    prompt.getAcceptButton().onClick(); break;
            case Answer::discard: prompt.getAlternativeButton().onClick(); break;
            case Answer::cancel:  prompt.getCancelButton().onClick(); break;
        }

        EXPECT_FALSE (prompt.isVisible());
        EXPECT_EQ (e.getCurrentLayoutName(), c.current);
        EXPECT_EQ (readActivePresetName(), c.current);
        EXPECT_EQ (widgetXIn ("Stage"), c.stageKeepsTheEdit ? editedX : savedX);
        EXPECT_EQ (e.isLayoutDirty(), ! c.switched);

        if (c.switched)
            EXPECT_EQ (e.getCanvas()->frames.size(), c.newLayout ? 0 : 1);
        else
            EXPECT_EQ (widgetXOnCanvas (e), editedX);
    }
}

// An unnamed layout is named first; cancelling the name keeps everything, a name saves and switches.
TEST_F (EditorLayoutSwitchTest, SavingAnUnnamedLayoutBeforeASwitchAsksForItsName)
{
    writePreset ("Other", {});
    auto& e = open (processor);
    auto& canvas = *e.getCanvas();
    canvas.clearWidgets();
    canvas.addWidget ("keyBadge", 0, 0, 2, 1, {});
    canvas.addWidget ("chordName", 0, 3, 4, 2, {});
    canvas.selectAll();
    canvas.alignSelected (1);
    ASSERT_TRUE (e.isLayoutDirty());
    ASSERT_TRUE (e.getCurrentLayoutName().isEmpty());

    auto& prompt = e.getPromptDialog();
    for (const bool cancelTheName : { true, false })
    {
        SCOPED_TRACE (cancelTheName ? "name cancelled" : "named");
        choosePreset ("Other");
        ASSERT_TRUE (prompt.isMessageMode());
        EXPECT_TRUE (prompt.getMessageText().contains ("not saved"));
        prompt.getAcceptButton().onClick();

        ASSERT_TRUE (prompt.isVisible());
        ASSERT_FALSE (prompt.isMessageMode());
        EXPECT_EQ (prompt.getTitleText(), "Save Layout As");

        if (cancelTheName)
        {
            prompt.getCancelButton().onClick();
            EXPECT_FALSE (prompt.isVisible());
            EXPECT_EQ (canvas.frames.size(), 2);
            EXPECT_TRUE (e.isLayoutDirty());
            EXPECT_FALSE (presetExists ("Mine"));
            continue;
        }

        prompt.getTextField().setText ("Mine", false);
        prompt.getAcceptButton().onClick();
        EXPECT_EQ (widgetXIn ("Mine").size(), 2u);
        EXPECT_EQ (e.getCurrentLayoutName(), "Other");
        EXPECT_EQ (canvas.frames.size(), 1);
        EXPECT_FALSE (e.isLayoutDirty());
    }
}

// What a pick changed besides the widgets is told in a toast, and only then.
TEST_F (EditorLayoutSwitchTest, APickTellsWhatItChangedAndTheOpenOptionsFollow)
{
    auto& e = open (processor);
    const auto look = e.getCurrentLayoutLook();
    writePreset ("Same", { { "themeMode", look.themeMode }, { "accentColour", juce::String ((juce::int64) look.accentColour) } });
    writePreset ("Light", { { "themeMode", 1 }, { "accentColour", juce::String ((juce::int64) 0xFF3366FFu) },
                            { "internalInstrument", "wurlitzer" }, { "uiSize", look.uiSize } });
    ASSERT_NE (look.internalInstrument, "wurlitzer");
    ASSERT_NE (look.themeMode, 1);

    choosePreset ("Same");
    EXPECT_EQ (e.getCurrentLayoutName(), "Same");
    EXPECT_EQ (toastText(), "");

    e.openOptionsWindow();
    ASSERT_NE (e.getOptionsWindow(), nullptr);
    auto& panel = e.getOptionsPanel();
    ASSERT_EQ (panel.modeSegments.getSelectedIndex(), 0);

    choosePreset ("Light");
    EXPECT_EQ (toastText(), "Layout changed theme, accent and instrument");
    EXPECT_EQ (processor.internalInstrument.get(), "wurlitzer");
    EXPECT_EQ (panel.modeSegments.getSelectedIndex(), 1);
    EXPECT_EQ (panel.currentAccent, 0xFF3366FFu);
    e.closeOptionsWindow();

    // New layout takes the default preset's look, and says so.
    writeDefaultPresetName ("Same");
    e.getRecordOverlay().getToast().timerCallback();
    e.handleLayoutsMenuResult (7, listPresetNames());
    EXPECT_EQ (toastText(), "Layout changed theme and accent");
    EXPECT_EQ (processor.themeMode, look.themeMode);
}

// Texts for the kinds of change: grouped backdrop, sources turned on, a long list counted.
TEST (LayoutPickChanges, NameWhatChangedInOneLine)
{
    const LayoutPickState base;

    struct Case
    {
        std::function<void (LayoutPickState&)> change;
        juce::String expected;
    };

    const Case cases[] = {
        { [] (LayoutPickState&) {}, "" },
        { [] (LayoutPickState& s) { s.look.canvasBgDim += 0.2; s.look.canvasBgFit = 2; }, "Layout changed backdrop" },
        { [] (LayoutPickState& s) { s.look.uiSize = 2; s.look.internalInstrument = "wurlitzer"; },
          "Layout changed UI size and instrument" },
        { [] (LayoutPickState& s) { s.look.pluginMode = 1; s.look.aspectRatio = 16.0 / 9.0; },
          "Layout changed sound source and window shape" },
        { [] (LayoutPickState& s) { s.desktopOn = true; }, "Layout turned desktop capture on" },
        { [] (LayoutPickState& s) { s.look.themeMode = 1; s.desktopOn = true; s.inputOn = true; },
          "Layout changed theme and turned desktop capture and audio input on" },
        { [] (LayoutPickState& s) { s.look.themeMode = 1; s.look.accentColour = 1; s.look.noteFont = "X";
                                    s.look.canvasGutter = 4; s.look.vizColorMap = 2; },
          "Layout changed theme, accent, colour map, note font and widget spacing" },
        { [] (LayoutPickState& s) { s.look.themeMode = 1; s.look.accentColour = 1; s.look.noteFont = "X";
                                    s.look.canvasGutter = 4; s.look.vizColorMap = 2; s.look.uiSize = 0; },
          "Layout changed theme, accent, colour map, note font and 2 other settings" },
    };

    for (const auto& c : cases)
    {
        auto after = base;
        c.change (after);
        EXPECT_EQ (LayoutPickChanges::describe (base, after), c.expected);
    }

    // A source that stops is not the layout's doing: picks never stop one.
    auto running = base;
    running.desktopOn = true;
    EXPECT_EQ (LayoutPickChanges::describe (running, base), "");
}

// A running desktop capture (or input) survives a pick whose layout has it off; a layout may turn
// it on. Other reads of a layout (at start-up, for example) apply the switch as stored.
TEST_F (EditorLayoutSwitchTest, APickNeverStopsARunningCapture)
{
    auto& p = makeStandalone();
    auto& e = open (p);
    auto& mixer = p.captureMixer;

    writePreset ("Off", {}, { { "desktopOn", 0 }, { "inputOn", 0 } });
    writePreset ("On", {}, { { "desktopOn", 1 }, { "inputOn", 0 } });

    choosePreset ("On");
    EXPECT_TRUE (capture->running);
    EXPECT_TRUE (mixer.isActive (CaptureMixer::desktopSlot));
    EXPECT_EQ (toastText(), "Layout turned desktop capture on");
    const auto stops = capture->stops;

    choosePreset ("Off");
    EXPECT_EQ (e.getCurrentLayoutName(), "Off");
    EXPECT_TRUE (capture->running);
    EXPECT_EQ (capture->stops, stops);
    EXPECT_TRUE (mixer.isActive (CaptureMixer::desktopSlot));

    // What the layout now writes is what runs.
    const auto written = readLayoutDocument (getLayoutFile());
    ASSERT_NE (written, nullptr);
    EXPECT_TRUE (written->getChildByName (LayoutKeys::audioTag)->getBoolAttribute ("desktopOn"));

    // Not a pick: the stored switch applies.
    const auto off = readLayoutDocument (getPresetFile ("Off"));
    e.getCanvas()->readLayoutXml (*off, false);
    EXPECT_FALSE (capture->running);
    EXPECT_FALSE (mixer.isActive (CaptureMixer::desktopSlot));
}

// The header's volume slider shows the synth volume in force after every path that may set it,
// without sending the value back.
TEST_F (EditorLayoutSwitchTest, HeaderVolumeFollowsPresetSwitchUndoAndRedo)
{
    auto& p = makeStandalone();
    auto& e = open (p);
    auto& slider = e.getVolumeSlider();
    int moves = 0;
    const auto userMove = slider.onValueChange;
    slider.onValueChange = [&moves, userMove] { ++moves; userMove(); };

    writePreset ("Quiet", {}, { { "synthVolume", 0.3 } });
    writePreset ("Loud", {}, { { "synthVolume", 0.9 } });

    const auto expectInStep = [&] (float volume, const char* step)
    {
        SCOPED_TRACE (step);
        EXPECT_FLOAT_EQ (p.synth.masterGain.load(), volume);
        EXPECT_NEAR (slider.getValue(), volume, 1.0e-6);
    };

    choosePreset ("Quiet");
    expectInStep (0.3f, "preset");
    choosePreset ("Loud");
    expectInStep (0.9f, "second preset");

    auto& canvas = *e.getCanvas();
    canvas.selectAll();
    canvas.alignSelected (2);
    canvas.undo();
    expectInStep (0.9f, "undo");
    canvas.redo();
    expectInStep (0.9f, "redo");
    EXPECT_EQ (moves, 0);

    // New layout keeps the sound: the default preset lends only its look.
    writeDefaultPresetName ("Quiet");
    e.saveLayoutChanges();
    e.handleLayoutsMenuResult (7, listPresetNames());
    expectInStep (0.9f, "new layout");
    EXPECT_EQ (moves, 0);
}

// In a plug-in the editor sits in the host's wrapper, placed by the host: a layout's stored size
// resizes the editor and never moves that wrapper.
TEST_F (EditorLayoutSwitchTest, PluginEditorIsResizedButNeverMovedByALayout)
{
    auto plugin = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    plugin->prepareToPlay (sampleRate, blockSize);
    writePreset ("Small", { { "width", 900 }, { "height", 600 } });

    // Like JUCE's plug-in wrapper, it takes the size of the editor inside it.
    struct Wrapper : juce::Component
    {
        void childBoundsChanged (juce::Component* child) override { setSize (child->getWidth(), child->getHeight()); }
    } wrapper;
    wrapper.setBounds (40, 30, 1100, 740);
    {
        auto& e = open (*plugin);
        wrapper.addAndMakeVisible (e);
        e.setTopLeftPosition (0, 0);

        choosePreset ("Small");
        EXPECT_EQ (e.getCurrentLayoutName(), "Small");
        EXPECT_EQ (e.getWidth(), 900);
        EXPECT_EQ (e.getHeight(), 600);
        EXPECT_EQ (wrapper.getPosition(), juce::Point<int> (40, 30));
        EXPECT_EQ (e.getPosition(), juce::Point<int> (0, 0));
        EXPECT_EQ (wrapper.getWidth(), 900);
        editor.reset();
    }
    plugin->releaseResources();
}

// A hand resize and a new aspect ratio reach layout.xml once the change rests, or when the editor
// closes first (the program quits); not at every step of a drag.
TEST_F (EditorLayoutSwitchTest, ResizeAndAspectRatioOutliveTheEditor)
{
    struct Case
    {
        const char* name;
        std::function<void (Editor&)> change;
        int width, height;
        double ratio;
    };

    const Case cases[] = {
        { "hand resize", [] (Editor& e) { e.setSize (1000, 700); e.setSize (1234, 777); }, 1234, 777, 0.0 },
        { "aspect ratio", [] (Editor& e) { e.applyAspectRatio (16.0 / 9.0); }, 1100, 740, 16.0 / 9.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        removeLayoutFiles();
        ASSERT_TRUE (writeTextFileSafely (getFactorySeededMarkerFile(), "1"));

        auto& e = open (processor);
        e.timerCallback();   // the first frame settles the size the layout gave
        e.getCanvas()->saveLayout();
        const auto before = getLayoutFile().loadFileAsString();

        c.change (e);
        EXPECT_TRUE (e.isLayoutDirty());
        EXPECT_NE (e.getLayoutSaveDeadline(), 0u);
        EXPECT_EQ (getLayoutFile().loadFileAsString(), before);

        editor.reset();
        const auto written = readLayoutDocument (getLayoutFile());
        ASSERT_NE (written, nullptr);
        EXPECT_EQ (written->getIntAttribute ("width"), c.width);
        EXPECT_EQ (written->getIntAttribute ("height"), c.height);
        EXPECT_NEAR (written->getDoubleAttribute ("aspectRatio"), c.ratio, 1.0e-9);

        // The next editor opens with it.
        auto& next = open (processor);
        EXPECT_NEAR (next.getAspectRatio(), c.ratio, 1.0e-9);
        editor.reset();
    }
}
