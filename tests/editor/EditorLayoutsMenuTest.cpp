/*
 * Drives the editor's layouts menu and its prompts, then checks the files, the canvas and the
 * buttons. The menu is not shown on screen: a test reads the rows from createLayoutsMenu or passes
 * an id and a list of preset names to handleLayoutsMenuResult. Ids 1 to 8 are commands, and 1000
 * plus an index picks a name from that list. Prompts do not block, so a test opens one and then
 * calls a button's onClick to continue. State lives in the preset, layout, default and active-name
 * files as well as in the editor, so both sides are compared.
 */
#include "tests/support/CapturingLogger.h"
#include "tests/support/DeepLayout.h"
#include "tests/support/EditorTestHelpers.h"
#include "ui/FontRegistry.h"
#include "ui/ThemePalette.h"

using namespace EditorTest;

namespace
{
    // A flat copy of a menu item that stays valid after the menu is gone. Section headers get id
    // -1 and separators id 0, so neither can be taken for a command or a preset.
    struct MenuRow
    {
        int id;
        juce::String text;
        bool enabled, ticked;
    };

    // The iterator does not enter submenus by default, so these are the top-level rows in menu
    // order.
    std::vector<MenuRow> rowsOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuRow> rows;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSectionHeader)
                rows.push_back ({ -1, item.text, false, false });
            else if (item.isSeparator)
                rows.push_back ({ 0, "---", false, false });
            else
                rows.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
        }
        return rows;
    }

    // Returns the first match or null. The result points into rows and must not outlive that
    // vector, so a call on a temporary list may be used only within the same expression.
    const MenuRow* findRow (const std::vector<MenuRow>& rows, int id)
    {
        for (const auto& r : rows)
            if (r.id == id)
                return &r;
        return nullptr;
    }

    struct EditorLayoutsMenuTest : EditorFixture
    {
        // The editor works on the fixture's processor, so it is destroyed before the base class
        // cleans up.
        void TearDown() override
        {
            editor.reset();
            EditorFixture::TearDown();
        }

        // The assignment builds the new editor before it destroys the old one. A test that needs a
        // second editor therefore resets the first beforehand, so that two are not alive on one
        // processor.
        AudioPluginAudioProcessorEditor& open()
        {
            editor = std::make_unique<AudioPluginAudioProcessorEditor> (processor);
            editor->setSize (1100, 740);
            return *editor;
        }

        // Chooses a preset from the menu as the user would.
        void choosePreset (const juce::String& name)
        {
            // One list supplies both the index and the handler's names, since an id has a meaning
            // only together with its list. A failed ASSERT ends this helper but not the calling
            // test.
            const auto names = listPresetNames();
            ASSERT_TRUE (names.contains (name)) << name;
            editor->handleLayoutsMenuResult (1000 + names.indexOf (name), names);
        }

        // Types into the open prompt and accepts it.
        void submitPrompt (const juce::String& text)
        {
            // Checks that a text prompt is open and not a yes-or-no message. Calling onClick
            // directly runs the accept code at once, without a message loop.
            auto& prompt = editor->getPromptDialog();
            ASSERT_TRUE (prompt.isVisible());
            ASSERT_FALSE (prompt.isMessageMode());
            prompt.getTextField().setText (text, false);
            prompt.getAcceptButton().onClick();
        }

        // Counts the widgets stored in a preset, one child element each. A file that cannot be
        // read gives -1, which cannot be mistaken for the 0 of an empty layout.
        int widgetsIn (const juce::String& preset)
        {
            const auto doc = readLayoutDocument (getPresetFile (preset));
            return doc == nullptr ? -1 : doc->getNumChildElements();
        }

        std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
    };
}

