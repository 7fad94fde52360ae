/*
 * Exercises a dialog that either asks for a line of text or shows a message with two or three
 * buttons. Text prompts answer through onSubmit and onCancel, messages through onAcknowledge,
 * onDismiss and onAlternative, and the tests count calls to show that the two sets do not mix.
 * Keys, presses and clicks are delivered by calling the handlers directly, so each answer arrives
 * before the next line runs. An answer closes the dialog, so it has to be shown again before the
 * next one.
 */
#include "ui/PromptDialog.h"
#include "ui/ThemePalette.h"
#include "tests/support/UiTestHelpers.h"
#include "tests/support/WidgetTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    // Opens a text prompt in an 800 by 600 area before each test. The message tests add their own
    // callbacks and leave these two in place, so a wrongly routed answer would show up in
    // submitted or cancels.
    struct PromptDialogTest : ::testing::Test
    {
        void SetUp() override
        {
            dialog.setBounds (0, 0, 800, 600);
            dialog.onSubmit = [this] (const juce::String& text) { submitted.add (text); };
            dialog.onCancel = [this] { ++cancels; };
            dialog.show ("Save Layout As", "Name this layout", "My Layout", "Save");
        }

        PromptDialog dialog;
        juce::StringArray submitted;
        int cancels = 0;
    };
}

TEST_F (PromptDialogTest, AcceptingDeliversTheTrimmedTextAndHidesFirst)
{
    EXPECT_TRUE (dialog.isVisible());
    dialog.getTextField().setText ("  My Layout  ", false);
    // A result of true means that the dialog consumed the key. Comparing the whole list afterwards
    // also shows that the text was delivered exactly once.
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (submitted, juce::StringArray ("My Layout"));
    EXPECT_FALSE (dialog.isVisible());

    // The callback may show the dialog again: it was hidden before the call.
    dialog.onSubmit = [this] (const juce::String&) { dialog.show ("Again", "", "", "Save"); };
    dialog.getAcceptButton().onClick();
    EXPECT_TRUE (dialog.isVisible());

    // Puts the recorder back, as the callback above replaced it and would open the dialog again on
    // the next accept.
    dialog.onSubmit = [this] (const juce::String& text) { submitted.add (text); };
    dialog.getTextField().setText ("   ", false);
    dialog.accept();
    EXPECT_EQ (submitted[1], "");
}

TEST_F (PromptDialogTest, EscapeCancelAndAPressOutsideTheCardCancel)
{
    // Escape with Shift held is not taken as a cancel and is left unconsumed for others to handle.
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (cancels, 0);

    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (cancels, 1);

    dialog.show ("T", "M", "", "Save");
    dialog.getCancelButton().onClick();
    EXPECT_EQ (cancels, 2);

    dialog.show ("T", "M", "", "Save");
    const auto card = dialog.getCardBounds();
    // A press on the card itself must leave the dialog open; only the area around it cancels.
    dialog.mouseDown (WidgetTest::mouseAt (dialog, card.getCentre().toFloat()));
    EXPECT_TRUE (dialog.isVisible());
    dialog.mouseDown (WidgetTest::mouseAt (dialog, { 5.0f, 5.0f }));
    EXPECT_FALSE (dialog.isVisible());
    // One cancel for each route: Escape, the button and the press outside. The Shift press and the
    // press on the card added none.
    EXPECT_EQ (cancels, 3);
    EXPECT_TRUE (submitted.isEmpty());
}

TEST_F (PromptDialogTest, CardKeepsItsMinimumWidthAndSitsInTheMiddle)
{
    // New bounds alone must move the card, with no further show. At 300 by 400 it is 240 by 200,
    // centred at (300 - 240) / 2 = 30 and (400 - 200) / 2 = 100.
    dialog.setBounds (0, 0, 300, 400);
    EXPECT_EQ (dialog.getCardBounds(), juce::Rectangle<int> (30, 100, 240, 200));
    dialog.setBounds (0, 0, 1000, 600);
    EXPECT_EQ (dialog.getCardBounds(), juce::Rectangle<int> (290, 200, 420, 200));
    // The field is inset 24 px from each side of the card: 290 + 24 = 314 and 420 - 48 = 372.
    EXPECT_EQ (dialog.getTextField().getBounds(), juce::Rectangle<int> (314, 290, 372, 38));
}

