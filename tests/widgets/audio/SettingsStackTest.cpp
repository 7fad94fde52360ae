#include <gtest/gtest.h>

#include "widgets/audio/AudioWidgetDrawing.h"
#include "widgets/audio/SettingsStack.h"

TEST (SettingsStack, rowsStackOnTheirPitchAndAToggleSpansTheWidth)
{
    SettingsStack stack;
    stack.setTopLeftPosition (10, 20);
    int chosen = -1;
    bool toggled = false;

    auto& first = stack.addChoiceRow ("Size", { "512", "1024", "2048" }, 1, [&] (int i) { chosen = i; });
    stack.addChoiceRow ("Color", { "Accent", "", "Magma" }, 2, {});
    auto& empty = stack.addChoiceRow ("Scale", { "Linear", "Log" }, -1, [&] (int i) { chosen = i; });
    auto& toggle = stack.addToggleRow ("Show note", true, [&] (bool on) { toggled = on; });

    EXPECT_EQ (stack.getBounds(), juce::Rectangle<int> (10, 20, 220, 128));
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (96, 0, 124, 26));
    EXPECT_EQ (empty.getBounds(), juce::Rectangle<int> (96, 64, 124, 26));
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (0, 96, 220, 26));

    // Ids follow the items, an empty item keeps its id; an index outside selects nothing.
    EXPECT_EQ (first.getSelectedId(), 2);
    EXPECT_EQ (first.getNumItems(), 3);
    EXPECT_EQ (empty.getSelectedId(), 0);
    EXPECT_EQ (chosen, -1); // nothing was called while the rows were built
    EXPECT_TRUE (toggle.getToggleState());

    empty.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (chosen, 1);
    toggle.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (toggled);

    // A narrow stack keeps its controls at least 60 px wide.
    stack.setSize (120, 128);
    EXPECT_EQ (first.getWidth(), 60);
}

TEST (AudioWidgetDrawing, optionRowsAndShiftedColourModes)
{
    const std::vector<int> sizes { 1024, 2048, 4096 };
    EXPECT_EQ (AudioWidgetDrawing::findOptionRow (sizes, 2048, 0), 1);
    EXPECT_EQ (AudioWidgetDrawing::findOptionRow (sizes, 2048, 0, 1), 2); // after an "Auto" row
    EXPECT_EQ (AudioWidgetDrawing::findOptionRow (sizes, 999, 0), 0);

    // The global map "Magma" (1) is mode 2 where mode 1 is the widget's own colouring.
    EXPECT_EQ (AudioWidgetDrawing::shiftedColourMode (1), 2);
    EXPECT_EQ (AudioWidgetDrawing::shiftedColourMode (0), 0);
    EXPECT_EQ (AudioWidgetDrawing::shiftedColourMode (-3), 0);

    EXPECT_EQ (AudioWidgetDrawing::plotArea ({ 0.0f, 0.0f, 4.0f, 40.0f }), juce::Rectangle<float> (3.0f, 3.0f, 0.0f, 34.0f));
}
