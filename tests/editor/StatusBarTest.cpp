// The status bar: where its items go at each width and with items hidden, the saved-file
// message, the menus, the record control and the clip button's click and drag.
#include "editor/StatusBar.h"
#include "engine/metronome/MetronomeSettings.h"
#include "theory/KeyTable.h"
#include "tests/support/StatusBarChecks.h"
#include "tests/support/UiTestHelpers.h"
#include "ui/HarmoluxLookAndFeel.h"
#include "widgets/rhythm/MetronomeBar.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    // Fixture giving each test its own 1100 px bar, a metronome already attached to it, and a
    // scratch folder for the files that tests announce as saved.
    class StatusBarTest : public uitest::ThemedTest<>
    {
    protected:
        // gtest runs this after the members are constructed, so the bar already exists here and is
        // only attached and sized. The override replaces the base version, which therefore has to
        // be called by hand.
        void SetUp() override
        {
            uitest::ThemedTest<>::SetUp();
            bar.attachMetronome (&metronome);
            // At 1100 px all six items fit, which the tests use as the reference for full widths.
            // The height of 48 puts a 28 px control at y = 10, since (48 - 28) / 2 = 10.
            bar.setSize (1100, 48);
            // createTempFile only picks an unused name and puts nothing on disk; createDirectory
            // then makes it a folder, so that makeFile has somewhere to write.
            folder = juce::File::createTempFile ("status-bar");
            folder.createDirectory();
        }

        void TearDown() override { folder.deleteRecursively(); }

        // Writes one character so that the file really exists on disk. Asking for the same name
        // again replaces the content and returns the same path.
        juce::File makeFile (const juce::String& name)
        {
            auto f = folder.getChildFile (name);
            f.replaceWithText ("x");
            return f;
        }

        void hideAll()
        {
            for (int i = 0; i < StatusBarItem::count; ++i)
                bar.setItemVisible (i, false);
        }

        // Declared before the bar on purpose: members are destroyed in reverse order, so the bar,
        // which was handed this object's address, goes first.
        MetronomeSettings metronome;
        StatusBar bar;
        juce::File folder;
    };

    // The visible flag alone is not enough, as a component can be flagged visible and have no
    // area. isVisible looks at the component's own flag, so this also works for a bar that was
    // never put on a desktop.
    bool shows (const juce::Component& c) { return c.isVisible() && ! c.getBounds().isEmpty(); }

    // Pops the menu's items into (id, text, enabled, ticked) rows, sub-menus flattened after their name.
    struct MenuRow { int id; juce::String text; bool enabled, ticked; bool operator== (const MenuRow&) const = default; };
    // Appends to rows without clearing them, so callers pass an empty vector. Headings take up a
    // row as well, which is why the tests' row numbers and item ids differ.
    void listMenu (const juce::PopupMenu& menu, std::vector<MenuRow>& rows)
    {
        // The iterator stays on one level by default; the recursion below goes into sub-menus and
        // keeps their rows directly after the row that names them.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            rows.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
            if (item.subMenu != nullptr)
                listMenu (*item.subMenu, rows);
        }
    }
}

