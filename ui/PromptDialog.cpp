#include "ui/PromptDialog.h"

#include "ui/FontRegistry.h"
#include "ui/KeyFocus.h"
#include "ui/ThemePalette.h"

namespace
{
    constexpr int promptCardHeight = 200;
    constexpr int promptCardMaxWidth = 420, messageCardMaxWidth = 460, cardMinWidth = 240;
    constexpr int cardMargin = 64, cardPadding = 24;
    constexpr float cardCorner = 10.0f;
    constexpr juce::uint8 dimAlpha = 0xC8;
    constexpr int maxMessageLines = 12;

    juce::Font interfaceFont (float size, int weight)
    {
        return getFontByName (getInterfaceFontName(), size, weight);
    }

    bool hasNoModifiers (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        return ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());
    }
}

PromptDialog::PromptDialog()
{
    title.setJustificationType (juce::Justification::centred);
    title.setFont (interfaceFont (17.0f, 600));
    title.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (title);

    message.setJustificationType (juce::Justification::centred);
    message.setFont (interfaceFont (13.0f, 400));
    message.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (message);

    cancelButton.setStyle (buttonStyleField);
    cancelButton.onClick = [this] { dismiss(); };
    addAndMakeVisible (cancelButton);

    acceptButton.setStyle (buttonStylePrimary);
    acceptButton.onClick = [this] { accept(); };
    addAndMakeVisible (acceptButton);

    alternativeButton.setStyle (buttonStyleField);
    alternativeButton.onClick = [this] { chooseAlternative(); };
    addChildComponent (alternativeButton);

    applyPaletteColours();
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setVisible (false);

    juce::Desktop::getInstance().addFocusChangeListener (this);
}

PromptDialog::~PromptDialog()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

juce::TextEditor& PromptDialog::getTextField()
{
    if (textField == nullptr)
    {
        textField = std::make_unique<juce::TextEditor>();
        textField->setJustification (juce::Justification::centredLeft);
        textField->setFont (interfaceFont (14.0f, 400));
        textField->setIndents (10, 8);
        textField->onReturnKey = [this] { accept(); };
        textField->onEscapeKey = [this] { dismiss(); };
        textField->onTextChange = [this] { updateMessageForText(); };
        addChildComponent (*textField);
        applyPaletteColours();
        resized();
    }

    return *textField;
}

void PromptDialog::visibilityChanged()
{
    if (isVisible() || textField == nullptr)
        return;

    // Not at once: the field's own key or focus callback may be what hid the card.
    juce::Component::SafePointer<PromptDialog> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        if (safe != nullptr && ! safe->isVisible())
            safe->textField.reset();
    });
}

void PromptDialog::applyPaletteColours()
{
    title.setColour (juce::Label::textColourId, ThemePalette::text);
    message.setColour (juce::Label::textColourId, ThemePalette::textSecondary);
    if (textField == nullptr)
        return;

    textField->setColour (juce::TextEditor::backgroundColourId, ThemePalette::fieldBackground);
    textField->setColour (juce::TextEditor::outlineColourId, ThemePalette::fieldOutline);
    textField->setColour (juce::TextEditor::focusedOutlineColourId, ThemePalette::accent);
    textField->setColour (juce::TextEditor::textColourId, ThemePalette::text);
}

void PromptDialog::lookAndFeelChanged()
{
    // The editor sends this after every theme change; the card follows the new palette.
    applyPaletteColours();
    repaint();
}

void PromptDialog::show (const juce::String& titleText, const juce::String& messageText,
                         const juce::String& initialText, const juce::String& acceptText)
{
    messageMode = false;
    promptMessage = messageText;
    title.setText (titleText, juce::dontSendNotification);
    message.setJustificationType (juce::Justification::centred);
    acceptButton.setButtonText (acceptText);
    cancelButton.setButtonText ("Cancel");
    cancelButton.setVisible (true);
    alternativeButton.setVisible (false);
    getTextField().setText (initialText, false);
    textField->setVisible (true);
    updateMessageForText();

    bringUp();
    focusTextField();

    // The first attempt can fail while the dialog is not on screen yet.
    juce::Component::SafePointer<PromptDialog> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        if (safe != nullptr && safe->isVisible() && safe->isShowing() && safe->textField != nullptr
            && safe->textField->isVisible())
            safe->focusTextField();
    });
}