TEST_F (EditorLayoutsMenuTest, WithoutPresetsOnlyTheCommandsForAnUnnamedLayoutAreEnabled)
{
    // Taken as seeded: no factory presets appear.
    ASSERT_TRUE (writeTextFileSafely (getFactorySeededMarkerFile(), "1"));
    auto& e = open();
    EXPECT_EQ (e.getLayoutButton().getButtonText(), "LAYOUT");

    const auto rows = rowsOf (e.createLayoutsMenu (listPresetNames()));
    ASSERT_GE (rows.size(), 2u);
    EXPECT_EQ (rows[0].text, "Your layouts");
    EXPECT_EQ (rows[1].text, "---");

    const std::vector<std::pair<int, juce::String>> expected {
        { 7, "New layout" }, { 1, "Save changes" }, { 2, "Save as new..." }, { 3, "Rename..." },
        { 4, "Duplicate" }, { 5, "Set as default" }, { 0, "---" }, { 6, "Delete layout" }, { 0, "---" },
        { 8, "Bring all back" } };
    // The two extra rows are the header and separator checked above, so there are 12 rows and the
    // commands start at index 2.
    ASSERT_EQ (rows.size(), expected.size() + 2);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (rows[i + 2].id, expected[i].first);
        EXPECT_EQ (rows[i + 2].text, expected[i].second);
    }

    // Commands 1 and 3 to 6 act on the current preset, and there is none. New layout and Save as
    // new need no name to start from.
    for (int id : { 1, 3, 4, 5, 6, 8 })
        EXPECT_FALSE (findRow (rows, id)->enabled) << id;
    for (int id : { 2, 7 })
        EXPECT_TRUE (findRow (rows, id)->enabled) << id;
}

TEST_F (EditorLayoutsMenuTest, ChoosingAPresetMakesItCurrentAndTheDefaultCanBeUnset)
{
    // No seeded marker is written here, so the factory presets are present and one of them is the
    // default.
    auto& e = open();
    ASSERT_EQ (readDefaultPresetName(), "Wide Layout");
    // Emptied first, so that widgets found after the choice must have come from the preset.
    e.getCanvas()->clearWidgets();

    choosePreset ("Wide Layout");
    EXPECT_EQ (e.getCurrentLayoutName(), "Wide Layout");
    EXPECT_EQ (e.getLayoutButton().getButtonText(), "WIDE LAYOUT");
    EXPECT_EQ (readActivePresetName(), "Wide Layout");
    EXPECT_GT (e.getCanvas()->frames.size(), 0);
    EXPECT_FALSE (e.isLayoutDirty());

    const auto names = listPresetNames();
    auto rows = rowsOf (e.createLayoutsMenu (names));
    const auto* row = findRow (rows, 1000 + names.indexOf ("Wide Layout"));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->text, "Wide Layout   (default)");
    EXPECT_TRUE (row->ticked);
    EXPECT_EQ (findRow (rows, 5)->text, "Unset as default");

    // Command 5 is a toggle: the first call deletes the file that names the default, and the
    // second writes it again from the current preset.
    e.handleLayoutsMenuResult (5, names);
    EXPECT_FALSE (getDefaultPresetFile().existsAsFile());
    EXPECT_EQ (findRow (rowsOf (e.createLayoutsMenu (names)), 5)->text, "Set as default");

    e.handleLayoutsMenuResult (5, names);
    EXPECT_EQ (readDefaultPresetName(), "Wide Layout");
}

TEST_F (EditorLayoutsMenuTest, IdsOutsideTheMenuAndStaleRowsAreHandledSafely)
{
    auto& e = open();
    const auto names = listPresetNames();
    const auto before = e.getCanvas()->frames.size();

    // The ids lie at the edges of the valid ranges: 0 is what JUCE reports for a menu closed
    // without a choice, 9 is just past the commands, 999 just before the presets and 1000 + size
    // just past the last name.
    for (int id : { 0, -1, 9, 999, 1000 + names.size(), 100000 })
        e.handleLayoutsMenuResult (id, names);
    EXPECT_EQ (e.getCanvas()->frames.size(), before);
    EXPECT_TRUE (e.getCurrentLayoutName().isEmpty());

    // A row chosen after its file went acts on the captured name: the canvas and the current
    // name stay as they were, and the user is told why.
    getPresetFile (names[0]).deleteFile();
    e.handleLayoutsMenuResult (1000, names);
    EXPECT_EQ (e.getCanvas()->frames.size(), before);
    EXPECT_TRUE (e.getCurrentLayoutName().isEmpty());
    EXPECT_TRUE (e.getPromptDialog().isVisible());
    EXPECT_TRUE (e.getPromptDialog().getMessageText().contains ("could not be read"));
}

