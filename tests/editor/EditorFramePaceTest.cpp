// The pace of the editor's frame clock: every 16 ms while anything moves, a slow housekeeping
// tick after half a second of nothing, and a frame again as soon as a note, a sound or input
// comes; on slow ticks the tick's own counters keep to time.

#include "canvas/WidgetTypeRegistry.h"
#include "editor/StandaloneHooks.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/RepaintCounter.h"
#include "widgets/rhythm/MetronomeStripWidget.h"

using namespace EditorTest;

namespace
{
    // Runs the message loop until the condition holds (at most two seconds).
    bool pumpUntil (const std::function<bool()>& done)
    {
        for (int i = 0; i < 400 && ! done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return done();
    }

    struct PacerFixture : ::testing::Test
    {
        PacerFixture()
        {
            pacer.setClock ([this] { return now; });
        }

        // One tick, `ms` after the last, that saw movement or not; the interval it chose.
        int tick (double ms, bool moved)
        {
            now += ms;
            pacer.beginTick();
            return pacer.endTick (moved);
        }

        void idleUntilSlow()
        {
            for (int i = 0; i < 100 && ! pacer.isSlow(); ++i)
                tick (FramePacer::frameMs, false);
            ASSERT_TRUE (pacer.isSlow());
        }

        double now = 1000.0;
        int noteOns = 0;
        int wakes = 0;
        juce::Component window;
        FramePacer pacer { window, [this] { FrameActivity a; a.noteOns = noteOns; return a; }, [this] { ++wakes; } };
    };
}

TEST_F (PacerFixture, fullPaceLastsHalfASecondAfterTheLastMovement)
{
    struct Step
    {
        double ms;
        bool moved;
        int interval;
    };

    const Step steps[] {
        { 16, true, FramePacer::frameMs },
        { 16, false, FramePacer::frameMs },
        { 450, false, FramePacer::frameMs },   // 466 ms after the movement
        { 40, false, FramePacer::slowTickMs }, // 506 ms
        { 250, false, FramePacer::slowTickMs },
        { 250, true, FramePacer::frameMs },    // something moved on a slow tick
        { 499, false, FramePacer::frameMs },
        { 1, false, FramePacer::slowTickMs },
    };

    for (size_t i = 0; i < std::size (steps); ++i)
        EXPECT_EQ (tick (steps[i].ms, steps[i].moved), steps[i].interval) << "step " << i;
}

TEST_F (PacerFixture, aSlowTickStandsForTheFramesThatPassedAndAFullPaceTickForOne)
{
    idleUntilSlow();

    now += 250.0;
    EXPECT_EQ (pacer.beginTick(), 16); // 250 / 16, rounded
    pacer.endTick (true);

    now += 700.0;
    EXPECT_EQ (pacer.beginTick(), 1) << "a tick at full pace is one frame, however late";
    pacer.endTick (false);
}

TEST_F (PacerFixture, aChangeOfActivityWakesASlowPacerAndInputEndsItsSlowSpell)
{
    idleUntilSlow();
    EXPECT_FALSE (pacer.checkForWake()) << "nothing changed";
    EXPECT_EQ (wakes, 0);

    noteOns = 1;
    EXPECT_TRUE (pacer.checkForWake());
    EXPECT_EQ (wakes, 1);
    EXPECT_FALSE (pacer.isSlow());
    EXPECT_FALSE (pacer.checkForWake()) << "one wake per slow spell";

    // Input on the editor ends a slow spell without a wake.
    EXPECT_EQ (tick (16, false), FramePacer::frameMs);
    idleUntilSlow();
    EXPECT_TRUE (pacer.noteInput());
    EXPECT_FALSE (pacer.isSlow());
    EXPECT_FALSE (pacer.noteInput()) << "already at full pace";
    EXPECT_EQ (tick (16, false), FramePacer::frameMs);
}

namespace
{
    struct EditorFramePace : OpenEditorFixture
    {
        void SetUp() override
        {
            OpenEditorFixture::SetUp();
            editor->getFramePacer().setClock ([this] { return now; });
        }

        void tick (double ms = FramePacer::frameMs)
        {
            now += ms;
            editor->timerCallback();
        }

        // Full-pace ticks until the timer is slow; false when it stays at full pace for 3 s.
        bool tickUntilSlow()
        {
            for (int i = 0; i < 200; ++i)
            {
                tick();
                if (editor->getTimerInterval() == FramePacer::slowTickMs)
                    return true;
            }
            return false;
        }

