// The header's plug-in, instrument, MIDI input, audio output and More menus, walked as built, and
// their result handlers; the header buttons they keep in step.

#include "editor/StandaloneHooks.h"
#include "engine/hosting/LoadingMarker.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/FakeMidiOutputs.h"
#include "tests/support/FakePluginFormat.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/SfzFixtures.h"
#include "tests/support/StandaloneSession.h"

using namespace EditorTest;

namespace
{
    // One menu item cut down to the four properties compared here, so a whole expected menu can be
    // written as a braced list and checked with a single EXPECT_EQ. Other properties of an item,
    // such as its colour or shortcut, are not captured, and a change in them goes unnoticed.
    struct Row
    {
        int id;
        juce::String text;
        bool enabled, ticked;

        // Menus are compared through this, so a field added to Row counts only once it is compared
        // here too.
        bool operator== (const Row& o) const { return id == o.id && text == o.text && enabled == o.enabled && ticked == o.ticked; }
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // Row; without it a failed comparison prints raw bytes. The flags come out as two digits,
    // enabled first: 10 "Internal synth" 10 is an enabled item without a tick.
    void PrintTo (const Row& r, std::ostream* os) { *os << r.id << " \"" << r.text << "\" " << r.enabled << r.ticked; }

    // rowsOf puts this same value in for each separator it meets, so expected lists can name it
    // and a separator can never be mistaken for an item.
    const Row separator { 0, "---", false, false };

    // Flattens a menu into rows in display order. The iterator does not descend into submenus by
    // default, so a submenu would show up as its parent item alone.
    std::vector<Row> rowsOf (const juce::PopupMenu& menu)
    {
        std::vector<Row> rows;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                rows.push_back (separator);
            else
                rows.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
        }
        return rows;
    }

    // The hook's lambda captures nothing and reads the manager through this global instead. It
    // only points at what the fixture's manager member owns, so the two are set together and
    // cleared together.
    juce::AudioDeviceManager* testManager = nullptr;

    // The editor is a member apart from the processor, so a test can close it, change the
    // processor's state and open another one that starts from that state.
    struct EditorSourceMenusTest : EditorFixture
    {
        // The base runs first because the lines after it use the processor. The loading marker is
        // deleted so that one left on disk by an earlier run cannot influence this test.
        void SetUp() override
        {
            EditorFixture::SetUp();
            LoadingMarker::getFile().deleteFile();
            // The format manager takes ownership of the format; the pointer kept in the fixture is
            // for setting behaviours and must not be deleted.
            format = new FakePlugins::Format();
            processor.externalInstrument.getFormatManager().addFormat (format);
            processor.hardwareMidiOut.setBackend (midiOutputs);
            // Tests choose this output by its id, "port-9", while menus and buttons are expected
            // to show its name, "Desk Synth".
            midiOutputs->plug ("Desk Synth", "port-9");
        }

        // Takes things down from the user to the used: the editor first, since it works on the
        // processor and the device manager, then the hook, the manager and at last the base
        // fixture.
        void TearDown() override
        {
            editor.reset();
            // No instrument stays installed for the tests that follow, whatever a test left.
            SampledInstrument::instrumentFolders().getLast().deleteRecursively();
            // The hook is global and would outlive the test. It is cleared before the manager is
            // destroyed, so that nobody can fetch a dangling pointer through it, and so that tests
            // of the plug-in build find it null.
            getStandaloneDeviceManager = nullptr;
            // The manager is null in tests that never asked for one and in the JACK test, which
            // destroys its own.
            if (manager != nullptr)
                manager->closeAudioDevice();
            manager.reset();
            testManager = nullptr;
            EditorFixture::TearDown();
        }

        // The new editor is constructed before the assignment destroys the old one, so a test that
        // opens a second editor resets the member first; otherwise two would be attached to the
        // processor for a moment. The default width leaves the header room for its source
        // controls, 300 does not.
        AudioPluginAudioProcessorEditor& open (int width = 1100)
        {
            editor = std::make_unique<AudioPluginAudioProcessorEditor> (processor);
            editor->setSize (width, 740);
            return *editor;
        }

        // The standalone's device manager, on the fake device type with "Out A" open.
        void useStandaloneManager()
        {
            // Called before open() in the tests here, so that the editor finds the hook in place
            // from its construction on.
            manager = std::make_unique<juce::AudioDeviceManager>();
            auto outputs = std::make_shared<FakeAudioDevices::Registry>();
            outputs->outputs = { "Out A", "Out B", "Out C" };
            manager->addAudioDeviceType (FakeAudioDevices::makeType (outputs));
            // The type has to be current before a setup is applied, because "Out A" is looked up
            // among the outputs of the current type.
            manager->setCurrentAudioDeviceType (FakeAudioDevices::fakeTypeName, true);
            // The present setup is read, changed in one field and applied, which leaves its other
            // settings as they are.
            auto setup = manager->getAudioDeviceSetup();
            setup.outputDeviceName = "Out A";
            manager->setAudioDeviceSetup (setup, true);
            testManager = manager.get();
            getStandaloneDeviceManager = [] { return testManager; };
        }

        // Only puts a description on the known list, as a scan would; no instance is created.
        // Tests that do this with an editor already open call refreshPluginList() afterwards.
        juce::PluginDescription addPlugin (const juce::String& name)
        {
            const auto d = FakePlugins::describe (name);
            processor.externalInstrument.getKnownPluginList().addType (d);
            return d;
        }