// A preset nested deep enough to overflow a recursive parser is an unreadable one: choosing it
// leaves the canvas and its name as they were, and as the default it lends a new layout no look.
TEST_F (EditorLayoutsMenuTest, DeeplyNestedPresetIsRefusedAndNothingElseChanges)
{
    auto& e = open();
    getPresetFile ("Deep").replaceWithText (deeplyNestedLayout());
    const auto presets = listPresetNames();
    const auto layoutBefore = getLayoutFile().loadFileAsString();
    const auto widgetsBefore = e.getCanvas()->frames.size();
    ASSERT_GT (widgetsBefore, 0);
    // Installed after the editor has opened, so messages from its start are not captured.
    ScopedCapturingLogger log;

    choosePreset ("Deep");
    EXPECT_EQ (e.getCanvas()->frames.size(), widgetsBefore);
    EXPECT_EQ (e.getCanvas()->cols, 12);
    EXPECT_EQ (getLayoutFile().loadFileAsString(), layoutBefore);
    EXPECT_TRUE (e.getCurrentLayoutName().isEmpty());
    EXPECT_TRUE (e.getPromptDialog().getMessageText().contains ("\"Deep\" could not be read"));
    EXPECT_TRUE (log.contains ("Deep.xml could not be read")) << log.all();

    // With the unreadable preset as the default, New layout has no look to copy and theme mode 0
    // applies. The refused choice left no unsaved change, so command 7 runs without asking first.
    writeDefaultPresetName ("Deep");
    e.handleLayoutsMenuResult (7, listPresetNames());
    EXPECT_EQ (e.getCanvas()->frames.size(), 0);
    EXPECT_EQ (processor.themeMode, 0);
    EXPECT_EQ (getThemeMode(), 0);
    EXPECT_EQ (listPresetNames(), presets);
    EXPECT_EQ (widgetsIn ("Wide Layout"), 4);
}

TEST_F (EditorLayoutsMenuTest, SaveOfAnUnnamedLayoutAsksForANameAndBlankNamesChangeNothing)
{
    auto& e = open();
    const auto presetsBefore = listPresetNames();
    e.getSaveButton().onClick();

    auto& prompt = e.getPromptDialog();
    ASSERT_TRUE (prompt.isVisible());
    EXPECT_EQ (prompt.getTitleText(), "Save Layout As");
    EXPECT_EQ (prompt.getMessageText(), "Name this layout");
    EXPECT_EQ (prompt.getTextField().getText(), "My Layout");
    EXPECT_EQ (prompt.getBounds(), e.getLocalBounds());

    // A name made of spaces trims to nothing and counts as giving up, so the prompt closes without
    // an error. Spaces around a real name are cut off, which is why the second try saves as Stage.
    submitPrompt ("   ");
    EXPECT_FALSE (prompt.isVisible());
    EXPECT_EQ (listPresetNames(), presetsBefore);
    EXPECT_TRUE (e.getCurrentLayoutName().isEmpty());

    e.handleLayoutsMenuResult (2, listPresetNames());
    submitPrompt ("  Stage  ");
    EXPECT_TRUE (presetExists ("Stage"));
    EXPECT_EQ (e.getCurrentLayoutName(), "Stage");
    EXPECT_EQ (readActivePresetName(), "Stage");
    EXPECT_FALSE (e.isLayoutDirty());
}

TEST_F (EditorLayoutsMenuTest, RefusedNamesBringThePromptBackWithTheReason)
{
    auto& e = open();
    const auto presetsBefore = listPresetNames();

    // CON is a reserved device name on Windows, which also drops a trailing dot from file names.
    // On Unix systems a leading dot hides a file.
    for (const juce::String name : { "CON", "...", ".hidden", "Stage." })
    {
        e.promptSaveLayoutAs ({});
        submitPrompt (name);

        auto& prompt = e.getPromptDialog();
        EXPECT_TRUE (prompt.isVisible()) << name;
        // The text is compared with what checkPresetName returns, so the wording can change
        // without breaking this test.
        EXPECT_EQ (prompt.getMessageText(), checkPresetName (name).error) << name;
        EXPECT_EQ (prompt.getTextField().getText(), name);
        EXPECT_EQ (listPresetNames(), presetsBefore) << name;
        // A refused name leaves the prompt open, so it is closed before the next one is tried.
        prompt.dismiss();
    }

    // A name with characters a file cannot hold is saved, and current, under its cleaned form.
    e.promptSaveLayoutAs ({});
    submitPrompt ("Live/Show");
    EXPECT_TRUE (presetExists ("LiveShow"));
    EXPECT_EQ (e.getCurrentLayoutName(), "LiveShow");
    const auto names = listPresetNames();
    EXPECT_TRUE (findRow (rowsOf (e.createLayoutsMenu (names)), 1000 + names.indexOf ("LiveShow"))->ticked);
}

