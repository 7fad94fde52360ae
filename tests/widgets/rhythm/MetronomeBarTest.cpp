#include "widgets/rhythm/MetronomeBar.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/WidgetPaintChecks.h"
#include "tests/support/UiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    const juce::ModifierKeys leftShift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };

    struct MetronomeBarTest : ::testing::Test
    {
        void SetUp() override
        {
            applyTheme (0, 0xFFFF5B5Bu);
            FontRegistry::getInstance().loadFonts();
            bar.setSize (bar.getPreferredWidth (44) + 40, 44);
            ASSERT_FALSE (bar.getFields().tap.isEmpty());
        }

        juce::Point<float> centreOf (MetronomeBarZone zone) const
        {
            const auto& f = bar.getFields();
            switch (zone)
            {
                case MetronomeBarZone::tap:         return f.tap.getCentre().toFloat();
                case MetronomeBarZone::numerator:   return f.numerator.getCentre().toFloat();
                case MetronomeBarZone::denominator: return f.denominator.getCentre().toFloat();
                case MetronomeBarZone::bpm:         return f.bpm.getCentre().toFloat();
                case MetronomeBarZone::startStop:   return f.startStop.getCentre().toFloat();
                case MetronomeBarZone::none:        break;
            }
            return {};
        }

        // A press on a zone, a move of dy pixels upwards (negative: downwards), and the release.
        void dragOn (MetronomeBarZone zone, float dy, juce::ModifierKeys mods = leftButton)
        {
            const auto start = centreOf (zone);
            const auto end = start.translated (0.0f, -dy);
            bar.mouseDown (makeMouseEvent (bar, start, mods));
            bar.mouseDrag (makeMouseEvent (bar, end, mods, start, true));
            bar.mouseUp (makeMouseEvent (bar, end, juce::ModifierKeys(), start, dy != 0.0f));
        }

        void clickOn (MetronomeBarZone zone) { dragOn (zone, 0.0f); }

        void wheelOn (MetronomeBarZone zone, float deltaY, juce::ModifierKeys mods = {})
        {
            juce::MouseWheelDetails wheel { 0.0f, deltaY, false, false, false };
            bar.mouseWheelMove (makeMouseEvent (bar, centreOf (zone), mods), wheel);
        }

        void typeInto (MetronomeBarZone zone, const juce::String& text)
        {
            bar.beginEdit (zone);
            ASSERT_TRUE (bar.isEditing());
            auto& editor = bar.getInlineEditor();
            editor.selectAll();
            editor.insertTextAtCaret (text);
            bar.commitEdit();
        }

        uitest::LookReset lookReset;
        MetronomeSettings settings;
        MetronomeBar bar { settings };
    };
}

TEST (MetronomeBarRules, NearestDenominatorPrefersTheSmallerOfTwo)
{
    struct Case { int value, index; };
    for (const auto& c : { Case { -5, 0 }, Case { 1, 0 }, Case { 2, 1 }, Case { 3, 1 }, Case { 5, 2 }, Case { 6, 2 },
                           Case { 7, 3 }, Case { 12, 3 }, Case { 13, 4 }, Case { 99, 4 }, Case { 32, 4 } })
        EXPECT_EQ (MetronomeBarRules::nearestDenominatorIndex (c.value), c.index) << c.value;
}

TEST (MetronomeBarRules, LayoutMarginsAndFontSizesFollowTheHeight)
{
    FontRegistry::getInstance().loadFonts();
    struct Case { int height, pad, gap; float bpm, label, signature; };
    for (const auto& c : { Case { 10, 3, 5, 13.0f, 10.0f, 11.0f },
                           Case { 44, 7, 7, 15.6f, 12.0f, 13.8f },
                           Case { 200, 14, 16, 40.0f, 22.0f, 26.0f } })
    {
        const auto l = MetronomeBarRules::computeLayout (c.height, 0.0f);
        EXPECT_EQ (l.pad, c.pad) << c.height;
        EXPECT_EQ (l.gap, c.gap) << c.height;
        EXPECT_NEAR (l.bpmFontSize, c.bpm, 1e-4f) << c.height;
        EXPECT_NEAR (l.labelFontSize, c.label, 1e-4f) << c.height;
        EXPECT_NEAR (l.signatureFontSize, c.signature, 1e-4f) << c.height;
        EXPECT_EQ (l.innerPad, juce::jlimit (5, 16, juce::roundToInt (0.6f * l.labelFontSize)));
        EXPECT_EQ (l.getPreferredWidth(), l.tapWidth + l.bpmWidth + l.signatureWidth + l.startStopWidth + 3 * l.gap + 2 * l.pad);
        EXPECT_GT (l.bpmWidth, l.tapWidth);
    }

    // The status bar's fixed size sets all three; the start/stop width is 2.5 dot sizes plus margins.
    const auto fixed = MetronomeBarRules::computeLayout (34, 14.5f);
    EXPECT_FLOAT_EQ (fixed.labelFontSize, 14.5f);
    EXPECT_FLOAT_EQ (fixed.signatureFontSize, 14.5f);
    EXPECT_FLOAT_EQ (fixed.bpmFontSize, 14.5f);
    EXPECT_EQ (fixed.innerPad, 9);
    EXPECT_EQ (fixed.startStopWidth, juce::roundToInt (2.5f * 12.0f) + 2 * 9);
}