        // Owned by the processor's format manager, null until SetUp.
        FakePlugins::Format* format = nullptr;
        // Shared with the processor's MIDI output as its backend, and kept here so that tests can
        // plug in further ports and read which one was opened last.
        std::shared_ptr<FakeMidiOutputs> midiOutputs = std::make_shared<FakeMidiOutputs>();
        // Stays null unless a test plays the standalone.
        std::unique_ptr<juce::AudioDeviceManager> manager;
        // Declared last, so it is destroyed before the manager and the fake outputs even if
        // TearDown did not run to its end.
        std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
    };
}

// Takes one editor through the states of the list: empty, scanning, scanned, loaded, and internal
// synth. Ids 1 to 4 are placeholders and actions, 10 and 11 the sound source, and plug-ins count
// up from 100 by their index in the list.
TEST_F (EditorSourceMenusTest, ThePluginMenuShowsTheListTheLoadedPluginTheScanAndItsPlaceholders)
{
    auto& e = open();
    // Mode 1 is the external plug-in. In mode 0 the menu ends after its two mode items, as the
    // last check shows.
    e.setPluginMode (1);

    EXPECT_EQ (rowsOf (e.createPluginMenu ({})), (std::vector<Row> {
        { 10, "Internal synth", true, false }, { 11, "External plugin", true, true }, separator,
        { 1, "No plugins found", false, false }, separator,
        { 2, "Open plugin editor", false, false }, separator,
        { 3, "Rescan plugins...", true, false }, { 4, "Scan all plugins (thorough)...", true, false } }));

    // While a scan runs, the rescan item turns into a disabled progress line, and both the
    // thorough scan and the "No plugins found" placeholder disappear.
    e.handleScanProgress (3, 20);
    EXPECT_EQ (rowsOf (e.createPluginMenu ({})), (std::vector<Row> {
        { 10, "Internal synth", true, false }, { 11, "External plugin", true, true }, separator,
        { 2, "Open plugin editor", false, false }, separator, { 3, "Scanning 3/20...", false, false } }));
    EXPECT_EQ (e.getScanButton().getButtonText(), juce::String ("3/20"));
    EXPECT_FALSE (e.getScanButton().isEnabled());

    // A count equal to the total means the scan is over: 20 of 20 gives the button its name back
    // and enables it again.
    e.handleScanProgress (20, 20);
    EXPECT_EQ (e.getScanButton().getButtonText(), juce::String ("Scan"));
    EXPECT_TRUE (e.getScanButton().isEnabled());

    addPlugin ("Alpha");
    addPlugin ("Beta");
    e.refreshPluginList();
    // The order of this list decides the ids: types[0] becomes item 100 and types[1] item 101.
    const auto types = e.getPluginTypes();
    ASSERT_EQ (types.size(), 2);
    // Loaded through the processor and not through the menu, so the button has to follow a change
    // it did not start. The load finishes asynchronously, hence the pumping before anything is
    // checked.
    processor.externalInstrument.loadPlugin (types[0]);
    ASSERT_TRUE (FakePlugins::pumpUntil ([this] { return processor.externalInstrument.hasLoadedPlugin(); }));
    EXPECT_EQ (e.getPluginButton().getButtonText(), types[0].name);

    EXPECT_EQ (rowsOf (e.createPluginMenu (types)), (std::vector<Row> {
        { 10, "Internal synth", true, false }, { 11, "External plugin", true, true }, separator,
        { 100, types[0].name, true, true }, { 101, types[1].name, true, false }, separator,
        { 2, "Open plugin editor", true, false }, separator,
        { 3, "Rescan plugins...", true, false }, { 4, "Scan all plugins (thorough)...", true, false } }));

    e.setPluginMode (0);
    EXPECT_EQ (rowsOf (e.createPluginMenu (e.getPluginTypes())), (std::vector<Row> {
        { 10, "Internal synth", true, true }, { 11, "External plugin", true, false } }));
}

// A result id is an index into the list the menu was built from, so the handler is given that list
// and must not look the id up in the editor's current one.
TEST_F (EditorSourceMenusTest, APluginChosenFromTheMenuIsTheOneTheMenuShowedEvenAfterTheListChanged)
{
    addPlugin ("Alpha");
    addPlugin ("Beta");
    auto& e = open();
    const auto shown = e.getPluginTypes();
    ASSERT_EQ (shown.size(), 2);

    // A scan ends while the menu is open and the list is now another one.
    processor.externalInstrument.getKnownPluginList().clear();
    addPlugin ("Gamma");
    e.refreshPluginList();
    ASSERT_EQ (e.getPluginTypes()[0].name, juce::String ("Gamma"));

    // 101 stands for index 1 of the shown list. The editor's own list now holds Gamma alone, so
    // looking there would find nothing at that index.
    e.handlePluginMenuResult (101, shown);
    ASSERT_TRUE (FakePlugins::pumpUntil ([this] { return processor.externalInstrument.hasLoadedPlugin(); }));
    EXPECT_EQ (processor.externalInstrument.getLoadedPluginName(), shown[1].name);

    // 102 is index 2 of a list of two. The pump afterwards gives a load started by mistake the
    // chance to show itself before the name is checked again.
    e.handlePluginMenuResult (102, shown); // beyond what was shown: nothing
    FakePlugins::pump();
    EXPECT_EQ (processor.externalInstrument.getLoadedPluginName(), shown[1].name);
}