TEST_F (PromptDialogTest, MessageModeAnswersThroughItsOwnCallbacks)
{
    int acknowledged = 0, dismissed = 0;
    dialog.onAcknowledge = [&] { ++acknowledged; };
    dialog.onDismiss = [&] { ++dismissed; };

    dialog.showMessage ("Replace layout?", "A layout named \"Stage\" already exists.", "Replace", "Cancel");
    EXPECT_TRUE (dialog.isMessageMode());
    EXPECT_FALSE (dialog.getTextField().isVisible());
    // Taken while the short message is showing, as the height to beat for the wrapped one.
    const auto oneLine = dialog.getCardBounds().getHeight();

    dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (dismissed, 1);
    dialog.showMessage ("T", juce::String::repeatedString ("A long message that wraps. ", 20), "Replace", "Cancel");
    EXPECT_GT (dialog.getCardBounds().getHeight(), oneLine);
    dialog.getAcceptButton().onClick();
    EXPECT_EQ (acknowledged, 1);
    // The fixture's prompt callbacks are still installed here, so these zeros show that message
    // answers bypass them.
    EXPECT_EQ (cancels, 0);
    EXPECT_TRUE (submitted.isEmpty());
}

TEST_F (PromptDialogTest, FollowsTheThemeAfterALookAndFeelChange)
{
    uitest::LookReset reset;
    // applyTheme does not take the dialog, which was built under the earlier theme. The text field
    // holds colours of its own, so the dialog has to set them again when told of the change.
    applyTheme (1, 0xFF3366FFu);
    dialog.sendLookAndFeelChange();
    EXPECT_EQ (dialog.getTextField().findColour (juce::TextEditor::focusedOutlineColourId), ThemePalette::accent);
    EXPECT_EQ (dialog.getTextField().findColour (juce::TextEditor::textColourId), ThemePalette::text);
}

// Save / Discard / Cancel: the third button answers on its own, sits inside the card apart from
// the other two, and goes again when the next message or prompt has none.
TEST_F (PromptDialogTest, AThirdChoiceHasItsOwnButtonAndCallback)
{
    int acknowledged = 0, dismissed = 0, alternatives = 0;
    dialog.onAcknowledge = [&] { ++acknowledged; };
    dialog.onDismiss = [&] { ++dismissed; };
    dialog.onAlternative = [&] { ++alternatives; };

    dialog.showMessage ("Save changes?", "The layout \"Stage\" has changes that are not saved.", "Save", "Cancel", "Discard");
    // The same button serves later messages, so this reference is used again below to see it
    // disappear.
    auto& alternative = dialog.getAlternativeButton();
    ASSERT_TRUE (alternative.isVisible());
    EXPECT_EQ (alternative.getButtonText(), "Discard");

    const auto card = dialog.getCardBounds();
    for (auto* button : { &dialog.getAcceptButton(), &dialog.getCancelButton(), &alternative })
    {
        EXPECT_TRUE (card.contains (button->getBounds())) << button->getButtonText();
        // Three buttons share the width of one card, so each must keep a usable size as well as
        // stay inside.
        EXPECT_GT (button->getWidth(), 60) << button->getButtonText();
    }
    EXPECT_FALSE (alternative.getBounds().intersects (dialog.getCancelButton().getBounds()));
    EXPECT_FALSE (dialog.getCancelButton().getBounds().intersects (dialog.getAcceptButton().getBounds()));

    alternative.onClick();
    EXPECT_EQ (alternatives, 1);
    EXPECT_FALSE (dialog.isVisible());

    // Escape is still the safe answer.
    dialog.showMessage ("Save changes?", "Changes.", "Save", "Cancel", "Discard");
    // A third choice does not change the meaning of Escape: it still goes to onDismiss, and never
    // to the button that discards.
    dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (dismissed, 1);
    EXPECT_EQ (alternatives, 1);
    EXPECT_EQ (acknowledged, 0);

    // Without a fifth argument the button from the message before must be hidden, or its old
    // choice would still be on offer.
    dialog.showMessage ("Replace layout?", "It exists.", "Replace", "Cancel");
    EXPECT_FALSE (alternative.isVisible());
    dialog.show ("Save Layout As", "Name this layout", "My Layout", "Save");
    EXPECT_FALSE (alternative.isVisible());
}
