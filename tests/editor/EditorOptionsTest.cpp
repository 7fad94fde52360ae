// The editor's side of the options window: what it pushes into the panel and in which order, the
// window itself, the update notices, and every settings handler with its persistence step.
#include "editor/StandaloneHooks.h"
#include "editor/UpdateNoticeAlert.h"
#include "engine/ProcessorState.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/FakeAudioDevices.h"

using namespace EditorTest;

namespace
{
    // A panel that notes every setter the editor calls, in order, and then shows the value.
    class SpyPanel : public OptionsPanel
    {
    public:
        // Names are appended before the base setter runs, so a visibility update triggered inside
        // a setter is listed after that setter. The raw list therefore mixes the editor's own
        // calls with nested ones; setterOrder sorts that out.
        juce::StringArray calls;

        void setTheme (int m, juce::uint32 a) override { calls.add ("setTheme"); OptionsPanel::setTheme (m, a); }
        void setSavedAccents (const std::vector<juce::uint32>& a) override { calls.add ("setSavedAccents"); OptionsPanel::setSavedAccents (a); }
        void setCanvasBgColour (juce::uint32 c) override { calls.add ("setCanvasBgColour"); OptionsPanel::setCanvasBgColour (c); }
        void setCanvasBackdrop (const juce::String& p, int f, float d) override { calls.add ("setCanvasBackdrop"); OptionsPanel::setCanvasBackdrop (p, f, d); }
        void setVizColorMap (int i) override { calls.add ("setVizColorMap"); OptionsPanel::setVizColorMap (i); }
        void setGlow (bool on, float a) override { calls.add ("setGlow"); OptionsPanel::setGlow (on, a); }
        void setGlobalFont (const juce::String& f) override { calls.add ("setGlobalFont"); OptionsPanel::setGlobalFont (f); }
        // The argument is kept as it arrives, before the panel turns it into a combo entry. A test
        // can then tell a wrong value pushed by the editor from a wrong display in the panel.
        void setNoteFont (const juce::String& f) override { calls.add ("setNoteFont"); noteFontShown = f; OptionsPanel::setNoteFont (f); }
        void setUiSize (int s) override { calls.add ("setUiSize"); OptionsPanel::setUiSize (s); }
        void setCanvasGutter (int px) override { calls.add ("setCanvasGutter"); OptionsPanel::setCanvasGutter (px); }
        void setStatusBar (bool s, const std::array<bool, 6>& i) override { calls.add ("setStatusBar"); OptionsPanel::setStatusBar (s, i); }
        void setDeviceManager (juce::AudioDeviceManager* m) override { calls.add ("setDeviceManager"); OptionsPanel::setDeviceManager (m); }
        void setMidiOutputs (const juce::StringArray& n, const juce::StringArray& i, const juce::String& c) override { calls.add ("setMidiOutputs"); OptionsPanel::setMidiOutputs (n, i, c); }
        void setSustainEnabled (bool on) override { calls.add ("setSustainEnabled"); OptionsPanel::setSustainEnabled (on); }
        void setInputDevices (const juce::StringArray& n, const juce::String& c) override { calls.add ("setInputDevices"); OptionsPanel::setInputDevices (n, c); }
        void setInputMono (bool m) override { calls.add ("setInputMono"); OptionsPanel::setInputMono (m); }
        void setSources (const std::vector<SourceRow>& r) override { calls.add ("setSources"); sources = r; OptionsPanel::setSources (r); }
        void setMetronomeSettings (MetronomeSettings* r, bool h) override { calls.add ("setMetronomeSettings"); OptionsPanel::setMetronomeSettings (r, h); }
        void setAudioRecording (bool r) override { calls.add ("setAudioRecording"); OptionsPanel::setAudioRecording (r); }
        void setClipSettings (int s, int b, const juce::String& f) override { calls.add ("setClipSettings"); OptionsPanel::setClipSettings (s, b, f); }
        void setCopyRecordingToClipboard (bool on) override { calls.add ("setCopyRecordingToClipboard"); OptionsPanel::setCopyRecordingToClipboard (on); }
        void setCaptureSyncMs (int ms) override { calls.add ("setCaptureSyncMs"); OptionsPanel::setCaptureSyncMs (ms); }
        void setVideoAvailable (bool a) override { calls.add ("setVideoAvailable"); OptionsPanel::setVideoAvailable (a); }
        void setVideoRecording (bool r) override { calls.add ("setVideoRecording"); OptionsPanel::setVideoRecording (r); }
        void setVideoSettings (int r, int f, int fo, const juce::String& d) override { calls.add ("setVideoSettings"); OptionsPanel::setVideoSettings (r, f, fo, d); }
        void setVideoSizeLimit (int mb, int s) override { calls.add ("setVideoSizeLimit"); OptionsPanel::setVideoSizeLimit (mb, s); }
        void setUpdateState (bool s, bool a) override { calls.add ("setUpdateState"); OptionsPanel::setUpdateState (s, a); }
        // The base class reaches this override through virtual dispatch, so layout passes started
        // by the panel's own setters are recorded too, not just the editor's explicit call.
        void updatePageVisibility() override { calls.add ("updatePageVisibility"); OptionsPanel::updatePageVisibility(); }

        // Holds the argument of the latest setNoteFont; a second push into the same spy overwrites
        // it.
        juce::String noteFontShown;
        std::vector<SourceRow> sources;
    };