void PromptDialog::showMessage (const juce::String& titleText, const juce::String& messageText,
                                const juce::String& acceptText, const juce::String& dismissText,
                                const juce::String& alternativeText)
{
    messageMode = true;
    promptMessage = messageText;
    title.setText (titleText, juce::dontSendNotification);
    message.setText (messageText, juce::dontSendNotification);
    message.setJustificationType (juce::Justification::centredTop);
    acceptButton.setButtonText (acceptText);
    cancelButton.setButtonText (dismissText);
    // A message with nothing to choose has its accept button alone.
    cancelButton.setVisible (dismissText.isNotEmpty());
    alternativeButton.setButtonText (alternativeText);
    alternativeButton.setVisible (alternativeText.isNotEmpty());
    if (textField != nullptr)
        textField->setVisible (false);

    bringUp();
}

void PromptDialog::bringUp()
{
    setVisible (true);
    toFront (true);
    resized();
}

void PromptDialog::focusTextField()
{
    if (textField == nullptr)
        return;

    if (textField->isShowing())
        textField->grabKeyboardFocus();
    textField->selectAll();
}

void PromptDialog::takeFocusBack()
{
    if (messageMode)
        grabKeyboardFocus();
    else if (textFieldShows())
        textField->grabKeyboardFocus();
}

void PromptDialog::focusGained (FocusChangeType)
{
    // Brought to the front with the focus: in prompt mode the keys belong in the text field.
    if (! messageMode && textFieldShows())
        textField->grabKeyboardFocus();
}

void PromptDialog::globalFocusChanged (juce::Component* focused)
{
    // When a window takes the input focus back (after a popup menu had it, for instance), JUCE
    // hands the keys to the component that held them before, often the button that opened the
    // menu: behind the card, that would take the typed name, and Return would press it.
    if (focused == nullptr || focused == this || isParentOf (focused) || ! isShowing())
        return;

    if (focused->getTopLevelComponent() == getTopLevelComponent())
        takeFocusBack();
}

void PromptDialog::updateMessageForText()
{
    if (messageMode)
        return;

    const auto text = textField != nullptr ? textField->getText() : juce::String();
    const auto note = noteForText != nullptr ? noteForText (text) : juce::String();
    message.setText (note.isNotEmpty() ? note : promptMessage, juce::dontSendNotification);
}

void PromptDialog::present (Card card)
{
    if (! isVisible())
    {
        showCard (card);
        return;
    }

    if (card.messageMode && isShowingCard (card))
        return;

    waiting.push_back (std::move (card));
}

bool PromptDialog::isShowingCard (const Card& card) const
{
    const auto same = [&card] (bool mode, const juce::String& t, const juce::String& m)
    {
        return mode == card.messageMode && t == card.title && m == card.message;
    };

    if (isVisible() && same (messageMode, title.getText(), promptMessage))
        return true;

    for (const auto& w : waiting)
        if (same (w.messageMode, w.title, w.message))
            return true;

    return false;
}

void PromptDialog::showCard (Card& card)
{
    onSubmit = std::move (card.onSubmit);
    onCancel = std::move (card.onCancel);
    onAcknowledge = std::move (card.onAcknowledge);
    onDismiss = std::move (card.onDismiss);
    onAlternative = std::move (card.onAlternative);
    noteForText = std::move (card.noteForText);

    if (card.messageMode)
        showMessage (card.title, card.message, card.acceptText, card.dismissText, card.alternativeText);
    else
        show (card.title, card.message, card.text, card.acceptText);
}

void PromptDialog::afterAnswer()
{
    // An answer's callback may have shown the next card of its own conversation already; the
    // waiting ones come after it.
    if (isVisible())
        return;

    if (waiting.empty())
    {
        // Nothing follows: the keys go back where a closed menu sends them (the on-screen
        // keyboard), not to the editor behind the card.
        if (auto* parent = getParentComponent())
            restoreKeyFocusFrom (*parent);
        return;
    }

    auto next = std::move (waiting.front());
    waiting.pop_front();
    showCard (next);
}

void PromptDialog::accept()
{
    juce::Component::SafePointer<PromptDialog> safe (this);

    if (messageMode)
    {
        const auto callback = onAcknowledge;
        setVisible (false);
        if (callback != nullptr)
            callback();
    }
    else
    {
        const auto text = textField != nullptr ? textField->getText().trim() : juce::String();
        const auto callback = onSubmit;
        setVisible (false);
        if (callback != nullptr)
            callback (text);
    }

    if (safe != nullptr)
        safe->afterAnswer();
}

void PromptDialog::dismiss()
{
    juce::Component::SafePointer<PromptDialog> safe (this);
    const auto callback = messageMode ? onDismiss : onCancel;
    setVisible (false);
    if (callback != nullptr)
        callback();

    if (safe != nullptr)
        safe->afterAnswer();
}

