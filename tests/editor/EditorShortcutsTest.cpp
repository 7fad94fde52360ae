// The editor's keyboard table through keyPressed: the metronome on Space, saving on Ctrl+S,
// recording on Ctrl+R, and nothing at all while the naming prompt is up.
#include "tests/support/EditorTestHelpers.h"

using namespace EditorTest;

namespace
{
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;

    juce::KeyPress keyOf (int code, int mods = 0)
    {
        return juce::KeyPress (code, juce::ModifierKeys (mods), 0);
    }

    struct EditorShortcutsTest : EditorFixture
    {
        void SetUp() override
        {
            EditorFixture::SetUp();
            takes = juce::File::createTempFile ("shortcut-takes");
            processor.audioRecorder.setFolder (takes);
            processor.copyRecordingToClipboard = false;
            editor = std::make_unique<AudioPluginAudioProcessorEditor> (processor);
            editor->setSize (1100, 740);
        }

        void TearDown() override
        {
            editor.reset();
            processor.audioRecorder.stop();
            takes.deleteRecursively();
            EditorFixture::TearDown();
        }

        int savedTakes() const { return takes.getNumberOfChildFiles (juce::File::findFiles, "*.wav"); }

        // An unsaved change to the named layout "Stage", so that Ctrl+S has something to write.
        void changeNamedLayout()
        {
            editor->setCurrentLayoutName ("Stage");
            getPresetFile ("Stage").deleteFile();
            editor->setLayoutDirty (true);
        }

        std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
        juce::File takes;
    };

    struct SpaceCase
    {
        const char* name;
        int mods;
        bool runningBefore;
        bool handled, runningAfter, restartRequested;
    };
}

TEST_F (EditorShortcutsTest, SpaceTogglesTheMetronomeAndRestartsTheBarOnlyWhenSwitchedOn)
{
    const SpaceCase cases[] = {
        { "off to on", 0, false, true, true, true },
        { "on to off", 0, true, true, false, false },
        { "shift", shift, false, false, false, false },
        { "ctrl", ctrl, false, false, false, false },
        { "alt", alt, true, false, true, false },
    };

    for (const auto& c : cases)
    {
        processor.metronome.enabled = c.runningBefore;
        processor.metronome.restartRequested = false;

        EXPECT_EQ (editor->keyPressed (keyOf (juce::KeyPress::spaceKey, c.mods)), c.handled) << c.name;
        EXPECT_EQ (processor.metronome.enabled.load(), c.runningAfter) << c.name;
        EXPECT_EQ (processor.metronome.restartRequested.load(), c.restartRequested) << c.name;
    }
}

TEST_F (EditorShortcutsTest, CtrlSSavesTheNamedLayoutWithAnyOtherModifier)
{
    for (const auto mods : { ctrl, ctrl | shift })
    {
        changeNamedLayout();

        EXPECT_TRUE (editor->keyPressed (keyOf ('s', mods)));
        EXPECT_TRUE (getPresetFile ("Stage").existsAsFile()) << mods;
        EXPECT_FALSE (editor->isLayoutDirty()) << mods;
    }

    // Also in focus mode, where the Save button is hidden.
    editor->setFocusMode (true);
    changeNamedLayout();
    EXPECT_FALSE (editor->getSaveButton().isVisible());
    EXPECT_TRUE (editor->keyPressed (keyOf ('S', ctrl)));
    EXPECT_TRUE (getPresetFile ("Stage").existsAsFile());
}

TEST_F (EditorShortcutsTest, CtrlRRunsTheRecordingCommandOncePerPress)
{
    // The status bar's record toggle: one press starts a take, the next saves and announces it.
    EXPECT_TRUE (editor->keyPressed (keyOf ('r', ctrl)));
    EXPECT_TRUE (processor.audioRecorder.isRecording());
    EXPECT_EQ (editor->getStatusBar().getRecordControl().getLabel(), "Stop");
    runBlock (processor);

    EXPECT_TRUE (editor->keyPressed (keyOf ('R', ctrl | shift)));
    EXPECT_FALSE (processor.audioRecorder.isRecording());
    EXPECT_EQ (savedTakes(), 1);
    EXPECT_TRUE (editor->getStatusBar().getSavedMessage().startsWith ("Saved to "));

    // It follows the chosen format: MIDI takes start from the same key.
    editor->handleRecordFormatChosen (RecordFormat::midi);
    EXPECT_TRUE (editor->keyPressed (keyOf ('r', ctrl)));
    EXPECT_TRUE (processor.midiPerformanceRecorder.isRecording());
    EXPECT_FALSE (processor.audioRecorder.isRecording());
    EXPECT_TRUE (editor->keyPressed (keyOf ('r', ctrl)));
    EXPECT_FALSE (processor.midiPerformanceRecorder.isRecording());

    // R alone is no shortcut.
    EXPECT_FALSE (editor->keyPressed (keyOf ('r')));
    EXPECT_FALSE (processor.midiPerformanceRecorder.isRecording());
    EXPECT_EQ (savedTakes(), 1);
}

TEST_F (EditorShortcutsTest, NoShortcutActsWhileThePromptShows)
{
    auto& canvas = *editor->getCanvas();
    canvas.clearWidgets();
    ASSERT_NE (canvas.addWidget ("chordName", 0, 0, 6, 2, {}), nullptr);
    ASSERT_NE (canvas.addWidget ("keyboard", 0, 2, 6, 2, {}), nullptr);
    canvas.layoutFrames();
    canvas.setEditMode (true);
    canvas.selectAll();
    changeNamedLayout();
    processor.metronome.enabled = false;

    editor->getPromptDialog().show ("Save Layout As", "Name the layout", "My layout", "Save");
    ASSERT_TRUE (editor->getPromptDialog().isVisible());

    for (const auto& key : { keyOf ('s', ctrl), keyOf ('r', ctrl), keyOf (juce::KeyPress::spaceKey),
                             keyOf (juce::KeyPress::deleteKey), keyOf ('z', ctrl), keyOf ('a', ctrl) })
        EXPECT_FALSE (editor->keyPressed (key)) << key.getTextDescription();

    EXPECT_FALSE (getPresetFile ("Stage").existsAsFile());
    EXPECT_TRUE (editor->isLayoutDirty());
    EXPECT_FALSE (processor.audioRecorder.isRecording());
    EXPECT_FALSE (processor.metronome.enabled.load());
    EXPECT_EQ (canvas.frames.size(), 2);

    // Once the prompt is gone the same keys work again: Delete takes both selected widgets.
    editor->getPromptDialog().dismiss();
    EXPECT_TRUE (editor->keyPressed (keyOf (juce::KeyPress::deleteKey)));
    EXPECT_EQ (canvas.frames.size(), 0);
}