TEST_F (EditorSourceMenusTest, TheModeItemsSetTheSoundSourceAndAChosenHardwareOutputIsKept)
{
    // stored and outputId are what the processor holds before the editor opens. A menuId of 0
    // means that nothing is chosen, so the case checks only what opening the editor does to the
    // stored source.
    struct Case { const char* what; int stored; const char* outputId; int menuId; int expectedSource; int expectedMode; };
    const Case cases[] = {
        { "external plugin", SoundSource::internalInstrument, "", 11, SoundSource::hostedPlugin, 1 },
        { "internal synth", SoundSource::hostedPlugin, "", 10, SoundSource::internalInstrument, 0 },
        { "stored MIDI out without a device", SoundSource::hardwareMidiOut, "", 0, SoundSource::internalInstrument, 0 },
        { "stored MIDI out with its device", SoundSource::hardwareMidiOut, "port-9", 0, SoundSource::hardwareMidiOut, 0 },
        { "external plugin over MIDI out", SoundSource::hardwareMidiOut, "port-9", 11, SoundSource::hostedPlugin, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Closed before the stored values change, so that each case is decided by a newly opened
        // editor and the previous one cannot react to them.
        editor.reset();
        processor.soundSource = c.stored;
        processor.hardwareMidiOutId = c.outputId;
        auto& e = open();
        // The mode items need no plug-in list, so an empty one is passed.
        if (c.menuId != 0)
            e.handlePluginMenuResult (c.menuId, {});

        EXPECT_EQ (processor.soundSource.load(), c.expectedSource);
        EXPECT_EQ (e.getPluginMode(), c.expectedMode);
    }
}

TEST_F (EditorSourceMenusTest, TheInstrumentMenuOffersTheHardwareOutputOnceOneIsChosen)
{
    auto& e = open();
    const auto instruments = AudioPluginAudioProcessor::listInternalInstruments();
    ASSERT_FALSE (instruments.empty());

    // Builds the menu anew on each call, so it reflects the processor at that moment. Id 5 is the
    // hardware output's item.
    const auto hasMidiOut = [&]
    {
        for (const auto& r : rowsOf (e.createInstrumentMenu (instruments)))
            if (r.id == 5)
                return true;
        return false;
    };
    EXPECT_FALSE (hasMidiOut());

    // Set directly on the processor while the editor is open: the next menu built has to pick it
    // up. The item comes last, shows the name of the port with this id, and has no tick because
    // the output is chosen but does not play yet.
    processor.hardwareMidiOutId = "port-9";
    const auto rows = rowsOf (e.createInstrumentMenu (instruments));
    ASSERT_FALSE (rows.empty());
    EXPECT_EQ (rows.back(), (Row { 5, "MIDI out: Desk Synth", true, false }));

    // Choosing the item is what makes the hardware output the sound source and opens the port;
    // until then only its id was stored.
    e.handleInstrumentMenuResult (5, instruments);
    EXPECT_EQ (processor.soundSource.load(), (int) SoundSource::hardwareMidiOut);
    EXPECT_TRUE (processor.hardwareMidiOut.isOpen());
    EXPECT_EQ (e.getInstrumentButton().getButtonText(), juce::String ("MIDI out: Desk Synth"));
    EXPECT_TRUE (rowsOf (e.createInstrumentMenu (instruments)).back().ticked);

    // 100 is the first instrument of the list, so the sound goes back from the hardware output to
    // instruments[0] and the button takes its name.
    e.handleInstrumentMenuResult (100, instruments);
    EXPECT_EQ (processor.soundSource.load(), (int) SoundSource::internalInstrument);
    EXPECT_EQ (processor.internalInstrument.get(), instruments[0].id);
    EXPECT_EQ (e.getInstrumentButton().getButtonText(), instruments[0].name);
}

TEST_F (EditorSourceMenusTest, ChoosingAnotherMidiOutInTheOptionsMovesTheSoundAndTheButton)
{
    // A second port, so that a move from one open output to another can be told from merely
    // opening one.
    midiOutputs->plug ("Stage Piano", "port-3");
    processor.hardwareMidiOutId = "port-9";
    auto& e = open();
    const auto instruments = AudioPluginAudioProcessor::listInternalInstruments();
    e.handleInstrumentMenuResult (5, instruments);
    ASSERT_EQ (e.getInstrumentButton().getButtonText(), juce::String ("MIDI out: Desk Synth"));

    // The panel's callback is called directly, as if the choice had been made there. lastOpened
    // shows that the new port was really opened and that more than the stored id and the button's
    // text changed.
    e.getOptionsPanel().onHardwareMidiOutChanged ("port-3");
    EXPECT_EQ (midiOutputs->lastOpened, "port-3");
    EXPECT_TRUE (processor.hardwareMidiOut.isOpen());
    EXPECT_EQ (processor.hardwareMidiOutId, "port-3");
    EXPECT_EQ (e.getInstrumentButton().getButtonText(), juce::String ("MIDI out: Stage Piano"));
}

TEST_F (EditorSourceMenusTest, InThePluginBuildTheDeviceMenusAndButtonsSayTheHostDecides)
{
    FakeAudioDevices::MidiInputs inputs;
    inputs.devices.add ({ "Keys", "keys-1" });
    auto vst3 = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    // The hook is global, so a manager left behind by another test would turn this editor into a
    // standalone one and make the checks below meaningless.
    ASSERT_EQ (getStandaloneDeviceManager, nullptr);
    // Declared after its processor, so it is destroyed before it.
    AudioPluginAudioProcessorEditor e (*vst3);
    e.setSize (1100, 740);

    // Without a device manager an input is still listed, but disabled and without a tick; with no
    // inputs a single disabled placeholder with id 1 takes their place.
    EXPECT_EQ (rowsOf (e.createMidiInputMenu (inputs.devices, nullptr)), (std::vector<Row> { { 100, "Keys", false, false } }));
    EXPECT_EQ (rowsOf (e.createMidiInputMenu ({}, nullptr)), (std::vector<Row> { { 1, "No MIDI inputs", false, false } }));
    EXPECT_EQ (rowsOf (e.createAudioDeviceMenu (nullptr)),
               (std::vector<Row> { { 1, "Audio device is managed by the host", false, false } }));
    EXPECT_EQ (e.getMidiInButton().getButtonText(), juce::String ("MIDI in"));
    EXPECT_EQ (e.getAudioButton().getButtonText(), juce::String ("Audio"));

    const auto more = rowsOf (e.createMoreMenu ({}, {}, nullptr));
    EXPECT_EQ (more, (std::vector<Row> { { 2, "Settings...", true, false } })); // no full screen in a host
}

TEST_F (EditorSourceMenusTest, TheMidiInputsOfTheStandaloneAreTickedToggledAndCountedOnTheButton)
{
    FakeAudioDevices::MidiInputs inputs;
    inputs.devices.add ({ "Keys", "keys-1" });
    inputs.devices.add ({ "Pads", "pads-2" });
    useStandaloneManager();
    auto& e = open();

    // The steps build on each other: each choice toggles one input on top of what the earlier
    // steps left. The button shows a plain label for no open input, the input's name for one, and
    // the number for more.
    struct Step { int menuId; const char* buttonText; bool keysTicked, padsTicked; };
    // Pads is switched on by 101, Keys joins it by 100, the second 101 takes Pads away and leaves
    // "Keys", and the second 100 returns to the plain label.
    const Step steps[] = {
        { 0, "MIDI in", false, false },
        { 101, "Pads", false, true },
        { 100, "2 MIDI in", true, true },
        { 101, "Keys", true, false },
        { 100, "MIDI in", false, false },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.buttonText);
        if (s.menuId != 0)
            e.handleMidiInputMenuResult (s.menuId, inputs.devices, manager.get());

        EXPECT_EQ (e.getMidiInButton().getButtonText(), juce::String (s.buttonText));
        EXPECT_EQ (rowsOf (e.createMidiInputMenu (inputs.devices, manager.get())),
                   (std::vector<Row> { { 100, "Keys", true, s.keysTicked }, { 101, "Pads", true, s.padsTicked } }));
    }
}