TEST_F (MetronomeBarTest, NarrowBarsDropTapThenTheSignature)
{
    const auto l = bar.computeLayout (44);
    const auto full = l.getPreferredWidth();

    bar.setSize (full, 44);
    EXPECT_FALSE (bar.getFields().tap.isEmpty());
    EXPECT_EQ (bar.getFields().tap.getX(), l.pad);
    EXPECT_LT (bar.getFields().tap.getX(), bar.getFields().bpm.getX());
    EXPECT_LT (bar.getFields().bpm.getX(), bar.getFields().signature.getX());
    EXPECT_LT (bar.getFields().signature.getX(), bar.getFields().startStop.getX());

    bar.setSize (full - 1, 44);
    EXPECT_TRUE (bar.getFields().tap.isEmpty());
    EXPECT_FALSE (bar.getFields().signature.isEmpty());

    bar.setSize (2 * l.pad + l.bpmWidth + l.signatureWidth + l.startStopWidth + 2 * l.gap - 1, 44);
    EXPECT_TRUE (bar.getFields().signature.isEmpty());
    EXPECT_TRUE (bar.getFields().numerator.isEmpty());
    EXPECT_FALSE (bar.getFields().bpm.isEmpty());
    EXPECT_FALSE (bar.getFields().startStop.isEmpty());

    // Wider than needed: the fields are centred.
    bar.setSize (full + 100, 44);
    EXPECT_EQ (bar.getFields().tap.getX(), l.pad + 50);
}

TEST (MetronomeBarRules, BarsTooSmallForTheirFieldsScaleDownInsteadOfCuttingThemOff)
{
    FontRegistry::getInstance().loadFonts();

    // Wide enough for tempo and start/stop: the height alone sets the sizes, as before.
    for (const int height : { 20, 44, 111 })
    {
        for (const float fixedSize : { 0.0f, 14.5f })
        {
            const auto l = MetronomeBarRules::computeLayout (height, fixedSize);
            const auto narrowest = l.bpmWidth + l.startStopWidth + l.gap + 2 * l.pad;
            const auto fitted = MetronomeBarRules::fitLayout (narrowest, height, fixedSize);
            EXPECT_EQ (fitted.bpmWidth, l.bpmWidth) << height;
            EXPECT_EQ (fitted.startStopWidth, l.startStopWidth) << height;
            EXPECT_FLOAT_EQ (fitted.bpmFontSize, l.bpmFontSize) << height;

            // One pixel less and the fields shrink.
            EXPECT_LT (MetronomeBarRules::fitLayout (narrowest - 1, height, fixedSize).bpmWidth, l.bpmWidth) << height;
        }
    }

    // The sizes the metronome widget gets at its minimum and after TIDY UP, and smaller ones.
    struct Case { int w, h; bool tempoShows; };
    for (const auto& c : { Case { 166, 111, true }, Case { 77, 66, true }, Case { 120, 30, true },
                           Case { 60, 40, true }, Case { 30, 40, false }, Case { 8, 14, false } })
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        const auto l = MetronomeBarRules::fitLayout (c.w, c.h, 0.0f);
        const auto f = MetronomeBarRules::arrangeFields (c.w, c.h, l, 0);
        const juce::Rectangle<int> bar (c.w, c.h);

        EXPECT_EQ (! f.bpm.isEmpty(), c.tempoShows);
        EXPECT_FALSE (f.startStop.isEmpty());
        for (const auto& r : { f.tap, f.bpm, f.signature, f.startStop })
            if (! r.isEmpty())
            {
                EXPECT_TRUE (bar.contains (r)) << r.toString();
            }

        for (const auto size : { l.bpmFontSize, l.labelFontSize, l.signatureFontSize })
            EXPECT_GE (size, MetronomeBarRules::minReadableFontSize);

        if (c.tempoShows)
        {
            EXPECT_GE ((float) f.bpm.getHeight() + 2.0f, l.bpmFontSize);
            EXPECT_LE ((float) MetronomeBarRules::textWidth (getNoteFont (l.bpmFontSize, 600), "000.00"),
                       (float) f.bpm.getWidth());
        }
    }
}

