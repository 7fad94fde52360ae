#include <gtest/gtest.h>

#include "tests/support/FakeWidget.h"
#include "canvas/WidgetPopOut.h"

TEST (WidgetPopOut, contentSizeFollowsTheFrameWithinTheDisplay)
{
    const std::optional<juce::Rectangle<int>> big (juce::Rectangle<int> (0, 0, 1920, 1040));
    const std::optional<juce::Rectangle<int>> small (juce::Rectangle<int> (0, 0, 500, 400));
    struct Case { int w, h; std::optional<juce::Rectangle<int>> area; juce::Point<int> expected; };
    const Case cases[] = {
        { 600, 400, big, { 616, 416 } },
        { 600, 400, small, { 460, 340 } },
        { 600, 400, std::nullopt, { 616, 416 } },
        { 100, 50, big, { 200, 120 } },
        { 0, 0, small, { 200, 120 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WidgetPopOut::computeContentSize (c.w, c.h, c.area), c.expected) << c.w << "x" << c.h;
}

TEST (WidgetPopOut, showsTheWidgetInsideAMargin)
{
    FakeWidget widget;
    WidgetPopOut window ("Pad Grid", &widget, 300, 200);

    EXPECT_EQ (window.getName(), "Pad Grid");
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_EQ (widget.getParentComponent(), &window.getHolder());
    EXPECT_EQ (window.getHolder().getWidth(), 316);
    EXPECT_EQ (window.getHolder().getHeight(), 216);
    EXPECT_EQ (widget.getBounds(), juce::Rectangle<int> (8, 8, 300, 200));

    window.releaseHosted();
    EXPECT_EQ (widget.getParentComponent(), nullptr);
}
