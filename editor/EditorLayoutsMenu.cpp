// The Layout button's menu, the Save command and the prompts that name a layout: switching,
// saving, renaming, duplicating, deleting presets and starting a new layout.
#include "editor/PluginEditor.h"

#include "engine/PluginProcessor.h"
#include "layouts/LayoutFiles.h"
#include "layouts/LayoutPickChanges.h"
#include "ui/MenuLook.h"

namespace
{
    namespace MenuId
    {
        // The ids start at 1 because a JUCE menu returns 0 when it is dismissed. Presets count up
        // from 1000, so a new command must stay below that.
        enum : int
        {
            saveChanges = 1,
            saveAsNew = 2,
            rename = 3,
            duplicate = 4,
            toggleDefault = 5,
            deleteLayout = 6,
            newLayout = 7,
            bringAllBack = 8,
            firstPreset = 1000
        };
    }

    // Added to the item's text only. The result handler finds the preset by index, so the suffix
    // never becomes part of a name.
    const char* const defaultSuffix = "   (default)";
}

// Each preset's id is its position in names, so handleLayoutsMenuResult must get the same list.
// Commands that act on a stored preset are greyed out while the current layout has no name.
juce::PopupMenu AudioPluginAudioProcessorEditor::createLayoutsMenu (const juce::StringArray& names) const
{
    const auto defaultName = readDefaultPresetName();
    const auto named = currentLayoutName.isNotEmpty();

    juce::PopupMenu menu;
    menu.addSectionHeader ("Your layouts");

    for (int i = 0; i < names.size(); ++i)
    {
        const auto& name = names[i];
        menu.addItem (MenuId::firstPreset + i, name == defaultName ? name + defaultSuffix : name,
                      true, name == currentLayoutName);
    }

    menu.addSeparator();
    menu.addItem (MenuId::newLayout, "New layout");
    // An unnamed layout has no preset to write to, so "Save as new..." is the way to keep it.
    menu.addItem (MenuId::saveChanges, "Save changes", layoutDirty && named);
    menu.addItem (MenuId::saveAsNew, "Save as new...");
    menu.addItem (MenuId::rename, "Rename...", named);
    menu.addItem (MenuId::duplicate, "Duplicate", named);
    menu.addItem (MenuId::toggleDefault, named && currentLayoutName == defaultName ? "Unset as default" : "Set as default",
                  named);
    menu.addSeparator();
    menu.addItem (MenuId::deleteLayout, "Delete layout", named);
    menu.addSeparator();
    menu.addItem (MenuId::bringAllBack, "Bring all back", canvas != nullptr && canvas->hasPopOuts());
    return menu;
}

void AudioPluginAudioProcessorEditor::showLayoutsMenu()
{
    // The result acts on the names as they were when the menu opened.
    const auto names = listPresetNames();
    // The menu is asynchronous and the editor may be deleted while it is open; the callback then
    // finds a null pointer and does nothing.
    juce::Component::SafePointer<AudioPluginAudioProcessorEditor> safe (this);

    withLookAndFeelOf (createLayoutsMenu (names), *this).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&layoutButton),
                                             [safe, names] (int id)
                                             {
                                                 if (safe != nullptr)
                                                     safe->handleLayoutsMenuResult (id, names);
                                             });
}

// Runs after the menu has closed, when the state may differ from what the items showed, so the
// name and the canvas are tested again here. A dismissed menu arrives as 0 and ends in the default
// case.
void AudioPluginAudioProcessorEditor::handleLayoutsMenuResult (int id, const juce::StringArray& names)
{
    if (id >= MenuId::firstPreset)
    {
        const auto index = id - MenuId::firstPreset;
        if (index < names.size())
        {
            const auto name = names[index];
            // The name is copied into the callback because the switch may wait for an answer about
            // unsaved changes, long after names is gone.
            confirmLayoutSwitch ([this, name] { switchToPreset (name); });
        }
        return;
    }

    const auto named = currentLayoutName.isNotEmpty();

    switch (id)
    {
        case MenuId::saveChanges:
            if (named)
                saveLayoutChanges();
            break;

        case MenuId::saveAsNew:
            promptSaveLayoutAs ({});
            break;

        case MenuId::rename:
            promptRenameLayout();
            break;

        case MenuId::duplicate:
            // Duplicating is a save under a suggested name: "Live" is offered as "Live copy", and
            // the user can still edit it.
            if (named)
                promptSaveLayoutAs (currentLayoutName + " copy");
            break;

        case MenuId::toggleDefault:
            // Without a current name there is nothing to set, and the default must not be lost.
            if (named)
            {
                // Choosing the command on the layout that is already the default writes an empty
                // name, which clears the default.
                writeDefaultPresetName (currentLayoutName == readDefaultPresetName() ? juce::String() : currentLayoutName);
                refreshLayoutButtons();
            }
            break;

        case MenuId::deleteLayout:
            if (named)
                confirmDeleteLayout();
            break;

        case MenuId::newLayout:
            confirmLayoutSwitch ([this] { startNewLayout(); });
            break;

        case MenuId::bringAllBack:
            if (canvas != nullptr)
                canvas->bringAllBack();
            break;

        default:
            break;
    }
}