TEST_F (EditorSourceMenusTest, TheAudioMenuListsTheCurrentTypesOutputsAndSwitchesTheOutputDevice)
{
    useStandaloneManager();
    auto& e = open();
    EXPECT_EQ (e.getAudioButton().getButtonText(), juce::String ("Out A"));

    EXPECT_EQ (rowsOf (e.createAudioDeviceMenu (manager.get())),
               (std::vector<Row> { { 100, "Out A", true, true }, { 101, "Out B", true, false }, { 102, "Out C", true, false } }));

    // 102 is index 2 of the outputs, "Out C". Both the manager's setup and the button's text have
    // to follow.
    e.handleAudioDeviceMenuResult (102, manager.get());
    EXPECT_EQ (manager->getAudioDeviceSetup().outputDeviceName, juce::String ("Out C"));
    EXPECT_EQ (e.getAudioButton().getButtonText(), juce::String ("Out C"));

    // Index 3 lies past the three outputs, so the choice is ignored and the open device stays.
    e.handleAudioDeviceMenuResult (103, manager.get()); // no such device any more
    EXPECT_EQ (manager->getAudioDeviceSetup().outputDeviceName, juce::String ("Out C"));
}

TEST_F (EditorSourceMenusTest, TheMoreMenuCarriesTheSourceControlsOnlyWhenTheHeaderHasNoRoomForThem)
{
    useStandaloneManager();
    addPlugin ("Alpha");
    auto& wide = open (1100);
    wide.setPluginMode (1);
    EXPECT_EQ (rowsOf (wide.createMoreMenu (wide.getPluginTypes(), {}, manager.get())),
               (std::vector<Row> { { 2, "Settings...", true, false } }));

    // The wide editor is destroyed here, so the reference to it must not be used any more.
    editor.reset();
    auto& narrow = open (300);
    // The rows below depend on this layout, so the test stops if a width of 300 no longer leads to
    // it.
    ASSERT_EQ (narrow.getSourceMode(), 2);
    narrow.setPluginMode (1);
    // The source items have ids of their own in this menu, 20 and 21 for the modes and 30 to 32
    // for the plug-in actions, because 1 and 2 already mean full screen and settings here.
    // Plug-ins keep counting from 100.
    EXPECT_EQ (rowsOf (narrow.createMoreMenu (narrow.getPluginTypes(), {}, manager.get())), (std::vector<Row> {
        { 2, "Settings...", true, false }, separator,
        { 20, "Internal synth", true, false }, { 21, "External plugin", true, true }, separator,
        { 100, "Alpha", true, false }, separator, { 30, "Open plugin editor", false, false }, separator,
        { 31, "Rescan plugins...", true, false }, { 32, "Scan all plugins (thorough)...", true, false } }));

    narrow.handleMoreMenuResult (20, {}, {}, manager.get());
    EXPECT_EQ (processor.soundSource.load(), (int) SoundSource::internalInstrument);

    // Sets the layout between the two directly, without looking for a width that produces it.
    // There the menu carries the audio outputs, numbered from 300, and no plug-in items.
    narrow.setSourceMode (1);
    EXPECT_EQ (rowsOf (narrow.createMoreMenu ({}, {}, manager.get())), (std::vector<Row> {
        { 2, "Settings...", true, false }, separator,
        { 300, "Out A", true, true }, { 301, "Out B", true, false }, { 302, "Out C", true, false } }));

    // 301 is index 1 of the outputs, "Out B".
    narrow.handleMoreMenuResult (301, {}, {}, manager.get());
    EXPECT_EQ (manager->getAudioDeviceSetup().outputDeviceName, juce::String ("Out B"));
}

