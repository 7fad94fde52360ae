#include <gtest/gtest.h>

#include "tests/support/FakeMidiInputDevices.h"
#include "tests/support/FakeWidget.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/UiTestHelpers.h"
#include "ui/ThemePalette.h"
#include "canvas/WidgetCanvas.h"

namespace
{
bool takesClicks (juce::Component* c)
{
    bool self = false, children = false;
    c->getInterceptsMouseClicks (self, children);
    return self && children;
}

struct CanvasFixture : public ::testing::Test
{
    CanvasFixture()
    {
        canvas.setSize (1200, 640);
        canvas.onWidgetSelected = [this] (VizWidget* w, const juce::String& type, const juce::String&)
        {
            events.add ("selected " + type);
            lastSelected = w;
        };
        canvas.onSelectionCleared = [this] { events.add ("cleared"); };
        canvas.onEditModeChanged = [this] (bool on) { events.add (on ? "edit on" : "edit off"); };
    }

    WidgetFrame* add (const juce::String& type, float gx = 0, float gy = 0, float gw = 2, float gh = 1)
    {
        if (canvas.addWidget (type, gx, gy, gw, gh, {}) == nullptr)
            return nullptr;

        return canvas.frames.getLast();
    }

    FakeWidget* fakeOf (WidgetFrame* f) { return dynamic_cast<FakeWidget*> (f->getWidget()); }

    uitest::LookReset lookReset;

    // Declared before the canvas, so that every widget's MIDI input goes before its devices.
    FakeMidiInputDevices devices;
    ScopedWidgetMidiInputDevices devicesScope { devices };
    FakeWidgetFactory factory;
    WidgetCanvas canvas { factory.asFunction() };
    juce::StringArray events;
    VizWidget* lastSelected = nullptr;
};
} // namespace

TEST (WidgetCanvasGeometry, framesArePlacedFromTheirGridRectangles)
{
    struct Case { float gx, gy, gw, gh, cellW, cellH; int gutter; juce::Rectangle<int> expected; };
    const Case cases[] = {
        { 3, 2, 6, 2, 100, 80, 8, { 304, 164, 592, 152 } },
        { 3, 2, 6, 2, 0, 0, 8, { 4, 4, 0, 0 } },              // a 0 x 0 canvas
        { 1, 1, 1, 1, 100, 100, 5, { 102, 102, 96, 96 } },      // odd gutter: integer half
        { 0.25f, 0.5f, 1, 1, 50, 5, 0, { 12, 2, 50, 5 } },      // halves go to the even integer
        { 0, 0, 0.1f, 0.1f, 100, 100, 24, { 12, 12, 0, 0 } },   // never a negative size
    };

    for (const auto& c : cases)
        EXPECT_EQ (WidgetCanvas::computeFrameBounds (c.gx, c.gy, c.gw, c.gh, c.cellW, c.cellH, c.gutter), c.expected)
            << c.gx << "," << c.gy << " cell " << c.cellW << " gutter " << c.gutter;
}

TEST_F (CanvasFixture, startsWithTheDefaults)
{
    EXPECT_EQ (canvas.cols, 12);
    EXPECT_EQ (canvas.rows, 8);
    EXPECT_TRUE (canvas.snapToGrid);
    EXPECT_EQ (canvas.gridSize, 24);
    EXPECT_EQ (canvas.gutter, 0);
    EXPECT_EQ (canvas.colorMapIndex, -1);
    EXPECT_EQ (canvas.globalKeyIndex, 0);
    EXPECT_FALSE (canvas.isEditMode());
    EXPECT_TRUE (canvas.frames.isEmpty());
}

TEST_F (CanvasFixture, addWidgetWrapsTheWidgetInANewFrameOnTop)
{
    ThemePalette::globalGlowEnabled = false;
    ThemePalette::globalGlowAmount = 1.5f;
    canvas.gutter = 8;
    canvas.globalKeyIndex = 5;

    auto* w = canvas.addWidget ("musicStaff", 3, 2, 6, 2, "IBM Plex Mono");
    ASSERT_NE (w, nullptr);
    auto* f = canvas.frames.getLast();

    EXPECT_EQ (f->getWidget(), w);
    EXPECT_EQ (f->title, "Staff");
    EXPECT_EQ (f->minCols, 2);
    EXPECT_EQ (f->minRows, 1);
    EXPECT_EQ (w->getFontName(), "IBM Plex Mono");
    EXPECT_FALSE (w->getGlow());
    EXPECT_FLOAT_EQ (w->getGlowAmount(), 1.5f);
    EXPECT_EQ (canvas.getIndexOfChildComponent (f), canvas.getNumChildComponents() - 1);
    EXPECT_TRUE (f->isVisible());

    // First the raw cell rectangle; the gutter comes with the next layout.
    EXPECT_EQ (f->getBounds(), juce::Rectangle<int> (300, 160, 600, 160));
    canvas.layoutFrames();
    EXPECT_EQ (f->getBounds(), juce::Rectangle<int> (304, 164, 592, 152));

    EXPECT_TRUE (fakeOf (f)->colorMaps.empty());
    EXPECT_EQ (fakeOf (f)->keyIndices, std::vector<int> { 5 });
    EXPECT_TRUE (events.isEmpty());

    auto* unregistered = add ("unregistered");
    ASSERT_NE (unregistered, nullptr);
    EXPECT_EQ (unregistered->title, "unregistered");
    EXPECT_EQ (unregistered->minCols, 1);
}

