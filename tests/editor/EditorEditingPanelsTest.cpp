// The editor's edit bar, widget palette and widget inspector: how they open, follow the canvas and
// carry the user's changes to the widgets, the layout file and the unsaved-changes flag.
#include "canvas/WidgetTypeRegistry.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/FakeMidiInputDevices.h"

using namespace EditorTest;

namespace
{
    // A standalone editor in a window with JUCE's own title bar, as the standalone shows it.
    struct StandaloneEditorInWindow
    {
        explicit StandaloneEditorInWindow (bool resizable)
        {
            window->setUsingNativeTitleBar (false);
            window->setResizable (resizable, false);
            window->setContentNonOwned (editor.get(), true);
        }

        ~StandaloneEditorInWindow()
        {
            window->clearContentComponent();
            editor.reset();
            window.reset();
        }

        std::unique_ptr<AudioPluginAudioProcessor> processor
            = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        std::unique_ptr<juce::DocumentWindow> window
            = std::make_unique<juce::DocumentWindow> ("Harmolux", juce::Colours::black, juce::DocumentWindow::allButtons);
        std::unique_ptr<AudioPluginAudioProcessorEditor> editor = std::make_unique<AudioPluginAudioProcessorEditor> (*processor);
    };

    struct EditorEditingPanelsTest : OpenEditorFixture
    {
        void SetUp() override
        {
            devices.plug ("Pad Controller", "pad-1");
            devices.plug ("Stage Keys", "keys-2");
            OpenEditorFixture::SetUp();
        }

        // The widgets in edit mode, the layout clean.
        void editWidgets (std::initializer_list<const char*> types)
        {
            showWidgets (types);
            canvas->setEditMode (true);
            editor->setLayoutDirty (false);
        }

        // Asks for a frame's options as its gear button does.
        void requestOptions (int index)
        {
            auto* frame = canvas->frames[index];
            ASSERT_TRUE (frame->onOptions != nullptr);
            frame->onOptions (frame);
        }

        juce::String layoutFileText() { return getLayoutFile().loadFileAsString(); }

        FakeMidiInputDevices devices;
        ScopedWidgetMidiInputDevices useFakes { devices };
    };
}

TEST_F (EditorEditingPanelsTest, EditModeShowsTheEditBarAndLeavingItClosesEveryPanel)
{
    editWidgets ({ "chordName", "keyboard" });
    auto& bar = editor->getEditBar();
    EXPECT_TRUE (bar.isVisible());
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 46, 1100, 44));
    EXPECT_EQ (bar.getWindowWidth(), 1100);
    EXPECT_EQ (bar.getWindowHeight(), 740);

    bar.getAddWidgetButton().onClick();
    canvas->selectOnly (canvas->frames[0]);
    requestOptions (0);
    ASSERT_TRUE (editor->isPaletteVisible());
    ASSERT_TRUE (editor->getInspector().isVisible());
    EXPECT_EQ (bar.getAddWidgetButton().getStyle(), buttonStylePrimary);
    // Below the header, edit bar and status bar the palette fits in what is left, less its margins.
    const auto below = 740 - 46 - 44 - (processor.statusBarVisible ? 48 : 0);
    EXPECT_EQ (editor->getPalette().getBounds(),
               juce::Rectangle<int> (14, 46 + 44 + 14, 210, juce::jmin (below - 28, editor->getPalette().getPreferredHeight())));
    EXPECT_EQ (editor->getInspector().getBounds(),
               juce::Rectangle<int> (1100 - 276, 46 + 44 + 14, 262, editor->getInspector().getPreferredHeight()));

    editor->getEditButton().onClick();
    EXPECT_FALSE (bar.isVisible());
    EXPECT_FALSE (editor->isPaletteVisible());
    EXPECT_FALSE (editor->getPalette().isVisible());
    EXPECT_FALSE (editor->getInspector().isVisible());
    EXPECT_EQ (editor->getInspector().getSettingsEditor(), nullptr);
    EXPECT_EQ (bar.getAddWidgetButton().getStyle(), buttonStyleField);

    // Back in edit mode neither panel comes back by itself; the palette never shows outside it.
    editor->getEditButton().onClick();
    EXPECT_TRUE (bar.isVisible());
    EXPECT_FALSE (editor->getPalette().isVisible());
    EXPECT_FALSE (editor->getInspector().isVisible());
    canvas->setEditMode (false);
    editor->togglePalette();
    EXPECT_FALSE (editor->getPalette().isVisible());
}