TEST_F (EditorSourceMenusTest, OnJacksDummyServerTheAudioMenuTicksTheOutputTheManagerOpened)
{
    // Needs a real JACK server, so a machine without one skips the test instead of failing it.
    if (! StandaloneTesting::haveTool ("jackd"))
        GTEST_SKIP() << "jackd is not installed";

    StandaloneTesting::StandaloneSession servers;
    ASSERT_TRUE (servers.startServers());
    ASSERT_TRUE (servers.jackPid.isNotEmpty());
    ::setenv ("JACK_DEFAULT_SERVER", servers.jackName.toRawUTF8(), 1);

    // Created only after JACK_DEFAULT_SERVER is set, because the JACK library reads the variable
    // when a client connects; earlier, it could reach the user's own server.
    manager = std::make_unique<juce::AudioDeviceManager>();
    // No inputs, two outputs, no saved settings and no fallback to a default device, so the only
    // device this test counts on is the JACK one selected next.
    manager->initialise (0, 2, nullptr, false, {}, nullptr);
    manager->setCurrentAudioDeviceType ("JACK", true);
    ASSERT_NE (manager->getCurrentAudioDevice(), nullptr) << "no JACK device opened";
    testManager = manager.get();
    getStandaloneDeviceManager = [] { return testManager; };

    // The name comes from the server and cannot be written down in advance, so the manager's own
    // answer is what the button and the menu are measured against.
    const auto output = manager->getAudioDeviceSetup().outputDeviceName;
    ASSERT_TRUE (output.isNotEmpty());
    auto& e = open();
    EXPECT_EQ (e.getAudioButton().getButtonText(), output);

    bool ticked = false;
    // Looks for one row that has the tick, the name and an id from 100 up; the id rules out a
    // placeholder.
    for (const auto& row : rowsOf (e.createAudioDeviceMenu (manager.get())))
        ticked = ticked || (row.ticked && row.text == output && row.id >= 100);
    EXPECT_TRUE (ticked);

    // Closed here and not left to TearDown, which runs only after the test body has ended and its
    // server session has been destroyed. The device has to be closed while its server is still
    // running.
    editor.reset();
    manager->closeAudioDevice();
    manager.reset();
    ::unsetenv ("JACK_DEFAULT_SERVER");
}

TEST_F (EditorSourceMenusTest, TheMoreMenuOffersFullScreenOnlyInTheStandalone)
{
    // The wrapper type alone makes the difference: both cases pass a null device manager, and only
    // the standalone gets the full screen item.
    struct Case { juce::AudioProcessor::WrapperType type; std::vector<Row> rows; };
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_Standalone, { { 1, "Full screen", true, false }, { 2, "Settings...", true, false } } },
        { juce::AudioProcessor::wrapperType_VST3, { { 2, "Settings...", true, false } } },
    };

    for (const auto& c : cases)
    {
        auto p = ProcessorTestSupport::makeProcessor (c.type);
        AudioPluginAudioProcessorEditor e (*p);
        e.setSize (1100, 740);
        EXPECT_EQ (rowsOf (e.createMoreMenu ({}, {}, nullptr)), c.rows);

        // "Settings..." opens the options window in both builds.
        e.handleMoreMenuResult (c.rows.back().id, {}, {}, nullptr);
        EXPECT_NE (e.getOptionsWindow(), nullptr);
        // Closed before the editor and its processor are destroyed at the end of this round.
        e.closeOptionsWindow();
    }
}

TEST_F (EditorSourceMenusTest, AFailedLoadIsToldAndTheHeaderShowsThatNothingIsLoaded)
{
    addPlugin ("Alpha");
    // The fake format will refuse to create this plug-in, although it is on the list and can be
    // chosen like any other.
    format->behaviours["Broken"] = { .failCreation = true };
    addPlugin ("Broken");

    // Before any editor (a restore at start-up): told once the editor is there.
    juce::XmlElement saved (ExternalInstrument::stateTag);
    // The parent element takes ownership of its child, hence the release().
    saved.addChildElement (FakePlugins::describe ("NotHere").createXml().release());
    // NotHere was never added to the known list, so the restore fails for want of a description
    // and not because the format refused it.
    processor.externalInstrument.restoreFromXml (saved, 48000.0, 512);

    // The restore is retried once the plug-in list has been read, which takes its time under a sanitizer.
    auto& e = open();
    // The result of the wait is not checked, because the comparison after it fails with the actual
    // text, which tells more than a timeout would.
    FakePlugins::pumpUntil ([&e] { return e.getRecordOverlay().getToast().getText().isNotEmpty(); });
    EXPECT_EQ (e.getRecordOverlay().getToast().getText(),
               juce::String ("Could not restore \"NotHere\" (/fake/NotHere.vst3): it is not in the scanned plugin list"));
    EXPECT_EQ (e.getPluginButton().getButtonText(), juce::String ("Select plugin"));

    e.setPluginMode (1);
    const auto types = e.getPluginTypes();
    ASSERT_EQ (types.size(), 2);
    // 100 is Alpha. It has to be loaded and shown first, so that the failure further down has
    // something to take away.
    e.handlePluginMenuResult (100, types);
    ASSERT_TRUE (FakePlugins::pumpUntil ([this] { return processor.externalInstrument.hasLoadedPlugin(); }));
    ASSERT_EQ (e.getPluginButton().getButtonText(), juce::String ("Alpha"));
    ASSERT_TRUE (e.getOpenPluginButton().isEnabled());

    // The old plug-in goes before the new one fails: nothing is loaded, and everything says so.
    e.handlePluginMenuResult (101, types);
    // Waits for the name and not just for some text, since the toast may still hold the message of
    // the failed restore.
    FakePlugins::pumpUntil ([&e] { return e.getRecordOverlay().getToast().getText().contains ("Broken"); });
    EXPECT_FALSE (processor.externalInstrument.hasLoadedPlugin());
    EXPECT_EQ (e.getPluginButton().getButtonText(), juce::String ("Select plugin"));
    EXPECT_FALSE (e.getOpenPluginButton().isEnabled());
    // Row 6 comes after two mode items, a separator, two plug-ins and another separator.
    EXPECT_EQ (rowsOf (e.createPluginMenu (e.getPluginTypes()))[6], (Row { 2, "Open plugin editor", false, false }));
    EXPECT_EQ (e.getRecordOverlay().getToast().getText(),
               juce::String ("Could not load \"Broken\" (/fake/Broken.vst3): the fake refused"));
    EXPECT_EQ (e.getRecordOverlay().getToast().getKind(), Toast::Kind::problem);
}

