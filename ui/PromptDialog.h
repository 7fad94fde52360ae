#pragma once

#include "ui/Buttons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The editor's in-window modal card. It covers the whole editor and dims what lies behind it.
// In prompt mode it asks for one line of text; in message mode it shows a wrapped message with
// two buttons, or three when a second way to go on is offered (Save / Discard / Cancel). Each caller installs the callbacks it needs before showing it; the card is hidden
// before the callback runs, so a callback may show it again.
class PromptDialog : public juce::Component
{
public:
    PromptDialog();

    std::function<void (const juce::String&)> onSubmit;
    std::function<void()> onCancel;
    std::function<void()> onAcknowledge;
    std::function<void()> onDismiss;
    // The third button of a message (its alternativeText); Escape and a click beside the card
    // still dismiss.
    std::function<void()> onAlternative;

    void show (const juce::String& titleText, const juce::String& messageText,
               const juce::String& initialText, const juce::String& acceptText);
    // An empty dismissText shows the accept button alone; an empty alternativeText shows no third button.
    void showMessage (const juce::String& titleText, const juce::String& messageText,
                      const juce::String& acceptText, const juce::String& dismissText,
                      const juce::String& alternativeText = {});

    void accept();
    void dismiss();
    void chooseAlternative();

    bool isMessageMode() const noexcept { return messageMode; }
    juce::String getTitleText() const { return title.getText(); }
    juce::String getMessageText() const { return message.getText(); }
    juce::TextEditor& getTextField() noexcept { return textField; }
    IconTextButton& getAcceptButton() noexcept { return acceptButton; }
    IconTextButton& getCancelButton() noexcept { return cancelButton; }
    IconTextButton& getAlternativeButton() noexcept { return alternativeButton; }

    // The card in the dialog's own coordinates.
    juce::Rectangle<int> getCardBounds() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

private:
    void applyPaletteColours();
    void bringUp();
    void focusTextField();

    bool messageMode = false;
    int messageCardHeight = 240;
    juce::Label title, message;
    juce::TextEditor textField;
    IconTextButton cancelButton { "Cancel" }, acceptButton { "Save" }, alternativeButton { "" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PromptDialog)
};
