#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Where the keys go when a popup menu closes.
//
// On X11 a click on a popup menu gives the menu's window the input focus. When the menu has
// closed and a component of the main window asks for the keys again, the window takes the focus
// back, and JUCE then hands the keys to the component that held them when the window lost them
// (often the button that opened the menu), after that component's request. Typing then goes to
// that button, and Return presses it.

// A component that knows which of its children should have the keys once a menu has closed
// (the editor: the on-screen keyboard that plays computer-keyboard notes, or itself).
class KeyFocusHome
{
public:
    virtual ~KeyFocusHome() = default;
    virtual void restoreKeyFocus() = 0;
};

// Shows the menu asynchronously in the owner's look and feel; its result goes to onResult, and
// then the nearest KeyFocusHome among owner and its parents gets restoreKeyFocus. Message thread.
void showMenuReturningFocus (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                             juce::Component& owner, std::function<void (int)> onResult);

// restoreKeyFocus of the nearest KeyFocusHome among owner and its parents, when there is one.
void restoreKeyFocusFrom (juce::Component& owner);

// Gives the component the keyboard focus. When its window has to take the input focus back for
// that, the component also takes the keys back once from the component JUCE hands them to when
// the window's focus arrives (within a second). Message thread.
void claimKeyboardFocus (juce::Component& target);

// A ComboBox's popup is JUCE's own menu, which knows nothing of KeyFocusHome: once a popup that a
// click opened on a combo inside the container has closed (with a choice or without), the keys go
// back through restoreKeyFocusFrom. A combo used from the keyboard (Tab to it, arrows, Return for
// its list) keeps them. A member of the container, declared after the combos. Message thread.
class ComboPopupKeyReturn final : private juce::MouseListener,
                                  private juce::Timer
{
public:
    explicit ComboPopupKeyReturn (juce::Component& container);
    ~ComboPopupKeyReturn() override;

private:
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;

    juce::Component& container;
    juce::Component::SafePointer<juce::ComboBox> openedByClick;

    JUCE_DECLARE_NON_COPYABLE (ComboPopupKeyReturn)
};
