/*
 * Checks that a tooltip window exists only between a mouse move and the moment the mouse rests or
 * leaves. The tests pass made-up millisecond times to noteMouseMove, which creates the window, and
 * to checkRest, which removes it, so nothing waits on a real clock. The fixture's mouseOver flag
 * answers for the mouse, and the window is looked for both through the object and among the
 * parent's children.
 */
#include "ui/RestingTooltips.h"

#include <gtest/gtest.h>

namespace
{
    struct RestingTooltipsTest : ::testing::Test
    {
        RestingTooltipsTest()
        {
            parent.setBounds (0, 0, 400, 300);
            tooltips.setMouseOverCheck ([this] { return mouseOver; });
        }

        int tooltipChildren() const
        {
            int n = 0;
            for (auto* child : parent.getChildren())
                n += dynamic_cast<juce::TooltipWindow*> (child) != nullptr ? 1 : 0;
            return n;
        }

        // Members are destroyed in reverse order, so the tooltips go before the look and the
        // parent they refer to; keep tooltips below both.
        juce::Component parent;
        juce::LookAndFeel_V4 look;
        RestingTooltips tooltips { parent, 700 };
        bool mouseOver = true;
    };
}

TEST_F (RestingTooltipsTest, TheWindowLivesOnlyFromAMoveUntilTheMouseRestsOrLeaves)
{
    // Nothing polls the mouse before it has moved over the parent.
    EXPECT_EQ (tooltips.getWindowIfMade(), nullptr);
    EXPECT_FALSE (tooltips.isWatching());
    tooltips.setLookAndFeel (&look);

    struct Case { const char* what; juce::uint32 sinceMoveMs; bool over; bool kept; };
    const Case cases[] = {
        { "just moved, over the parent",         0,                                     true,  true  },
        { "resting a little under the limit",    (juce::uint32) RestingTooltips::restMs - 1, true,  true  },
        { "rested for the limit",                (juce::uint32) RestingTooltips::restMs,     true,  false },
        { "left the parent a moment ago",        10,                                    false, false },
    };

    // Each case moves to a new x (15, 20, 25, 30), because a repeated position after the window
    // has gone would not bring it back. The fourth case needs that, as the third ends with no
    // window.
    float x = 10.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::uint32 moved = 50000;
        tooltips.noteMouseMove ({ x += 5.0f, 20.0f }, moved);

        auto* window = tooltips.getWindowIfMade();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getParentComponent(), &parent);
        EXPECT_EQ (&window->getLookAndFeel(), &look);
        EXPECT_EQ (tooltipChildren(), 1) << "a move while it exists makes no second one";
        EXPECT_TRUE (tooltips.isWatching());

        mouseOver = c.over;
        tooltips.checkRest (moved + c.sinceMoveMs);
        EXPECT_EQ (tooltips.getWindowIfMade() != nullptr, c.kept);
        EXPECT_EQ (tooltipChildren(), c.kept ? 1 : 0);
        EXPECT_EQ (tooltips.isWatching(), c.kept) << "no check runs once the window is gone";
        mouseOver = true;
    }
}

TEST_F (RestingTooltipsTest, AnEventWhereTheMouseRestsBringsNoWindowBack)
{
    tooltips.noteMouseMove ({ 30.0f, 40.0f }, 1000);
    ASSERT_NE (tooltips.getWindowIfMade(), nullptr);
    tooltips.checkRest (1000 + (juce::uint32) RestingTooltips::restMs);
    ASSERT_EQ (tooltips.getWindowIfMade(), nullptr);

    // The control under the mouse hears it enter again when the tip's window goes.
    tooltips.noteMouseMove ({ 30.0f, 40.0f }, 1000 + (juce::uint32) RestingTooltips::restMs + 5);
    EXPECT_EQ (tooltips.getWindowIfMade(), nullptr);
    EXPECT_FALSE (tooltips.isWatching());

    // One pixel to the right, from x 30 to 31, already counts as a move.
    tooltips.noteMouseMove ({ 31.0f, 40.0f }, 20000);
    EXPECT_NE (tooltips.getWindowIfMade(), nullptr);
}