TEST_F (MetronomeBarTest, HitZonesTakeTheirLeftAndTopEdgesOnly)
{
    const auto& f = bar.getFields();
    EXPECT_EQ (bar.getHitZone (f.tap.getTopLeft()), MetronomeBarZone::tap);
    EXPECT_EQ (bar.getHitZone (f.tap.getBottomRight()), MetronomeBarZone::none);
    EXPECT_EQ (bar.getHitZone ({ f.tap.getRight(), f.tap.getY() }), MetronomeBarZone::none);
    EXPECT_EQ (bar.getHitZone (f.numerator.getTopLeft()), MetronomeBarZone::numerator);
    EXPECT_EQ (bar.getHitZone (f.denominator.getTopLeft()), MetronomeBarZone::denominator);
    EXPECT_EQ (bar.getHitZone ({ f.denominator.getX(), f.denominator.getBottom() }), MetronomeBarZone::none);
    EXPECT_EQ (bar.getHitZone (f.startStop.getCentre()), MetronomeBarZone::startStop);
    EXPECT_EQ (bar.getHitZone ({ 0, 0 }), MetronomeBarZone::none);

    // The numerator and denominator split the signature field inside its margins.
    EXPECT_EQ (f.numerator.getX(), f.signature.getX() + bar.computeLayout (44).innerPad);
    EXPECT_GT (f.denominator.getX(), f.numerator.getRight());
    EXPECT_LE (f.denominator.getRight(), f.signature.getRight());
}

TEST_F (MetronomeBarTest, DraggingTheTempoStepsHalfABeatPerPixel)
{
    dragOn (MetronomeBarZone::bpm, 20.0f);
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 130.0);

    dragOn (MetronomeBarZone::bpm, 20.0f, leftShift);
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 132.0);

    dragOn (MetronomeBarZone::bpm, -1000.0f);
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 20.0);

    dragOn (MetronomeBarZone::bpm, 5000.0f);
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 400.0);
}

TEST_F (MetronomeBarTest, MovingTwoPixelsIsAClickAndThreeADrag)
{
    // 2 px: still a click, so start/stop switches on.
    dragOn (MetronomeBarZone::startStop, 2.0f);
    EXPECT_TRUE (settings.enabled.load());
    EXPECT_TRUE (settings.restartRequested.exchange (false));

    // 3 px on start/stop or Tap: a drag, which does nothing.
    dragOn (MetronomeBarZone::startStop, 3.0f);
    EXPECT_TRUE (settings.enabled.load());

    settings.setBpm (100.0);
    bar.setTapClock ([] { return 10000.0; });
    dragOn (MetronomeBarZone::tap, 3.0f);
    bar.setTapClock ([] { return 10500.0; });
    dragOn (MetronomeBarZone::tap, -3.0f);
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 100.0);

    // A 2 px tempo drag changes nothing either.
    dragOn (MetronomeBarZone::bpm, 2.0f);
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 100.0);

    clickOn (MetronomeBarZone::startStop);
    EXPECT_FALSE (settings.enabled.load());
    EXPECT_FALSE (settings.restartRequested.load());
}

