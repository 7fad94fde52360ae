// Where the keys go around popup menus, in a real window on an X display: a click on a menu gives
// the menu's window the input focus, and the keys must come back to the prompt a menu command
// opened, or to the on-screen keyboard, not to the button that opened the menu.
#include "tests/support/StandaloneEditorWindow.h"

using namespace EditorTest;

namespace
{
    // Set for the run of this program that KeyFocusOnOwnDisplay starts on an X server of its own:
    // the input focus belongs to the whole display, and other tests' windows would take it.
    constexpr auto ownDisplayVariable = "HARMOLUX_KEY_FOCUS_DISPLAY";

    template <typename Condition>
    bool pumpUntil (Condition&& holds, int maxMs = 5000)
    {
        for (int waited = 0; ! holds() && waited < maxMs; waited += 10)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return holds();
    }

    void pumpFor (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    juce::Component* findOpenMenu()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isShowing())
                return c;
        return nullptr;
    }

    // The menu's window takes the input focus (until it is on screen, asking does nothing).
    bool takeFocusFromMainWindow (juce::Component& menu)
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (auto* peer = menu.getPeer())
                peer->toFront (true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            if (juce::Component::getCurrentlyFocusedComponent() == nullptr)
                return true;
        }
        return false;
    }

    // What a click on an item does, after the click itself gave the menu's window the input focus
    // (as JUCE does on X11 for every button press in one of its windows).
    bool clickMenuItem (const juce::String& text)
    {
        auto* menu = findOpenMenu();
        if (menu == nullptr || menu->getPeer() == nullptr)
            return false;

        if (! takeFocusFromMainWindow (*menu))
            return false;

        for (auto* item : menu->getChildren())
            if (auto* handler = item->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
                return handler->getActions().invoke (juce::AccessibilityActionType::press);
        return false;
    }

    struct KeyFocusWindowTest : StandaloneEditorWindowFixture
    {
        void SetUp() override
        {
            if (std::getenv (ownDisplayVariable) == nullptr)
                GTEST_SKIP() << "runs on a display of its own, through KeyFocusOnOwnDisplay";

            openStandaloneWindow ({ 60, 40 });

            // The window's focus as JUCE learns it from the X server (a component has the keys
            // only once JUCE has seen the window's focus arrive).
            ASSERT_TRUE (pumpUntil ([this]
            {
                if (auto* peer = window->getPeer())
                    peer->grabFocus();
                return juce::Component::getCurrentlyFocusedComponent() != nullptr;
            }));
            // JUCE reads the window's focus event when it reads the X server's events; until
            // then it would not see the window lose the focus to a menu.
            pumpFor (500);
            editor->timerCallback();
        }

        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            closeStandaloneWindow();
        }

        // The on-screen keyboard, given the keys; null when the layout shows none.
        HarmoluxKeyboardComponent* giveKeysToKeyboard()
        {
            auto* keyboard = dynamic_cast<HarmoluxKeyboardComponent*> (&editor->getNoteKeysTarget());
            if (keyboard != nullptr)
                keyboard->grabKeyboardFocus();
            return keyboard;
        }

        // A click on the Layout button: it takes the keys, and opens the menu.
        void openLayoutsMenu()
        {
            editor->getLayoutButton().grabKeyboardFocus();
            ASSERT_TRUE (editor->getLayoutButton().hasKeyboardFocus (false));
            editor->showLayoutsMenu();
            ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
        }

        // A left click at the middle of the component, through the window as the X server's
        // button events come.
        void clickOn (juce::Component& target)
        {
            auto* peer = window->getPeer();
            const auto at = peer->globalToLocal (target.localPointToGlobal (target.getLocalBounds().getCentre()).toFloat());
            const auto now = juce::Time::currentTimeMillis();
            using Source = juce::MouseInputSource;
            peer->handleMouseEvent (Source::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                                    Source::defaultPressure, Source::defaultOrientation, now);
            peer->handleMouseEvent (Source::InputSourceType::mouse, at, juce::ModifierKeys(),
                                    Source::defaultPressure, Source::defaultOrientation, now + 40);
            pumpFor (100);
        }

        // One typed key, through the window as the X server's key events come.
        void typeKey (const juce::KeyPress& key)
        {
            auto* peer = window->getPeer();
            peer->handleKeyUpOrDown (true);
            peer->handleKeyPress (key);
            peer->handleKeyUpOrDown (false);
            pumpFor (20);
        }
    };
}

