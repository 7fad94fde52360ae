#include "editor/PermissionDialog.h"
#include "tests/support/EditorTestHelpers.h"

using namespace EditorTest;

namespace
{
    struct PermissionDialogTest : EditorFixture {};

    bool isShowingOn (const juce::Component& c) { return c.isVisible() && c.getParentComponent() != nullptr; }
}

// Each failure code gets its own card, over the whole editor, with "OK" as its only button; the
// editor's frame timer shows the code the processor reported, once.
TEST_F (PermissionDialogTest, frameTimerShowsEachFailureOnceWithOnlyOk)
{
    struct Case { int code; const char* title; const char* mentions; };
    const Case cases[] = {
        { AudioSourceStatus::inputFailed, "Harmolux can't use the microphone", "audio input" },
        { AudioSourceStatus::desktopFailed, "Harmolux can't capture desktop audio", "Desktop source" },
    };

    AudioPluginAudioProcessorEditor editor (processor);
    editor.setSize (900, 600);
    auto& dialog = editor.getPromptDialog();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        processor.reportAudioSourceFailure (c.code);
        editor.timerCallback();

        ASSERT_TRUE (isShowingOn (dialog));
        EXPECT_TRUE (dialog.isMessageMode());
        EXPECT_EQ (dialog.getTitleText(), c.title);
        EXPECT_TRUE (dialog.getMessageText().contains (c.mentions));
        EXPECT_FALSE (dialog.getMessageText().containsIgnoreCase ("settings page"));
        EXPECT_EQ (dialog.getAcceptButton().getButtonText(), "OK");
        EXPECT_FALSE (dialog.getCancelButton().isVisible());
        EXPECT_EQ (dialog.getBounds(), editor.getLocalBounds());

        dialog.accept();
        EXPECT_FALSE (dialog.isVisible());

        editor.timerCallback(); // fetched already: not shown again
        EXPECT_FALSE (dialog.isVisible());
    }

    // Other codes show nothing.
    for (int code : { 0, 3, -1 })
    {
        EXPECT_FALSE (getPermissionDialogText (code).has_value());
        EXPECT_FALSE (showPermissionDialog (dialog, editor, code));
        EXPECT_FALSE (dialog.isVisible());
    }
}

// The OK-only card does not take the second button away from the dialog's other users.
TEST_F (PermissionDialogTest, laterPromptsGetTheirCancelButtonBack)
{
    juce::Component editorArea;
    editorArea.setSize (800, 500);
    PromptDialog dialog;
    editorArea.addChildComponent (dialog);

    ASSERT_TRUE (showPermissionDialog (dialog, editorArea, AudioSourceStatus::desktopFailed));
    EXPECT_FALSE (dialog.getCancelButton().isVisible());
    dialog.dismiss(); // Escape or a click outside: just closes
    EXPECT_FALSE (dialog.isVisible());

    dialog.show ("Save layout", "Name it", "Mine", "Save");
    EXPECT_TRUE (dialog.getCancelButton().isVisible());
    dialog.showMessage ("Replace layout?", "It exists.", "Replace", "Cancel");
    EXPECT_TRUE (dialog.getCancelButton().isVisible());
}