TEST_F (MetronomeBarTest, DraggingTheSignatureStepsInWholeSteps)
{
    struct Case { MetronomeBarZone zone; float dy; int numerator, denominator; };
    const Case cases[] {
        { MetronomeBarZone::numerator, 7.0f, 4, 4 },    { MetronomeBarZone::numerator, 8.0f, 5, 4 },
        { MetronomeBarZone::numerator, -8.0f, 3, 4 },   { MetronomeBarZone::numerator, 500.0f, 16, 4 },
        { MetronomeBarZone::numerator, -500.0f, 1, 4 }, { MetronomeBarZone::denominator, 10.0f, 4, 8 },
        { MetronomeBarZone::denominator, 20.0f, 4, 16 }, { MetronomeBarZone::denominator, 200.0f, 4, 16 },
        { MetronomeBarZone::denominator, -10.0f, 4, 2 }, { MetronomeBarZone::denominator, 9.0f, 4, 4 },
    };

    for (const auto& c : cases)
    {
        settings.setTimeSignature (4, 4);
        dragOn (c.zone, c.dy);
        EXPECT_EQ (settings.numerator.load(), c.numerator) << (int) c.zone << " " << c.dy;
        EXPECT_EQ (settings.denominator.load(), c.denominator) << (int) c.zone << " " << c.dy;
    }
}

TEST_F (MetronomeBarTest, TheWheelStepsTheFieldUnderThePointer)
{
    wheelOn (MetronomeBarZone::bpm, 0.3f);
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 121.0);
    wheelOn (MetronomeBarZone::bpm, -0.01f, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (settings.bpm.load(), 120.9, 1e-9);
    wheelOn (MetronomeBarZone::bpm, 0.0f);
    EXPECT_NEAR (settings.bpm.load(), 120.9, 1e-9);

    wheelOn (MetronomeBarZone::numerator, 1.0f);
    EXPECT_EQ (settings.numerator.load(), 5);
    wheelOn (MetronomeBarZone::denominator, 1.0f);
    EXPECT_EQ (settings.denominator.load(), 8);
    wheelOn (MetronomeBarZone::denominator, -1.0f);
    wheelOn (MetronomeBarZone::denominator, -1.0f);
    EXPECT_EQ (settings.denominator.load(), 2);

    // Steps stay inside the ranges.
    settings.setBpm (399.5);
    wheelOn (MetronomeBarZone::bpm, 1.0f);
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 400.0);
    settings.setTimeSignature (16, 16);
    wheelOn (MetronomeBarZone::numerator, 1.0f);
    wheelOn (MetronomeBarZone::denominator, 1.0f);
    EXPECT_EQ (settings.numerator.load(), 16);
    EXPECT_EQ (settings.denominator.load(), 16);

    // Tap and start/stop ignore the wheel.
    wheelOn (MetronomeBarZone::startStop, 1.0f);
    wheelOn (MetronomeBarZone::tap, 1.0f);
    EXPECT_FALSE (settings.enabled.load());
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 400.0);
}

TEST_F (MetronomeBarTest, EveryPathSetsTheSignatureThroughTheRecordsClamp)
{
    // A numerator that some other writer left out of range is clamped by the record's setter,
    // whichever gesture changes the signature.
    settings.numerator.store (0);
    wheelOn (MetronomeBarZone::denominator, 1.0f);
    EXPECT_EQ (settings.numerator.load(), 1);

    settings.numerator.store (40);
    typeInto (MetronomeBarZone::denominator, "2");
    EXPECT_EQ (settings.numerator.load(), 16);
    EXPECT_EQ (settings.denominator.load(), 2);

    settings.denominator.store (0);
    wheelOn (MetronomeBarZone::numerator, -1.0f);
    EXPECT_EQ (settings.denominator.load(), 1);

    settings.denominator.store (-3);
    typeInto (MetronomeBarZone::numerator, "7");
    EXPECT_EQ (settings.numerator.load(), 7);
    EXPECT_EQ (settings.denominator.load(), 1);
}