        double now = 5000.0;
    };
}

TEST_F (EditorFramePace, anIdleEditorSlowsDownAndTheNextNoteBringsAFrameAtOnce)
{
    showWidgets ({ "keyboard", "chordName" });
    auto* keyboard = findWidget<KeyboardWidget> (*editor);
    ASSERT_NE (keyboard, nullptr);

    ASSERT_TRUE (tickUntilSlow());
    // Half a second of frames at 16 ms, and not much more.
    EXPECT_NEAR (now - 5000.0, FramePacer::lingerMs, 2.0 * FramePacer::frameMs);

    // A note arrives with the next audio block; the check finds it and the frame runs at once,
    // without waiting for the slow tick.
    runBlock (processor, noteOns ({ 62 }));
    ASSERT_TRUE (editor->getFramePacer().checkForWake());
    EXPECT_EQ (keyboard->getHeldNotes(), std::vector<int> { 62 });
    EXPECT_EQ (editor->getTimerInterval(), FramePacer::frameMs);
}

// On screen, the window's vertical blank makes that check: with the editor's own timer stopped,
// the next note still brings its frame.
TEST_F (EditorFramePace, onScreenTheDisplaysVerticalBlankBringsTheFrameOfTheNextNote)
{
    showWidgets ({ "keyboard" });
    auto* keyboard = findWidget<KeyboardWidget> (*editor);
    ASSERT_NE (keyboard, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);

    ASSERT_TRUE (tickUntilSlow());
    editor->stopTimer();

    runBlock (processor, noteOns ({ 65 }));
    EXPECT_TRUE (pumpUntil ([&] { return keyboard->getHeldNotes() == std::vector<int> { 65 }; }));
    EXPECT_EQ (editor->getTimerInterval(), FramePacer::frameMs);
    EXPECT_FALSE (editor->getFramePacer().isSlow());
    editor->removeFromDesktop();
}

// Every widget type on screen, a running device writing silence, nothing held: once the widgets
// have come to rest, a frame repaints nothing anywhere in the editor and the pace goes slow.
TEST_F (EditorFramePace, onceEveryKindOfWidgetHasComeToRestAFrameRepaintsNothing)
{
    canvas->clearWidgets();
    const auto& types = getWidgetTypes();
    ASSERT_EQ (types.size(), 17u);
    for (size_t i = 0; i < types.size(); ++i)
        ASSERT_NE (canvas->addWidget (types[i].typeId, (float) (i % 4) * 3.0f, (float) (i / 4) * 1.6f, 3.0f, 1.6f, {}), nullptr)
            << types[i].typeId;
    canvas->layoutFrames();
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto& repaints = WidgetTest::countRepaints (*editor);

    processor.visualiserTap.setSampleRate (sampleRate);
    juce::AudioBuffer<float> silence (2, 800);
    silence.clear();
    const auto frame = [&]
    {
        processor.visualiserTap.write (silence, 800);
        repaints.clear();
        tick();
        return repaints.count;
    };

    // Histories scroll full of silence (the widest is a quarter of the canvas), meters settle.
    int quiet = 0;
    for (int i = 0; i < 3000 && quiet < 60; ++i)
        quiet = frame() == 0 ? quiet + 1 : 0;
    ASSERT_EQ (quiet, 60) << "something kept repainting";

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (frame(), 0) << "frame " << i;
    EXPECT_EQ (editor->getTimerInterval(), FramePacer::slowTickMs);

    // A note is drawn at once.
    runBlock (processor, noteOns ({ 60, 64, 67 }));
    editor->getFramePacer().checkForWake();
    EXPECT_GT (repaints.count, 0);
    editor->removeFromDesktop();
}

TEST_F (EditorFramePace, aRunningMetronomeATakeOrTheLitMidiDotKeepFullPace)
{
    struct Case
    {
        const char* what;
        std::function<void()> start, stop;
    };

    const Case cases[] {
        { "metronome", [this] { processor.metronome.enabled = true; }, [this] { processor.metronome.enabled = false; } },
        { "MIDI take", [this] { processor.midiPerformanceRecorder.start (120.0, sampleRate, 4, 4); },
                       [this] { processor.midiPerformanceRecorder.stopAndSave(); } },
    };

    for (const auto& c : cases)
    {
        c.start();
        for (int i = 0; i < 200; ++i)
            tick();
        EXPECT_EQ (editor->getTimerInterval(), FramePacer::frameMs) << c.what;

        c.stop();
        EXPECT_TRUE (tickUntilSlow()) << c.what;
    }

    // The MIDI-in dot lights for eight frames; the pace stays full until half a second after.
    runBlock (processor, noteOns ({ 60 }));
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    runBlock (processor, off);
    for (int i = 0; i < 8; ++i)
    {
        tick();
        EXPECT_TRUE (editor->getStatusBar().isMidiActive()) << "frame " << i;
        EXPECT_EQ (editor->getTimerInterval(), FramePacer::frameMs);
    }
    tick();
    EXPECT_FALSE (editor->getStatusBar().isMidiActive());
    EXPECT_TRUE (tickUntilSlow());
}

// The standalone's device check runs again 48 frames after the first while no audio block came:
// on slow ticks it still does, after that time, not after 48 slow ticks.
TEST_F (EditorFramePace, slowTicksKeepTheDeviceChecksToTime)
{
    static juce::AudioDeviceManager* manager = nullptr;
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType (FakeAudioDevices::makeType (FakeAudioDevices::Registry::desktop(), "Fake A"));
    devices.initialise (2, 2, nullptr, false);
    manager = &devices;
    getStandaloneDeviceManager = [] { return manager; };

    auto standalone = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    {
        AudioPluginAudioProcessorEditor ed (*standalone);
        ed.getFramePacer().setClock ([this] { return now; });

        const auto giveInput = [&]
        {
            auto setup = devices.getAudioDeviceSetup();
            setup.inputDeviceName = "Fake In";
            setup.useDefaultInputChannels = true;
            devices.setAudioDeviceSetup (setup, true);
            ASSERT_EQ (devices.getAudioDeviceSetup().inputDeviceName, "Fake In");
        };

        giveInput();
        now += 16.0;
        ed.timerCallback();
        EXPECT_TRUE (devices.getAudioDeviceSetup().inputDeviceName.isEmpty()) << "cleared on the first tick";

        // The input comes back; the editor goes slow before the 48th frame.
        giveInput();
        int ticks = 1;
        while (ed.getTimerInterval() != FramePacer::slowTickMs && ticks < 47)
        {
            now += 16.0;
            ed.timerCallback();
            ++ticks;
        }
        ASSERT_EQ (ed.getTimerInterval(), FramePacer::slowTickMs);
        ASSERT_FALSE (devices.getAudioDeviceSetup().inputDeviceName.isEmpty());

        // Slow ticks: the check comes once 48 frames' time has passed since the first tick.
        for (int i = 0; i < 4 && ! devices.getAudioDeviceSetup().inputDeviceName.isEmpty(); ++i)
        {
            now += FramePacer::slowTickMs;
            ed.timerCallback();
        }
        EXPECT_TRUE (devices.getAudioDeviceSetup().inputDeviceName.isEmpty());
    }

    getStandaloneDeviceManager = nullptr;
}

// JUCE polls the mouse ten times a second, for the whole program, while any text field exists,
// and a tooltip window polls it eight times a second more: an editor at rest keeps none of them,
// and each comes only while it is used.
TEST_F (EditorFramePace, anEditorAtRestKeepsNothingThatPollsTheMouse)
{
    showWidgets ({ "keyboard", "metronome", "chordName" });
    const auto countInTree = [this] (auto* typeTag)
    {
        using T = std::remove_pointer_t<decltype (typeTag)>;
        int n = 0;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            n += dynamic_cast<T*> (&c) != nullptr ? 1 : 0;
            for (auto* child : c.getChildren())
                visit (*child);
        };
        visit (*editor);
        return n;
    };
    const auto textFields = [&] { return countInTree ((juce::TextEditor*) nullptr); };
    const auto pumpUntilNoTextFields = [&] { return pumpUntil ([&] { return textFields() == 0; }); };