TEST_F (EditorSourceMenusTest, ThePluginMenusListByNameWhateverOrderTheScanFoundAndLeaveOutHarmoluxItself)
{
    // Added out of order on purpose: the menu has to sort them, and the ids have to follow the
    // sorted order.
    for (const auto* name : { "zeta", "Alpha", "beta" })
        addPlugin (name);
    // Stands for this program's own entry in the scanned list; the description carries its maker
    // as well as its name.
    auto own = FakePlugins::describe ("Harmolux");
    own.manufacturerName = "Quenbrook";
    processor.externalInstrument.getKnownPluginList().addType (own);

    auto& e = open();
    e.setPluginMode (1);
    const auto types = e.getPluginTypes();
    const auto rows = rowsOf (e.createPluginMenu (types));
    ASSERT_GE (rows.size(), 6u);
    EXPECT_EQ (rows[3], (Row { 100, "Alpha", true, false }));
    EXPECT_EQ (rows[4], (Row { 101, "beta", true, false }));
    EXPECT_EQ (rows[5], (Row { 102, "zeta", true, false }));
    // A separator directly after the third plug-in shows that the fourth entry added was left out.
    EXPECT_EQ (rows[6], separator);

    // 101 is the second name in sorted order, "beta", although it was added third. Menu and
    // handler must therefore share the sorted list.
    e.handlePluginMenuResult (101, types);
    ASSERT_TRUE (FakePlugins::pumpUntil ([this] { return processor.externalInstrument.hasLoadedPlugin(); }));
    EXPECT_EQ (processor.externalInstrument.getLoadedPluginName(), juce::String ("beta"));
}

TEST_F (EditorSourceMenusTest, PluginsThatDidNotAnswerTheScannerAreListedAsNotRespondingAndCannotBeChosen)
{
    // A list from an earlier run: Frozen Keys was described once, then timed out in a later scan;
    // nothing is known of Silent.vst3 but that it timed out; Crashed.vst3 took its scanner down.
    const auto writeList = [this] (bool withAlpha)
    {
        // A list of its own, written to the file and read back, so that the processor gets these
        // entries the way it does at start-up.
        juce::KnownPluginList list;
        if (withAlpha)
            list.addType (FakePlugins::describe ("Alpha"));
        // The description stays on the list beside the blacklist entry for the same file, which is
        // how the menu can show the plug-in's name. Silent.vst3 has no description and appears
        // under its file name.
        auto frozen = FakePlugins::describe ("Frozen Keys");
        frozen.fileOrIdentifier = "/fake/Frozen.vst3";
        list.addType (frozen);
        const juce::StringArray notResponding { "/fake/Frozen.vst3", "/plugins/Silent.vst3" };
        for (const auto& file : notResponding)
            list.addToBlacklist (file);
        // Blacklisted but not among those that did not respond, so it must get no row in any of
        // the menus below.
        list.addToBlacklist ("/plugins/Crashed.vst3");

        ASSERT_TRUE (PluginListFile::toXml (list, notResponding, true)->writeTo (ExternalInstrument::getPluginListFile()));
        processor.externalInstrument.loadKnownPluginList();
    };

    // Both rows share id 6 and are disabled: they inform and cannot be picked.
    const Row frozen { 6, "Frozen Keys (not responding)", false, false };
    const Row silent { 6, "Silent.vst3 (not responding)", false, false };

    // The plug-in menu with these rows between its mode items and "Open plugin editor".
    const auto pluginMenu = [] (const std::vector<Row>& entries)
    {
        std::vector<Row> rows { { 10, "Internal synth", true, false }, { 11, "External plugin", true, true }, separator };
        rows.insert (rows.end(), entries.begin(), entries.end());
        rows.insert (rows.end(), { separator, { 2, "Open plugin editor", false, false }, separator,
                                   { 3, "Rescan plugins...", true, false }, { 4, "Scan all plugins (thorough)...", true, false } });
        return rows;
    };

    writeList (true);
    auto& e = open();
    e.setPluginMode (1);
    // The entries that did not respond come after those that can be loaded and take no number from
    // them, so Alpha is still 100.
    EXPECT_EQ (rowsOf (e.createPluginMenu (e.getPluginTypes())), pluginMenu ({ { 100, "Alpha", true, false }, frozen, silent }));

    // Nothing to load: the list says so, and why the two are missing.
    writeList (false);
    e.refreshPluginList();
    EXPECT_EQ (rowsOf (e.createPluginMenu (e.getPluginTypes())), pluginMenu ({ { 1, "No plugins found", false, false }, frozen, silent }));

    // The More menu of a narrow header lists them with the plug-ins too.
    writeList (true);
    editor.reset();
    auto& narrow = open (300);
    narrow.setPluginMode (1);
    EXPECT_EQ (rowsOf (narrow.createMoreMenu (narrow.getPluginTypes(), {}, nullptr)), (std::vector<Row> {
        { 2, "Settings...", true, false }, separator,
        { 20, "Internal synth", true, false }, { 21, "External plugin", true, true }, separator,
        { 100, "Alpha", true, false }, frozen, silent, separator, { 30, "Open plugin editor", false, false }, separator,
        { 31, "Rescan plugins...", true, false }, { 32, "Scan all plugins (thorough)...", true, false } }));

    // The file lies outside the fixture, and a later test that reads the list would find these
    // entries in it.
    ExternalInstrument::getPluginListFile().deleteFile();
}