TEST_F (MetronomeBarTest, TypedValuesAreSnappedAndClamped)
{
    struct Case { const char* text; int denominator; };
    for (const auto& c : { Case { "3", 2 }, Case { "6", 4 }, Case { "12", 8 }, Case { "99", 16 }, Case { "1", 1 } })
    {
        settings.setTimeSignature (4, 4);
        typeInto (MetronomeBarZone::denominator, c.text);
        EXPECT_EQ (settings.denominator.load(), c.denominator) << c.text;
        EXPECT_FALSE (bar.isEditing());
    }

    // Zero or nothing changes nothing but still closes the editor.
    for (const char* text : { "0", "", "00" })
    {
        typeInto (MetronomeBarZone::denominator, text);
        EXPECT_EQ (settings.denominator.load(), 1) << text;
        EXPECT_FALSE (bar.isEditing());
        EXPECT_EQ (bar.getEditZone(), MetronomeBarZone::none);
    }

    // A third digit cannot be typed.
    bar.beginEdit (MetronomeBarZone::numerator);
    bar.getInlineEditor().selectAll();
    bar.getInlineEditor().insertTextAtCaret ("123");
    EXPECT_EQ (bar.getInlineEditor().getText(), "12");
    bar.commitEdit();
    EXPECT_EQ (settings.numerator.load(), 12);

    typeInto (MetronomeBarZone::numerator, "99");
    EXPECT_EQ (settings.numerator.load(), 16);

    struct TempoCase { const char* text; double bpm; };
    for (const auto& c : { TempoCase { "500", 400.0 }, TempoCase { "12.5", 20.0 }, TempoCase { "97.25", 97.25 },
                           TempoCase { "0", 97.25 }, TempoCase { ".", 97.25 }, TempoCase { "", 97.25 } })
    {
        typeInto (MetronomeBarZone::bpm, c.text);
        EXPECT_DOUBLE_EQ (settings.bpm.load(), c.bpm) << c.text;
    }

    // The tempo editor starts with two decimals and takes at most seven characters.
    bar.beginEdit (MetronomeBarZone::bpm);
    EXPECT_EQ (bar.getInlineEditor().getText(), "97.25");
    bar.getInlineEditor().selectAll();
    bar.getInlineEditor().insertTextAtCaret ("123.4567");
    EXPECT_EQ (bar.getInlineEditor().getText(), "123.456");
    bar.cancelEdit();
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 97.25);
    EXPECT_FALSE (bar.isEditing());

    // Committing with nothing open does nothing.
    bar.commitEdit();
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 97.25);
}

TEST_F (MetronomeBarTest, DoubleClicksOpenTheEditorOnTheirField)
{
    bar.mouseDoubleClick (makeMouseEvent (bar, centreOf (MetronomeBarZone::denominator), leftButton));
    EXPECT_EQ (bar.getEditZone(), MetronomeBarZone::denominator);
    EXPECT_EQ (bar.getInlineEditor().getBounds(), bar.getFields().denominator);
    bar.cancelEdit();

    bar.mouseDoubleClick (makeMouseEvent (bar, centreOf (MetronomeBarZone::tap), leftButton));
    EXPECT_FALSE (bar.isEditing());

    bar.mouseDoubleClick (makeMouseEvent (bar, centreOf (MetronomeBarZone::bpm), leftButton));
    EXPECT_EQ (bar.getEditZone(), MetronomeBarZone::bpm);
    EXPECT_EQ (bar.getInlineEditor().getBounds(), bar.getFields().bpm);
    bar.cancelEdit();
}

TEST_F (MetronomeBarTest, LosingTheFocusCommitsAndClosingTheBarWhileEditingIsSafe)
{
    bar.addToDesktop (0);
    bar.setVisible (true);
    bar.beginEdit (MetronomeBarZone::bpm);
    ASSERT_TRUE (bar.getInlineEditor().hasKeyboardFocus (true));
    bar.getInlineEditor().selectAll();
    bar.getInlineEditor().insertTextAtCaret ("88");
    bar.getInlineEditor().giveAwayKeyboardFocus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);   // the editor reports focus loss by message
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 88.0);
    EXPECT_FALSE (bar.isEditing());
    bar.removeFromDesktop();

    // A bar destroyed with its editor open and focused leaves the record as it was.
    {
        MetronomeBar doomed (settings);
        doomed.setSize (400, 44);
        doomed.addToDesktop (0);
        doomed.setVisible (true);
        doomed.beginEdit (MetronomeBarZone::bpm);
        doomed.getInlineEditor().selectAll();
        doomed.getInlineEditor().insertTextAtCaret ("150");
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 88.0);
}

TEST_F (MetronomeBarTest, FollowingTheHostLocksTheTempoField)
{
    settings.hostSynced.store (true);
    settings.setBpm (100.0);

    dragOn (MetronomeBarZone::bpm, 40.0f);
    wheelOn (MetronomeBarZone::bpm, 1.0f);
    bar.mouseDoubleClick (makeMouseEvent (bar, centreOf (MetronomeBarZone::bpm), leftButton));
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 100.0);
    EXPECT_FALSE (bar.isEditing());

    // The signature stays editable.
    wheelOn (MetronomeBarZone::numerator, 1.0f);
    EXPECT_EQ (settings.numerator.load(), 5);
}