void AudioPluginAudioProcessorEditor::switchToPreset (const juce::String& name)
{
    if (canvas == nullptr)
        return;

    // A preset that cannot be read must not take the name of the layout still shown: a later
    // Save would write this layout over that file.
    bool loaded = false;
    // The captures by reference are valid because pickLayout runs the callback before it returns,
    // so loaded holds the result on the next line.
    pickLayout ([this, &name, &loaded] { loaded = canvas->loadPreset (name); });

    if (! loaded)
    {
        showLayoutMessage ("Layout not opened",
                           "The layout \"" + name + "\" could not be read. The current layout stays as it is.",
                           "OK", "Close", nullptr);
        return;
    }

    // Reached only after a successful load, so a failed one leaves both the name and the unsaved
    // mark alone.
    setLayoutDirty (false);
    setCurrentLayoutName (name);
}

// Runs proceed at once when nothing is unsaved. Otherwise proceed waits for the dialog, so callers
// must put all the work that depends on the answer inside it and not after this call.
void AudioPluginAudioProcessorEditor::confirmLayoutSwitch (std::function<void()> proceed)
{
    if (! layoutDirty)
    {
        proceed();
        return;
    }

    // The unsaved work is asked about first: Save keeps it in its preset (an unnamed layout is
    // named first), Discard lets it go, Cancel leaves everything as it is.
    const auto name = currentLayoutName;
    // The name is captured along with the question, so Save writes to the preset the message
    // mentioned.
    const auto message = (name.isNotEmpty() ? "The layout \"" + name + "\" has changes that are not saved."
                                            : juce::String ("Your changes to this unnamed layout are not saved."))
                         + " Save them before switching?";

    showLayoutMessage ("Save changes?", message, "Save", "Cancel",
                       [this, name, proceed]
                       {
                           if (name.isEmpty())
                           {
                               // proceed travels along as thenDo through the naming steps and runs
                               // only once the layout has been written. Cancelling the name prompt
                               // drops it.
                               promptSaveLayoutAs ({}, proceed);
                               return;
                           }

                           // A failed save stops the switch: proceed is not called and the changes
                           // stay marked as unsaved.
                           if (canvas == nullptr || ! canvas->savePreset (name))
                           {
                               showLayoutMessage ("Layout not saved",
                                                  "The layout \"" + name + "\" could not be saved. The current layout stays as it is.",
                                                  "OK", {}, nullptr);
                               return;
                           }

                           setLayoutDirty (false);
                           proceed();
                       },
                       "Discard", proceed);
}

// Compares the state before and after the pick and shows the differences as a toast. The pick has
// to finish its work before it returns, or the second state would miss its changes.
void AudioPluginAudioProcessorEditor::pickLayout (const std::function<void()>& pick)
{
    const auto before = getLayoutPickState();

    {
        // A running capture source is not stopped by the pick (the layout may turn one on).
        const juce::ScopedValueSetter<bool> picking (pickingLayout, true);
        // While the flag is set, readLayoutAudioElement skips switching off a running desktop or
        // input capture. The scope restores the flag before the states are compared.
        pick();
    }

    const auto text = LayoutPickChanges::describe (before, getLayoutPickState());
    if (text.isNotEmpty())
        recordOverlay.showToast (text);

    // An open options window shows the values now in force; a closed one takes them when it opens.
    if (optionsWindow != nullptr)
        pushOptionsValues (optionsPanel);
}

// Holds what a pick can change and the toast may report: the look and whether desktop and input
// capture are active. The application source is not part of it.
LayoutPickState AudioPluginAudioProcessorEditor::getLayoutPickState() const
{
    LayoutPickState state;
    state.look = getCurrentLayoutLook();
    state.desktopOn = processor.captureMixer.isActive (CaptureMixer::desktopSlot);
    state.inputOn = processor.captureMixer.isActive (CaptureMixer::inputSlot);
    return state;
}