TEST_F (CanvasFixture, anUnknownTypeAddsNothing)
{
    EXPECT_EQ (canvas.addWidget ("noSuchWidget", 0, 0, 2, 1, {}), nullptr);
    EXPECT_TRUE (canvas.frames.isEmpty());
    EXPECT_EQ (canvas.getNumChildComponents(), 0);
}

TEST_F (CanvasFixture, aPlaceThatIsNotANumberFallsBackToTheDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto* f = add ("keyBadge", nan, 1, std::numeric_limits<float>::infinity(), 2);
    ASSERT_NE (f, nullptr);
    EXPECT_EQ (f->gx, 0.0f);
    EXPECT_EQ (f->gy, 1.0f);
    EXPECT_EQ (f->gw, 2.0f);
    EXPECT_EQ (f->gh, 2.0f);
}

TEST_F (CanvasFixture, aGlobalColourMapReachesTheWidgetsAndPerWidgetLeavesThemAlone)
{
    auto* a = add ("spectrum");
    canvas.setColorMap (-1);
    EXPECT_TRUE (fakeOf (a)->colorMaps.empty());
    EXPECT_EQ (canvas.colorMapIndex, -1);

    canvas.setColorMap (2);
    EXPECT_EQ (fakeOf (a)->colorMaps, std::vector<int> { 2 });

    auto* b = add ("vuMeter");
    EXPECT_EQ (fakeOf (b)->colorMaps, std::vector<int> { 2 });

    canvas.setColorMap (-1);
    EXPECT_EQ (fakeOf (a)->colorMaps.size(), 1u);
    EXPECT_EQ (fakeOf (b)->colorMaps.size(), 1u);
}

TEST_F (CanvasFixture, theGlobalKeyReachesEveryWidget)
{
    auto* a = add ("keyboard");
    auto* b = add ("chordName");
    canvas.setGlobalKeyIndex (14);
    EXPECT_EQ (fakeOf (a)->keyIndices.back(), 14);
    EXPECT_EQ (fakeOf (b)->keyIndices.back(), 14);
}

TEST_F (CanvasFixture, selectionFollowsShiftAndPlainClicks)
{
    auto* a = add ("keyboard");
    auto* b = add ("chordName");
    auto* c = add ("keyBadge");
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

    struct Step { WidgetFrame* frame; juce::ModifierKeys mods; juce::Array<WidgetFrame*> expected; const char* event; };
    const Step steps[] = {
        { a, {}, { a }, "selected keyboard" },
        { b, shift, { a, b }, "cleared" },          // Shift keeps the first
        { a, {}, { a, b }, nullptr },                // a plain click on a selected frame keeps the group
        { c, {}, { c }, "selected keyBadge" },       // a plain click on another frame selects it alone
        { a, ctrl, { c, a }, "cleared" },
        { c, shift, { a }, "selected keyboard" },    // Shift on a selected frame takes it out
        { nullptr, {}, {}, "cleared" },
        { nullptr, {}, {}, nullptr },                // nothing to clear
    };

    for (const auto& s : steps)
    {
        events.clear();
        canvas.selectFrame (s.frame, s.mods);
        EXPECT_EQ (canvas.selection, s.expected);

        if (s.event != nullptr)
            EXPECT_EQ (events.joinIntoString ("|"), s.event);
        else
            EXPECT_TRUE (events.isEmpty()) << events.joinIntoString ("|");

        for (auto* f : { a, b, c })
            EXPECT_EQ (f->selected, s.expected.contains (f));
    }
}

TEST_F (CanvasFixture, selectingRecordsWhereTheGestureStarts)
{
    auto* a = add ("keyboard", 1, 2, 3, 1);
    auto* b = add ("chordName", 4, 5, 2, 1);
    canvas.layoutFrames();
    canvas.selectAll();

    canvas.selectFrame (a, {});
    EXPECT_EQ (b->dragStartGx, 4.0f);
    EXPECT_EQ (b->dragStartGy, 5.0f);
    EXPECT_EQ (a->dragStartBounds, a->getBounds());
}