//==============================================================================
TEST_F (EditorSourceMenusTest, ButtonAndMenuShowTheInstrumentThatPlaysAndAMissingOneSaysWhereItsFilesGo)
{
    // The last of the instrument folders is the one the user fills; TearDown empties the same one.
    // It starts empty here, so that no instrument is installed.
    const auto userFolder = SampledInstrument::instrumentFolders().getLast();
    userFolder.deleteRecursively();
    // Both variants write the sample and an SFZ file, so the instrument counts as installed either
    // way. The unplayable one refers to missing.wav, which does not exist, and fails only on
    // loading. A second call overwrites the SFZ file and so breaks an installed instrument.
    const auto installCp80 = [&] (bool playable)
    {
        const auto folder = userFolder.getChildFile ("E-Pianos/CP80");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (SfzFixtures::writeSample (folder.getChildFile ("c4.wav"), SfzFixtures::makeSignal (261.6, 4800, 48000.0), 48000.0));
        ASSERT_TRUE (folder.getChildFile ("CP80.sfz").replaceWithText (playable ? "<region> sample=c4.wav key=60\n"
                                                                                : "<region> sample=missing.wav\n"));
    };
    // Waits up to ten seconds for the loader, then runs the message loop for 50 ms so that pending
    // messages reach the editor before its button and menu are checked.
    const auto settle = [this]
    {
        ASSERT_TRUE (processor.sampledInstrument.waitUntilIdle (10000));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    };

    // The rows from the first instrument on (the mode items come first in a narrow header).
    const auto instrumentRows = [] (AudioPluginAudioProcessorEditor& e)
    {
        auto rows = rowsOf (e.createInstrumentMenu (AudioPluginAudioProcessor::listInternalInstruments()));
        while (! rows.empty() && rows.front().id != 100)
            rows.erase (rows.begin());
        return rows;
    };
    // The note and the missing instruments share id 7 and are disabled. The folder is part of the
    // text, so it is built from the path in use.
    const Row folderNote { 7, "Instrument files go in " + userFolder.getFullPathName(), false, false };
    const Row wurlitzer { 7, "Wurlitzer EP200 (not installed)", false, false };
    const Row pianet { 7, "Pianet T (not installed)", false, false };

    // Nothing installed: the stored CP80 cannot play, so the synthesizer does, and both say so.
    ASSERT_EQ (processor.internalInstrument.get(), "cp80");
    auto& e = open();
    EXPECT_EQ (e.getInstrumentButton().getButtonText(), juce::String ("Synth"));
    EXPECT_EQ (instrumentRows (e), (std::vector<Row> { { 100, "Synth", true, true }, separator,
                                                      { 7, "CP80 El. Grand (not installed)", false, false },
                                                      wurlitzer, pianet, folderNote }));

    // Its files arrive while the program runs: offered, but not ticked until it really plays.
    installCp80 (true);
    // The menu is built from a new listing each time, so the CP80 moves from the missing ones up
    // to id 101 without a restart. The tick stays on the instrument that is heard.
    EXPECT_EQ (instrumentRows (e), (std::vector<Row> { { 100, "Synth", true, true }, { 101, "CP80 El. Grand", true, false },
                                                      separator, wurlitzer, pianet, folderNote }));
    EXPECT_EQ (e.getInstrumentButton().getButtonText(), juce::String ("Synth"));

    e.handleInstrumentMenuResult (101, AudioPluginAudioProcessor::listInternalInstruments());
    // Only the beginning is compared, because the button may add something to the name while the
    // samples load; once the loader is idle the text has to match exactly.
    EXPECT_TRUE (e.getInstrumentButton().getButtonText().startsWith ("CP80 El. Grand"));
    settle();
    EXPECT_EQ (e.getInstrumentButton().getButtonText(), juce::String ("CP80 El. Grand"));
    EXPECT_EQ (instrumentRows (e)[0], (Row { 100, "Synth", true, false }));
    EXPECT_EQ (instrumentRows (e)[1], (Row { 101, "CP80 El. Grand", true, true }));

    // A CP80 that does not load leaves the synthesizer playing, and the header does not pretend.
    e.handleInstrumentMenuResult (100, AudioPluginAudioProcessor::listInternalInstruments());
    installCp80 (false);
    e.handleInstrumentMenuResult (101, AudioPluginAudioProcessor::listInternalInstruments());
    settle();
    // The choice is kept although it cannot play: the stored id says what was asked for, the
    // button and the tick say what sounds.
    EXPECT_EQ (processor.internalInstrument.get(), "cp80");
    EXPECT_EQ (e.getInstrumentButton().getButtonText(), juce::String ("Synth"));
    EXPECT_EQ (instrumentRows (e)[0], (Row { 100, "Synth", true, true }));
    EXPECT_EQ (instrumentRows (e)[1], (Row { 101, "CP80 El. Grand", true, false }));

}