void AudioPluginAudioProcessorEditor::confirmDeleteLayout()
{
    // Copied now so that the answer can be checked against the layout the question was about.
    const auto name = currentLayoutName;
    showLayoutMessage ("Delete layout?", "The layout \"" + name + "\" will be deleted. This cannot be undone.",
                       "Delete", "Cancel",
                       [this, name]
                       {
                           // The answer may come after the current layout changed.
                           if (currentLayoutName == name)
                               deleteCurrentLayout();
                       });
}

void AudioPluginAudioProcessorEditor::deleteCurrentLayout()
{
    // Also forgets the name as the default and the active preset.
    deletePreset (currentLayoutName);
    if (canvas != nullptr)
        canvas->loadDefaultLayout();
    // The default layout now on screen counts as unchanged and unnamed, so the next Save asks for
    // a name.
    setLayoutDirty (false);
    setCurrentLayoutName ({});
}

void AudioPluginAudioProcessorEditor::showLayoutMessage (const juce::String& title, const juce::String& message,
                                                         const juce::String& acceptText, const juce::String& dismissText,
                                                         std::function<void()> accepted,
                                                         const juce::String& alternativeText,
                                                         std::function<void()> alternative)
{
    // One dialog serves all messages, so all three callbacks are replaced on each call; one left
    // over from an earlier question would otherwise run for this one. Clearing onDismiss makes
    // Cancel do nothing beyond the dialog's own handling.
    promptDialog.onAcknowledge = std::move (accepted);
    promptDialog.onDismiss = nullptr;
    promptDialog.onAlternative = std::move (alternative);
    promptDialog.showMessage (title, message, acceptText, dismissText, alternativeText);
    // The dialog covers the whole editor at its present size.
    promptDialog.setBounds (getLocalBounds());
    promptDialog.toFront (true);
}

// Does not ask about unsaved work itself; the menu calls it through confirmLayoutSwitch.
void AudioPluginAudioProcessorEditor::startNewLayout()
{
    if (canvas != nullptr)
    {
        canvas->clearWidgets();

        // The new layout starts with the default preset's look where one is named.
        if (const auto defaultName = readDefaultPresetName(); defaultName.isNotEmpty())
            pickLayout ([this, &defaultName] { canvas->applyPresetLook (defaultName); });

        canvas->repaint();
        // Saved after the look is applied, so that the stored layout includes it.
        canvas->saveLayout();
    }

    setLayoutDirty (false);
    // The name is cleared here directly, and the active preset is forgotten even without a canvas,
    // which setCurrentLayoutName would not do.
    currentLayoutName = {};
    writeActivePresetName ({});
    refreshLayoutButtons();
}

void AudioPluginAudioProcessorEditor::saveLayoutChanges()
{
    if (currentLayoutName.isEmpty())
    {
        promptSaveLayoutAs ({});
        return;
    }

    // A write that failed leaves the changes marked unsaved.
    if (canvas != nullptr && canvas->savePreset (currentLayoutName))
        setLayoutDirty (false);
}

void AudioPluginAudioProcessorEditor::showLayoutPrompt (const juce::String& title, const juce::String& message,
                                                        const juce::String& text, const juce::String& acceptText,
                                                        std::function<void (const juce::String&)> submit)
{
    // The text prompt shares promptDialog with the messages but has its own callbacks, which are
    // likewise replaced on each call. The typed text goes to submit unchecked, so the receiver has
    // to validate it.
    promptDialog.onSubmit = std::move (submit);
    promptDialog.onCancel = nullptr;
    promptDialog.show (title, message, text, acceptText);
    promptDialog.setBounds (getLocalBounds());
    promptDialog.toFront (true);
}

// thenDo is optional work that follows a successful save, such as the switch that was waiting for
// it.
void AudioPluginAudioProcessorEditor::promptSaveLayoutAs (const juce::String& initialName, std::function<void()> thenDo)
{
    showLayoutPrompt ("Save Layout As", "Name this layout", initialName.isEmpty() ? juce::String ("My Layout") : initialName,
                      "Save", [this, thenDo] (const juce::String& name) { saveLayoutAs (name, thenDo); });
}

