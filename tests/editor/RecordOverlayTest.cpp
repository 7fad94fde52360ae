// The toast and the REC badge in the record overlay: widths, ticks, fading and hiding.
#include "editor/RecordOverlay.h"
#include "tests/support/UiTestHelpers.h"
#include "ui/LabelContrast.h"
#include "ui/LookDefaults.h"

#include <gtest/gtest.h>

namespace
{
    using OverlayTest = uitest::ThemedTest<>;

    // The overlay as the editor holds it: a child covering part of a parent.
    struct Host
    {
        Host (int width, int height)
        {
            parent.setSize (width + 40, height + 100);
            parent.addAndMakeVisible (overlay);
            overlay.setTarget (&parent, { 20, 50, width, height }, 0);
        }

        juce::Component parent;
        RecordOverlay overlay;
    };

    void tickBadge (RecBadge& badge, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            badge.timerCallback();
    }
}

TEST_F (OverlayTest, toastWidthFollowsItsTextWithinTheOverlay)
{
    const auto longText = juce::String::repeatedString ("w", 300);
    struct Case { int overlayWidth; juce::String text; int expectedWidth; int expectedX; };
    const Case cases[] = {
        { 400, longText, 376, 12 },
        { 100, longText, 120, 100 - 120 - 12 },   // wider than the overlay: it reaches past the left edge
        { 400, {}, 58, 400 - 58 - 12 },            // an empty text: the card with its check mark
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.overlayWidth);
        Host host (c.overlayWidth, 300);
        host.overlay.showToast (c.text);
        const auto b = host.overlay.getToast().getBounds();
        EXPECT_EQ (b.getWidth(), c.expectedWidth);
        EXPECT_EQ (b.getX(), c.expectedX);
        EXPECT_EQ (b.getY(), 12);
        EXPECT_EQ (b.getHeight(), Toast::height);
        EXPECT_EQ (host.overlay.getBounds(), juce::Rectangle<int> (20, 50, c.overlayWidth, 300));
    }

    // A short text: its measured width plus the margins; the inset moves it down.
    Host host (800, 300);
    host.overlay.setTarget (&host.parent, { 0, 0, 800, 300 }, RecordOverlay::focusTopInset);
    host.overlay.showToast ("Audio copied to clipboard");
    auto& toast = host.overlay.getToast();
    EXPECT_EQ (toast.getWidth(), toast.getPreferredWidth());
    EXPECT_GT (toast.getWidth(), 58 + 100);
    EXPECT_EQ (toast.getY(), 12 + RecordOverlay::focusTopInset);
    EXPECT_EQ (toast.getRight(), 800 - 12);
}

TEST_F (OverlayTest, aNewTextReplacesTheOldOneAndTheToastHidesAfterItsTime)
{
    Host host (400, 200);
    auto& toast = host.overlay.getToast();

    host.overlay.showToast ("first");
    host.overlay.showToast ("second");
    EXPECT_EQ (toast.getText(), "second");
    EXPECT_TRUE (toast.isVisible());
    EXPECT_TRUE (host.overlay.isVisible());

    // Not on screen: it hides without leaving a fading image behind.
    toast.timerCallback();
    EXPECT_FALSE (toast.isVisible());
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (&toast));
    EXPECT_EQ (host.parent.getNumChildComponents(), 1);

    // The overlay goes on its next tick.
    host.overlay.timerCallback();
    EXPECT_FALSE (host.overlay.isVisible());

    // Clicks pass through all of it.
    for (auto* c : std::initializer_list<juce::Component*> { &host.overlay, &toast, &host.overlay.getBadge() })
    {
        bool self = true, children = true;
        c->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
    }
}

TEST_F (OverlayTest, badgeStaysOpaqueThenFadesOverItsLastThirtyTicks)
{
    struct Case { int countdown; float fade; };
    const Case fades[] = { { 120, 1.0f }, { 31, 1.0f }, { 30, 1.0f }, { 15, 0.5f }, { 1, 1.0f / 30.0f }, { 0, 0.0f } };
    for (const auto& c : fades)
        EXPECT_FLOAT_EQ (RecBadge::fadeFor (c.countdown), c.fade) << c.countdown;

    EXPECT_EQ (RecBadge::alphaFor (1.0f, 0.85f), 217);
    EXPECT_EQ (RecBadge::alphaFor (0.5f, 0.8f), 102);
    EXPECT_EQ (RecBadge::alphaFor (0.0f, 0.85f), 0);
    EXPECT_EQ (RecBadge::alphaFor (2.0f, 0.85f), 255);

    Host host (400, 200);
    auto& badge = host.overlay.getBadge();
    host.overlay.showRecordingBadge (false);
    EXPECT_FALSE (badge.isRecording());
    EXPECT_EQ (badge.getBounds(), juce::Rectangle<int> (16, 12, 96, 18));

    tickBadge (badge, 119);
    EXPECT_TRUE (badge.isVisible());
    host.overlay.timerCallback();
    EXPECT_TRUE (host.overlay.isVisible());

    // Shown again while visible: a fresh countdown and the new word.
    host.overlay.showRecordingBadge (true);
    EXPECT_TRUE (badge.isRecording());
    EXPECT_EQ (badge.getCountdown(), RecBadge::totalTicks);

    tickBadge (badge, 120);
    EXPECT_FALSE (badge.isVisible());
    host.overlay.timerCallback();
    EXPECT_FALSE (host.overlay.isVisible());
}