TEST_F (MetronomeBarTest, TapsWithTheInjectedClockSetTheTempo)
{
    double now = 10000.0;
    bar.setTapClock ([&now] { return now; });

    for (double t : { 10000.0, 10500.0, 11000.0 })
    {
        now = t;
        clickOn (MetronomeBarZone::tap);
    }
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 120.0);

    // A pause over two seconds starts a new series; taps 100 ms apart clamp at 400.
    now = 14000.0;
    clickOn (MetronomeBarZone::tap);
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 120.0);
    now = 14100.0;
    clickOn (MetronomeBarZone::tap);
    EXPECT_DOUBLE_EQ (settings.bpm.load(), 400.0);

    // A right-click on Tap is no tap.
    now = 14200.0;
    bar.mouseDown (makeMouseEvent (bar, centreOf (MetronomeBarZone::tap), rightButton));
    bar.mouseUp (makeMouseEvent (bar, centreOf (MetronomeBarZone::tap), juce::ModifierKeys()));
    now = 14700.0;
    clickOn (MetronomeBarZone::tap);
    EXPECT_NEAR (settings.bpm.load(), 60000.0 / ((100.0 + 600.0) / 2.0), 1e-9);
}

TEST_F (MetronomeBarTest, TheCheckNoticesEveryShownChangeIncludingFractionalTempo)
{
    bar.checkForChanges();
    EXPECT_FALSE (bar.checkForChanges());

    // The tempo shows two decimals, so a change below one BPM must be noticed.
    settings.effectiveBpm.store (120.4);
    EXPECT_TRUE (bar.checkForChanges());
    EXPECT_FALSE (bar.checkForChanges());

    settings.beatCounter.fetch_add (1);
    EXPECT_TRUE (bar.checkForChanges());
    settings.beatInBar.store (2);
    EXPECT_TRUE (bar.checkForChanges());
    settings.hostSynced.store (true);
    EXPECT_TRUE (bar.checkForChanges());
    settings.setTimeSignature (3, 8);
    EXPECT_TRUE (bar.checkForChanges());
    EXPECT_FALSE (bar.checkForChanges());
}

// The bar's own check runs at full rate while the metronome runs or has just changed, and rarely
// while it stands still: it would otherwise wake the program 30 times a second for nothing.
TEST_F (MetronomeBarTest, TheCheckSlowsDownWhileTheMetronomeStandsStill)
{
    EXPECT_EQ (bar.getCheckIntervalMs(), MetronomeBar::timerIntervalMs) << "a new bar starts at full rate";
    bar.checkForChanges(); // takes in the state the bar was made with

    for (int i = 0; i < MetronomeBar::livelyChecks; ++i)
        bar.checkForChanges();
    EXPECT_EQ (bar.getCheckIntervalMs(), MetronomeBar::idleIntervalMs);

    // A change seen by the check brings the full rate back for a while.
    settings.effectiveBpm.store (96.0);
    EXPECT_TRUE (bar.checkForChanges());
    EXPECT_EQ (bar.getCheckIntervalMs(), MetronomeBar::timerIntervalMs);
    for (int i = 0; i < MetronomeBar::livelyChecks; ++i)
        bar.checkForChanges();
    EXPECT_EQ (bar.getCheckIntervalMs(), MetronomeBar::idleIntervalMs);

    // A running metronome keeps it at full rate, beat or no beat.
    settings.enabled.store (true);
    for (int i = 0; i < 3 * MetronomeBar::livelyChecks; ++i)
        bar.checkForChanges();
    EXPECT_EQ (bar.getCheckIntervalMs(), MetronomeBar::timerIntervalMs);

    settings.enabled.store (false);
    for (int i = 0; i <= MetronomeBar::livelyChecks; ++i)
        bar.checkForChanges();
    EXPECT_EQ (bar.getCheckIntervalMs(), MetronomeBar::idleIntervalMs);
}

namespace
{
    struct MetronomeBarPaintTest : MetronomeBarTest
    {
        static constexpr int margin = 8;

        juce::Colour at (const juce::Image& image, juce::Point<float> p) const
        {
            return image.getPixelAt (juce::roundToInt (p.x) + margin, juce::roundToInt (p.y) + margin);
        }