TEST_F (StatusBarTest, fullWidthPlacesTheItemsInOrderWithTheKeyAtTheRightEnd)
{
    bar.setSavedFile (makeFile ("take.wav"));
    // The size has not changed since SetUp, and JUCE calls resized by itself only when it does, so
    // the layout is run by hand.
    bar.resized();

    auto* tempo = bar.getTempoBar();
    ASSERT_NE (tempo, nullptr);
    // MIDI in and the key have no component to ask. They are known only by their rectangles, which
    // are checked further down.
    for (auto* c : std::initializer_list<juce::Component*> { &bar.getRecordControl(), &bar.getGrabButton(), &bar.getSustainButton(), tempo, &bar.getRevealButton() })
        EXPECT_TRUE (shows (*c));

    const auto& record = bar.getRecordControl();
    EXPECT_EQ (record.getX(), 12);
    EXPECT_EQ (record.getWidth(), record.getPreferredWidth());
    // The x is set to 0 on the measured side so that this line checks y, width and height alone; x
    // was checked above.
    EXPECT_EQ (record.getBounds().withX (0), juce::Rectangle<int> (0, 10, record.getPreferredWidth(), 28));
    EXPECT_EQ (bar.getGrabButton().getX(), record.getRight() + 8);
    // The divider sits in the middle of a 16 px slot after Grab's gap.
    EXPECT_EQ (bar.getDividerX(), bar.getGrabButton().getRight() + 8 + 8);
    // With Grab ending at 200, the gap runs to 208, the divider's slot from 208 to 224 with the
    // line at 216, and Sustain starts at 224.
    EXPECT_EQ (bar.getSustainButton().getX(), bar.getGrabButton().getRight() + 8 + 16);
    EXPECT_EQ (bar.getMidiArea().getX(), bar.getSustainButton().getRight() + 8);
    EXPECT_EQ (tempo->getX(), bar.getMidiArea().getRight() + 8);
    EXPECT_EQ (tempo->getHeight(), 34);
    // The tempo bar gets exactly the width its own layout asks for at 34 px of height, so it is
    // neither squeezed nor stretched.
    EXPECT_EQ (tempo->getWidth(), tempo->computeLayout (34).getPreferredWidth());
    // The message text sits 4 px further in than the usual gap of 8.
    EXPECT_EQ (bar.getMessageArea().getX(), tempo->getRight() + 8 + 4);
    EXPECT_EQ (bar.getRevealButton().getX(), bar.getMessageArea().getRight() + 8);
    // The key is anchored to the right margin, ending at 1088, while the other items are chained
    // from the left. Hence only the order of the reveal button and the key is checked next, not an
    // exact gap.
    EXPECT_EQ (bar.getKeyArea().getRight(), 1100 - 12);
    EXPECT_LE (bar.getRevealButton().getRight(), bar.getKeyArea().getX());
    EXPECT_EQ (bar.getShownMessage(), "Saved to " + folder.getChildFile ("take.wav").getFullPathName());
}

TEST_F (StatusBarTest, hiddenItemsLeaveTheirPlaceAndTheDividerNeedsBothGroups)
{
    // The numbers in hidden are the bar's item numbers: 0 record, 1 Grab, 2 Sustain, 3 MIDI in, 4
    // key, 5 tempo. A messageX of -1 means the position is not checked in that case.
    struct Case { std::vector<int> hidden; bool divider; int messageX; };
    // The third case leaves the key showing and still expects no divider, so the key does not
    // count as part of the performance group. In the last one Sustain and tempo remain, which is
    // enough to keep the divider.
    const Case cases[] = {
        { { 0, 1, 2, 3, 4, 5 }, false, 16 },               // only the message area remains
        { { 0, 1 }, false, -1 },                            // no recording group: no divider
        { { 2, 3, 5 }, false, -1 },                         // no performance group: no divider
        { { 3 }, true, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hidden.size()) + " hidden");
        // A new bar for each case, because an item once hidden stays hidden until it is shown
        // again and would leak into the next case.
        StatusBar b;
        b.attachMetronome (&metronome);
        b.setSize (1100, 48);
        for (auto item : c.hidden)
            b.setItemVisible (item, false);

        EXPECT_EQ (b.getDividerX() >= 0, c.divider);
        if (c.messageX >= 0)
        {
            // With all items hidden neither widths nor gaps are left behind: the margin of 12 plus
            // the text's inset of 4 gives 16.
            EXPECT_EQ (b.getMessageArea().getX(), c.messageX);
        }

        const auto hidden = [&c] (int item) { return std::find (c.hidden.begin(), c.hidden.end(), item) != c.hidden.end(); };
        EXPECT_EQ (b.getRecordControl().isVisible(), ! hidden (0));
        EXPECT_EQ (b.getGrabButton().isVisible(), ! hidden (1));
        EXPECT_EQ (b.getSustainButton().isVisible(), ! hidden (2));
        // MIDI in and the key report being hidden through an empty rectangle, the others through
        // their component's visible flag.
        EXPECT_EQ (b.getMidiArea().isEmpty(), hidden (3));
        EXPECT_EQ (b.getKeyArea().isEmpty(), hidden (4));
        EXPECT_EQ (b.getTempoBar()->isVisible(), ! hidden (5));
    }

    // An item number outside 0..5 is ignored.
    bar.setItemVisible (6, false);
    bar.setItemVisible (-1, false);
    EXPECT_TRUE (bar.getRecordControl().isVisible());
}