TEST_F (EditorLayoutsMenuTest, SavingOverAnotherPresetAsksFirst)
{
    auto& e = open();
    auto& canvas = *e.getCanvas();
    e.saveLayoutAs ("Stage");
    const auto stageWidgets = widgetsIn ("Stage");
    // More than one widget is needed: the layout that replaces Stage has exactly one, and the
    // check after Replace looks for a lower count.
    ASSERT_GT (stageWidgets, 1);

    canvas.clearWidgets();
    canvas.addWidget ("chordName", 0, 0, 4, 2, {});
    e.saveLayoutAs ("Show");
    ASSERT_EQ (e.getCurrentLayoutName(), "Show");

    auto& prompt = e.getPromptDialog();
    // The call returns while the question is still open, and the file on disk stays as it is until
    // Replace is clicked.
    e.saveLayoutAs ("Stage");
    ASSERT_TRUE (prompt.isVisible());
    ASSERT_TRUE (prompt.isMessageMode());
    EXPECT_EQ (prompt.getAcceptButton().getButtonText(), "Replace");

    // Cancelled: Stage is as it was and Show stays current.
    prompt.getCancelButton().onClick();
    EXPECT_EQ (widgetsIn ("Stage"), stageWidgets);
    EXPECT_EQ (e.getCurrentLayoutName(), "Show");

    e.saveLayoutAs ("Stage");
    prompt.getAcceptButton().onClick();
    EXPECT_LT (widgetsIn ("Stage"), stageWidgets);
    EXPECT_EQ (e.getCurrentLayoutName(), "Stage");

    // Saving the current preset under its own name needs no question.
    e.saveLayoutAs ("Stage");
    EXPECT_FALSE (prompt.isVisible());
}

TEST_F (EditorLayoutsMenuTest, DuplicateKeepsTheOriginalAndRenameMovesIt)
{
    auto& e = open();
    e.saveLayoutAs ("Stage");

    // Accepting the copy's name makes the copy current, so Stage has to be chosen again before the
    // rename below.
    e.handleLayoutsMenuResult (4, listPresetNames());
    EXPECT_EQ (e.getPromptDialog().getTextField().getText(), "Stage copy");
    submitPrompt ("Stage copy");
    EXPECT_TRUE (presetExists ("Stage copy"));
    EXPECT_TRUE (presetExists ("Stage"));
    EXPECT_EQ (e.getCurrentLayoutName(), "Stage copy");

    choosePreset ("Stage");
    // Stage is now both current and default, so the rename has three things to move: the file, the
    // default name and the active name.
    writeDefaultPresetName ("Stage");

    // Renaming to the same name does nothing.
    e.handleLayoutsMenuResult (3, listPresetNames());
    EXPECT_EQ (e.getPromptDialog().getTitleText(), "Rename Layout");
    EXPECT_EQ (e.getPromptDialog().getTextField().getText(), "Stage");
    const auto countBefore = listPresetNames().size();
    submitPrompt ("Stage");
    EXPECT_EQ (listPresetNames().size(), countBefore);

    e.handleLayoutsMenuResult (3, listPresetNames());
    submitPrompt ("Show");
    EXPECT_TRUE (presetExists ("Show"));
    EXPECT_FALSE (presetExists ("Stage"));
    // This name also begins with Stage, so it shows that the rename matched the whole name and not
    // a prefix.
    EXPECT_TRUE (presetExists ("Stage copy"));
    EXPECT_EQ (e.getCurrentLayoutName(), "Show");
    EXPECT_EQ (readDefaultPresetName(), "Show");
    EXPECT_EQ (readActivePresetName(), "Show");
}