        // The centres of the two beat dots.
        std::pair<juce::Point<float>, juce::Point<float>> dotCentres() const
        {
            const auto r = bar.getFields().startStop;
            const auto u = juce::jlimit (6.0f, 18.0f, 0.5f * (float) r.getHeight());
            const auto x0 = (float) (r.getX() + r.getWidth() / 2) - 1.25f * u + u / 2.0f;
            const auto y = (float) (r.getY() + r.getHeight() / 2);
            return { { x0, y }, { x0 + 1.5f * u, y } };
        }
    };
}

TEST_F (MetronomeBarPaintTest, BeatDotsAndFieldsAtTwoSizesInBothThemes)
{
    for (int theme : { 0, 1 })
    {
        applyTheme (theme, 0xFF4A9DFFu);

        for (int height : { 44, 80 })
        {
            const auto width = bar.getPreferredWidth (height) + 30;
            GlowScope noGlow (false, 1.0f);

            settings.setEnabled (false);
            settings.hostSynced.store (false);
            settings.beatInBar.store (0);
            auto image = WidgetTest::renderWithMargin (bar, width, height, margin);
            const auto name = "metronome-bar-" + juce::String (theme == 0 ? "dark-" : "light-") + juce::String (height);
            WidgetTest::saveArtifact (image, name + "-stopped");

            // Nothing is drawn outside the bar; all four fields show.
            EXPECT_TRUE (juce::Rectangle<int> (margin, margin, width, height).contains (uitest::inkBounds (image)));
            EXPECT_FALSE (bar.getFields().tap.isEmpty());

            // Stopped: neither dot is lit and the start/stop field is not highlighted.
            const auto [first, second] = dotCentres();
            const auto plainField = uitest::composite ({ ThemePalette::fieldBackground });
            EXPECT_TRUE (uitest::near (at (image, first), plainField, 3)) << name;
            EXPECT_TRUE (uitest::near (at (image, second), plainField, 3)) << name;
            // Near the field's top-left corner, clear of the outline and of the dots' halos.
            const juce::Point<float> fieldProbe ((float) bar.getFields().startStop.getX() + 4.0f,
                                                 (float) bar.getFields().startStop.getY() + 3.0f);
            EXPECT_TRUE (uitest::near (at (image, fieldProbe), plainField, 3)) << name;

            // Running on the first beat: the first dot in the beat accent, the field highlighted.
            settings.setEnabled (true);
            image = WidgetTest::renderWithMargin (bar, width, height, margin);
            WidgetTest::saveArtifact (image, name + "-beat1");
            EXPECT_TRUE (uitest::near (at (image, first), ThemePalette::beatAccent, 3)) << name;
            EXPECT_TRUE (uitest::near (at (image, second), plainField.overlaidWith (ThemePalette::selectedBackground), 3)) << name;
            EXPECT_TRUE (uitest::near (at (image, fieldProbe), plainField.overlaidWith (ThemePalette::selectedBackground), 3)) << name;

            // Beat 2 lights the second dot in green.
            settings.beatInBar.store (1);
            image = WidgetTest::renderWithMargin (bar, width, height, margin);
            EXPECT_TRUE (uitest::near (at (image, second), juce::Colour (0xFF3DDC8Au), 3)) << name;
            EXPECT_FALSE (uitest::near (at (image, first), ThemePalette::beatAccent, 30)) << name;

            // Following the host: the "HOST" tag in the accent colour in the tempo field.
            settings.hostSynced.store (true);
            image = WidgetTest::renderWithMargin (bar, width, height, margin);
            WidgetTest::saveArtifact (image, name + "-host");
            int accentPixels = 0;
            const auto bpmField = bar.getFields().bpm;
            for (int y = bpmField.getY(); y < bpmField.getCentreY(); ++y)
                for (int x = bpmField.getCentreX(); x < bpmField.getRight(); ++x)
                    if (uitest::near (image.getPixelAt (x + margin, y + margin), ThemePalette::accent, 40))
                        ++accentPixels;
            EXPECT_GT (accentPixels, 3) << name;
        }
    }

    // With glow the lit dot glows instead of its flat halo, and stays in the beat accent.
    GlowScope glow (true, 1.0f);
    settings.hostSynced.store (false);
    settings.setEnabled (true);
    settings.beatInBar.store (0);
    const auto image = WidgetTest::renderWithMargin (bar, bar.getPreferredWidth (44), 44, margin);
    WidgetTest::saveArtifact (image, "metronome-bar-glow");
    EXPECT_TRUE (uitest::near (at (image, dotCentres().first), ThemePalette::beatAccent, 3));
}