    EXPECT_EQ (textFields(), 0);
    EXPECT_EQ (countInTree ((juce::TooltipWindow*) nullptr), 0);

    // A prompt's field, while it shows.
    auto& prompt = editor->getPromptDialog();
    prompt.show ("Save Layout As", "Name this layout", "Mine", "Save");
    EXPECT_EQ (textFields(), 1);
    prompt.dismiss();
    EXPECT_TRUE (pumpUntilNoTextFields());

    // The edit bar's window-size fields, in edit mode.
    editor->getEditButton().onClick();
    ASSERT_TRUE (canvas->isEditMode());
    EXPECT_EQ (textFields(), 2);
    editor->getEditButton().onClick();
    ASSERT_FALSE (canvas->isEditMode());
    EXPECT_TRUE (pumpUntilNoTextFields());

    // A metronome bar's inline field, while a value is typed; what was typed is kept.
    auto* strip = findWidget<MetronomeStripWidget> (*editor);
    ASSERT_NE (strip, nullptr);
    auto* bar = &strip->getBar();
    bar->beginEdit (MetronomeBarZone::bpm);
    EXPECT_EQ (textFields(), 1);
    bar->getInlineEditor().setText ("97", false);
    bar->commitEdit();
    EXPECT_DOUBLE_EQ (processor.metronome.bpm.load(), 97.0);
    EXPECT_TRUE (pumpUntilNoTextFields());

    // A tooltip window comes with the mouse and goes when it rests.
    auto& tooltips = editor->getTooltips();
    tooltips.noteMouseMove ({ 100.0f, 100.0f }, 1000);
    EXPECT_EQ (countInTree ((juce::TooltipWindow*) nullptr), 1);
    tooltips.checkRest (1000 + (juce::uint32) RestingTooltips::restMs);
    EXPECT_EQ (countInTree ((juce::TooltipWindow*) nullptr), 0);
}