    // The setters with the visibility step between them, without the repeats that setters
    // cause by laying the panel out themselves.
    juce::StringArray setterOrder (const juce::StringArray& calls)
    {
        // Keeps setter names and the first visibility update after the metronome setter, dropping
        // other visibility updates. For example setGlow, updatePageVisibility,
        // setMetronomeSettings, updatePageVisibility, updatePageVisibility, setSources becomes
        // setGlow, setMetronomeSettings, updatePageVisibility, setSources.
        juce::StringArray order;
        bool afterMetronome = false;
        for (const auto& c : calls)
        {
            // The flag stays up across other setters until a visibility update arrives. If that
            // update came after setSources instead, it would land behind setSources in the result
            // and the order comparison would fail.
            if (c == "setMetronomeSettings")
                afterMetronome = true;
            // Only neighbouring repeats are merged. A setter that is called again after a
            // different one stays in the list twice, so a real double push is still noticed.
            if (c != "updatePageVisibility" || afterMetronome)
                if (order.isEmpty() || order[order.size() - 1] != c)
                    order.add (c);
            // Lowered after the name was considered, so the visibility update that ends the wait
            // is itself kept and the next one is not.
            if (c == "updatePageVisibility")
                afterMetronome = false;
        }
        return order;
    }

    struct EditorOptionsTest : EditorFixture
    {
        void TearDown() override
        {
            // The hook is a global that outlives the test. Clearing it here as well as in the test
            // body covers a test that leaves early, so the next editor does not find a device
            // manager it was not meant to have.
            getStandaloneDeviceManager = nullptr;
            EditorFixture::TearDown();
        }
    };

    // Has the signature the standalone hook expects, so its address can be assigned directly. The
    // manager is built on the first call and the same one is handed out afterwards; callers get a
    // plain pointer and do not own it.
    juce::AudioDeviceManager* fakeStandaloneManager()
    {
        static std::unique_ptr<juce::AudioDeviceManager> manager;
        if (manager == nullptr)
        {
            manager = std::make_unique<juce::AudioDeviceManager>();
            // The fake type has to go in before initialise: JUCE creates the platform's own device
            // types only while the list is empty, so this order keeps the real hardware of the
            // test machine out.
            manager->addAudioDeviceType (FakeAudioDevices::makeType (FakeAudioDevices::Registry::desktop(), "Fake A"));
            // Asks for no inputs and two outputs, with no saved state and no falling back to a
            // default device.
            manager->initialise (0, 2, nullptr, false);
        }
        return manager.get();
    }

    // An update library that answers nothing: it only counts the checks it was asked for.
    struct QuietUpdater
    {
        // Shared by the whole test program, so a test that counts checks sets it back to 0 first.
        static inline int checks = 0;

        static const UpdaterApi& api()
        {
            // The entries are matched by position; the eighth is the one that counts. The three
            // that take a result callback drop it, so no answer ever arrives by itself and the
            // tests fire the updater's notices by hand. The table is static because api() returns
            // a reference to it.
            static const UpdaterApi table {
                [] (const char*) {}, [] (const char*) {}, [] (int) {},
                [] (UpdaterResultCallback) {}, [] (UpdaterResultCallback) {}, [] (UpdaterResultCallback) {},
                [] {}, [] { ++checks; }, [] {},
            };
            return table;
        }

        static UpdateSettings usable()
        {
            // The feed address uses https. A later test gives the updater a plain http feed and
            // expects it to stay uninitialised, so changing the scheme here would stop the check
            // counter from moving.
            return { "https://downloads.example.org/appcast.xml", "", "https://downloads.example.org/harmolux/" };
        }
    };

    // Looks through JUCE's list of desktop windows rather than asking the editor, so a window the
    // editor has lost its pointer to would still be counted.
    int countOptionsWindows()
    {
        int n = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (dynamic_cast<OptionsWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
                ++n;
        return n;
    }
}

TEST_F (EditorOptionsTest, PushesEveryValueThroughTheSettersInOrder)
{
    AudioPluginAudioProcessorEditor editor (processor);
    SpyPanel spy;
    // The panel is passed in as an argument, which lets the spy take the place of the editor's own
    // panel; no window has to be open for the push.
    editor.pushOptionsValues (spy);

    // The full sequence, so an added, dropped or moved setter in pushOptionsValues needs the same
    // change here. The visibility update appears once, directly behind the metronome setter.
    const juce::StringArray expected {
        "setSavedAccents", "setTheme", "setCanvasBgColour", "setCanvasBackdrop", "setGlow", "setVizColorMap",
        "setGlobalFont", "setMidiOutputs", "setSustainEnabled", "setNoteFont", "setUiSize", "setCanvasGutter",
        "setDeviceManager", "setVideoAvailable", "setVideoSettings", "setVideoSizeLimit", "setVideoRecording",
        "setCaptureSyncMs", "setMetronomeSettings", "updatePageVisibility", "setSources", "setInputDevices",
        "setInputMono", "setAudioRecording", "setClipSettings", "setCopyRecordingToClipboard", "setStatusBar",
        "setUpdateState"
    };
    // Comparing joined strings makes a failure print both sequences in full, where the position of
    // the difference is easy to find.
    EXPECT_EQ (setterOrder (spy.calls).joinIntoString (", "), expected.joinIntoString (", "));

    // Must stop the test on failure, since the loop below indexes three rows without checking.
    ASSERT_EQ (spy.sources.size(), 3u);
    const char* names[] = { "App audio (synth)", "Desktop audio", "Microphone / audio input" };
    // The row's position, its sourceId and the mixer slot are the same number, so row 1 has to
    // carry sourceId 1 and the gain of slot 1. The gain is compared with the mixer and not with a
    // constant, so a changed default does not break this test.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (spy.sources[(size_t) i].name, names[i]);
        EXPECT_EQ (spy.sources[(size_t) i].sourceId, i);
        EXPECT_FLOAT_EQ (spy.sources[(size_t) i].gain, processor.captureMixer.getGain (i));
    }
}

