// Focus mode and full screen: what the chrome shows in each, the floating leave button of the
// standalone, the order in which Escape leaves the modes, and kiosk bounds on a real X display.
#include "editor/FloatingControls.h"
#include "tests/support/StandaloneEditorWindow.h"
#include "ui/DesktopUtilities.h"

using namespace EditorTest;

namespace
{
    juce::KeyPress escape()
    {
        return juce::KeyPress (juce::KeyPress::escapeKey);
    }

    void pumpMessages (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // Pumps until the condition holds, for at most five seconds: on a busy X server a window's
    // move or hide arrives late. Whether it held.
    template <typename Condition>
    bool pumpUntil (Condition&& holds)
    {
        for (int waited = 0; ! holds() && waited < 5000; waited += 10)
            pumpMessages (10);
        return holds();
    }

    struct PluginModesTest : EditorFixture
    {
        void SetUp() override
        {
            EditorFixture::SetUp();
            editor = std::make_unique<AudioPluginAudioProcessorEditor> (processor);
            editor->setSize (1100, 740);
        }

        void TearDown() override
        {
            editor.reset();
            EditorFixture::TearDown();
        }

        std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
    };

    // Set for the run of this program that StandaloneModesOnOwnDisplay starts on an X server of its own.
    constexpr auto ownDisplayVariable = "HARMOLUX_WINDOW_MODES_DISPLAY";

    // The standalone's editor in a window of its own on the X display, as the wrapper shows it.
    // Full screen covers every window on the display, and windows of other tests that run at the
    // same time would repaint under it, so these run only on a display of their own.
    struct StandaloneModesTest : StandaloneEditorWindowFixture
    {
        void SetUp() override
        {
            if (std::getenv (ownDisplayVariable) == nullptr)
                GTEST_SKIP() << "runs on a display of its own, through StandaloneModesOnOwnDisplay";

            openStandaloneWindow ({ 100, 80 });
            editor->timerCallback();
        }

        void TearDown() override
        {
            if (window != nullptr && isKioskMode (window.get()))
                toggleKioskMode (window.get());
            closeStandaloneWindow();
        }

        bool chromeShows() const
        {
            return editor->getLayoutButton().isVisible() && editor->getEditButton().isVisible()
                && editor->getHeaderArea().getHeight() > 0;
        }

    };
}

TEST_F (PluginModesTest, FocusFromEditModeLeavesItAndWritesTheLayoutAtOnce)
{
    auto& canvas = *editor->getCanvas();
    canvas.setEditMode (true);
    canvas.addWidgetOfType ("chordName");
    const auto widgets = canvas.frames.size();
    getLayoutFile().deleteFile();

    editor->getFocusButton().onClick();

    EXPECT_FALSE (canvas.isEditMode());
    ASSERT_TRUE (getLayoutFile().existsAsFile()) << "layout.xml waited for the save deadline";
    auto saved = juce::parseXML (getLayoutFile());
    ASSERT_NE (saved, nullptr);
    int savedWidgets = 0;
    for (auto* w : saved->getChildWithTagNameIterator (LayoutKeys::widgetTag))
        savedWidgets += w != nullptr ? 1 : 0;
    EXPECT_EQ (savedWidgets, widgets) << "the widget added in edit mode is in layout.xml";

    // Only the canvas and the focus button at the top right are left in the plug-in.
    EXPECT_TRUE (editor->isFocusApplied());
    EXPECT_EQ (canvas.getBounds(), editor->getLocalBounds());
    EXPECT_EQ (editor->getFocusButton().getBounds(), juce::Rectangle<int> (1100 - 40, 8, 28, 28));
    EXPECT_TRUE (editor->getFocusButton().isVisible());
    for (auto* hidden : { (juce::Component*) &editor->getLayoutButton(), (juce::Component*) &editor->getEditButton(),
                          (juce::Component*) &editor->getSaveButton() })
        EXPECT_FALSE (hidden->isVisible());
    EXPECT_EQ (editor->getFloatingControls(), nullptr);
    EXPECT_EQ (editor->getFullScreenButton().getParentComponent(), nullptr);

    // The same button brings the chrome back.
    editor->getFocusButton().onClick();
    EXPECT_FALSE (editor->isFocusApplied());
    EXPECT_TRUE (editor->getLayoutButton().isVisible());
    EXPECT_EQ (editor->getHeaderArea().getHeight(), 46);
}

TEST_F (PluginModesTest, EscapeLeavesFocusModeAndIsNotTakenOtherwise)
{
    editor->setFocusMode (true);
    EXPECT_TRUE (editor->keyPressed (escape()));
    EXPECT_FALSE (editor->isFocusMode());
    EXPECT_TRUE (editor->getLayoutButton().isVisible());

    EXPECT_FALSE (editor->keyPressed (escape()));
    // With a modifier Escape is no shortcut.
    editor->setFocusMode (true);
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (editor->isFocusMode());
}

TEST_F (StandaloneModesTest, FloatingButtonSitsOverTheTopRightCornerAndLeavesFocusMode)
{
    // Until it shows it has no window of its own (every window keeps a timer ticking).
    ASSERT_NE (editor->getFloatingControls(), nullptr);
    EXPECT_FALSE (editor->getFloatingControls()->isOnDesktop());

    editor->getFocusButton().onClick();
    ASSERT_TRUE (editor->isFocusApplied());
    EXPECT_FALSE (chromeShows());

    auto* floating = editor->getFloatingControls();
    ASSERT_NE (floating, nullptr);
    EXPECT_TRUE (floating->isVisible());
    EXPECT_TRUE (floating->isOnDesktop());
    EXPECT_TRUE (floating->isFollowing());
    EXPECT_EQ (floating->getScreenBounds(),
               editor->localAreaToGlobal (juce::Rectangle<int> (editor->getWidth() - 40, 8, 28, 28)));
    EXPECT_EQ (floating->getButton().getTooltip(), "Leave focus mode");
    // In the standalone neither header button stays over the canvas.
    EXPECT_FALSE (editor->getFocusButton().isVisible());
    EXPECT_FALSE (editor->getFullScreenButton().isVisible());

    // It follows the window when the window moves.
    window->setTopLeftPosition (160, 120);
    const auto corner = [&] { return editor->localAreaToGlobal (juce::Rectangle<int> (editor->getWidth() - 40, 8, 28, 28)); };
    pumpUntil ([&] { return floating->getScreenBounds() == corner(); });
    EXPECT_EQ (floating->getScreenBounds(), corner());

    floating->getButton().onClick();
    EXPECT_FALSE (editor->isFocusMode());
    EXPECT_TRUE (chromeShows());
    EXPECT_TRUE (editor->getFullScreenButton().isVisible());
    EXPECT_FALSE (floating->isVisible());
    EXPECT_FALSE (floating->isFollowing());
    EXPECT_FALSE (floating->isOnDesktop());
}

TEST_F (StandaloneModesTest, FloatingButtonComesBackWhenTheHiddenWindowShowsAgain)
{
    editor->setFocusMode (true);
    auto* floating = editor->getFloatingControls();
    ASSERT_NE (floating, nullptr);
    ASSERT_TRUE (floating->isVisible());

    // While the window is away the button hides itself and stops following.
    window->setVisible (false);
    pumpUntil ([floating] { return ! floating->isVisible() && ! floating->isFollowing(); });
    EXPECT_FALSE (floating->isVisible());
    EXPECT_FALSE (floating->isFollowing());
    editor->timerCallback();
    EXPECT_FALSE (floating->isVisible());

    // Back on screen, the next frame tick shows it again without any resize.
    window->setVisible (true);
    editor->timerCallback();
    EXPECT_TRUE (floating->isVisible());
    EXPECT_TRUE (floating->isFollowing());
    EXPECT_EQ (floating->getScreenBounds(),
               editor->localAreaToGlobal (juce::Rectangle<int> (editor->getWidth() - 40, 8, 28, 28)));
}

TEST_F (StandaloneModesTest, FullScreenCoversTheDisplayAndGivesTheOldBoundsBack)
{
    const auto before = window->getBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (before);
    ASSERT_NE (display, nullptr);

    editor->getFullScreenButton().onClick();
    EXPECT_TRUE (isKioskMode (window.get()));
    EXPECT_EQ (window->getBounds(), display->totalArea);

    // The chrome takes the new state on the next frame tick; the header stays outside focus mode.
    EXPECT_FALSE (editor->isFullScreenShown());
    editor->timerCallback();
    EXPECT_TRUE (editor->isFullScreenShown());
    EXPECT_TRUE (chromeShows());

    editor->getFullScreenButton().onClick();
    EXPECT_FALSE (isKioskMode (window.get()));
    EXPECT_EQ (window->getBounds(), before);
    editor->timerCallback();
    EXPECT_FALSE (editor->isFullScreenShown());
}

TEST_F (StandaloneModesTest, TheMoreMenusFullScreenAndSettingsItemsDoWhatTheirButtonsDo)
{
    const auto before = window->getBounds();
    const auto rows = editor->createMoreMenu ({}, {}, nullptr);
    juce::PopupMenu::MenuItemIterator items (rows);
    ASSERT_TRUE (items.next());
    const auto fullScreenId = items.getItem().itemID;
    ASSERT_TRUE (items.next());
    const auto settingsId = items.getItem().itemID;
    ASSERT_EQ (items.getItem().text, "Settings...");

    editor->handleMoreMenuResult (fullScreenId, {}, {}, nullptr);
    EXPECT_TRUE (isKioskMode (window.get()));
    editor->timerCallback();
    EXPECT_TRUE (editor->isFullScreenShown());
    editor->handleMoreMenuResult (fullScreenId, {}, {}, nullptr);
    EXPECT_FALSE (isKioskMode (window.get()));
    EXPECT_EQ (window->getBounds(), before);

    ASSERT_EQ (editor->getOptionsWindow(), nullptr);
    editor->handleMoreMenuResult (settingsId, {}, {}, nullptr);
    ASSERT_NE (editor->getOptionsWindow(), nullptr);
    EXPECT_TRUE (editor->getOptionsWindow()->isVisible());
    editor->closeOptionsWindow();
}

TEST_F (StandaloneModesTest, EscapeLeavesFullScreenFirstAndFocusModeWithTheNextPress)
{
    editor->setFocusMode (true);
    editor->toggleFullScreen();
    editor->timerCallback();
    ASSERT_TRUE (isKioskMode (window.get()));
    ASSERT_TRUE (editor->isFullScreenShown());

    EXPECT_TRUE (editor->keyPressed (escape()));
    EXPECT_FALSE (isKioskMode (window.get()));
    EXPECT_TRUE (editor->isFocusMode());
    editor->timerCallback();
    EXPECT_TRUE (editor->isFocusApplied());
    EXPECT_FALSE (chromeShows());

    EXPECT_TRUE (editor->keyPressed (escape()));
    EXPECT_FALSE (editor->isFocusMode());
    EXPECT_TRUE (chromeShows());

    EXPECT_FALSE (editor->keyPressed (escape()));
}

TEST (StandaloneModesOnOwnDisplay, TheWindowModeTestsPassWhereTheyCoverNoOtherWindow)
{
    runOnOwnDisplay (ownDisplayVariable, "StandaloneModesTest.*", 5);
}