TEST_F (EditorLayoutsMenuTest, DeletingTheCurrentDefaultPresetShowsTheBuiltInLayout)
{
    auto& e = open();
    choosePreset ("Wide Layout");
    // Marked as changed so the test can tell that Cancel keeps the unsaved state, while a
    // completed delete ends with a clean layout.
    e.markLayoutChanged();
    ASSERT_TRUE (e.isLayoutDirty());

    // Asked first: cancelled, nothing goes.
    e.handleLayoutsMenuResult (6, listPresetNames());
    auto& prompt = e.getPromptDialog();
    ASSERT_TRUE (prompt.isVisible());
    ASSERT_TRUE (prompt.isMessageMode());
    EXPECT_EQ (prompt.getTitleText(), "Delete layout?");
    prompt.getCancelButton().onClick();
    EXPECT_TRUE (listPresetNames().contains ("Wide Layout"));
    EXPECT_EQ (e.getCurrentLayoutName(), "Wide Layout");
    EXPECT_TRUE (e.isLayoutDirty());

    e.handleLayoutsMenuResult (6, listPresetNames());
    prompt.getAcceptButton().onClick();
    EXPECT_FALSE (listPresetNames().contains ("Wide Layout"));
    EXPECT_FALSE (getDefaultPresetFile().existsAsFile());
    EXPECT_FALSE (getActivePresetFile().existsAsFile());
    // The built-in layout (of the widgets this build has).
    const auto typesOf = [&e]
    {
        juce::StringArray types;
        for (auto* f : e.getCanvas()->frames)
            types.add (f->typeId);
        return types;
    };
    // Taken before loadDefaultLayout fills the canvas again, or the canvas would be compared with
    // itself. The comparison includes the order of the widgets, and the search for the keyboard
    // rules out a match between two empty lists.
    const auto shown = typesOf();
    e.getCanvas()->loadDefaultLayout();
    EXPECT_EQ (shown, typesOf());
    EXPECT_TRUE (shown.contains ("keyboard"));
    EXPECT_EQ (e.getLayoutButton().getButtonText(), "LAYOUT");
    EXPECT_FALSE (e.isLayoutDirty());
}

TEST_F (EditorLayoutsMenuTest, NewLayoutStartsEmptyWithTheDefaultPresetsLook)
{
    auto& e = open();
    // Makes Stage current, so the look checked below must come from the default preset and not
    // from the current one.
    e.saveLayoutAs ("Stage");

    // The default preset carries a light theme and its own accent.
    auto look = readLayoutDocument (getPresetFile ("Wide Layout"));
    ASSERT_NE (look, nullptr);
    look->setAttribute ("themeMode", 1);
    // 0xFF3366FF is 4281558783, more than the 2147483647 a signed 32-bit int can hold, so the
    // colour is stored as 64-bit decimal text.
    look->setAttribute ("accentColour", juce::String ((juce::int64) 0xFF3366FFu));
    ASSERT_TRUE (writeLayoutDocument (getPresetFile ("Wide Layout"), *look));
    e.markLayoutChanged();

    // The unsaved change is asked about first; given up, the new layout starts.
    e.handleLayoutsMenuResult (7, listPresetNames());
    ASSERT_TRUE (e.getPromptDialog().isMessageMode());
    e.getPromptDialog().getAlternativeButton().onClick();
    EXPECT_EQ (e.getCanvas()->frames.size(), 0);
    EXPECT_EQ (processor.themeMode, 1);
    EXPECT_EQ (processor.accentColour, 0xFF3366FFu);
    EXPECT_EQ (getThemeMode(), 1);
    EXPECT_TRUE (e.getCurrentLayoutName().isEmpty());
    EXPECT_FALSE (getActivePresetFile().existsAsFile());
    EXPECT_FALSE (e.isLayoutDirty());

    // The working layout file is already rewritten at this point: it holds no widgets but does
    // carry the look taken from the default preset.
    const auto written = readLayoutDocument (getLayoutFile());
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getNumChildElements(), 0);
    EXPECT_EQ (written->getIntAttribute ("themeMode"), 1);
}