TEST_F (CanvasFixture, selectionHelpers)
{
    auto* a = add ("keyboard");
    auto* b = add ("chordName");

    canvas.selectAll();
    EXPECT_EQ (canvas.selection, (juce::Array<WidgetFrame*> { a, b }));
    canvas.toggleSelection (a);
    EXPECT_EQ (canvas.selection, juce::Array<WidgetFrame*> { b });
    EXPECT_EQ (lastSelected, b->getWidget());
    canvas.toggleSelection (nullptr);
    EXPECT_EQ (canvas.selection.size(), 1);
    canvas.selectOnly (nullptr);
    EXPECT_TRUE (canvas.selection.isEmpty());
}

TEST_F (CanvasFixture, leavingEditModeClearsTheSelectionBeforeAnnouncingTheMode)
{
    auto* a = add ("keyboard");
    canvas.setEditMode (true);
    EXPECT_TRUE (a->editMode);
    EXPECT_FALSE (takesClicks (a->getWidget()));

    canvas.selectFrame (a, {});
    events.clear();
    canvas.setEditMode (false);

    EXPECT_EQ (events.joinIntoString ("|"), "cleared|edit off");
    EXPECT_FALSE (a->editMode);
    EXPECT_TRUE (takesClicks (a->getWidget()));

    events.clear();
    canvas.setEditMode (false);
    EXPECT_EQ (events.joinIntoString ("|"), "edit off");
}

TEST_F (CanvasFixture, aLongPressOnTheBackgroundEntersEditMode)
{
    canvas.mouseDown (makeMouseEvent (canvas, { 10, 10 }, leftButton));
    EXPECT_TRUE (canvas.longPressPending);
    EXPECT_TRUE (canvas.isTimerRunning());

    canvas.timerCallback();
    EXPECT_TRUE (canvas.isEditMode());
    EXPECT_FALSE (canvas.isTimerRunning());
}

TEST_F (CanvasFixture, aPressThatMovesDoesNotEnterEditMode)
{
    canvas.mouseDown (makeMouseEvent (canvas, { 10, 10 }, leftButton));
    canvas.mouseDrag (makeMouseEvent (canvas, { 14, 10 }, leftButton, { 10, 10 }, true));
    EXPECT_FALSE (canvas.longPressPending);
    EXPECT_FALSE (canvas.isTimerRunning());

    canvas.timerCallback();
    EXPECT_FALSE (canvas.isEditMode());

    canvas.mouseDown (makeMouseEvent (canvas, { 10, 10 }, leftButton));
    canvas.mouseUp (makeMouseEvent (canvas, { 10, 10 }, {}));
    canvas.timerCallback();
    EXPECT_FALSE (canvas.isEditMode());
}

TEST_F (CanvasFixture, aPressInEditModeClearsTheSelection)
{
    auto* a = add ("keyboard");
    canvas.setEditMode (true);
    canvas.selectFrame (a, {});
    canvas.mouseDown (makeMouseEvent (canvas, { 10, 10 }, leftButton));
    EXPECT_TRUE (canvas.selection.isEmpty());
    EXPECT_FALSE (canvas.longPressPending);
}

TEST_F (CanvasFixture, widgetsWithTheirOwnDeviceGetNoBroadcast)
{
    devices.plug ("Pads", "pads");

    auto* follower = add ("keyboard");
    auto* own = add ("padGrid");
    own->getWidget()->setMidiDevice ("pads", "Pads");

    MusicState state;
    state.notes = { 60, 64, 67 };
    canvas.broadcastMusicState (state);

    ASSERT_EQ (fakeOf (follower)->states.size(), 1u);
    EXPECT_EQ (fakeOf (follower)->states[0].notes, state.notes);
    EXPECT_TRUE (fakeOf (own)->states.empty());
}

TEST_F (CanvasFixture, refreshShowingWidgetsPollsAndRefreshesOnlyShowingWidgets)
{
    devices.plug ("Pads", "pads");

    auto* shown = add ("padGrid");
    auto* hidden = add ("keyboard");
    shown->getWidget()->setMidiDevice ("pads", "Pads");
    hidden->getWidget()->setMidiDevice ("pads", "Pads");
    hidden->getWidget()->setVisible (false);

    // Not on screen yet: nothing is showing.
    canvas.refreshShowingWidgets();
    EXPECT_EQ (fakeOf (shown)->refreshes, 0);

    canvas.addToDesktop (0);
    canvas.setVisible (true);
    canvas.refreshShowingWidgets();
    canvas.refreshShowingWidgets();

    EXPECT_EQ (fakeOf (shown)->refreshes, 2);
    EXPECT_EQ (fakeOf (shown)->states.size(), 1u);  // the state forced by choosing the device
    EXPECT_EQ (fakeOf (hidden)->refreshes, 0);
    EXPECT_TRUE (fakeOf (hidden)->states.empty());

    devices.send ("pads", juce::MidiMessage::noteOn (1, 36, (uint8_t) 100));
    canvas.refreshShowingWidgets();
    ASSERT_EQ (fakeOf (shown)->states.size(), 2u);
    EXPECT_EQ (fakeOf (shown)->states[1].notes, std::vector<int> { 36 });

    canvas.removeFromDesktop();
}