TEST_F (EditorOptionsTest, EmptyNoteFontShowsTheFaceNotesReallyUse)
{
    FontRegistry::getInstance().loadFonts();
    AudioPluginAudioProcessorEditor editor (processor);
    SpyPanel spy;

    editor.pushOptionsValues (spy);
    // With no note font chosen, the editor pushes the name of the monospaced family instead of an
    // empty name, so the option shows a real face.
    EXPECT_EQ (spy.noteFontShown, getMonoFamilyName());

    // With an interface font chosen, notes are drawn in it.
    setInterfaceFontName (getSansFamilyName());
    editor.pushOptionsValues (spy);
    EXPECT_EQ (spy.noteFontShown, getSansFamilyName());
    // The spy forwards to the real setter, so the combo can be checked too: the name must reach
    // the control and not just the call.
    EXPECT_EQ (spy.noteFontCombo.getText(), getSansFamilyName());
}

TEST_F (EditorOptionsTest, OpeningTwiceGivesOneWindowWithRefreshedValues)
{
    AudioPluginAudioProcessorEditor editor (processor);
    editor.openOptionsWindow();
    // Kept for an identity check further down: the second opening has to return this very window,
    // not an equal new one.
    auto* window = editor.getOptionsWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Options");
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_EQ (window->getWidth(), 820);
    // The window shows the panel that belongs to the editor. That is why tests can hold a
    // reference to the panel, or call its handlers, while no window exists.
    EXPECT_EQ (window->getContentComponent(), &editor.getOptionsPanel());
    ASSERT_NE (window->getConstrainer(), nullptr);
    EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), 620);
    EXPECT_EQ (window->getConstrainer()->getMaximumHeight(), 1000);
    EXPECT_EQ (&window->getLookAndFeel(), &AudioPluginAudioProcessorEditor::getSharedLookAndFeel());
    // The dark theme's card colour of the moment the window opened.
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xFF161619u));

    // These values are changed behind the panel's back, so the switch and the sync label can show
    // them only if the second opening pushes all values again. The sustain switch uses index 1 for
    // on.
    processor.sustainEnabled = true;
    processor.captureSyncMs = 55;
    editor.openOptionsWindow();
    EXPECT_EQ (editor.getOptionsWindow(), window);
    EXPECT_EQ (countOptionsWindows(), 1);
    EXPECT_EQ (editor.getOptionsPanel().sustainSegments.getSelectedIndex(), 1);
    EXPECT_EQ (editor.getOptionsPanel().captureSyncValue.getText(), "55 ms");
}

TEST_F (EditorOptionsTest, ReopeningShowsThePageShownBefore)
{
    AudioPluginAudioProcessorEditor editor (processor);
    auto& panel = editor.getOptionsPanel();

    // Three ways of closing that must all remember the page. The lambdas look up the window when
    // they run, because each pass opens a new one. cancelButton is driven from code here; another
    // test requires that no visible button reads Cancel.
    const std::function<void()> closers[] = {
        [&] { panel.doneButton.triggerClick(); },
        [&] { panel.cancelButton.triggerClick(); },
        [&] { editor.getOptionsWindow()->closeButtonPressed(); },
    };

    // Moves up by one per pass, so each way of closing is tried with a page of its own. A page
    // left over from the pass before could not satisfy the check. This relies on the page numbers
    // after optionsPageTheme being consecutive.
    int page = optionsPageTheme;
    for (const auto& close : closers)
    {
        editor.openOptionsWindow();
        // Selects the page with a click in the middle of its sidebar row instead of setting
        // currentPage, so the panel's own hit testing is part of the test. Group headers are
        // skipped because they stand for no page.
        for (const auto& item : panel.getSidebarItems())
            if (! item.isGroupHeader && item.page == page)
                panel.mouseDown (makeMouseEvent (panel, item.bounds.getCentre().toFloat(), leftButton));

        close();
        // triggerClick posts a message and returns at once, so the click takes effect only when
        // the message loop runs. Without this wait the window would still be open at the next
        // check.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        // Both checks are needed: the editor must have let go of its pointer, and the window must
        // also be gone from the desktop.
        EXPECT_EQ (editor.getOptionsWindow(), nullptr);
        EXPECT_EQ (countOptionsWindows(), 0);

        editor.openOptionsWindow();
        EXPECT_EQ (panel.currentPage, page);
        EXPECT_EQ (panel.pageTitle, getOptionsPageName (page));
        // Closed again so the next pass starts from a fresh opening and not from a refresh of this
        // window.
        editor.closeOptionsWindow();
        ++page;
    }
}

TEST_F (EditorOptionsTest, PluginAndStandaloneShowTheirOwnRows)
{
    struct Case { juce::AudioProcessor::WrapperType type; bool standalone; };
    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_VST3, false },
                           Case { juce::AudioProcessor::wrapperType_Standalone, true } })
    {
        SCOPED_TRACE (c.standalone ? "standalone" : "plug-in");
        // The wrapper type belongs to the processor, so each case makes its own instead of using
        // the fixture's. It is declared before the editor and therefore outlives it.
        auto p = ProcessorTestSupport::makeProcessor (c.type);
        // Set before the editor is constructed, so the editor finds the device manager from the
        // start. In the plug-in case the hook stays null, and the panel is expected to hold no
        // device manager.
        if (c.standalone)
            getStandaloneDeviceManager = &fakeStandaloneManager;

        AudioPluginAudioProcessorEditor editor (*p);
        editor.openOptionsWindow();
        auto& panel = editor.getOptionsPanel();

        // Video needs both the standalone and a platform that supports capture, so the expected
        // value is worked out at run time and the test also holds where capture is unsupported.
        EXPECT_EQ (panel.videoAvailable, c.standalone && isVideoCaptureSupported());
        EXPECT_EQ (panel.showHostSync, ! c.standalone);
        // Compares addresses: the panel works on the processor's own metronome settings, not on a
        // copy, so the processor has to outlive the panel's use of them.
        EXPECT_EQ (panel.metronome, &p->metronome);
        // The updater runs in the standalone only: the plug-in offers no update button.
        EXPECT_EQ (panel.checkUpdatesButton.isVisible(), c.standalone);
        EXPECT_EQ (panel.deviceManager == nullptr, ! c.standalone);
        EXPECT_EQ (panel.inputDeviceNames, c.standalone ? juce::StringArray { "Fake In" } : juce::StringArray());
        EXPECT_EQ (panel.sections.size(), c.standalone ? 3u : 1u);

        editor.closeOptionsWindow();
        getStandaloneDeviceManager = nullptr;
    }
}