TEST_F (EditorLayoutsMenuTest, CtrlSSavesTheCurrentPresetAlsoWithShift)
{
    auto& e = open();
    e.saveLayoutAs ("Stage");
    auto& canvas = *e.getCanvas();

    // The cast gives both entries the type int. Without it the list would mix an enum and an int,
    // and its element type could not be deduced.
    for (const int mods : { (int) juce::ModifierKeys::ctrlModifier,
                             juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier })
    {
        // Each pass adds a widget, so a matching count in the file proves that this key press
        // saved, and not the one before.
        canvas.addWidget ("chordName", 0, 0, 2, 1, {});
        e.markLayoutChanged();
        const auto widgets = canvas.frames.size();
        ASSERT_TRUE (e.isLayoutDirty());

        EXPECT_TRUE (e.keyPressed (juce::KeyPress ('s', juce::ModifierKeys (mods), 0)));
        EXPECT_EQ (widgetsIn ("Stage"), widgets);
        EXPECT_FALSE (e.isLayoutDirty());
        EXPECT_FALSE (e.getSaveButton().isVisible());
    }

    // Unnamed: Ctrl+S asks for a name.
    e.handleLayoutsMenuResult (7, listPresetNames());
    // Both passes ended saved, so New layout started without a question and left no current name
    // to save under. The capital letter has to work like the small one above.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('S', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), 0)));
    EXPECT_TRUE (e.getPromptDialog().isVisible());
    EXPECT_EQ (e.getPromptDialog().getTitleText(), "Save Layout As");
}