TEST_F (StatusBarTest, aNarrowBarFallsBackToTheRecordControlAndTheMessage)
{
    bar.setSavedFile (makeFile ("a rather long name for a take that was recorded.wav"));
    // At 520 px with a message to show, the message wins over the other items: all but the record
    // control give way, even the key, which stays at 460 px when nothing has been saved.
    bar.setSize (520, 48);

    EXPECT_TRUE (bar.getRecordControl().isVisible());
    EXPECT_EQ (bar.getRecordControl().getX(), 12);
    EXPECT_FALSE (bar.getGrabButton().isVisible());
    EXPECT_FALSE (bar.getSustainButton().isVisible());
    EXPECT_FALSE (bar.getTempoBar()->isVisible());
    EXPECT_TRUE (bar.getMidiArea().isEmpty());
    EXPECT_TRUE (bar.getKeyArea().isEmpty());
    EXPECT_EQ (bar.getDividerX(), -1);
    // The gap and inset are the same as at full width, but now counted from the record control,
    // its nearest neighbour with the others gone.
    EXPECT_EQ (bar.getMessageArea().getX(), bar.getRecordControl().getRight() + 8 + 4);
    EXPECT_TRUE (bar.getRevealButton().isVisible());

    // Long paths keep their end after an ellipsis and fit their room.
    const auto shown = bar.getShownMessage();
    EXPECT_TRUE (shown.startsWith (juce::String::fromUTF8 ("\xe2\x80\xa6")));
    EXPECT_TRUE (shown.endsWith ("recorded.wav"));
    EXPECT_LE (bar.getMessageArea().getRight() + 8, bar.getRevealButton().getX());

    // Too narrow even for that: the message stays stored but hidden, and comes back with room.
    bar.setSize (200, 48);
    // getShownMessage is what the current layout has room for, getSavedMessage is what is stored.
    // Resizing may empty the first but must leave the second alone, or widening the bar could not
    // bring the text back.
    EXPECT_TRUE (bar.getShownMessage().isEmpty());
    EXPECT_FALSE (bar.getRevealButton().isVisible());
    EXPECT_TRUE (bar.getSavedMessage().isNotEmpty());
    bar.setSize (1100, 48);
    EXPECT_TRUE (bar.getShownMessage().isNotEmpty());
}

// Without a message to make room for, a narrow bar leaves out what it has no room for: what it
// shows lies whole inside it with none over another, each as wide as with room for all (a
// squeezed MIDI-in label or tempo bar is cut), from the editor's narrowest width up.
TEST_F (StatusBarTest, aNarrowBarLeavesOutWhatDoesNotFitWhole)
{
    for (const auto key : { 0, keyCount - 1 })
    {
        bar.setKeyIndex (key);
        bar.setSize (1100, 48);
        // Reference widths by item name, taken anew for each key so that the same key name is
        // compared with itself at every width.
        std::map<juce::String, int> fullWidths;
        for (const auto& [name, area] : StatusBarChecks::shownItems (bar))
            fullWidths[name] = area.getWidth();

        // The widths grow from one step to the next, so the loop also checks that items dropped at
        // a narrow width come back at their full size.
        for (const auto width : { 460, 468, 513, 560, 640, 800, 1100 })
        {
            const auto where = StatusBar::keyDisplayName (key) + " at " + juce::String (width) + " px";
            bar.setSize (width, 48);

            EXPECT_EQ (StatusBarChecks::findCutOrOverlap (bar), "") << where;
            // An item that was absent at 1100 px would be looked up here as 0 and fail the
            // comparison, so a stray item is caught as well as a squeezed one.
            for (const auto& [name, area] : StatusBarChecks::shownItems (bar))
                EXPECT_EQ (area.getWidth(), fullWidths[name]) << where << ": " << name << " squeezed";
            EXPECT_TRUE (bar.getRecordControl().isVisible()) << where;
            EXPECT_FALSE (bar.getKeyArea().isEmpty()) << where;

            // The divider parts two groups: something stands on its right.
            if (bar.getDividerX() >= 0)
            {
                // Only the right side needs checking, because the record control on the left was
                // just found visible.
                EXPECT_TRUE (bar.getSustainButton().isVisible() || ! bar.getMidiArea().isEmpty() || bar.getTempoBar()->isVisible())
                    << where;
            }
        }
    }

    // With room for all, nothing is left out.
    bar.setSize (1100, 48);
    // The message and its reveal button are not among the six, as no file has been saved in this
    // test.
    EXPECT_EQ (StatusBarChecks::shownItems (bar).size(), 6u);
}