TEST_F (OverlayTest, overlayStaysWhileEitherChildShows)
{
    Host host (400, 200);
    host.overlay.showToast ("saved");
    host.overlay.showRecordingBadge (true);

    tickBadge (host.overlay.getBadge(), RecBadge::totalTicks);
    host.overlay.timerCallback();
    EXPECT_TRUE (host.overlay.isVisible());   // the toast still shows

    host.overlay.getToast().timerCallback();
    host.overlay.timerCallback();
    EXPECT_FALSE (host.overlay.isVisible());
}

TEST_F (OverlayTest, toastPaintsItsCardCheckMarkAndTextInEitherTheme)
{
    struct Case { int mode; juce::uint32 card; };
    const Case cases[] = { { 0, 0xFF101014u }, { 1, 0xFFFFFFFFu } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        applyTheme (c.mode, LookDefaults::accentColour);
        Toast toast;
        toast.show ("Hello");
        const auto image = uitest::paintToImage (toast, 160, Toast::height);

        EXPECT_EQ (uitest::pixel (image, 60, 4).getARGB(), c.card);
        // The check mark's middle stroke, in its fixed green.
        bool green = false;
        for (int y = 20; y < 30 && ! green; ++y)
            for (int x = 16; x < 27 && ! green; ++x)
                green = uitest::near (uitest::pixel (image, x, y), juce::Colour (Toast::checkColour), 40);
        EXPECT_TRUE (green);
        // The text starts right of the check mark.
        Toast empty;
        empty.show ({});
        const auto blank = uitest::paintToImage (empty, 160, Toast::height);
        EXPECT_GT (uitest::countDifferentPixels (image.getClippedImage ({ 34, 0, 100, 44 }).createCopy(),
                                                 blank.getClippedImage ({ 34, 0, 100, 44 }).createCopy()), 20);
        EXPECT_EQ (uitest::countDifferentPixels (image.getClippedImage ({ 0, 0, 30, 44 }).createCopy(),
                                                 blank.getClippedImage ({ 0, 0, 30, 44 }).createCopy()), 0);
    }
}

TEST_F (OverlayTest, aProblemShowsItsOwnMarkNotTheCheckMark)
{
    const auto countNear = [] (const juce::Image& image, juce::Colour colour)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < 34; ++x)
                n += uitest::near (image.getPixelAt (x, y).withAlpha ((juce::uint8) 255), colour, 12) ? 1 : 0;
        return n;
    };

    struct Case { Toast::Kind kind; bool check, problem; };
    const Case cases[] = { { Toast::Kind::done, true, false }, { Toast::Kind::problem, false, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.kind);
        Host host (400, 200);
        host.overlay.showToast ("Could not load \"Keys\" (/plugins/Keys.vst3): its file is missing", c.kind);
        auto& toast = host.overlay.getToast();
        EXPECT_EQ (toast.getKind(), c.kind);

        const auto image = toast.createComponentSnapshot (toast.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (countNear (image, juce::Colour (Toast::checkColour)) > 5, c.check);
        EXPECT_EQ (countNear (image, juce::Colour (Toast::problemColour)) > 5, c.problem);
    }
}

// The REC badge's dot lies on the bare canvas: with a white accent on the light theme's white it
// still shows, and the usual accent stays as it is.
TEST_F (OverlayTest, theRecordingDotShowsOnTheCanvasWhateverTheAccent)
{
    struct Case { int mode; juce::uint32 accent; bool keepsAccent; };
    const Case cases[] = {
        { 1, 0xFFFFFFFFu, false },
        { 1, LookDefaults::accentColour, true },
        { 0, 0xFFFFFFFFu, true },
        { 0, LookDefaults::accentColour, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String::toHexString ((juce::int64) c.accent));
        applyTheme (c.mode, c.accent);
        RecBadge badge;
        badge.setSize (80, 20);
        badge.show (true);

        juce::Image image (juce::Image::ARGB, 80, 20, true);
        {
            juce::Graphics g (image);
            g.fillAll (ThemePalette::appBackground);
            badge.paintEntireComponent (g, false);
        }

        const auto dot = image.getPixelAt (4, 10);
        EXPECT_GE (LabelContrast::contrastRatio (dot, ThemePalette::appBackground), LabelContrast::minimumGraphicRatio);
        EXPECT_EQ (badge.getDotColour() == ThemePalette::accent, c.keepsAccent);
    }
}