TEST_F (CanvasFixture, clearWidgetsTellsTheEditorBeforeDeletingTheFrames)
{
    add ("keyboard");
    auto* b = add ("chordName");
    canvas.selectFrame (b, {});

    int framesWhenTold = -1;
    canvas.onSelectionCleared = [&] { framesWhenTold = canvas.frames.size(); };
    canvas.clearWidgets();

    EXPECT_EQ (framesWhenTold, 2);
    EXPECT_TRUE (canvas.frames.isEmpty());
    EXPECT_TRUE (canvas.selection.isEmpty());
    EXPECT_EQ (canvas.getNumChildComponents(), 0);
}

TEST_F (CanvasFixture, firstOwnKeyIndexInFrameOrder)
{
    EXPECT_EQ (canvas.getFirstOwnKeyIndex(), -1);
    add ("keyboard");
    auto* b = add ("musicStaff");
    auto* c = add ("musicStaff");
    fakeOf (c)->ownKey = 3;
    EXPECT_EQ (canvas.getFirstOwnKeyIndex(), 3);
    fakeOf (b)->ownKey = 0;
    EXPECT_EQ (canvas.getFirstOwnKeyIndex(), 0);
}

TEST_F (CanvasFixture, singleWidgetChangesNeedExactlyOneSelectedFrame)
{
    auto* a = add ("keyboard");
    auto* b = add ("chordName");
    int edits = 0;
    canvas.onLayoutEdited = [&] { ++edits; };

    canvas.setSelectedWidgetFont ("IBM Plex Mono");
    canvas.selectAll();
    canvas.setSelectedWidgetGlow (false, 0.5f);
    EXPECT_EQ (edits, 0);
    EXPECT_TRUE (a->getWidget()->getGlow());

    canvas.selectOnly (b);
    canvas.setSelectedWidgetFont ("IBM Plex Mono");
    canvas.setSelectedWidgetGlow (false, 0.5f);
    canvas.setSelectedWidgetMidiDevice ("x", "X");
    EXPECT_EQ (edits, 3);
    EXPECT_EQ (b->getWidget()->getFontName(), "IBM Plex Mono");
    EXPECT_FALSE (b->getWidget()->getGlow());
    EXPECT_EQ (b->getWidget()->getMidiDeviceId(), "x");
    EXPECT_EQ (a->getWidget()->getFontName(), "");
}

TEST_F (CanvasFixture, allWidgetsGlowIsSetAndClamped)
{
    auto* a = add ("keyboard");
    auto* b = add ("chordName");
    int edits = 0;
    canvas.onLayoutEdited = [&] { ++edits; };

    canvas.setAllWidgetsGlow (false, 4.0f);
    for (auto* f : { a, b })
    {
        EXPECT_FALSE (f->getWidget()->getGlow());
        EXPECT_FLOAT_EQ (f->getWidget()->getGlowAmount(), 2.0f);
    }
    EXPECT_EQ (edits, 1);
}

TEST_F (CanvasFixture, optionsRequestsNameTheWidget)
{
    auto* a = add ("padGrid");
    a->getWidget()->setFontName ("Serif");
    juce::String asked;
    canvas.onWidgetOptionsRequested = [&] (VizWidget* w, const juce::String& type, const juce::String& font)
    {
        EXPECT_EQ (w, a->getWidget());
        asked = type + "/" + font;
    };

    a->onOptions (a);
    EXPECT_EQ (asked, "padGrid/Serif");
}

TEST_F (CanvasFixture, paintsTheDotGridAndGuidesOnlyInEditMode)
{
    canvas.setSize (100, 60);
    auto paintAll = [this] { return uitest::render (canvas); };

    EXPECT_EQ (paintAll().getPixelAt (24, 24).getAlpha(), 0);

    canvas.setEditMode (true);
    auto grid = paintAll();
    EXPECT_GT (grid.getPixelAt (24, 24).getAlpha(), 0);
    EXPECT_EQ (grid.getPixelAt (12, 12).getAlpha(), 0);

    canvas.guideLines.push_back ({ true, 50.5f, 0.0f, 60.0f });
    EXPECT_GT (paintAll().getPixelAt (50, 5).getAlpha(), 0);
}