TEST_F (KeyFocusWindowTest, APromptOpenedFromTheMenuTakesTheTypingAndItsReturn)
{
    openLayoutsMenu();
    ASSERT_TRUE (clickMenuItem ("Save as new..."));

    auto& prompt = editor->getPromptDialog();
    auto& field = prompt.getTextField();
    ASSERT_TRUE (pumpUntil ([&prompt] { return prompt.isVisible(); }));

    // The window's own focus arrives a little later and must not hand the keys back to the button.
    pumpFor (300);
    EXPECT_TRUE (field.hasKeyboardFocus (false)) << "focused: " << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                                                                      ? juce::Component::getCurrentlyFocusedComponent()->getName()
                                                                      : juce::String ("nothing"));

    for (const char c : juce::String ("stage").toStdString())
        typeKey (juce::KeyPress (c, 0, (juce::juce_wchar) c));
    EXPECT_EQ (field.getText(), "stage");

    typeKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([] { return presetExists ("stage"); }));
    EXPECT_FALSE (prompt.isVisible());
    pumpFor (100);
    EXPECT_EQ (findOpenMenu(), nullptr) << "Return reached the Layout button";

    // With the prompt answered, computer-keyboard notes play again (the keys come back once the
    // window has its focus again, which a sanitizer build on a busy machine may take a while for).
    EXPECT_TRUE (pumpUntil ([this] { return editor->getNoteKeysTarget().hasKeyboardFocus (false); }));
    EXPECT_NE (dynamic_cast<HarmoluxKeyboardComponent*> (&editor->getNoteKeysTarget()), nullptr);
}

TEST_F (KeyFocusWindowTest, TheOnScreenKeyboardHasTheKeysAgainWhenAMenuCloses)
{
    auto* keyboard = giveKeysToKeyboard();
    ASSERT_NE (keyboard, nullptr) << "the first layout shows no keyboard";

    // Switching to a layout builds a new keyboard; it gets the keys.
    openLayoutsMenu();
    const auto defaultName = readDefaultPresetName();
    ASSERT_TRUE (clickMenuItem (defaultName + "   (default)"));
    ASSERT_TRUE (pumpUntil ([this] { return editor->getCurrentLayoutName() == readDefaultPresetName(); }));
    pumpFor (300);

    keyboard = dynamic_cast<HarmoluxKeyboardComponent*> (&editor->getNoteKeysTarget());
    ASSERT_NE (keyboard, nullptr);
    EXPECT_TRUE (keyboard->hasKeyboardFocus (false));

    // And a computer key pressed now plays its note.
    keyboard->getComputerKeys().isDown = [] (const juce::KeyPress& k) { return k.getKeyCode() == 'a'; };
    window->getPeer()->handleKeyUpOrDown (true);
    EXPECT_TRUE (processor->keyboardState.isNoteOn (1, 72));
    keyboard->getComputerKeys().isDown = [] (const juce::KeyPress&) { return false; };
    keyboard->getComputerKeys().isStillHeld = [] (const juce::KeyPress&) { return false; };
    window->getPeer()->handleKeyUpOrDown (false);
    EXPECT_FALSE (processor->keyboardState.isNoteOn (1, 72));

    // A menu closed without a choice gives them back too.
    openLayoutsMenu();
    ASSERT_TRUE (takeFocusFromMainWindow (*findOpenMenu()));
    juce::PopupMenu::dismissAllActiveMenus();
    pumpFor (300);
    EXPECT_TRUE (keyboard->hasKeyboardFocus (false));
}