void PromptDialog::chooseAlternative()
{
    juce::Component::SafePointer<PromptDialog> safe (this);
    const auto callback = onAlternative;
    setVisible (false);
    if (callback != nullptr)
        callback();

    if (safe != nullptr)
        safe->afterAnswer();
}

juce::Rectangle<int> PromptDialog::getCardBounds() const
{
    const auto w = getWidth(), h = getHeight();
    const auto cardW = juce::jmax (cardMinWidth, juce::jmin (w - cardMargin, messageMode ? messageCardMaxWidth
                                                                                        : promptCardMaxWidth));
    const auto cardH = messageMode ? messageCardHeight : promptCardHeight;
    return { (w - cardW) / 2, (h - cardH) / 2, cardW, cardH };
}

void PromptDialog::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (! messageMode)
    {
        const auto card = getCardBounds();
        const auto x = card.getX() + cardPadding;
        const auto cw = juce::jmax (card.getWidth() - 2 * cardPadding, 0);
        const auto top = (h - promptCardHeight) / 2;

        title.setBounds (x, top + 22, cw, 26);
        message.setBounds (x, top + 54, cw, 20);
        if (textField != nullptr)
            textField->setBounds (x, top + 90, cw, 38);

        const auto acceptW = juce::jmin (cw, 96);
        const auto rest = cw - acceptW - juce::jmin (10, cw - acceptW);
        const auto cancelW = juce::jmin (rest, 96);
        acceptButton.setBounds (x + cw - acceptW, top + 142, acceptW, 34);
        cancelButton.setBounds (acceptButton.getX() - 10 - cancelW, top + 142, cancelW, 34);
        return;
    }

    // The card grows with the message, up to twelve wrapped lines.
    const auto boxW = juce::jmax (juce::jmin (w - cardMargin, messageCardMaxWidth) - 2 * cardPadding, 200);
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (interfaceFont (13.0f, 400), message.getText(), 0.0f, 0.0f, (float) boxW, 2000.0f,
                          juce::Justification::centredTop, maxMessageLines);
    const auto textH = juce::roundToInt (glyphs.getBoundingBox (0, -1, true).getHeight());
    messageCardHeight = textH + 140;

    const auto card = getCardBounds();
    const auto f = textH + 96;
    const auto blockTop = (h - f - 44) / 2;
    const auto x = card.getX() + cardPadding;
    const auto cw = card.getWidth() - 2 * cardPadding;

    const auto t1 = juce::jmin (f, 26);
    title.setBounds (x, blockTop + 22, cw, t1);

    const auto g1 = juce::jmin (f - t1, 10);
    const auto r = f - t1 - g1;
    const auto messageH = juce::jmin (textH + 2, r);
    message.setBounds (x, blockTop + t1 + g1 + 22, cw, messageH);

    const auto r2 = r - messageH;
    const auto g2 = juce::jmin (r2, 22);
    const auto buttonH = juce::jmin (r2 - g2, 36);
    const auto y = blockTop + (textH + 2 <= r ? t1 + g1 + textH + 2 : f) + g2 + 22;
    acceptButton.setBounds (card.getRight() - 156, y, 132, buttonH);
    const auto cancelW = juce::jmin (card.getWidth() - 190, 124);
    cancelButton.setBounds (acceptButton.getX() - 10 - cancelW, y, cancelW, buttonH);

    // The third choice sits at the card's left edge, apart from the two that keep or go on.
    const auto alternativeW = juce::jmax (0, juce::jmin (cancelButton.getX() - 10 - x, 124));
    alternativeButton.setBounds (x, y, alternativeW, buttonH);
}

void PromptDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (dimAlpha));

    const auto card = getCardBounds().toFloat();
    g.setColour (ThemePalette::popupBackground);
    g.fillRoundedRectangle (card, cardCorner);
    g.setColour (ThemePalette::overlayOutline);
    g.drawRoundedRectangle (card.getX() + 0.5f, card.getY() + 0.5f, juce::jmax (card.getWidth() - 1.0f, 0.0f),
                            juce::jmax (card.getHeight() - 1.0f, 0.0f), cardCorner, 1.0f);
}

bool PromptDialog::keyPressed (const juce::KeyPress& key)
{
    if (! hasNoModifiers (key))
        return false;

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        dismiss();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        accept();
        return true;
    }

    return false;
}

void PromptDialog::mouseDown (const juce::MouseEvent& e)
{
    if (! getCardBounds().contains (e.getPosition()))
        dismiss();
}