void AudioPluginAudioProcessorEditor::saveLayoutAs (const juce::String& name, std::function<void()> thenDo)
{
    // A blank name ends the save quietly: nothing is written and thenDo is dropped.
    if (name.trim().isEmpty())
        return;

    const auto check = checkPresetName (name);
    if (! check.isValid())
    {
        // The prompt comes back with the reason and the text as typed.
        showLayoutPrompt ("Save Layout As", check.error, name, "Save",
                          [this, thenDo] (const juce::String& again) { saveLayoutAs (again, thenDo); });
        return;
    }

    // From here on the checked name is used, not the typed text. The empty movedFrom makes this a
    // copy: the preset being edited keeps its file.
    writeLayoutAsConfirmed (check.name, currentLayoutName, {}, std::move (thenDo));
}

void AudioPluginAudioProcessorEditor::promptRenameLayout()
{
    if (currentLayoutName.isEmpty())
        return;

    // Both the prompt and any repeat of it work on this name, even if the current layout changes
    // before the answer.
    const auto oldName = currentLayoutName;
    showLayoutPrompt ("Rename Layout", "New name for this layout", oldName, "Rename",
                      [this, oldName] (const juce::String& newName) { renameLayoutTo (oldName, newName); });
}

// Renaming saves the canvas under the new name and then deletes the old preset. Unsaved changes
// therefore go into the new file, and the layout counts as saved afterwards.
void AudioPluginAudioProcessorEditor::renameLayoutTo (const juce::String& oldName, const juce::String& newName)
{
    if (newName.trim().isEmpty() || newName == oldName)
        return;

    const auto check = checkPresetName (newName);
    if (! check.isValid())
    {
        showLayoutPrompt ("Rename Layout", check.error, newName, "Rename",
                          [this, oldName] (const juce::String& again) { renameLayoutTo (oldName, again); });
        return;
    }

    // Text that differs only in ways normalising removes still names the same preset, so there is
    // nothing to move.
    if (check.name == normalisePresetName (oldName))
        return;

    // The preset moves: the new file is written first, then the old one goes.
    writeLayoutAsConfirmed (check.name, oldName, oldName, nullptr);
}

// Last question before a write, shared by saving and renaming. If the user declines, no file is
// touched and thenDo does not run.
void AudioPluginAudioProcessorEditor::writeLayoutAsConfirmed (const juce::String& name, const juce::String& editedName,
                                                              const juce::String& movedFrom, std::function<void()> thenDo)
{
    if (! presetSaveNeedsConfirmation (name, editedName))
    {
        writeLayoutAs (name, movedFrom, thenDo);
        return;
    }

    // Another preset of that name would be lost: ask first.
    showLayoutMessage ("Replace layout?", "A layout named \"" + name + "\" already exists. Saving replaces it.",
                       "Replace", "Cancel", [this, name, movedFrom, thenDo] { writeLayoutAs (name, movedFrom, thenDo); });
}

void AudioPluginAudioProcessorEditor::writeLayoutAs (const juce::String& name, const juce::String& movedFrom,
                                                     const std::function<void()>& thenDo)
{
    // Nothing has changed yet at this point, so a failed write keeps the old preset, the current
    // name and the unsaved mark, and thenDo is not run.
    if (canvas == nullptr || ! canvas->savePreset (name))
        return;

    // The names are compared in normalised form because deleting a preset that is really the same
    // one would remove the file just written.
    if (movedFrom.isNotEmpty() && normalisePresetName (movedFrom) != normalisePresetName (name))
    {
        // The default follows the preset to its new name.
        const auto wasDefault = normalisePresetName (readDefaultPresetName()) == normalisePresetName (movedFrom);
        // wasDefault has to be read before this call, since deleting a preset also forgets it as
        // the default.
        deletePreset (movedFrom);
        if (wasDefault)
            writeDefaultPresetName (name);
    }

    setLayoutDirty (false);
    setCurrentLayoutName (name);

    // Comes last because thenDo may switch to another preset and set its name; run earlier, that
    // name would be overwritten by the one just saved.
    if (thenDo != nullptr)
        thenDo();
}

void AudioPluginAudioProcessorEditor::setCurrentLayoutName (const juce::String& name)
{
    // The name the files use, so that the Layout button, the menu's tick and Save agree.
    currentLayoutName = normalisePresetName (name);

    // The next start opens the same preset.
    if (canvas != nullptr)
        writeActivePresetName (name);

    // Needed on every path, since the button shows the name even when there is no canvas to record
    // it for.
    refreshLayoutButtons();
}
