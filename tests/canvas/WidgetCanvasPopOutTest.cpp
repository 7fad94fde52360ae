#include <gtest/gtest.h>

#include "tests/support/FakeMidiInputDevices.h"
#include "tests/support/FakeWidget.h"
#include "canvas/WidgetCanvas.h"

// Pop-out windows are real windows: these tests run under Xvfb.
namespace
{
struct PopOutFixture : public ::testing::Test
{
    PopOutFixture()
    {
        canvas.setSize (1200, 800);
        canvas.onSelectionCleared = [this] { ++cleared; };
        canvas.addWidget ("padGrid", 0, 0, 3, 2, {});
        canvas.addWidget ("keyboard", 0, 4, 12, 2, {});
        frame = canvas.frames[0];
        other = canvas.frames[1];
        widget = frame->getWidget();
    }

    ~PopOutFixture() override
    {
        // Any close message still queued must find nothing to do.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    static void drainMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    FakeMidiInputDevices devices;
    ScopedWidgetMidiInputDevices devicesScope { devices };
    FakeWidgetFactory factory;
    WidgetCanvas canvas { factory.asFunction() };
    WidgetFrame* frame = nullptr;
    WidgetFrame* other = nullptr;
    VizWidget* widget = nullptr;
    int cleared = 0;
};
} // namespace

TEST_F (PopOutFixture, popOutMovesTheWidgetIntoAWindowAndLeavesAPlaceholder)
{
    canvas.setEditMode (true);
    canvas.selectOnly (frame);
    cleared = 0;

    canvas.popOut (frame);

    EXPECT_TRUE (canvas.selection.isEmpty());
    EXPECT_EQ (cleared, 1);
    EXPECT_FALSE (frame->selected);
    ASSERT_TRUE (canvas.hasPopOuts());
    ASSERT_EQ (canvas.popOuts.size(), 1);

    auto* window = canvas.popOuts[0];
    EXPECT_EQ (frame->popOut, window);
    EXPECT_TRUE (frame->poppedOut);
    EXPECT_TRUE (frame->popBackButton.isVisible());
    EXPECT_FALSE (frame->gearButton.isVisible());
    EXPECT_EQ (window->getName(), "Pad Grid");
    EXPECT_EQ (widget->getParentComponent(), &window->getHolder());
    EXPECT_TRUE (window->isVisible());

    const auto expected = WidgetPopOut::computeContentSize (frame->getWidth(), frame->getHeight(),
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea);
    EXPECT_EQ (window->getHolder().getWidth(), expected.x);
    EXPECT_EQ (window->getHolder().getHeight(), expected.y);

    // In its own window the widget takes the mouse even while the canvas is being edited.
    bool self = false, children = false;
    widget->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children);

    canvas.popOut (frame);
    canvas.popOut (nullptr);
    EXPECT_EQ (canvas.popOuts.size(), 1);
}

TEST_F (PopOutFixture, bringBackReturnsTheWidgetAndClosesTheWindow)
{
    canvas.setEditMode (true);
    canvas.popOut (frame);
    canvas.bringBack (frame);

    EXPECT_FALSE (canvas.hasPopOuts());
    EXPECT_EQ (frame->popOut, nullptr);
    EXPECT_FALSE (frame->poppedOut);
    EXPECT_FALSE (frame->popBackButton.isVisible());
    EXPECT_EQ (widget->getParentComponent(), frame);
    EXPECT_EQ (widget->getBounds(), frame->getLocalBounds().reduced (1));

    bool self = true, children = true;
    widget->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    canvas.bringBack (frame);
    canvas.bringBack (nullptr);
    EXPECT_EQ (widget->getParentComponent(), frame);
}

TEST_F (PopOutFixture, closingTheWindowBringsTheWidgetBackAfterTheCurrentMessage)
{
    canvas.popOut (frame);
    canvas.popOuts[0]->closeButtonPressed();
    EXPECT_TRUE (frame->poppedOut);

    drainMessages();
    EXPECT_FALSE (frame->poppedOut);
    EXPECT_FALSE (canvas.hasPopOuts());
    EXPECT_EQ (widget->getParentComponent(), frame);
}

TEST_F (PopOutFixture, closingAfterTheFrameWasRemovedDoesNothing)
{
    canvas.popOut (frame);
    canvas.popOuts[0]->closeButtonPressed();
    canvas.clearWidgets();

    drainMessages();
    EXPECT_TRUE (canvas.frames.isEmpty());
    EXPECT_FALSE (canvas.hasPopOuts());
}

TEST_F (PopOutFixture, removingAPoppedOutFrameClosesItsWindowFirst)
{
    canvas.popOut (frame);
    canvas.setEditMode (true);
    canvas.selectAll();
    canvas.removeSelected();

    EXPECT_FALSE (canvas.hasPopOuts());
    EXPECT_TRUE (canvas.frames.isEmpty());
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}

TEST_F (PopOutFixture, clearingAndBringingAllBackCloseEveryWindow)
{
    canvas.popOut (frame);
    canvas.popOut (other);
    ASSERT_EQ (canvas.popOuts.size(), 2);

    canvas.bringAllBack();
    EXPECT_FALSE (canvas.hasPopOuts());
    EXPECT_EQ (other->getWidget()->getParentComponent(), other);

    canvas.popOut (frame);
    canvas.popOut (other);
    canvas.clearWidgets();
    EXPECT_FALSE (canvas.hasPopOuts());
    EXPECT_TRUE (canvas.frames.isEmpty());
}

TEST (WidgetCanvasPopOut, destroyingTheCanvasWithOpenWindowsIsSafe)
{
    FakeMidiInputDevices devices;
    ScopedWidgetMidiInputDevices scope (devices);
    FakeWidgetFactory factory;

    {
        WidgetCanvas canvas (factory.asFunction());
        canvas.setSize (600, 400);
        canvas.addWidget ("spectrum", 0, 0, 6, 3, {});
        canvas.popOut (canvas.frames[0]);
        canvas.popOuts[0]->closeButtonPressed();
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}