TEST_F (EditorOptionsTest, UpdateNoticesDriveTheButtonOpenOrClosed)
{
    auto p = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    // A build with a feed: the check runs, so the button waits for its answer.
    p->autoUpdater.useBackEnd (QuietUpdater::api(), QuietUpdater::usable());
    // The counter is static and may still hold checks from another test.
    QuietUpdater::checks = 0;
    AudioPluginAudioProcessorEditor editor (*p);
    ASSERT_TRUE (p->autoUpdater.isInitialised());
    auto& panel = editor.getOptionsPanel();

    // Found while the window is closed: shown on the next opening.
    ASSERT_TRUE (p->autoUpdater.onUpdateFound);
    p->autoUpdater.onUpdateFound();
    EXPECT_TRUE (editor.isUpdateAvailable());
    editor.openOptionsWindow();
    // The notice came before there was a window, so the label can only come from the flag the
    // editor kept and applied on opening.
    EXPECT_EQ (panel.checkUpdatesButton.getButtonText(), "Update available");
    EXPECT_EQ (panel.checkUpdatesButton.getStyle(), buttonStylePrimary);

    panel.checkUpdatesButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    // The back end swallows the request, so the button stays disabled until one of the notices
    // below is fired.
    EXPECT_FALSE (panel.checkUpdatesButton.isEnabled());
    EXPECT_EQ (QuietUpdater::checks, 1);

    // Both outcomes have to leave the button usable, within the call itself, as no message loop
    // runs in between. The label stays at Update available because the update found earlier is
    // still known; a later check without a result does not erase it.
    for (auto* done : { &p->autoUpdater.onNoUpdate, &p->autoUpdater.onError })
    {
        ASSERT_TRUE (*done);
        (*done)();
        EXPECT_TRUE (panel.checkUpdatesButton.isEnabled());
        EXPECT_EQ (panel.checkUpdatesButton.getButtonText(), "Update available");
    }
    editor.closeOptionsWindow();
}

TEST_F (EditorOptionsTest, ABuildThatRunsNoChecksSaysSoAtOnceAndTheButtonStaysUsable)
{
    // Two settings the updater turns down: default ones, and a feed address over plain http.
    const UpdateSettings refused[] = { {}, { "http://example.org/appcast.xml", "", "https://example.org/" } };
    for (const auto& settings : refused)
    {
        SCOPED_TRACE (settings.feedAddress);
        auto p = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        p->autoUpdater.useBackEnd (QuietUpdater::api(), settings);
        QuietUpdater::checks = 0;
        AudioPluginAudioProcessorEditor editor (*p);
        ASSERT_FALSE (p->autoUpdater.isInitialised());

        // Static because the recording lambda below captures nothing and can reach only variables
        // with static storage. It therefore survives from one pass to the next and has to be
        // cleared each time.
        static std::vector<UpdateNotice> told;
        told.clear();
        // The presenter is a global hook. It is swapped for a recorder while the button is clicked
        // and put back at the end of the pass, so later tests get the previous presenter again.
        const auto previous = presentUpdateNotice;
        presentUpdateNotice = [] (const UpdateNotice& n) { told.push_back (n); };

        editor.openOptionsWindow();
        auto& button = editor.getOptionsPanel().checkUpdatesButton;
        ASSERT_TRUE (button.isVisible());
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

        // No check was started, so no answer will come that could enable the button again. It must
        // therefore never be left waiting in this case.
        EXPECT_TRUE (button.isEnabled());
        EXPECT_EQ (button.getButtonText(), "Check for updates");
        // Exactly one notice per click; the size is asserted because the next lines read the first
        // element.
        ASSERT_EQ (told.size(), 1u);
        EXPECT_EQ (told[0].kind, UpdateNotice::Kind::checksOff);
        EXPECT_EQ (describeUpdateNotice (told[0], false).message, "This build of Harmolux does not check for updates.");
        EXPECT_EQ (QuietUpdater::checks, 0);

        presentUpdateNotice = previous;
        editor.closeOptionsWindow();
    }
}

