#pragma once

#include "ui/Buttons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <memory>

// The editor's in-window modal card. It covers the whole editor and dims what lies behind it.
// In prompt mode it asks for one line of text; in message mode it shows a wrapped message with
// two buttons, or three when a second way to go on is offered (Save / Discard / Cancel). Each
// caller installs the callbacks it needs before showing it; the card is hidden before the
// callback runs, so a callback may show it again.
// While the card shows it keeps the keyboard focus of its window: keys go to its text field (or
// to the card in message mode), never to a control behind it. The text field exists only while a
// prompt shows (every juce::TextEditor keeps a desktop-wide mouse poll running, ten times a
// second, for as long as it exists).
class PromptDialog : public juce::Component,
                     private juce::FocusChangeListener
{
public:
    PromptDialog();
    ~PromptDialog() override;

    std::function<void (const juce::String&)> onSubmit;
    std::function<void()> onCancel;
    std::function<void()> onAcknowledge;
    std::function<void()> onDismiss;
    // The third button of a message (its alternativeText); Escape and a click beside the card
    // still dismiss.
    std::function<void()> onAlternative;

    // Prompt mode: a remark on the text as it stands (say, characters it cannot keep), shown in
    // place of the message while it is not empty.
    std::function<juce::String (const juce::String&)> noteForText;

    void show (const juce::String& titleText, const juce::String& messageText,
               const juce::String& initialText, const juce::String& acceptText);
    // An empty dismissText shows the accept button alone; an empty alternativeText shows no third button.
    void showMessage (const juce::String& titleText, const juce::String& messageText,
                      const juce::String& acceptText, const juce::String& dismissText,
                      const juce::String& alternativeText = {});

    void accept();
    void dismiss();
    void chooseAlternative();

    // One card with the callbacks that answer it.
    struct Card
    {
        bool messageMode = false;
        juce::String title, message, text, acceptText, dismissText, alternativeText;
        std::function<void (const juce::String&)> onSubmit;
        std::function<void()> onCancel, onAcknowledge, onDismiss, onAlternative;
        std::function<juce::String (const juce::String&)> noteForText;
    };

    // Shows the card now or, while another card is showing, after the cards before it have been
    // answered, so that a card which arrives meanwhile never takes the place of the one the user
    // is reading or typing into. A message card equal to one showing or waiting is not added.
    void present (Card);
    int getNumWaitingCards() const noexcept { return (int) waiting.size(); }

    bool isMessageMode() const noexcept { return messageMode; }
    juce::String getTitleText() const { return title.getText(); }
    juce::String getMessageText() const { return message.getText(); }
    // The prompt's text field, made when it is not there yet.
    juce::TextEditor& getTextField();
    bool hasTextField() const noexcept { return textField != nullptr; }
    IconTextButton& getAcceptButton() noexcept { return acceptButton; }
    IconTextButton& getCancelButton() noexcept { return cancelButton; }
    IconTextButton& getAlternativeButton() noexcept { return alternativeButton; }

    // The card in the dialog's own coordinates.
    juce::Rectangle<int> getCardBounds() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void focusGained (FocusChangeType) override;
    void lookAndFeelChanged() override;

private:
    void applyPaletteColours();
    void bringUp();
    void focusTextField();
    void takeFocusBack();
    void showCard (Card&);
    void afterAnswer();
    void updateMessageForText();
    bool isShowingCard (const Card&) const;
    void globalFocusChanged (juce::Component*) override;
    bool textFieldShows() const { return textField != nullptr && textField->isShowing(); }

    bool messageMode = false;
    int messageCardHeight = 240;
    juce::String promptMessage;
    std::deque<Card> waiting;
    juce::Label title, message;
    std::unique_ptr<juce::TextEditor> textField;
    IconTextButton cancelButton { "Cancel" }, acceptButton { "Save" }, alternativeButton { "" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PromptDialog)
};
