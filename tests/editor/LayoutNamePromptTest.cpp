// The naming prompts as a user meets them: a name with characters a file name cannot hold is
// answered while it is typed, and a capture failure that arrives meanwhile waits for the prompt.
#include "tests/support/EditorTestHelpers.h"

using namespace EditorTest;

namespace
{
    struct LayoutNamePromptTest : OpenEditorFixture
    {
        // The field tells of its changes through a posted message.
        static void deliverMessages()
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        }

        // Types over the prompt's text, which is all selected when it opens.
        void type (const juce::String& text)
        {
            auto& prompt = editor->getPromptDialog();
            ASSERT_TRUE (prompt.isVisible());
            prompt.getTextField().insertTextAtCaret (text);
            deliverMessages();
        }
    };
}

TEST (LayoutNameNote, NamesTheCharactersLeftOutAndTheNameSaved)
{
    struct Case { const char* typed; const char* note; };
    const Case cases[] = {
        { "Everything: 17/17", "Names cannot hold \":\" or \"/\": saved as \"Everything 1717\"" },
        { "a@b,c:d:", "Names cannot hold \"@\", \",\" or \":\": saved as \"abcd\"" },
        { "Say \"hi\"", "Names cannot hold '\"': saved as \"Say hi\"" },
        { "///", "Names cannot hold \"/\"" },
        { "Stage 2 (live) - v1.5", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describeDroppedNameCharacters (c.typed), juce::String (c.note)) << c.typed;
}

TEST_F (LayoutNamePromptTest, RenameSaysWhatANameCannotHoldBeforeAnythingChanges)
{
    editor->saveLayoutAs ("Everything");
    ASSERT_EQ (editor->getCurrentLayoutName(), "Everything");
    const auto presetsBefore = listPresetNames();

    editor->handleLayoutsMenuResult (3, presetsBefore);
    auto& prompt = editor->getPromptDialog();
    ASSERT_EQ (prompt.getTitleText(), "Rename Layout");
    EXPECT_EQ (prompt.getMessageText(), "New name for this layout");

    type ("Everything: 17/17");
    EXPECT_EQ (prompt.getTextField().getText(), "Everything: 17/17");
    EXPECT_EQ (prompt.getMessageText(), describeDroppedNameCharacters ("Everything: 17/17"));
    EXPECT_TRUE (prompt.getMessageText().contains ("Everything 1717"));
    EXPECT_EQ (listPresetNames(), presetsBefore);
    EXPECT_EQ (editor->getCurrentLayoutName(), "Everything");

    // Taking the characters out again brings the prompt's own message back.
    prompt.getTextField().setText ("Everything live", true);
    deliverMessages();
    EXPECT_EQ (prompt.getMessageText(), "New name for this layout");

    // What is saved is what the prompt said.
    prompt.getTextField().setText ("Everything: 17/17", true);
    deliverMessages();
    prompt.getAcceptButton().onClick();
    EXPECT_EQ (editor->getCurrentLayoutName(), "Everything 1717");
    EXPECT_TRUE (presetExists ("Everything 1717"));
    EXPECT_FALSE (presetExists ("Everything"));

    // Save as new says the same; a name it can keep whole shows the plain message.
    editor->handleLayoutsMenuResult (2, listPresetNames());
    EXPECT_EQ (prompt.getMessageText(), "Name this layout");
    type ("Live|Show");
    EXPECT_EQ (prompt.getMessageText(), describeDroppedNameCharacters ("Live|Show"));
}

TEST_F (LayoutNamePromptTest, ACaptureFailureWaitsUntilTheNameIsSaved)
{
    editor->promptSaveLayoutAs ({});
    type ("Live set");

    processor.reportAudioSourceFailure (AudioSourceStatus::desktopFailed);
    editor->timerCallback();

    auto& prompt = editor->getPromptDialog();
    ASSERT_TRUE (prompt.isVisible());
    EXPECT_FALSE (prompt.isMessageMode());
    EXPECT_EQ (prompt.getTitleText(), "Save Layout As");
    EXPECT_EQ (prompt.getTextField().getText(), "Live set");

    prompt.getAcceptButton().onClick();
    EXPECT_TRUE (presetExists ("Live set"));
    EXPECT_EQ (editor->getCurrentLayoutName(), "Live set");

    ASSERT_TRUE (prompt.isVisible());
    EXPECT_TRUE (prompt.isMessageMode());
    EXPECT_EQ (prompt.getTitleText(), "Harmolux can't capture desktop audio");
    EXPECT_EQ (prompt.getBounds(), editor->getLocalBounds());
    prompt.accept();
    EXPECT_FALSE (prompt.isVisible());
}