//==============================================================================
TEST_F (EditorOptionsTest, EveryHandlerStoresItsValueAndStartsItsPersistence)
{
    using Editor = AudioPluginAudioProcessorEditor;
    using Processor = AudioPluginAudioProcessor;

    // One handler call and its expected traces. fire calls the panel's callback directly, without
    // moving a control, which allows values the controls might not offer. stored looks at the
    // processor or editor afterwards.
    struct Row
    {
        const char* name;
        std::function<void (OptionsPanel&)> fire;
        std::function<bool (Processor&, Editor&)> stored;
        // Given by position in the table: layout file written at once, prefs file written at once,
        // delayed layout save scheduled, layout marked as changed. They are independent. Glow sets
        // all four, a source's gain only schedules the delayed save, and clip length sets none.
        bool layoutWritten, prefsWritten, deadlinePushed, markedChanged;
    };

    auto allWidgetsGlow = [] (Editor& e, float amount)
    {
        for (auto* frame : e.getCanvas()->frames)
            if (frame->getWidget() != nullptr && frame->getWidget()->getGlowAmount() != amount)
                return false;
        // Without this an empty canvas would pass, as the loop would find nothing to object to.
        // Frames without a widget are skipped.
        return ! e.getCanvas()->frames.isEmpty();
    };

    // Out-of-range input is pulled to the nearest limit: clip length 0 becomes 1 and 600 becomes
    // 300, UI size 5 becomes 2, gutter 30 becomes 24, glow 3.0 becomes 2.0, and colour map -7
    // becomes -1, meaning per widget. Bad indexes, such as status item 6 or gain slot 8, change
    // nothing. Colour map 2 is set before -7, so that the -1 cannot be a leftover starting value.
    // Capture sync may be negative: -60 is stored as it is.
    const Row rows[] = {
        { "clip length 0", [] (OptionsPanel& o) { o.onRecClipSecondsChanged (0); },
          [] (Processor& p, Editor&) { return p.audioRecorder.clipSeconds == 1.0; }, false, false, false, false },
        { "clip length 600", [] (OptionsPanel& o) { o.onRecClipSecondsChanged (600); },
          [] (Processor& p, Editor&) { return p.audioRecorder.clipSeconds == 300.0; }, false, false, false, false },
        { "video target 0", [] (OptionsPanel& o) { o.onVideoTargetSecondsChanged (0); },
          [] (Processor& p, Editor&) { return p.videoTargetSeconds == 1; }, false, false, false, false },
        { "video target 1", [] (OptionsPanel& o) { o.onVideoTargetSecondsChanged (1); },
          [] (Processor& p, Editor&) { return p.videoTargetSeconds == 1; }, false, false, false, false },
        { "max size -5", [] (OptionsPanel& o) { o.onVideoMaxSizeChanged (-5); },
          [] (Processor& p, Editor&) { return p.videoMaxSizeMB == 0; }, false, false, false, false },
        { "status item 6", [] (OptionsPanel& o) { o.onStatusBarItemChanged (6, false); },
          [] (Processor& p, Editor&) { return std::all_of (p.statusBarItem.begin(), p.statusBarItem.end(), [] (bool b) { return b; }); },
          false, false, false, false },
        { "status item -1", [] (OptionsPanel& o) { o.onStatusBarItemChanged (-1, false); },
          [] (Processor& p, Editor&) { return std::all_of (p.statusBarItem.begin(), p.statusBarItem.end(), [] (bool b) { return b; }); },
          false, false, false, false },
        { "status item 2", [] (OptionsPanel& o) { o.onStatusBarItemChanged (2, false); },
          [] (Processor& p, Editor& e) { return ! p.statusBarItem[2] && p.statusBarItem[1] && ! e.getStatusBar().getSustainButton().isVisible(); },
          false, false, false, false },
        { "UI size 5", [] (OptionsPanel& o) { o.onUiSizeChanged (5); },
          [] (Processor&, Editor& e) { return e.getUiSize() == 2 && e.getUiScale() == 1.1f; }, true, false, false, false },
        { "UI size -1", [] (OptionsPanel& o) { o.onUiSizeChanged (-1); },
          [] (Processor&, Editor& e) { return e.getUiSize() == 0 && e.getUiScale() == 0.9f; }, true, false, false, false },
        { "glow 3.0", [] (OptionsPanel& o) { o.onGlowAmountChanged (3.0f); },
          [allWidgetsGlow] (Processor& p, Editor& e) { return p.glowAmount == 2.0f && ThemePalette::globalGlowAmount == 2.0f && allWidgetsGlow (e, 2.0f); },
          true, true, true, true },
        { "glow -1", [] (OptionsPanel& o) { o.onGlowAmountChanged (-1.0f); },
          [allWidgetsGlow] (Processor& p, Editor& e) { return p.glowAmount == 0.0f && allWidgetsGlow (e, 0.0f); },
          true, true, true, true },
        { "glow off", [] (OptionsPanel& o) { o.onGlowEnabledChanged (false); },
          [] (Processor& p, Editor& e) { return ! p.glowEnabled && ! ThemePalette::globalGlowEnabled && ! e.getCanvas()->frames[0]->getWidget()->getGlow(); },
          true, true, true, true },
        { "theme light", [] (OptionsPanel& o) { o.onThemeModeChanged (1); },
          [] (Processor& p, Editor&) { return p.themeMode == 1 && getThemeMode() == 1; }, true, false, false, false },
        { "accent", [] (OptionsPanel& o) { o.onAccentColourChanged (0xFF5B8CFFu); },
          [] (Processor& p, Editor&) { return p.accentColour == 0xFF5B8CFFu && ThemePalette::accent == juce::Colour (0xFF5B8CFFu); },
          true, false, false, false },
        { "saved accents", [] (OptionsPanel& o) { o.onSavedAccentsChanged ({ 0xFF010203u }); },
          [] (Processor& p, Editor&) { return p.savedAccents == std::vector<juce::uint32> { 0xFF010203u }; }, false, true, false, false },
        { "interface font", [] (OptionsPanel& o) { o.onGlobalFontChanged ("DejaVu Sans"); },
          [] (Processor& p, Editor&) { return p.globalFont == "DejaVu Sans" && getInterfaceFontName() == "DejaVu Sans"; },
          false, true, false, false },
        { "note font", [] (OptionsPanel& o) { o.onNoteFontChanged ("DejaVu Sans Mono"); },
          [] (Processor&, Editor& e) { return e.getNoteFont() == "DejaVu Sans Mono" && getNoteFontName() == "DejaVu Sans Mono"; },
          true, false, false, false },
        { "backdrop colour", [] (OptionsPanel& o) { o.onCanvasBgColourChanged (0xFF0E1B2Eu); },
          [] (Processor& p, Editor&) { return p.canvasBgColour == 0xFF0E1B2Eu; }, true, false, false, false },
        { "backdrop picture", [] (OptionsPanel& o) { o.onCanvasBgImageChanged ("/tmp/none.png"); },
          [] (Processor& p, Editor&) { return p.canvasBgImage == "/tmp/none.png"; }, true, false, true, true },
        { "backdrop fit", [] (OptionsPanel& o) { o.onCanvasBgFitChanged (3); },
          [] (Processor& p, Editor&) { return p.canvasBgFit == 3; }, true, false, true, true },
        { "backdrop dim", [] (OptionsPanel& o) { o.onCanvasBgDimChanged (0.4f); },
          [] (Processor& p, Editor&) { return p.canvasBgDim == 0.4f; }, true, false, true, true },
        { "colour map", [] (OptionsPanel& o) { o.onVizColorMapChanged (2); },
          [] (Processor& p, Editor& e) { return p.vizColorMap == 2 && e.getCanvas()->colorMapIndex == 2; }, true, false, false, false },
        { "colour map per widget", [] (OptionsPanel& o) { o.onVizColorMapChanged (2); o.onVizColorMapChanged (-7); },
          [] (Processor& p, Editor& e) { return p.vizColorMap == -1 && e.getCanvas()->colorMapIndex == -1; }, true, false, false, false },
        { "gutter 30", [] (OptionsPanel& o) { o.onCanvasGutterChanged (30); },
          [] (Processor&, Editor& e) { return e.getCanvas()->gutter == 24; }, true, false, false, false },
        { "source 3 on", [] (OptionsPanel& o) { o.onSourceEnabledChanged (3, true); },
          [] (Processor& p, Editor&) { return ! p.captureMixer.isActive (3); }, false, false, true, false },
        { "source 0 off", [] (OptionsPanel& o) { o.onSourceEnabledChanged (0, false); },
          [] (Processor& p, Editor&) { return ! p.captureMixer.isActive (0); }, false, false, true, false },
        { "gain of source 8", [] (OptionsPanel& o) { o.onSourceGainChanged (8, 0.3f); },
          [] (Processor& p, Editor&) { return p.captureMixer.getGain (0) == 1.0f && p.captureMixer.getGain (7) == 1.0f; },
          false, false, true, false },
        { "gain of source 1", [] (OptionsPanel& o) { o.onSourceGainChanged (1, 0.3f); },
          [] (Processor& p, Editor&) { return p.captureMixer.getGain (1) == 0.3f; }, false, false, true, false },
        { "input mono", [] (OptionsPanel& o) { o.onInputMonoChanged (false); },
          [] (Processor& p, Editor&) { return ! p.inputMono && ! p.inputTap.mono.load(); }, false, false, true, false },
        { "status bar hidden", [] (OptionsPanel& o) { o.onStatusBarVisibleChanged (false); },
          [] (Processor& p, Editor&) { return ! p.statusBarVisible; }, false, false, false, false },
        { "capture sync", [] (OptionsPanel& o) { o.onCaptureSyncMsChanged (-60); },
          [] (Processor& p, Editor&) { return p.captureSyncMs.load() == -60; }, false, false, false, false },
        { "video settings", [] (OptionsPanel& o) { o.onVideoResChanged (2); o.onVideoFpsChanged (30); o.onVideoFormatChanged (1); },
          [] (Processor& p, Editor&) { return p.videoRes == 2 && p.videoFps == 30 && p.videoFormat == 1; }, false, false, false, false },
        { "recording settings", [] (OptionsPanel& o) { o.onRecBitDepthChanged (24); o.onCopyRecordingToClipboardChanged (false); },
          [] (Processor& p, Editor&) { return p.audioRecorder.bitDepth == 24 && ! p.copyRecordingToClipboard; }, false, false, false, false },
        { "MIDI out", [] (OptionsPanel& o) { o.onHardwareMidiOutChanged ("no-such-port"); },
          [] (Processor& p, Editor&) { return p.hardwareMidiOutId == "no-such-port" && ! p.hardwareMidiOut.isOpen(); },
          false, false, false, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Rows change process-wide look values such as ThemePalette::accent and the global glow.
        // This is declared ahead of the processor and editor, so it is destroyed after both.
        uitest::LookReset rowLookReset;
        AudioPluginAudioProcessor p;
        AudioPluginAudioProcessorEditor editor (p);
        // Fixes the starting point: nothing scheduled and nothing changed, so whatever is seen
        // after the call was caused by the handler.
        ASSERT_EQ (editor.getLayoutSaveDeadline(), 0u);
        ASSERT_FALSE (editor.isLayoutDirty());
        // Deleted after the editor is built and just before the call. A file that exists
        // afterwards was written by this handler and not by an earlier row or by construction.
        getLayoutFile().deleteFile();
        ProcessorState::getPrefsFile().deleteFile();

        // Read before the call so it is a lower bound. If it is 12000 and the handler sets a
        // deadline of 12503, the check against 12500 passes; an untouched deadline of 0 fails it.
        const auto before = juce::Time::getMillisecondCounter();
        row.fire (editor.getOptionsPanel());

        EXPECT_TRUE (row.stored (p, editor));
        // Checked straight after the call with no message loop in between, so a true flag means
        // that the handler writes the file itself rather than later from the timer.
        EXPECT_EQ (getLayoutFile().existsAsFile(), row.layoutWritten);
        EXPECT_EQ (ProcessorState::getPrefsFile().existsAsFile(), row.prefsWritten);
        EXPECT_EQ (editor.getLayoutSaveDeadline() >= before + 500, row.deadlinePushed);
        EXPECT_EQ (editor.isLayoutDirty(), row.markedChanged);
    }
}

TEST_F (EditorOptionsTest, PerWidgetColourMapChosenInTheComboIsKeptAcrossARestart)
{
    juce::MemoryBlock state;
    {
        AudioPluginAudioProcessorEditor editor (processor);
        editor.openOptionsWindow();
        auto& combo = editor.getOptionsPanel().colorMapCombo;

        // The synchronous notification runs the handler before the next line. Combo ids are two
        // above the map index: id 4 gives index 2, and id 1 gives -1.
        combo.setSelectedId (4, juce::sendNotificationSync);   // Viridis
        // Makes sure the value really moved away from -1 first; otherwise choosing Per widget
        // would prove nothing.
        ASSERT_EQ (processor.vizColorMap, 2);
        combo.setSelectedId (1, juce::sendNotificationSync);   // Per widget
        EXPECT_EQ (processor.vizColorMap, -1);
        EXPECT_EQ (editor.getCanvas()->colorMapIndex, -1);

        const auto layout = juce::XmlDocument::parse (getLayoutFile());
        ASSERT_NE (layout, nullptr);
        // The fallback of 99 separates a missing attribute from a stored -1.
        EXPECT_EQ (layout->getIntAttribute ("vizColorMap", 99), -1);

        editor.closeOptionsWindow();
        // The state is taken while this editor still exists; the scope then ends, so the editor is
        // gone before the second processor starts.
        processor.getStateInformation (state);
    }

    // The next start reads the state and layout.xml, and the options show the choice again.
    AudioPluginAudioProcessor next;
    next.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (next.vizColorMap, -1);
    AudioPluginAudioProcessorEditor editor (next);
    // The canvas is checked apart from the processor, because the editor has to hand the restored
    // value on to it while it is being built.
    EXPECT_EQ (editor.getCanvas()->colorMapIndex, -1);
    editor.openOptionsWindow();
    EXPECT_EQ (editor.getOptionsPanel().colorMapCombo.getSelectedId(), 1);
    EXPECT_EQ (editor.getOptionsPanel().colorMapCombo.getText(), "Per widget");
    editor.closeOptionsWindow();
}

TEST_F (EditorOptionsTest, TheOptionsWindowClosesWithDoneAloneAndKeepsWhatWasChanged)
{
    AudioPluginAudioProcessorEditor editor (processor);
    editor.openOptionsWindow();
    auto& panel = editor.getOptionsPanel();

    // Every change is in force as it is made; no button may suggest that closing undoes it.
    juce::StringArray shownButtons;
    // Gathers the labels of visible buttons that are direct children of the panel; a hidden button
    // does not count.
    for (auto* child : panel.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isVisible())
            shownButtons.add (button->getButtonText());
    EXPECT_FALSE (shownButtons.contains ("Cancel")) << shownButtons.joinIntoString (", ");
    // Also guards the check above, which an empty list of buttons would pass.
    EXPECT_TRUE (shownButtons.contains ("Done"));
    EXPECT_TRUE (panel.doneButton.getTooltip().contains ("as you make them"));

    // The second argument asks for the change callback, so this acts like a user's click and
    // reaches the processor.
    panel.sustainSegments.setSelectedIndex (1, true);
    panel.doneButton.triggerClick();
    // Lets the posted click on Done run; until then the window is still open.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (editor.getOptionsWindow(), nullptr);
    EXPECT_TRUE (processor.sustainEnabled.load());
}

TEST_F (EditorOptionsTest, GlowAmountIsStoredClampedInPrefsAndWidgets)
{
    AudioPluginAudioProcessorEditor editor (processor);
    // The handler works without an open window, and the prefs file can be read directly afterwards
    // because it is written within the call.
    editor.getOptionsPanel().onGlowAmountChanged (3.0f);

    const auto prefs = juce::XmlDocument::parse (ProcessorState::getPrefsFile());
    ASSERT_NE (prefs, nullptr);
    EXPECT_DOUBLE_EQ (prefs->getDoubleAttribute ("glowAmount"), 2.0);

    // A new processor reads back what the widgets were given.
    AudioPluginAudioProcessor next;
    // No state is handed to this processor, so 2.0 can only come from the prefs file that its
    // constructor reads. The file must hold the clamped amount, not the 3.0 that was asked for.
    EXPECT_FLOAT_EQ (next.glowAmount, 2.0f);
}

TEST_F (EditorOptionsTest, SustainSwitchesInPanelAndStatusBarAgree)
{
    AudioPluginAudioProcessorEditor editor (processor);
    auto& panel = editor.getOptionsPanel();
    auto& sustainButton = editor.getStatusBar().getSustainButton();

    // From the panel: the processor and the status bar follow; the panel's switch was the source and stays.
    panel.sustainSegments.setSelectedIndex (1, true);
    EXPECT_TRUE (processor.sustainEnabled.load());
    // The accent style is how the status bar button shows that sustain is on.
    EXPECT_EQ (sustainButton.getStyle(), buttonStyleAccent);

    // From the status bar's own button: the panel's switch moves with it.
    sustainButton.onClick();
    EXPECT_FALSE (processor.sustainEnabled.load());
    EXPECT_EQ (panel.sustainSegments.getSelectedIndex(), 0);
    EXPECT_NE (sustainButton.getStyle(), buttonStyleAccent);
    sustainButton.onClick();
    EXPECT_TRUE (processor.sustainEnabled.load());
    EXPECT_EQ (panel.sustainSegments.getSelectedIndex(), 1);
    // Sustain is not part of the layout, so switching it from either side must not mark the layout
    // as changed.
    EXPECT_FALSE (editor.isLayoutDirty());
}

TEST_F (EditorOptionsTest, SourceRowsStartTheCaptureAndAFailedStartAsksForPermissionOnce)
{
    auto p = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    auto devices = std::make_shared<FakeAudioDevices::Registry>();
    // The first input carries an error text and refuses to start; the second has just a name and
    // opens normally.
    devices->inputs = { { "Busy mic", 48000.0, 0, 2, "Device busy" }, { "Line in" } };
    p->inputTap.addDeviceType (FakeAudioDevices::makeType (devices));
    p->prepareToPlay (sampleRate, blockSize);
    {
        AudioPluginAudioProcessorEditor editor (*p);
        editor.setSize (1100, 740);
        auto& panel = editor.getOptionsPanel();

        // The device is chosen while the source is still off, so the choice opens nothing yet;
        // enabling the source is what tries to start it.
        panel.onInputDeviceChanged ("Busy mic");
        panel.onSourceEnabledChanged (CaptureMixer::inputSlot, true);
        // A failed start must leave the source off, so the mixer does not count an input that
        // delivers nothing.
        EXPECT_FALSE (p->captureMixer.isActive (CaptureMixer::inputSlot));
        EXPECT_FALSE (editor.getPromptDialog().isVisible());
        // The handler only notes the failure; the prompt appears on the editor's next timer tick.
        // The test calls the tick itself instead of waiting for the timer.
        editor.timerCallback();
        EXPECT_TRUE (editor.getPromptDialog().isVisible());
        editor.getPromptDialog().dismiss();
        // A further tick after dismissing must stay quiet. If the noted failure were not cleared
        // when the prompt is shown, the dialog would return with each tick.
        editor.timerCallback();
        EXPECT_FALSE (editor.getPromptDialog().isVisible());

        panel.onInputDeviceChanged ("Line in");
        panel.onSourceEnabledChanged (CaptureMixer::inputSlot, true);
        EXPECT_TRUE (p->captureMixer.isActive (CaptureMixer::inputSlot));
        EXPECT_TRUE (p->inputTap.isDeviceOpen());
        // Guards the dereference that follows. The name shows that the newly chosen device was
        // opened and not the earlier one that failed.
        ASSERT_NE (devices->current, nullptr);
        EXPECT_EQ (devices->current->getName(), "Line in");

        panel.onSourceGainChanged (CaptureMixer::inputSlot, 0.25f);
        EXPECT_FLOAT_EQ (p->captureMixer.getGain (CaptureMixer::inputSlot), 0.25f);
        panel.onSourceEnabledChanged (CaptureMixer::inputSlot, false);
        EXPECT_FALSE (p->captureMixer.isActive (CaptureMixer::inputSlot));
        // Switching the source off also closes the device, so the input is not held open while
        // nothing uses it.
        EXPECT_FALSE (p->inputTap.isDeviceOpen());
        editor.timerCallback();
        // A start that succeeds and a normal stop are not failures, so no prompt may follow them.
        EXPECT_FALSE (editor.getPromptDialog().isVisible());
    }
    // Runs after the inner scope has destroyed the editor, which refers to this processor.
    p->releaseResources();
}

TEST_F (EditorOptionsTest, AccentNeitherPresetNorSavedIsSavedWhenTheWindowOpens)
{
    AudioPluginAudioProcessorEditor editor (processor);
    // After the editor read its layout, which carries an accent of its own.
    processor.accentColour = 0xFF123456u;
    // The saved list holds a different colour, so the accent in use is missing from it and has to
    // be added.
    processor.savedAccents = { 0xFFABCDEFu };
    // Removed so that finding the file later proves that opening the window wrote it.
    ProcessorState::getPrefsFile().deleteFile();
    editor.openOptionsWindow();

    // The accent in use goes to the front and the colours saved before it are kept behind it.
    EXPECT_EQ (processor.savedAccents, (std::vector<juce::uint32> { 0xFF123456u, 0xFFABCDEFu }));
    EXPECT_TRUE (ProcessorState::getPrefsFile().existsAsFile());
    editor.closeOptionsWindow();
}

TEST_F (EditorOptionsTest, DestroyingTheEditorWithTheWindowOpenClosesIt)
{
    {
        AudioPluginAudioProcessorEditor editor (processor);
        editor.openOptionsWindow();
        EXPECT_EQ (countOptionsWindows(), 1);
    }
    EXPECT_EQ (countOptionsWindows(), 0);
    // The processor outlives the editor, so the destructor has to empty this callback; otherwise a
    // late notice would call into an editor that no longer exists.
    EXPECT_FALSE (processor.autoUpdater.onUpdateFound);
}

TEST_F (EditorOptionsTest, HidingTheStatusBarGivesItsRoomToTheCanvas)
{
    AudioPluginAudioProcessorEditor editor (processor);
    const auto before = editor.getCanvas()->getHeight();

    editor.getOptionsPanel().onStatusBarVisibleChanged (false);
    // The canvas grows by exactly the height of the bar, and within the call: the handler lays the
    // editor out again itself, without a resize or a message loop.
    EXPECT_EQ (editor.getCanvas()->getHeight(), before + EditorLayout::statusBarHeight);

    editor.getOptionsPanel().onStatusBarVisibleChanged (true);
    // Returning to the exact starting height shows that hiding and showing the bar leaves no
    // offset behind.
    EXPECT_EQ (editor.getCanvas()->getHeight(), before);
}