TEST_F (StatusBarTest, shorteningKeepsTheEndOfTheText)
{
    const auto font = getInterfaceFont (12.5f, 500);
    const juce::String path ("/home/someone/Music/Harmolux Recordings/Harmolux Clip 2025-03-14 21-07-05.wav");
    // Text that fits comes back untouched, without an ellipsis.
    EXPECT_EQ (StatusBar::shortenToFit (path, font, 5000), path);

    for (const int width : { 300, 120, 40 })
    {
        const auto s = StatusBar::shortenToFit (path, font, width);
        // substring (1) drops the leading ellipsis; what remains must be the unbroken tail of the
        // path, so that the file name's end stays readable.
        EXPECT_TRUE (path.endsWith (s.substring (1))) << s;
        EXPECT_LE (MetronomeBarRules::textWidth (font, s), width) << s;
        EXPECT_GT (MetronomeBarRules::textWidth (font, s + "x"), 0);
    }
}

TEST_F (StatusBarTest, savedMessageIsReplacedAndExpiresAfterEightSeconds)
{
    const auto first = makeFile ("one.wav"), second = makeFile ("two.mid");
    // An empty file means that nothing was saved, and it sets no message.
    bar.setSavedFile ({});
    EXPECT_TRUE (bar.getSavedMessage().isEmpty());

    bar.setSavedFile (first);
    bar.setSavedFile (second);
    EXPECT_EQ (bar.getSavedMessage(), "Saved to " + second.getFullPathName());
    EXPECT_EQ (bar.getRevealPath(), second.getFullPathName());
    EXPECT_TRUE (bar.getRevealButton().isVisible());
    EXPECT_EQ (bar.getRevealButton().getTooltip(), "Show the saved file in the file manager");

    // Calling the timer's callback directly takes the place of waiting. It clears the message, the
    // path and the reveal button together.
    bar.timerCallback();
    EXPECT_TRUE (bar.getSavedMessage().isEmpty());
    EXPECT_TRUE (bar.getRevealPath().isEmpty());
    EXPECT_FALSE (bar.getRevealButton().isVisible());
}

TEST_F (StatusBarTest, keyNamesAndTheKeyMenu)
{
    struct Case { int index; const char* name; };
    // Indices 0 to 11 are the major keys from C, 12 to 23 the minor ones, so 21 is 12 + 9, A
    // minor. Values outside are clamped to the ends: -1 reads as 0 and 40 as 23.
    const Case names[] = { { -1, "C major" }, { 0, "C major" }, { 3, "Eb major" }, { 21, "A minor" }, { 23, "B minor" }, { 40, "B minor" } };
    for (const auto& c : names)
        EXPECT_EQ (StatusBar::keyDisplayName (c.index), c.name) << c.index;

    bar.setKeyIndex (14);
    std::vector<MenuRow> rows;
    listMenu (bar.createKeyMenu(), rows);
    // One heading, then twice a group name with its twelve keys, 27 rows. That puts C at row 2,
    // Minor at 14, Cm at 15 and Dm at 17.
    ASSERT_EQ (rows.size(), 1u + 1u + 12u + 1u + 12u);
    EXPECT_EQ (rows[0].text, "Key");
    EXPECT_EQ (rows[1].text, "Major");
    EXPECT_EQ (rows[2], (MenuRow { 1, "C", true, false }));
    EXPECT_EQ (rows[14].text, "Minor");
    EXPECT_EQ (rows[15], (MenuRow { 13, "Cm", true, false }));
    // Item ids are the key index plus one, because JUCE reports 0 for a menu closed without a
    // choice. Key 14 is therefore id 15, and the ticked row.
    EXPECT_EQ (rows[17], (MenuRow { 15, "Dm", true, true }));

    std::vector<int> picked;
    bar.onKeyPicked = [&picked] (int k) { picked.push_back (k); };
    // A dismissed menu reports nothing, so picked holds two entries for three calls: 15 becomes
    // key 14 and 4 becomes key 3.
    bar.handleKeyMenuResult (0);
    bar.handleKeyMenuResult (15);   // the current key: still reported
    bar.handleKeyMenuResult (4);
    EXPECT_EQ (picked, (std::vector<int> { 14, 3 }));
    EXPECT_EQ (bar.getKeyIndex(), 3);
}