// Each command from the same start: the current preset "Stage" is also the default, and a second
// preset "Other" is on disk.
TEST_F (EditorLayoutsMenuTest, PresetCommandsKeepFilesNamesAndTheDefaultInStep)
{
    using Editor = AudioPluginAudioProcessorEditor;

    // One row of the table: act runs on the prepared editor, and the fields after it are the
    // expected state. present and absent hold file names without their extension. An empty current
    // or defaultName means that none is set, and the button then reads LAYOUT instead of the name
    // in capitals.
    struct Case
    {
        const char* name;
        std::function<void (Editor&, EditorLayoutsMenuTest&)> act;
        std::vector<juce::String> present, absent;
        juce::String current, defaultName, button;
        bool promptShown;
    };

    // Builds an action that renames the current preset. The action stores only the pointer, so the
    // text must outlive it, as the string literals in the table do. If the new name is taken, the
    // action ends with the question still open.
    const auto rename = [] (const char* to)
    {
        return [to] (Editor& e, EditorLayoutsMenuTest& t)
        {
            e.handleLayoutsMenuResult (3, listPresetNames());
            t.submitPrompt (to);
        };
    };

    const Case cases[] = {
        { "rename moves the preset and its default", rename ("Show"),
          { "Show", "Other" }, { "Stage" }, "Show", "Show", "SHOW", false },
        { "rename onto another preset asks first", rename ("Other"),
          { "Stage", "Other" }, {}, "Stage", "Stage", "STAGE", true },
        { "rename onto another preset, replaced",
          [rename] (Editor& e, EditorLayoutsMenuTest& t)
          {
              // The rename leaves its question open, and the click that follows answers it.
              rename ("Other") (e, t);
              e.getPromptDialog().getAcceptButton().onClick();
          },
          { "Other" }, { "Stage" }, "Other", "Other", "OTHER", false },
        { "an unreadable preset keeps the layout and its name",
          [] (Editor&, EditorLayoutsMenuTest& t)
          {
              // The text stops inside its opening tag and so is not well-formed XML: the preset
              // can be chosen but not loaded.
              getPresetFile ("Other").replaceWithText ("<HarmoluxLayout");
              t.choosePreset ("Other");
          },
          { "Stage", "Other" }, {}, "Stage", "Stage", "STAGE", true },
        { "a row chosen after its file was renamed acts on the captured name",
          [] (Editor& e, EditorLayoutsMenuTest&)
          {
              // Taken before the file moves, so the index still means Other. A list read
              // afterwards would no longer contain that name.
              const auto names = listPresetNames();
              getPresetFile ("Other").moveFileTo (getPresetFile ("Moved"));
              e.handleLayoutsMenuResult (1000 + names.indexOf ("Other"), names);
          },
          { "Stage", "Moved" }, { "Other" }, "Stage", "Stage", "STAGE", true },
        { "delete asks, and Cancel keeps the preset",
          [] (Editor& e, EditorLayoutsMenuTest&)
          {
              e.handleLayoutsMenuResult (6, listPresetNames());
              e.getPromptDialog().getCancelButton().onClick();
          },
          { "Stage", "Other" }, {}, "Stage", "Stage", "STAGE", false },
        { "delete after Delete",
          [] (Editor& e, EditorLayoutsMenuTest&)
          {
              // Stage was both current and default, so both names are cleared with it, and Other
              // is not picked in its place.
              e.handleLayoutsMenuResult (6, listPresetNames());
              e.getPromptDialog().getAcceptButton().onClick();
          },
          { "Other" }, { "Stage" }, "", "", "LAYOUT", false },
        { "a name with a slash is saved and shown cleaned",
          [] (Editor& e, EditorLayoutsMenuTest& t)
          {
              // Save as new moves just the current name; Stage stays on disk and remains the
              // default.
              e.handleLayoutsMenuResult (2, listPresetNames());
              t.submitPrompt ("A/B");
          },
          { "AB", "Stage" }, { "A/B" }, "AB", "Stage", "AB", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The old editor goes before its files are removed. The marker is then written again, so
        // that each case starts with Other and Stage as its only presets.
        editor.reset();
        removeLayoutFiles();
        ASSERT_TRUE (writeTextFileSafely (getFactorySeededMarkerFile(), "1"));

        auto& e = open();
        auto& canvas = *e.getCanvas();
        canvas.clearWidgets();
        // Other is saved with this one widget, and Stage with a keyboard added. The count of two
        // at the end therefore shows that Other was not loaded by mistake.
        canvas.addWidget ("chordName", 0, 0, 4, 2, {});
        ASSERT_TRUE (canvas.savePreset ("Other"));
        canvas.addWidget ("keyboard", 0, 4, 12, 4, {});
        e.saveLayoutAs ("Stage");
        writeDefaultPresetName ("Stage");
        ASSERT_EQ (e.getCurrentLayoutName(), "Stage");

        c.act (e, *this);

        for (const auto& name : c.present)
            EXPECT_TRUE (getPresetsFolder().getChildFile (name + ".xml").existsAsFile()) << name;
        // The path is built straight from the text, so A/B.xml means a file B.xml in a folder A,
        // which must not have been created.
        for (const auto& name : c.absent)
            EXPECT_FALSE (getPresetsFolder().getChildFile (name + ".xml").existsAsFile()) << name;
        EXPECT_EQ (e.getCurrentLayoutName(), c.current);
        EXPECT_EQ (readActivePresetName(), c.current);
        EXPECT_EQ (readDefaultPresetName(), c.defaultName);
        EXPECT_EQ (e.getLayoutButton().getButtonText(), c.button);
        EXPECT_EQ (e.getPromptDialog().isVisible(), c.promptShown);

        // Whatever happened, the canvas never shows a layout other than the one named.
        if (c.current == "Stage" || c.current == "Show")
        {
            EXPECT_EQ (canvas.frames.size(), 2);
        }
    }
}

// An active name that files cannot hold (written by hand or by an older build) is shown and
// used in the cleaned form the preset's file has.
TEST_F (EditorLayoutsMenuTest, ActiveNameIsShownInTheFormItsFileUses)
{
    ASSERT_TRUE (writeTextFileSafely (getFactorySeededMarkerFile(), "1"));
    {
        // The inner block keeps this reference from being used after the reset destroys its
        // editor. The active name is then written while no editor is open, and the next one picks
        // it up as it starts.
        auto& e = open();
        e.saveLayoutAs ("LiveShow");
        editor.reset();
    }
    writeActivePresetName ("Live/Show");

    auto& e = open();
    EXPECT_EQ (e.getCurrentLayoutName(), "LiveShow");
    EXPECT_EQ (e.getLayoutButton().getButtonText(), "LIVESHOW");
    const auto names = listPresetNames();
    EXPECT_TRUE (findRow (rowsOf (e.createLayoutsMenu (names)), 1000 + names.indexOf ("LiveShow"))->ticked);
}