// A combo box in the widget inspector opens JUCE's own popup: once a click has opened it and it
// closes, with a choice or without, computer-keyboard notes play again. Used from the keyboard
// (focus on it, arrows), the combo keeps the keys.
TEST_F (KeyFocusWindowTest, ACombosPopupInTheInspectorGivesTheKeysBackWhenItCloses)
{
    auto* keyboard = giveKeysToKeyboard();
    ASSERT_NE (keyboard, nullptr) << "the first layout shows no keyboard";

    clickOn (editor->getEditButton());
    ASSERT_TRUE (editor->getCanvas()->isEditMode());
    auto* frame = editor->getCanvas()->frames.getFirst();
    ASSERT_NE (frame, nullptr);
    ASSERT_NE (frame->onOptions, nullptr);
    frame->onOptions (frame);
    auto& inspector = editor->getInspector();
    ASSERT_TRUE (inspector.isShowing());
    auto& combo = inspector.getFontCombo();
    ASSERT_GE (combo.getNumItems(), 2);
    pumpFor (100);

    // A click opens the popup and hands the combo the keys; the choice gives them back.
    const auto firstId = combo.getSelectedId();
    const auto choice = combo.getItemText (firstId == combo.getItemId (0) ? 1 : 0);
    clickOn (combo);
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
    EXPECT_TRUE (combo.hasKeyboardFocus (false));
    ASSERT_TRUE (clickMenuItem (choice));
    ASSERT_TRUE (pumpUntil ([&combo, &choice] { return combo.getText() == choice; }));
    EXPECT_TRUE (pumpUntil ([keyboard] { return keyboard->hasKeyboardFocus (false); }, 2000));
    pumpFor (300);
    EXPECT_TRUE (keyboard->hasKeyboardFocus (false)) << "the window's returning focus took the keys back to the combo";

    // Closed without a choice, the same.
    clickOn (combo);
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
    ASSERT_TRUE (takeFocusFromMainWindow (*findOpenMenu()));
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpUntil ([keyboard] { return keyboard->hasKeyboardFocus (false); }, 2000));
    pumpFor (300);
    EXPECT_TRUE (keyboard->hasKeyboardFocus (false));

    // From the keyboard: the combo takes the keys, an arrow moves its choice, and it keeps them.
    combo.grabKeyboardFocus();
    ASSERT_TRUE (combo.hasKeyboardFocus (false));
    const auto before = combo.getSelectedItemIndex();
    typeKey (before + 1 < combo.getNumItems() ? juce::KeyPress (juce::KeyPress::downKey) : juce::KeyPress (juce::KeyPress::upKey));
    pumpFor (300);
    EXPECT_NE (combo.getSelectedItemIndex(), before);
    EXPECT_TRUE (combo.hasKeyboardFocus (false));
}

// Clicks on the header's buttons, on the editor's own background and on frames in edit mode:
// once edit mode ends, computer-keyboard notes play without a click on the keyboard first.
TEST_F (KeyFocusWindowTest, ClicksOnTheHeaderAndDoneLeaveTheKeysWithTheKeyboard)
{
    auto* keyboard = giveKeysToKeyboard();
    ASSERT_NE (keyboard, nullptr) << "the first layout shows no keyboard";

    clickOn (editor->getEditButton());
    ASSERT_TRUE (editor->getCanvas()->isEditMode());
    EXPECT_TRUE (keyboard->hasKeyboardFocus (false));

    // A click on a frame selects it, and the frame takes the keys (delete, nudge).
    auto* frame = editor->getCanvas()->frames.getFirst();
    ASSERT_NE (frame, nullptr);
    clickOn (*frame);
    EXPECT_FALSE (keyboard->hasKeyboardFocus (false));

    clickOn (editor->getEditButton());
    ASSERT_FALSE (editor->getCanvas()->isEditMode());
    EXPECT_TRUE (keyboard->hasKeyboardFocus (false));

    // The header's empty middle is the editor itself.
    struct Blank : juce::Component {} blank;
    const auto header = editor->getHeaderArea();
    editor->addAndMakeVisible (blank);
    blank.setInterceptsMouseClicks (false, false);
    blank.setBounds (header.getCentreX() - 2, header.getCentreY() - 2, 4, 4);
    ASSERT_EQ (editor->getComponentAt (blank.getBounds().getCentre()), editor.get())
        << "no control may lie at the header's middle for this check";
    clickOn (blank);
    editor->removeChildComponent (&blank);
    EXPECT_TRUE (keyboard->hasKeyboardFocus (false));

    // The standalone's window gives the editor the keys once it is on screen.
    editor->grabKeyboardFocus();
    EXPECT_TRUE (keyboard->hasKeyboardFocus (false));
}

TEST (KeyFocusOnOwnDisplay, TheKeyFocusTestsPassWhereNoOtherWindowTakesTheFocus)
{
    runOnOwnDisplay (ownDisplayVariable, "KeyFocusWindowTest.*", 4);
}