TEST_F (StatusBarTest, formatMenuOffersVideoOnlyWhereAvailable)
{
    int chosen = -1;
    bar.onRecordFormatChosen = [&chosen] (int f) { chosen = f; };

    // The video entry names the container its takes are written in, in the others' style.
    const struct { bool video; int videoFormat; const char* videoEntry; } cases[] = {
        { false, 1, "Video + audio (mp4)" },
        { true, 1, "Video + audio (mp4)" },
        { true, 0, "Video + audio (mov)" },
        { true, 7, "Video + audio (mov)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.videoEntry);
        const bool video = c.video;
        bar.setVideoAvailable (video);
        // In these cases only 1 names mp4; 0 and the unknown value 7 both read as mov.
        bar.setVideoFormat (c.videoFormat);
        // Format 1 is the video entry, with id 2. It stays selected where video is unavailable, so
        // that row is expected greyed out and ticked at once.
        bar.setRecordFormat (1);
        std::vector<MenuRow> rows;
        listMenu (bar.createRecordFormatMenu(), rows);
        ASSERT_EQ (rows.size(), 6u);
        EXPECT_EQ (rows[0].text, "RECORD AS");
        EXPECT_EQ (rows[1], (MenuRow { 1, "Audio (wav)", true, false }));
        EXPECT_EQ (rows[2], (MenuRow { 2, c.videoEntry, video, true }));
        EXPECT_EQ (rows[3], (MenuRow { 3, "MIDI performance (mid)", true, false }));
        EXPECT_EQ (rows[5], (MenuRow { 0, "Video captures the visualization plus audio.", false, false }));
        // A stored video format still shows as VIDEO.
        EXPECT_EQ (bar.getRecordControl().getTagText(), "VIDEO");
    }

    bar.handleRecordFormatMenuResult (0);
    // Still -1 also shows that the setRecordFormat calls in the loop did not fire the callback;
    // only a pick from the menu does.
    EXPECT_EQ (chosen, -1);
    bar.handleRecordFormatMenuResult (3);
    EXPECT_EQ (chosen, 2);
    EXPECT_EQ (bar.getRecordFormat(), 2);
}

TEST_F (StatusBarTest, recordControlShowsFormatOrTimeAndSplitsItsClicks)
{
    auto& record = bar.getRecordControl();
    struct Case { int format; const char* tag; };
    // Unknown formats fall to the nearest end for display: 7 shows as MIDI and -3 as AUDIO.
    const Case tags[] = { { 0, "AUDIO" }, { 1, "VIDEO" }, { 2, "MIDI" }, { 7, "MIDI" }, { -3, "AUDIO" } };
    for (const auto& c : tags)
    {
        bar.setRecordFormat (c.format);
        EXPECT_EQ (record.getTagText(), c.tag) << c.format;
        EXPECT_EQ (bar.getRecordFormat(), c.format);   // the bar keeps the raw value
    }

    bar.setElapsedSeconds (75);   // not recording: ignored
    EXPECT_EQ (record.elapsedSeconds, 0);
    bar.setRecording (true);
    bar.setElapsedSeconds (75);
    EXPECT_EQ (record.getLabel(), "Stop");
    EXPECT_EQ (record.getTagText(), "01:15");
    // The label and tag have just changed to "Stop" and the time, so the bar must have laid the
    // control out again for its new preferred width.
    EXPECT_EQ (record.getWidth(), record.getPreferredWidth());

    int clicks = 0, menus = 0;
    bar.onRecordClicked = [&clicks] { ++clicks; };
    record.onFormatMenu = [&menus] { ++menus; };
    // The chooser takes the last 26 px. A release 27 px from the right edge is a record click, one
    // at 26 px opens the menu, and one past the edge, as after dragging off the control, does
    // neither.
    uitest::releaseAt (record, (float) record.getWidth() - 27.0f, 14.0f);
    uitest::releaseAt (record, (float) record.getWidth() - 26.0f, 14.0f);
    uitest::releaseAt (record, (float) record.getWidth() + 5.0f, 14.0f);   // outside: nothing
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (menus, 1);
}

TEST_F (StatusBarTest, grabClickSavesAClipAndADragPastSevenPixelsHandsItOver)
{
    const auto clip = makeFile ("clip.wav");
    int grabs = 0;
    std::vector<juce::File> saved, dragged;
    // Returns the same file each time and counts the calls, so the counter tells a fresh grab from
    // a clip that is merely handed on.
    bar.grabClip = [&] { ++grabs; return clip; };
    bar.onClipSaved = [&saved] (juce::File f) { saved.push_back (f); };
    auto& grab = bar.getGrabButton();
    // Replaces the real file drag, which would need the desktop and a pointer, with a record of
    // what would have been handed over.
    grab.startFileDrag = [&dragged] (const juce::File& f) { dragged.push_back (f); };
    EXPECT_EQ (grab.getButtonText(), "Grab 15 s");
    bar.setClipSeconds (30);
    EXPECT_EQ (grab.getButtonText(), "Grab 30 s");

    // A press that moves the given distance; the button's own release handling needs a real
    // pointer over it, so a click is triggered apart.
    const auto pressAndMove = [&] (float distance)
    {
        const juce::Point<float> down (10.0f, 14.0f);
        grab.mouseDown (makeMouseEvent (grab, down, leftButton));
        grab.mouseDrag (makeMouseEvent (grab, down + juce::Point<float> (distance, 0.0f), leftButton, down, true));
    };
    const auto click = [&]
    {
        // triggerClick only posts a message; the click handler runs once the message loop is given
        // some time, so the checks have to come after it.
        grab.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    };

    pressAndMove (7.0f);   // 7 px is still a click: no drag starts
    EXPECT_FALSE (grab.hasDragStarted());
    EXPECT_EQ (grabs, 0);
    grab.mouseUp (makeMouseEvent (grab, { 17.0f, 14.0f }, {}, { 10.0f, 14.0f }, true));
    click();
    EXPECT_EQ (grabs, 1);
    EXPECT_EQ (saved, std::vector<juce::File> { clip });
    EXPECT_TRUE (dragged.empty());
    EXPECT_EQ (bar.getSavedMessage(), "Saved to " + clip.getFullPathName());

    pressAndMove (12.0f);   // a drag: a fresh clip goes out, nothing is announced
    EXPECT_TRUE (grab.hasDragStarted());
    grab.mouseDrag (makeMouseEvent (grab, { 40.0f, 14.0f }, leftButton, { 10.0f, 14.0f }, true));   // once per press
    grab.mouseUp (makeMouseEvent (grab, { 40.0f, 14.0f }, {}, { 10.0f, 14.0f }, true));
    EXPECT_FALSE (grab.hasDragStarted());
    // One grab from the click and one from the drag. The second move and the release added none,
    // because the clip is fetched once, as the drag starts.
    EXPECT_EQ (grabs, 2);
    EXPECT_EQ (dragged, std::vector<juce::File> { clip });
    EXPECT_EQ (saved.size(), 1u);

    // Nothing written: no message, no drag.
    bar.timerCallback();
    // An empty file is how grabClip says that nothing was written. The earlier message was cleared
    // first, so an empty message below can only mean that this grab announced nothing.
    bar.grabClip = [] { return juce::File(); };
    click();
    pressAndMove (20.0f);
    EXPECT_TRUE (bar.getSavedMessage().isEmpty());
    EXPECT_EQ (dragged.size(), 1u);
    EXPECT_EQ (saved.size(), 1u);
}

TEST_F (StatusBarTest, midiDotIsLitOrDimAndSustainShowsItsState)
{
    const auto dotCentre = [this]
    {
        // Reads the area at each call rather than keeping it, so the point follows the layout. The
        // dot's centre lies 3 px in from the area's left edge.
        const auto a = bar.getMidiArea();
        return juce::Point<int> (a.getX() + 3, a.getY() + a.getHeight() / 2);
    };

    const auto dim = uitest::render (bar).getPixelAt (dotCentre().x, dotCentre().y);
    bar.setMidiActivity (true);
    EXPECT_TRUE (bar.isMidiActive());
    const auto lit = uitest::render (bar).getPixelAt (dotCentre().x, dotCentre().y);
    EXPECT_TRUE (uitest::near (lit, juce::Colour (StatusBar::midiDotColour), 3)) << lit.toDisplayString (true);
    EXPECT_FALSE (uitest::near (dim, lit, 20));
    // The dim dot is still a shade of green, not grey, so it cannot be told from the lit one by
    // hue alone.
    EXPECT_GT ((int) dim.getGreen(), (int) dim.getRed());

    // Hidden, the state is kept for when it shows again.
    bar.setItemVisible (StatusBarItem::midiIn, false);
    // The change arrives while the item is hidden and must still be stored, or the dot would show
    // a stale state on its return.
    bar.setMidiActivity (false);
    EXPECT_FALSE (bar.isMidiActive());

    bool wanted = false;
    int toggles = 0;
    bar.onSustainToggled = [&] (bool on) { wanted = on; ++toggles; };
    bar.getSustainButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (toggles, 1);
    EXPECT_TRUE (wanted);
    // The click reports the wanted state and leaves the button's look alone. It turns to the
    // accent style only when setSustainState confirms the change.
    EXPECT_EQ (bar.getSustainButton().getStyle(), buttonStyleField);   // the editor decides
    bar.setSustainState (true);
    EXPECT_EQ (bar.getSustainButton().getStyle(), buttonStyleAccent);
}

TEST_F (StatusBarTest, withoutAnOpenMidiInputTheDotIsAnEmptyRingEvenWhileNotesPlay)
{
    const auto area = bar.getMidiArea();
    const auto cx = area.getX() + 3, cy = area.getY() + area.getHeight() / 2;
    // Asks for green to lead red by more than 20, so that greys and slight tints from smoothed
    // edges do not count.
    const auto isGreen = [] (juce::Colour c) { return (int) c.getGreen() > (int) c.getRed() + 20; };

    ASSERT_TRUE (bar.isMidiInputOpen());   // until told otherwise, as in a host
    bar.setMidiInputOpen (false);
    EXPECT_FALSE (bar.isMidiInputOpen());

    for (const bool active : { false, true })
    {
        SCOPED_TRACE (active ? "notes arriving" : "quiet");
        bar.setMidiActivity (active);
        const auto image = uitest::render (bar);
        const auto centre = image.getPixelAt (cx, cy);
        const auto ring = image.getPixelAt (area.getX(), cy);
        // Taken in the dot's own column but 2 px below the area's top, above the dot, where the
        // bare bar shows.
        const auto background = image.getPixelAt (cx, area.getY() + 2);

        EXPECT_FALSE (isGreen (centre)) << centre.toDisplayString (true);
        EXPECT_FALSE (isGreen (ring)) << ring.toDisplayString (true);
        // The ring itself is drawn, the hole inside it is the bar.
        EXPECT_FALSE (uitest::near (ring, background, 12)) << ring.toDisplayString (true);
        EXPECT_TRUE (uitest::near (centre, background, 12)) << centre.toDisplayString (true);
    }

    bar.setMidiInputOpen (true);
    // The loop's last pass left the activity on, so opening the input lights the dot without
    // another note being reported.
    EXPECT_TRUE (isGreen (uitest::render (bar).getPixelAt (cx, cy)));
}

// The tempo field's in-place editor is made in one theme and used in another: its box, ring and
// selected text take the theme in force, never white on the accent.
TEST_F (StatusBarTest, theTempoEditorWearsTheThemeInForceAfterAThemeChange)
{
    constexpr juce::uint32 blue = 0xFF3366FF, red = 0xFFE0402A;
    // Theme 1 is light and 0 is dark. The accent is the same before and after the change, so any
    // wrong colour comes from the theme switch itself.
    struct Case { int from, to; juce::uint32 accent; const char* name; };

    for (const auto& c : { Case { 1, 0, red, "light to dark" }, Case { 0, 1, blue, "dark to light" } })
    {
        SCOPED_TRACE (c.name);
        applyTheme (c.from, c.accent);
        // Created after the first theme is applied and before the second, so that it starts out
        // with the colours that must be gone later.
        HarmoluxLookAndFeel lookAndFeel;
        MetronomeSettings settings;
        StatusBar statusBar;
        statusBar.setLookAndFeel (&lookAndFeel);
        statusBar.attachMetronome (&settings);
        statusBar.setSize (1100, 48);

        applyTheme (c.to, c.accent);
        // The order matters: the look-and-feel takes on the new palette first, then the components
        // are told to read their colours again. The other way round they would pick up the old
        // ones.
        lookAndFeel.applyPalette();
        statusBar.sendLookAndFeelChange();

        auto* tempo = statusBar.getTempoBar();
        ASSERT_NE (tempo, nullptr);
        tempo->beginEdit (MetronomeBarZone::bpm);
        auto& field = tempo->getInlineEditor();
        // Without a selection there would be no highlight to find in the picture.
        field.selectAll();

        const auto image = uitest::render (statusBar);
        // The field's bounds are relative to the tempo bar, so the bar's position is added to
        // reach the coordinates of the rendered picture.
        const auto area = field.getBounds() + tempo->getPosition();
        ASSERT_FALSE (area.isEmpty());

        // A tint of the accent under the selected text (half as strong without keyboard focus).
        const auto highlight = field.findColour (juce::TextEditor::highlightColourId);
        EXPECT_EQ (highlight.withAlpha (1.0f), ThemePalette::accent);
        EXPECT_LT (highlight.getFloatAlpha(), 0.5f);
        // The colour expected on screen is the highlight blended over the field's background. A
        // highlight of 0.4 alpha, for instance, would count as 0.2 here without focus.
        const auto selection = ThemePalette::fieldBackground.overlaidWith (
            highlight.withMultipliedAlpha (field.hasKeyboardFocus (true) ? 1.0f : 0.5f));
        int boxPixels = 0, selectionPixels = 0, whitePixels = 0;
        // The 2 px inset keeps the ring around the field out of the counts.
        for (int y = area.getY() + 2; y < area.getBottom() - 2; ++y)
            for (int x = area.getX() + 2; x < area.getRight() - 2; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                boxPixels += uitest::near (p, ThemePalette::fieldBackground, 2) ? 1 : 0;
                selectionPixels += uitest::near (p, selection, 3) ? 1 : 0;
                whitePixels += (p.getRed() > 250 && p.getGreen() > 250 && p.getBlue() > 250) ? 1 : 0;
            }

        // These minimums make the white check below mean something: a picture without the field or
        // its selection would also contain no white pixels.
        EXPECT_GT (boxPixels, 20);
        EXPECT_GT (selectionPixels, 20);
        // White is ruled out only in the dark theme; in the light one it may rightly be part of
        // the field.
        if (c.to == 0)
        {
            EXPECT_EQ (whitePixels, 0) << "white box or white selected text in the dark theme";
        }

        // The ring is the accent of the theme in force.
        EXPECT_TRUE (uitest::near (image.getPixelAt (area.getX(), area.getCentreY()), ThemePalette::accent, 40))
            << image.getPixelAt (area.getX(), area.getCentreY()).toDisplayString (true);

        // JUCE asserts when a look-and-feel is deleted while components still refer to it, so the
        // bar lets go of it before both go out of scope.
        statusBar.setLookAndFeel (nullptr);
    }
}