TEST_F (EditorSourceMenusTest, TheMidiDotIsGreenOnlyWhileAnInputIsOpen)
{
    FakeAudioDevices::MidiInputs inputs;
    useStandaloneManager();
    auto& e = open();
    auto& bar = e.getStatusBar();
    const juce::Colour green (EditorLayout::sourceDotColour);

    // Both dots, the status bar's and the header button's, say whether an input is open.
    const auto expectOpen = [&] (bool open)
    {
        EXPECT_EQ (bar.isMidiInputOpen(), open);
        EXPECT_EQ (e.getMidiInButton().getDotColour() == green, open);
        e.resized();   // the header's looks are applied again on every layout
        EXPECT_EQ (e.getMidiInButton().getDotColour() == green, open);
    };

    // No device at all: the menu says so and the dots agree.
    EXPECT_EQ (rowsOf (e.createMidiInputMenu (inputs.devices, manager.get())),
               (std::vector<Row> { { 1, "No MIDI inputs", false, false } }));
    expectOpen (false);

    // Plugged in without being opened. The buttons are refreshed by hand, since no timer is waited
    // for here.
    inputs.devices.add ({ "Keys", "keys-1" });
    e.refreshSourceButtons();
    expectOpen (false);   // there, but not open

    // The same id twice: the first choice opens the input, the second closes it.
    e.handleMidiInputMenuResult (100, inputs.devices, manager.get());
    expectOpen (true);
    e.handleMidiInputMenuResult (100, inputs.devices, manager.get());
    expectOpen (false);

    // In a host the notes come from its MIDI track.
    editor.reset();
    // Without this the plug-in editor below would find the standalone's manager, whose inputs are
    // all closed by now.
    getStandaloneDeviceManager = nullptr;
    auto vst3 = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    AudioPluginAudioProcessorEditor plugin (*vst3);
    // With no device manager there is no input to open, so the dot counts as open all the time.
    EXPECT_TRUE (plugin.getStatusBar().isMidiInputOpen());
    EXPECT_EQ (plugin.getMidiInButton().getDotColour(), green);
}

TEST_F (EditorSourceMenusTest, AMidiInputTurnedOffStaysOffAfterARestartWhileNewOnesAreStillEnabled)
{
    FakeAudioDevices::MidiInputs inputs;
    inputs.devices.add ({ "Keys", "keys-1" });
    inputs.devices.add ({ "Pads", "pads-2" });
    useStandaloneManager();

    // The frame timer enables what it sees for the first time every 60 frames.
    const auto tick = [] (AudioPluginAudioProcessorEditor& e)
    {
        // 130 calls are more than two full rounds of 60, so the check runs at least twice wherever
        // the counter stands.
        for (int i = 0; i < 130; ++i)
            e.timerCallback();
    };
    // Copied into a StringArray to compare and print easily. The ids come in alphabetical order,
    // not in the order plugged in: drums-3 is expected before pads-2 although it was added later.
    const auto enabled = [&inputs]
    {
        juce::StringArray ids;
        for (const auto& id : inputs.enabled)
            ids.add (id);
        return ids;
    };

    // Lives outside the block, because it is all that passes from the first run to the next.
    juce::MemoryBlock state;
    {
        // Editor and processor end with this block, as they do when the program quits; the inputs
        // and the manager live on.
        auto first = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        AudioPluginAudioProcessorEditor e (*first);
        tick (e);
        ASSERT_EQ (enabled(), (juce::StringArray { "keys-1", "pads-2" }));
        EXPECT_EQ (e.getMidiInButton().getButtonText(), juce::String ("2 MIDI in"));

        // Off from the header's menu: the timer leaves it off.
        e.handleMidiInputMenuResult (100, inputs.devices, manager.get());
        tick (e);
        EXPECT_EQ (enabled(), juce::StringArray { "pads-2" });
        EXPECT_EQ (first->midiInputsTurnedOff, juce::StringArray { "keys-1" });
        // Saved after the input was turned off, so that the choice is part of the state.
        first->getStateInformation (state);
    }

    // The next start: the manager restored Pads from its settings; Keys stays off, a new
    // device is enabled.
    inputs.enabled = { "pads-2" };
    inputs.devices.add ({ "Drums", "drums-3" });
    auto next = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    // Restored before the editor exists, so the list of inputs turned off is already there when
    // the timer first looks.
    next->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (next->midiInputsTurnedOff, juce::StringArray { "keys-1" });
    AudioPluginAudioProcessorEditor e (*next);
    tick (e);
    EXPECT_EQ (enabled(), (juce::StringArray { "drums-3", "pads-2" }));

    // Turned on again on the Devices page, it is enabled again when it comes back.
    e.getOptionsPanel().onMidiInputEnabledChanged ("keys-1", true);
    EXPECT_TRUE (next->midiInputsTurnedOff.isEmpty());
    // Index 0 is Keys. The tick that follows lets the timer see it missing; without it the input
    // would never count as newly arrived and would not be enabled again.
    inputs.devices.remove (0);
    tick (e);
    inputs.devices.insert (0, { "Keys", "keys-1" });
    tick (e);
    EXPECT_EQ (enabled(), (juce::StringArray { "drums-3", "keys-1", "pads-2" }));

    // Turned off there, it is not enabled when it comes back either.
    e.getOptionsPanel().onMidiInputEnabledChanged ("pads-2", false);
    // Taken out of the enabled set by hand, so that the last check shows only whether the timer
    // puts it back.
    inputs.enabled.erase ("pads-2");
    // Keys was put back at the front, so index 1 is Pads.
    inputs.devices.remove (1);
    tick (e);
    inputs.devices.add ({ "Pads", "pads-2" });
    tick (e);
    EXPECT_EQ (enabled(), (juce::StringArray { "drums-3", "keys-1" }));
}