TEST_F (EditorEditingPanelsTest, InspectorFollowsTheSelectionOnlyWhileOpen)
{
    editWidgets ({ "chordName", "keyboard", "spectrum" });
    auto& inspector = editor->getInspector();

    // Closed, a selection does not open it.
    canvas->selectOnly (canvas->frames[1]);
    EXPECT_FALSE (inspector.isVisible());

    requestOptions (1);
    ASSERT_TRUE (inspector.isVisible());
    EXPECT_EQ (inspector.getTitleLabel().getText(), findWidgetType ("keyboard")->displayName);
    EXPECT_EQ (inspector.getTargetWidget(), canvas->frames[1]->getWidget());

    canvas->selectOnly (canvas->frames[0]);
    EXPECT_TRUE (inspector.isVisible());
    EXPECT_EQ (inspector.getTargetWidget(), canvas->frames[0]->getWidget());
    EXPECT_EQ (inspector.getTitleLabel().getText(), findWidgetType ("chordName")->displayName);
    EXPECT_NE (inspector.getSettingsEditor(), nullptr);

    // Two widgets selected: it closes.
    canvas->selectFrame (canvas->frames[2], juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (canvas->selection.size(), 2);
    EXPECT_FALSE (inspector.isVisible());
    EXPECT_EQ (inspector.getSettingsEditor(), nullptr);

    // A request for options while it shows closes it, whichever widget asks; the next opens it.
    canvas->selectOnly (canvas->frames[0]);
    requestOptions (0);
    ASSERT_TRUE (inspector.isVisible());
    requestOptions (2);
    EXPECT_FALSE (inspector.isVisible());
    requestOptions (2);
    EXPECT_TRUE (inspector.isVisible());
    EXPECT_EQ (inspector.getTargetWidget(), canvas->frames[2]->getWidget());

    // Its close box closes it too.
    inspector.onClose();
    EXPECT_FALSE (inspector.isVisible());
}

TEST_F (EditorEditingPanelsTest, EachInspectorControlWritesItsWidgetAndTheLayout)
{
    editWidgets ({ "chordName", "keyboard" });
    auto* widget = canvas->frames[0]->getWidget();
    auto* other = canvas->frames[1]->getWidget();
    // A stored amount above what the slider's old range held must survive the switch.
    widget->setGlow (true, 2.0f);
    canvas->selectOnly (canvas->frames[0]);
    requestOptions (0);
    auto& inspector = editor->getInspector();
    ASSERT_TRUE (inspector.isMidiRowShown());

    struct Step
    {
        const char* name;
        std::function<void()> act;
        std::function<bool()> done;
    };

    auto& fonts = inspector.getFontCombo();
    const auto firstFont = fonts.getItemText (fonts.indexOfItemId (WidgetInspector::firstListItemId));

    const Step steps[] = {
        { "font", [&] { fonts.setSelectedId (WidgetInspector::firstListItemId, juce::sendNotificationSync); },
          [&] { return widget->getFontName() == firstFont; } },
        { "glow off", [&] { inspector.getGlowSwitch().setOn (false, true); },
          [&] { return ! widget->getGlow() && widget->getGlowAmount() == 2.0f; } },
        { "glow amount", [&] { inspector.getGlowSwitch().setOn (true, true);
                               inspector.getGlowAmountSlider().setValue (0.5, juce::sendNotificationSync); },
          [&] { return widget->getGlow() && std::abs (widget->getGlowAmount() - 0.5f) < 0.01f; } },
        { "MIDI device", [&] { inspector.getMidiCombo().setSelectedId (WidgetInspector::firstListItemId + 1,
                                                                       juce::sendNotificationSync); },
          [&] { return widget->getMidiDeviceId() == "keys-2"; } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        getLayoutFile().deleteFile();
        editor->setLayoutDirty (false);

        step.act();
        EXPECT_TRUE (step.done());
        EXPECT_TRUE (editor->isLayoutDirty());
        EXPECT_TRUE (getLayoutFile().existsAsFile());
    }

    // Nothing reached the widget that is not selected.
    EXPECT_TRUE (other->getFontName().isEmpty());
    EXPECT_TRUE (other->getMidiDeviceId().isEmpty());

    // The widget's own settings save the layout through the editor.
    getLayoutFile().deleteFile();
    editor->setLayoutDirty (false);
    auto* modeBox = uitest::findChild<juce::ComboBox> (*inspector.getSettingsEditor());
    ASSERT_NE (modeBox, nullptr);
    modeBox->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (dynamic_cast<ChordNameWidget*> (widget)->getLabelMode(), 1);
    EXPECT_TRUE (editor->isLayoutDirty());
    EXPECT_TRUE (layoutFileText().contains ("chordLabelMode=\"1\""));
}

TEST_F (EditorEditingPanelsTest, DuplicateAndRemoveFromTheInspector)
{
    editWidgets ({ "chordName", "keyboard" });
    canvas->selectOnly (canvas->frames[0]);
    requestOptions (0);
    auto& inspector = editor->getInspector();

    inspector.getDuplicateButton().onClick();
    EXPECT_EQ (canvas->frames.size(), 3);
    EXPECT_EQ (canvas->frames[2]->typeId, "chordName");
    EXPECT_TRUE (editor->isLayoutDirty());
    EXPECT_TRUE (inspector.isVisible());

    // Removing the inspected widget: its settings editor goes first, then the widget.
    inspector.getRemoveButton().onClick();
    EXPECT_EQ (canvas->frames.size(), 2);
    EXPECT_FALSE (inspector.isVisible());
    EXPECT_EQ (inspector.getSettingsEditor(), nullptr);
    EXPECT_EQ (inspector.getTargetWidget(), nullptr);

    // Closing the editor with the inspector open on a widget tears down cleanly (AddressSanitizer).
    canvas->selectOnly (canvas->frames[0]);
    requestOptions (0);
    ASSERT_NE (inspector.getSettingsEditor(), nullptr);
    editor.reset();
}

TEST_F (EditorEditingPanelsTest, PalettePicksAreSavedLikeEveryOtherEdit)
{
    editWidgets ({ "chordName" });
    editor->getEditBar().getAddWidgetButton().onClick();
    auto& palette = editor->getPalette();
    ASSERT_TRUE (palette.isVisible());

    // An open inspector moves to the picked widget.
    canvas->selectOnly (canvas->frames[0]);
    requestOptions (0);
    getLayoutFile().deleteFile();

    palette.onPick ("spectrum");
    ASSERT_EQ (canvas->frames.size(), 2);
    EXPECT_EQ (canvas->frames[1]->typeId, "spectrum");
    EXPECT_TRUE (editor->isLayoutDirty());
    EXPECT_TRUE (layoutFileText().contains ("type=\"spectrum\""));
    EXPECT_EQ (editor->getInspector().getTargetWidget(), canvas->frames[1]->getWidget());
    EXPECT_TRUE (palette.isVisible());

    // Undo takes the pick back.
    canvas->undo();
    EXPECT_EQ (canvas->frames.size(), 1);

    // A type nobody knows changes nothing: no widget, no undo step, no file, a clean layout.
    editor->setLayoutDirty (false);
    getLayoutFile().deleteFile();
    const auto undoSteps = canvas->undoStack.size();
    palette.onPick ("hologram");
    EXPECT_EQ (canvas->frames.size(), 1);
    EXPECT_EQ (canvas->undoStack.size(), undoSteps);
    EXPECT_FALSE (editor->isLayoutDirty());
    EXPECT_FALSE (getLayoutFile().existsAsFile());

    palette.onClose();
    EXPECT_FALSE (palette.isVisible());
    EXPECT_EQ (editor->getEditBar().getAddWidgetButton().getStyle(), buttonStyleField);
}

TEST_F (EditorEditingPanelsTest, EditBarActionsReachTheCanvas)
{
    editWidgets ({ "chordName", "keyboard" });
    auto& bar = editor->getEditBar();
    canvas->selectOnly (canvas->frames[0]);

    // Snap and grid size are not part of the layout: no undo step, nothing unsaved.
    const auto undoSteps = canvas->undoStack.size();
    bar.getSnapButton().onClick();
    EXPECT_FALSE (canvas->snapToGrid);
    bar.getGridSlider().setValue (40, juce::sendNotificationSync);
    EXPECT_EQ (canvas->gridSize, 40);
    EXPECT_EQ (canvas->undoStack.size(), undoSteps);
    EXPECT_FALSE (editor->isLayoutDirty());

    struct Action
    {
        const char* name;
        std::function<void()> act;
        std::function<bool()> done;
    };

    auto* first = canvas->frames[0];
    const Action actions[] = {
        { "align right", [&] { bar.getToolButtons()[2]->onClick(); },
          [&] { return first->gx == (float) canvas->cols - first->gw; } },
        { "distribute vertically", [&] { bar.getToolButtons()[4]->onClick(); },
          [&] { return first->gy > 0.0f; } },
        { "tidy up", [&] { bar.getTidyUpButton().onClick(); },
          [&] { return first->gw < (float) canvas->cols; } },
    };

    for (const auto& a : actions)
    {
        SCOPED_TRACE (a.name);
        editor->setLayoutDirty (false);
        getLayoutFile().deleteFile();
        const auto steps = canvas->undoStack.size();

        a.act();
        EXPECT_TRUE (a.done());
        EXPECT_EQ (canvas->undoStack.size(), steps + 1);
        EXPECT_TRUE (editor->isLayoutDirty());
        EXPECT_TRUE (getLayoutFile().existsAsFile());
    }

    // A ratio is a change of the layout that waits for the next save.
    editor->setLayoutDirty (false);
    bar.selectRatio (2);
    EXPECT_DOUBLE_EQ (editor->getAspectRatio(), 16.0 / 9.0);
    EXPECT_TRUE (editor->isLayoutDirty());
}

TEST_F (EditorEditingPanelsTest, TypedWindowSizesAreHeldToTheLimitsAndAnUnchangedOneIsIgnored)
{
    editWidgets ({ "chordName" });
    auto& bar = editor->getEditBar();

    // The plug-in's editor takes the size itself; the window's limits apply.
    bar.getWidthField().setText ("100", false);
    bar.getWidthField().onReturnKey();
    EXPECT_EQ (editor->getWidth(), 460);
    EXPECT_EQ (editor->getHeight(), 740);
    EXPECT_EQ (bar.getWidthField().getText(), "460");
}

// In the standalone a typed size resizes the window and keeps it on screen; a size that only comes
// back unchanged (Escape, then the focus loss) leaves the window exactly where it is.
TEST_F (EditorEditingPanelsTest, UnchangedSizeFromTheEditBarLeavesTheStandaloneWindowAlone)
{
    StandaloneEditorInWindow framed (false);
    auto& e = *framed.editor;
    auto& window = framed.window;
    window->setTopLeftPosition (1300, 700);
    const auto placed = window->getBounds();
    e.getCanvas()->setEditMode (true);
    auto& bar = e.getEditBar();
    ASSERT_EQ (bar.getWindowWidth(), e.getWidth());

    bar.getWidthField().onEscapeKey();
    bar.getWidthField().onFocusLost();
    EXPECT_EQ (window->getBounds(), placed);

    // A new width does resize, title bar and frame included, and brings the window back on screen.
    bar.getWidthField().setText ("900", false);
    bar.getWidthField().onReturnKey();
    EXPECT_EQ (e.getWidth(), 900);
    EXPECT_EQ (window->getWidth(), 900 + e.getWindowFrameWidth());
    EXPECT_GT (e.getTitleBarHeight(), 0);
    EXPECT_NE (window->getBounds().getPosition(), placed.getPosition());
}

// A resizable window has a frame on its sides: a typed width is the editor's, the frame comes
// around it.
TEST_F (EditorEditingPanelsTest, TypedSizeIsTheEditorsInAWindowWithAFrame)
{
    StandaloneEditorInWindow framed (true);
    auto& e = *framed.editor;
    auto& window = framed.window;
    ASSERT_GT (window->getWidth(), e.getWidth());
    e.getCanvas()->setEditMode (true);
    auto& bar = e.getEditBar();

    bar.getWidthField().setText ("900", false);
    bar.getWidthField().onReturnKey();
    bar.getHeightField().setText ("640", false);
    bar.getHeightField().onReturnKey();
    EXPECT_EQ (e.getWidth(), 900);
    EXPECT_EQ (e.getHeight(), 640);
}

TEST_F (EditorEditingPanelsTest, NarrowEditorShowsTheInspectorAsABottomSheet)
{
    editor->setSize (560, 700);
    editWidgets ({ "chordName" });
    canvas->selectOnly (canvas->frames[0]);
    requestOptions (0);

    auto& inspector = editor->getInspector();
    ASSERT_TRUE (inspector.isVisible());
    const auto top = 46 + 44;
    const auto below = 700 - top - (processor.statusBarVisible ? 48 : 0);
    const auto height = juce::jmin ((int) (below * 0.62), inspector.getPreferredHeight());
    EXPECT_EQ (inspector.getBounds(), juce::Rectangle<int> (10, top + below - height - 10, 540, height));

    // The edit bar shows its narrow sections: icons only, no arrange or grid groups.
    auto& bar = editor->getEditBar();
    EXPECT_TRUE (bar.getTidyUpButton().isIconOnly());
    EXPECT_FALSE (bar.getGridSlider().isVisible());
}
