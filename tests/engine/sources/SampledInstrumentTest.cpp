#include <gtest/gtest.h>

#include "engine/sources/SampledInstrument.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/Watchdog.h"

#include <array>
#include <memory>
#include <random>
#include <thread>

namespace
{
    // What the fake engine was asked, shared with the test after the engine moved into the instrument.
    struct FakeEngineState
    {
        // Loading: when gated, a load waits for release (polling shouldExit if it honours it).
        std::atomic<bool> gated { false }, honoursExit { true }, loadResult { true }, throwsBadAlloc { false };
        juce::WaitableEvent release { true };
        std::atomic<int> loadsStarted { 0 }, loadsReturned { 0 };
        std::atomic<bool> exitSeen { false };
        std::atomic<int> contentInPlace { 0 }; // how many loaded instruments the engine holds (0 or 1)
        std::function<void()> atLoadEnd; // runs as the file's reading ends, before it is put in place
        std::function<void()> atNumVoices; // runs as each prepare ends

        std::atomic<float> sampleRate { 0.0f };
        std::atomic<int> samplesPerBlock { 0 }, numVoices { 0 };

        // Audio thread only: events since the last clear, and what renderBlock writes.
        struct Event
        {
            char kind; // n = on, f = off, c = cc, p = pitch wheel, s = all sound off
            int delay, a, b;

            bool operator== (const Event& o) const { return kind == o.kind && delay == o.delay && a == o.a && b == o.b; }
        };
        std::array<Event, 32> events {};
        int numEvents = 0;
        float left = 0.25f, right = -0.5f;
        bool impulse = false;

        void add (Event e)
        {
            if (numEvents < (int) events.size())
                events[(size_t) numEvents++] = e;
        }
    };

    class FakeEngine final : public SampledEngine
    {
    public:
        explicit FakeEngine (std::shared_ptr<FakeEngineState> s) : state (std::move (s)) {}

        std::unique_ptr<Content> read (const juce::File&, const std::function<bool()>& shouldExit,
                                       juce::String& failure) override
        {
            ++state->loadsStarted;
            bool abandoned = false;

            while (state->gated && ! state->release.wait (1))
            {
                if (shouldExit && shouldExit())
                {
                    state->exitSeen = true;
                    if (state->honoursExit)
                    {
                        abandoned = true;
                        break;
                    }
                }
            }

            if (state->atLoadEnd)
                state->atLoadEnd();

            ++state->loadsReturned;
            if (state->throwsBadAlloc)
                throw std::bad_alloc();
            if (abandoned)
                return {};
            if (! state->loadResult)
            {
                failure = "the scripted failure";
                return {};
            }
            return std::make_unique<Content>();
        }

        std::unique_ptr<Content> swapContent (std::unique_ptr<Content> content) override
        {
            state->contentInPlace = content != nullptr ? 1 : 0;
            return {};
        }

        void setSampleRate (float rate) override { state->sampleRate = rate; }
        void setSamplesPerBlock (int block) override { state->samplesPerBlock = block; }
        void setNumVoices (int voices) override
        {
            state->numVoices = voices;
            if (state->atNumVoices)
                state->atNumVoices();
        }

        void noteOn (int d, int n, int v) override { state->add ({ 'n', d, n, v }); }
        void noteOff (int d, int n, int v) override { state->add ({ 'f', d, n, v }); }
        void cc (int d, int n, int v) override { state->add ({ 'c', d, n, v }); }
        void pitchWheel (int d, int p) override { state->add ({ 'p', d, p, 0 }); }
        void allSoundOff (int d) override { state->add ({ 's', d, 0, 0 }); }

        void renderBlock (float* const* buffers, int numFrames) override
        {
            for (int i = 0; i < numFrames; ++i)
            {
                const bool on = ! state->impulse || i == 0;
                buffers[0][i] = on ? state->left : 0.0f;
                buffers[1][i] = on ? state->right : 0.0f;
            }
        }

    private:
        std::shared_ptr<FakeEngineState> state;
    };

    bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 5000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
        return true;
    }

    const juce::File anySfz ("/nonexistent/instrument.sfz");

    // An instrument on a fake engine, with every completion it reported.
    struct SampledInstrumentPlayback : public ::testing::Test
    {
        SampledInstrumentPlayback()
        {
            instrument->onLoaded = [this] (const juce::String& id, bool ok) { reports.push_back ({ id, ok }); };
            instrument->setPlaybackConfig (48000.0, 256);
        }

        // Loads id to its end, with the completion delivered.
        void loadAndSettle (const juce::String& id)
        {
            const auto before = reports.size();
            instrument->load (id, anySfz);
            ASSERT_TRUE (pumpUntil ([&] { return reports.size() > before; }));
        }

        void settle()
        {
            ASSERT_TRUE (instrument->waitUntilIdle (5000));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        bool renders (int numSamples = 256, int numChannels = 2)
        {
            juce::AudioBuffer<float> out (numChannels, numSamples);
            out.clear();
            return instrument->render (out, {});
        }

        std::vector<std::pair<juce::String, bool>> reports;
        std::shared_ptr<FakeEngineState> fake = std::make_shared<FakeEngineState>();
        std::unique_ptr<SampledInstrument> instrument = std::make_unique<SampledInstrument> (std::make_unique<FakeEngine> (fake));
    };

    std::vector<juce::String> idsOf (const std::vector<InternalInstrumentInfo>& list)
    {
        std::vector<juce::String> ids;
        for (const auto& entry : list)
            ids.push_back (entry.id);
        return ids;
    }

    struct TemporaryFolder
    {
        TemporaryFolder() { folder.createDirectory(); }
        ~TemporaryFolder() { folder.deleteRecursively(); }

        juce::File put (const juce::String& relativePath, bool asFolder = false) const
        {
            const auto f = folder.getChildFile (relativePath);
            if (asFolder)
                f.createDirectory();
            else
                f.create();
            return f;
        }

        juce::File folder = juce::File::createTempFile ("instruments");
    };
}

//==============================================================================
TEST (SampledInstrumentFolders, eachInstrumentComesFromTheFirstFolderThatHoldsItsFile)
{
    const TemporaryFolder module, appData;
    const juce::String cp80 = "E-Pianos/CP80/CP80.sfz", wurli = "E-Pianos/Wurlitzer EP200/Wurlitzer EP200.sfz",
                       pianet = "E-Pianos/Pianet T/Pianet T.sfz";

    // Both folders hold the CP80: the one beside the module wins. A folder where a file should
    // be does not count. Only the app-data folder has the Pianet.
    const auto cp80Module = module.put (cp80);
    appData.put (cp80);
    module.put (wurli, true);
    const auto wurliAppData = appData.put (wurli);
    const auto pianetAppData = appData.put (pianet);

    const auto list = SampledInstrument::listInstruments ({ module.folder, appData.folder });

    ASSERT_EQ (idsOf (list), (std::vector<juce::String> { "synth", "cp80", "wurlitzer", "pianet" }));
    EXPECT_EQ (list[0].name, "Synth");
    EXPECT_EQ (list[0].file, juce::File());
    EXPECT_EQ (list[1].name, "CP80 El. Grand");
    EXPECT_EQ (list[1].file, cp80Module);
    EXPECT_EQ (list[2].name, "Wurlitzer EP200");
    EXPECT_EQ (list[2].file, wurliAppData);
    EXPECT_EQ (list[3].name, "Pianet T");
    EXPECT_EQ (list[3].file, pianetAppData);

    // An instrument in neither folder is not offered; the table order holds whatever is missing.
    cp80Module.deleteFile();
    appData.folder.getChildFile (cp80).deleteFile();
    EXPECT_EQ (idsOf (SampledInstrument::listInstruments ({ module.folder, appData.folder })),
               (std::vector<juce::String> { "synth", "wurlitzer", "pianet" }));
    EXPECT_EQ (idsOf (SampledInstrument::listInstruments ({})), (std::vector<juce::String> { "synth" }));
}

TEST (SampledInstrumentFolders, theProcessorLooksBesideTheModuleAndInTheUsersAppData)
{
    const auto folders = SampledInstrument::instrumentFolders();
    ASSERT_EQ (folders.size(), 2);
    EXPECT_EQ (folders[0].getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::currentApplicationFile).getParentDirectory());
    EXPECT_EQ (folders[0].getFileName(), "Instruments");

    // The test process runs with a home of its own, so its app-data folder is ours to fill.
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("Harmolux/Instruments");
    EXPECT_EQ (folders[1], appData);

    const auto pianet = appData.getChildFile ("E-Pianos/Pianet T/Pianet T.sfz");
    const bool made = pianet.create().wasOk();
    const auto list = AudioPluginAudioProcessor::listInternalInstruments();
    appData.deleteRecursively();
    ASSERT_TRUE (made);

    ASSERT_EQ (idsOf (list), (std::vector<juce::String> { "synth", "pianet" }));
    EXPECT_EQ (list[1].file, pianet);
}

// With none of the instruments installed the default selection "cp80" cannot load: the
// built-in synthesizer plays.
TEST (SampledInstrumentFolders, withoutInstrumentFilesTheDefaultSelectionPlaysTheSynth)
{
    ASSERT_EQ (idsOf (AudioPluginAudioProcessor::listInternalInstruments()), (std::vector<juce::String> { "synth" }));

    auto p = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_EQ (p->internalInstrument.get(), "cp80");
    p->prepareToPlay (48000.0, 256);
    ProcessorTestSupport::giveSynthConstantVoice (*p, 0.3f);

    EXPECT_FALSE (p->sampledInstrument.isReady());
    EXPECT_FALSE (p->sampledInstrument.isLoading());

    ProcessorTestSupport::Block block (256);
    block.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    block.run (*p);
    EXPECT_GT (block.audio.getMagnitude (0, 0, 256), 0.01f);
    EXPECT_GT (block.audio.getMagnitude (1, 0, 256), 0.01f);
    p->releaseResources();
}

// The processor loads a selection whose file is found and unloads for the synth, an unknown id
// or a missing file. An empty SFZ file has nothing to play, so the load reports failure.
TEST (SampledInstrumentFolders, theProcessorsSelectionLoadsOnlyWhatWasFound)
{
    // The test process has a home of its own; the file goes whatever the outcome, so that the
    // other tests still find no instruments.
    const struct Installed
    {
        ~Installed() { folder.deleteRecursively(); }
        juce::File folder = SampledInstrument::instrumentFolders()[1];
    } installed;
    const auto cp80 = installed.folder.getChildFile ("E-Pianos/CP80/CP80.sfz");
    ASSERT_TRUE (cp80.create());

    auto p = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    std::vector<std::pair<juce::String, bool>> reports;
    p->sampledInstrument.onLoaded = [&] (const juce::String& id, bool ok) { reports.push_back ({ id, ok }); };
    p->prepareToPlay (48000.0, 256);

    EXPECT_EQ (p->sampledInstrument.getCurrentId(), "cp80");
    EXPECT_TRUE (pumpUntil ([&] { return ! reports.empty(); }));
    EXPECT_EQ (reports, (std::vector<std::pair<juce::String, bool>> { { "cp80", false } }));
    EXPECT_FALSE (p->sampledInstrument.isReady());

    for (const auto* id : { "synth", "pianet", "nonsense" })
    {
        p->setInternalInstrument ("cp80");
        ASSERT_TRUE (p->sampledInstrument.waitUntilIdle (5000));
        p->setInternalInstrument (id);
        EXPECT_EQ (p->sampledInstrument.getCurrentId(), juce::String()) << id;
        EXPECT_FALSE (p->sampledInstrument.isLoading()) << id;
    }

    p->releaseResources();
}

//==============================================================================
TEST_F (SampledInstrumentPlayback, aLoadBecomesReadyAndReportsOnTheMessageThread)
{
    loadAndSettle ("cp80");

    EXPECT_TRUE (instrument->isReady());
    EXPECT_FALSE (instrument->isLoading());
    EXPECT_EQ (instrument->getCurrentId(), "cp80");
    EXPECT_EQ (reports, (std::vector<std::pair<juce::String, bool>> { { "cp80", true } }));

    // The engine was set up for the stored playback configuration.
    EXPECT_FLOAT_EQ (fake->sampleRate, 48000.0f);
    EXPECT_EQ (fake->samplesPerBlock, 256);
    EXPECT_EQ (fake->numVoices, SampledInstrument::numVoices);
    EXPECT_TRUE (renders());

    // Unloading: nothing renders, the id is gone, no completion.
    instrument->unload();
    EXPECT_FALSE (instrument->isReady());
    EXPECT_EQ (instrument->getCurrentId(), juce::String());
    EXPECT_FALSE (renders());
    EXPECT_EQ (reports.size(), 1u);
}

TEST_F (SampledInstrumentPlayback, aFailedLoadReportsAndLeavesTheSynthPlaying)
{
    // An engine that says why, and one whose read runs out of memory: the thread pool would
    // swallow the exception and the load would never report.
    struct Case { const char* name; bool throws; const char* why; };
    const Case cases[] = { { "refused", false, "the scripted failure" }, { "out of memory", true, "there was not enough memory" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        reports.clear();
        fake->loadResult = false;
        fake->throwsBadAlloc = c.throws;
        ScopedCapturingLogger log;
        loadAndSettle ("wurlitzer");

        EXPECT_FALSE (instrument->isReady());
        EXPECT_FALSE (instrument->isLoading());
        EXPECT_EQ (reports, (std::vector<std::pair<juce::String, bool>> { { "wurlitzer", false } }));
        EXPECT_FALSE (renders());
        EXPECT_EQ (instrument->getLoadFailure(), c.why);
        EXPECT_TRUE (log.contains ("SFZ: instrument.sfz is not loaded: " + juce::String (c.why))) << log.all();
    }

    // The next load that works clears the reason.
    fake->loadResult = true;
    fake->throwsBadAlloc = false;
    loadAndSettle ("pianet");
    EXPECT_TRUE (instrument->isReady());
    EXPECT_EQ (instrument->getLoadFailure(), juce::String());
}

TEST_F (SampledInstrumentPlayback, aFileIsReadWithoutTheEnginesLock)
{
    // While the file is read, a new configuration is applied at once: nothing holds the lock
    // that the audio thread and the configuration only try.
    fake->gated = true;
    instrument->load ("cp80", anySfz);
    ASSERT_TRUE (pumpUntil ([&] { return fake->loadsStarted.load() == 1; }));
    instrument->setPlaybackConfig (44100.0, 512);
    EXPECT_FLOAT_EQ (fake->sampleRate, 44100.0f);
    EXPECT_EQ (fake->samplesPerBlock, 512);
    EXPECT_EQ (fake->contentInPlace, 0); // what played before was let go as the load began

    fake->gated = false;
    fake->release.signal();
    settle();
    EXPECT_TRUE (instrument->isReady());
    EXPECT_EQ (fake->contentInPlace, 1);
    EXPECT_TRUE (renders (512));
}

TEST_F (SampledInstrumentPlayback, choosingBWhileALoadsDropsTheResultOfA)
{
    fake->gated = true;
    fake->honoursExit = false; // A's load runs to its end regardless
    instrument->load ("cp80", anySfz);
    ASSERT_TRUE (pumpUntil ([&] { return fake->loadsStarted.load() == 1; }));
    EXPECT_TRUE (instrument->isLoading());

    instrument->load ("pianet", anySfz);
    EXPECT_EQ (instrument->getCurrentId(), "pianet");

    // A finishes while B waits its turn: A's instrument never plays.
    fake->atLoadEnd = [this] { fake->release.reset(); };
    fake->release.signal();
    ASSERT_TRUE (pumpUntil ([&] { return fake->loadsStarted.load() == 2; }));
    fake->atLoadEnd = nullptr;
    EXPECT_FALSE (instrument->isReady());
    EXPECT_TRUE (instrument->isLoading());
    EXPECT_FALSE (renders());

    fake->gated = false;
    fake->release.signal();
    settle();

    EXPECT_EQ (fake->loadsStarted, 2);
    EXPECT_EQ (reports, (std::vector<std::pair<juce::String, bool>> { { "pianet", true } }));
    EXPECT_TRUE (instrument->isReady());
    EXPECT_EQ (instrument->getCurrentId(), "pianet");
}

TEST_F (SampledInstrumentPlayback, choosingTheSynthWhileALoadFinishesLeavesTheSynthPlaying)
{
    // Once with the unload while the file is loading, once at the very end of the load, with the
    // engine's content complete and the job about to publish it.
    for (const bool atTheEnd : { false, true })
    {
        SCOPED_TRACE (atTheEnd ? "unload as the load ends" : "unload during the load");
        reports.clear();
        fake->honoursExit = false;
        fake->gated = ! atTheEnd;
        fake->release.reset();
        if (atTheEnd)
            fake->atLoadEnd = [this] { instrument->unload(); };

        instrument->load ("cp80", anySfz);
        if (! atTheEnd)
        {
            ASSERT_TRUE (pumpUntil ([&] { return fake->loadsStarted.load() > 0; }));
            instrument->unload();
            fake->release.signal();
        }
        settle();
        fake->atLoadEnd = nullptr;
        fake->loadsStarted = 0;

        EXPECT_FALSE (instrument->isReady());
        EXPECT_FALSE (instrument->isLoading());
        EXPECT_TRUE (reports.empty());
        EXPECT_FALSE (renders());
    }
}

TEST_F (SampledInstrumentPlayback, theLastSelectionWinsHoweverTheLoaderInterleaves)
{
    std::mt19937 random (18);
    std::uniform_int_distribution<int> pause (0, 300);

    for (int round = 0; round < 60; ++round)
    {
        const bool endWithLoad = (round % 2) == 0;
        instrument->load ("cp80", anySfz);
        std::this_thread::sleep_for (std::chrono::microseconds (pause (random)));
        instrument->unload();
        std::this_thread::sleep_for (std::chrono::microseconds (pause (random)));
        if (endWithLoad)
            instrument->load ("wurlitzer", anySfz);

        ASSERT_TRUE (instrument->waitUntilIdle (5000));
        EXPECT_EQ (instrument->isReady(), endWithLoad) << "round " << round;
        EXPECT_FALSE (instrument->isLoading()) << "round " << round;
        EXPECT_EQ (renders(), endWithLoad) << "round " << round;
    }
}

TEST_F (SampledInstrumentPlayback, reselectingTheSameInstrumentStartsNoLoad)
{
    fake->gated = true;
    instrument->select ("cp80", anySfz);
    ASSERT_TRUE (pumpUntil ([&] { return fake->loadsStarted.load() == 1; }));
    instrument->select ("cp80", anySfz); // while loading
    fake->gated = false;
    fake->release.signal();
    settle();
    instrument->select ("cp80", anySfz); // when loaded
    settle();
    EXPECT_EQ (fake->loadsStarted, 1);
    EXPECT_EQ (reports.size(), 1u);

    // Another id loads; after a failure the same id is tried again.
    fake->loadResult = false;
    instrument->select ("pianet", anySfz);
    settle();
    instrument->select ("pianet", anySfz);
    settle();
    EXPECT_EQ (fake->loadsStarted, 3);
}

TEST_F (SampledInstrumentPlayback, shutdownWaitsForARunningLoadInsteadOfKillingIt)
{
    // One load that stops when asked, one that finishes its file first: the destructor returns
    // only after the load has left the engine.
    for (const bool honoursExit : { true, false })
    {
        SCOPED_TRACE (honoursExit ? "stops when asked" : "finishes first");
        auto state = std::make_shared<FakeEngineState>();
        state->gated = true;
        state->honoursExit = honoursExit;
        bool reported = false;
        {
            SampledInstrument doomed (std::make_unique<FakeEngine> (state));
            doomed.onLoaded = [&] (const juce::String&, bool) { reported = true; };
            doomed.load ("cp80", anySfz);
            ASSERT_TRUE (pumpUntil ([&] { return state->loadsStarted.load() == 1; }));

            if (! honoursExit)
                juce::Thread::launch ([state] { juce::Thread::sleep (100); state->release.signal(); });
        }

        EXPECT_EQ (state->loadsReturned, 1);
        EXPECT_TRUE (state->exitSeen);

        // A completion queued by the finished job finds the instrument gone.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        EXPECT_FALSE (reported);
    }
}

// A load that never looks at its stop request (a file system that blocks, say) may not keep the
// program from quitting: destruction gives up after about a second and the load, once it ends,
// finds nothing of the instrument.
TEST (SampledInstrumentShutdown, aLoadThatNeverStopsHoldsUpDestructionOnlyBriefly)
{
    auto state = std::make_shared<FakeEngineState>();
    state->gated = true;
    state->honoursExit = false;
    bool reported = false;
    ScopedCapturingLogger log;

    auto doomed = std::make_unique<SampledInstrument> (std::make_unique<FakeEngine> (state));
    doomed->onLoaded = [&] (const juce::String&, bool) { reported = true; };
    doomed->load ("cp80", anySfz);
    ASSERT_TRUE (pumpUntil ([&] { return state->loadsStarted.load() == 1; }));
    {
        const Watchdog bound ("Destroying an instrument whose load never stops", std::chrono::seconds (5));
        doomed.reset();
    }
    EXPECT_TRUE (log.contains ("did not stop within " + juce::String (SampledInstrument::loaderStopWaitMs) + " ms")) << log.all();
    EXPECT_TRUE (state->exitSeen);
    EXPECT_EQ (state->loadsReturned, 0);

    state->release.signal();
    ASSERT_TRUE (pumpUntil ([&] { return state->loadsReturned.load() == 1; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (reported);
    EXPECT_EQ (state->contentInPlace, 0);
}

//==============================================================================
TEST_F (SampledInstrumentPlayback, midiReachesTheEngineAtItsOffsetWhateverTheChannel)
{
    loadAndSettle ("cp80");

    using E = FakeEngineState::Event;
    struct Case { juce::MidiMessage message; int position; E expected; };
    const Case cases[] = {
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10, { 'n', 10, 60, 100 } },
        { juce::MidiMessage::noteOn (16, 61, (juce::uint8) 1), 0, { 'n', 0, 61, 1 } },
        { juce::MidiMessage::noteOn (3, 62, (juce::uint8) 0), 20, { 'f', 20, 62, 0 } },
        { juce::MidiMessage::noteOff (2, 63, (juce::uint8) 77), 30, { 'f', 30, 63, 77 } },
        { juce::MidiMessage::controllerEvent (1, 64, 127), 40, { 'c', 40, 64, 127 } },
        { juce::MidiMessage::controllerEvent (5, 1, 33), 50, { 'c', 50, 1, 33 } },
        { juce::MidiMessage::controllerEvent (1, 120, 0), 60, { 's', 60, 0, 0 } },
        { juce::MidiMessage::controllerEvent (9, 123, 0), 70, { 's', 70, 0, 0 } },
        { juce::MidiMessage::pitchWheel (1, 0), 80, { 'p', 80, -8192, 0 } },
        { juce::MidiMessage::pitchWheel (1, 8192), 90, { 'p', 90, 0, 0 } },
        { juce::MidiMessage::pitchWheel (1, 16383), 255, { 'p', 255, 8191, 0 } },
    };

    for (const auto& c : cases)
    {
        fake->numEvents = 0;
        juce::MidiBuffer midi;
        midi.addEvent (c.message, c.position);
        juce::AudioBuffer<float> out (2, 256);
        out.clear();
        ASSERT_TRUE (instrument->render (out, midi));

        SCOPED_TRACE (c.message.getDescription().toStdString());
        ASSERT_EQ (fake->numEvents, 1);
        EXPECT_TRUE (fake->events[0] == c.expected)
            << fake->events[0].kind << " " << fake->events[0].delay << " " << fake->events[0].a << " " << fake->events[0].b;
    }

    // Aftertouch, program changes and system messages are not the engine's business.
    fake->numEvents = 0;
    juce::MidiBuffer ignored;
    ignored.addEvent (juce::MidiMessage::aftertouchChange (1, 60, 50), 0);
    ignored.addEvent (juce::MidiMessage::channelPressureChange (1, 50), 1);
    ignored.addEvent (juce::MidiMessage::programChange (1, 4), 2);
    ignored.addEvent (juce::MidiMessage::midiClock(), 3);
    juce::AudioBuffer<float> out (2, 256);
    out.clear();
    ASSERT_TRUE (instrument->render (out, ignored));
    EXPECT_EQ (fake->numEvents, 0);
}

TEST_F (SampledInstrumentPlayback, outputChannelsTakeTheLeftThenTheRightChannel)
{
    loadAndSettle ("cp80");

    // Steady levels pass the reverb's dry path at unity; its wet part starts later than this.
    for (const int numChannels : { 1, 2, 3 })
    {
        SCOPED_TRACE (numChannels);
        instrument->setPlaybackConfig (48000.0, 256); // a fresh reverb for each case
        juce::AudioBuffer<float> out (numChannels, 64);
        out.clear();
        for (int c = 0; c < numChannels; ++c)
            out.setSample (c, 5, 1.0f); // the instrument adds into what is there

        ASSERT_TRUE (instrument->render (out, {}));
        EXPECT_FLOAT_EQ (out.getSample (0, 0), fake->left);
        EXPECT_FLOAT_EQ (out.getSample (0, 5), 1.0f + fake->left);
        for (int c = 1; c < numChannels; ++c)
            EXPECT_FLOAT_EQ (out.getSample (c, 0), fake->right) << "channel " << c;
    }
}

TEST_F (SampledInstrumentPlayback, aLightReverbFollowsTheDrySound)
{
    loadAndSettle ("cp80");
    fake->impulse = true;
    fake->left = fake->right = 1.0f;

    juce::AudioBuffer<float> out (2, 256);
    out.clear();
    ASSERT_TRUE (instrument->render (out, {}));
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 1.0f); // the dry impulse, unchanged

    // Then a tail that is there but stays well below the sound itself.
    float tail = 0.0f;
    for (int block = 0; block < 12; ++block)
    {
        out.clear();
        fake->impulse = true;
        fake->left = fake->right = 0.0f;
        ASSERT_TRUE (instrument->render (out, {}));
        tail = juce::jmax (tail, out.getMagnitude (0, 0, 256));
    }
    EXPECT_GT (tail, 0.001f);
    EXPECT_LT (tail, 0.3f);
}

TEST_F (SampledInstrumentPlayback, theReverbStandsToTheDrySoundAsFifteenToOneHundred)
{
    // The instrument's reverb against one set to wet 0.15 and dry 1.0: the same sound at half
    // the level, since juce::Reverb doubles its dry level and the instrument's dry passes at unity.
    loadAndSettle ("cp80");
    juce::Reverb reference;
    juce::Reverb::Parameters p;
    p.roomSize = 0.45f;
    p.damping = 0.5f;
    p.wetLevel = SampledInstrument::reverbAmount;
    p.dryLevel = 1.0f;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    reference.setParameters (p);
    reference.setSampleRate (48000.0);
    reference.reset();

    float worst = 0.0f, tail = 0.0f;
    for (int block = 0; block < 16; ++block)
    {
        fake->impulse = true;
        fake->left = fake->right = block == 0 ? 1.0f : 0.0f;
        juce::AudioBuffer<float> out (2, 256), expected (2, 256);
        out.clear();
        ASSERT_TRUE (instrument->render (out, {}));
        expected.clear();
        expected.setSample (0, 0, fake->left);
        expected.setSample (1, 0, fake->right);
        reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
            {
                worst = juce::jmax (worst, std::abs (out.getSample (c, i) - 0.5f * expected.getSample (c, i)));
                if (block > 0)
                    tail = juce::jmax (tail, std::abs (out.getSample (c, i)));
            }
    }
    EXPECT_LT (worst, 1.0e-6f);
    EXPECT_GT (tail, 0.001f);
}

TEST_F (SampledInstrumentPlayback, aBlockLongerThanPreparedIsLeftToTheSynth)
{
    loadAndSettle ("cp80");

    juce::AudioBuffer<float> out (2, 257);
    out.clear();
    EXPECT_FALSE (instrument->render (out, {}));
    EXPECT_EQ (out.getMagnitude (0, 257), 0.0f);
    EXPECT_TRUE (renders (256));

    // A larger configuration while nothing loads is applied at once.
    instrument->setPlaybackConfig (44100.0, 512);
    EXPECT_FLOAT_EQ (fake->sampleRate, 44100.0f);
    EXPECT_EQ (fake->samplesPerBlock, 512);
    EXPECT_TRUE (renders (257));
    EXPECT_TRUE (renders (512));
    EXPECT_FALSE (renders (513));
}

TEST_F (SampledInstrumentPlayback, aConfigurationThatComesAsALoadEndsIsStillApplied)
{
    // It comes from another thread just after the load's prepare (its only one: the file is read
    // before the lock is taken), while the load still holds the lock, so it cannot be applied at once.
    juce::WaitableEvent prepared, configured;
    int prepares = 0;
    fake->atNumVoices = [&]
    {
        if (++prepares == 1)
        {
            prepared.signal();
            configured.wait (5000);
        }
    };

    instrument->load ("cp80", anySfz);
    ASSERT_TRUE (prepared.wait (5000));
    instrument->setPlaybackConfig (44100.0, 512);
    configured.signal();
    settle();
    fake->atNumVoices = nullptr;

    EXPECT_TRUE (instrument->isReady());
    EXPECT_FLOAT_EQ (fake->sampleRate, 44100.0f);
    EXPECT_EQ (fake->samplesPerBlock, 512);
    EXPECT_TRUE (renders (512));
}

TEST_F (SampledInstrumentPlayback, renderingAllocatesNothing)
{
    loadAndSettle ("cp80");
    instrument->setPlaybackConfig (48000.0, 256);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 4);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 5);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 6);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 7);
    juce::AudioBuffer<float> out (2, 256);
    out.clear();

    for (int block = 0; block < 3; ++block)
    {
        fake->numEvents = 0;
        bool rendered = false;
        const auto counts = AllocationCounter::count ([&] { rendered = instrument->render (out, midi); });
        EXPECT_TRUE (rendered);
        EXPECT_TRUE (counts.isClean()) << counts.describe();
    }
}

TEST_F (SampledInstrumentPlayback, theReverbRestsOnceItsTailIsBelowHearingAndWakesForTheNextSound)
{
    loadAndSettle ("cp80");
    fake->impulse = true;

    const auto renderBlock = [this] (float dry)
    {
        fake->left = fake->right = dry;
        juce::AudioBuffer<float> out (2, 256);
        out.clear();
        EXPECT_TRUE (instrument->render (out, {}));
        return out;
    };

    const auto firstBlock = renderBlock (1.0f);

    // The tail rings out whole: nothing at or above the rest level is cut off.
    float loudestAfterRest = 0.0f;
    int blocksToRest = -1;
    for (int block = 1; block < 48000 * 10 / 256; ++block)
    {
        const auto out = renderBlock (0.0f);
        if (blocksToRest >= 0)
            loudestAfterRest = juce::jmax (loudestAfterRest, out.getMagnitude (0, 0, 256), out.getMagnitude (1, 0, 256));
        else if (instrument->isReverbResting())
            blocksToRest = block;
    }

    ASSERT_GE (blocksToRest, 0) << "the reverb never rested";
    EXPECT_GT (blocksToRest * 256, (int) (48000 * SampledInstrument::reverbRestAfterSeconds)) << "it rested before its tail had gone";
    EXPECT_EQ (loudestAfterRest, 0.0f);

    // The next sound wakes it, from a clear state: the same response as the first time.
    const auto woken = renderBlock (1.0f);
    EXPECT_FALSE (instrument->isReverbResting());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (woken.getSample (c, i), firstBlock.getSample (c, i)) << "channel " << c << ", sample " << i;

    // A steady quiet sound keeps it working.
    fake->impulse = false;
    for (int block = 0; block < 100; ++block)
        renderBlock (1.0e-6f);
    EXPECT_FALSE (instrument->isReverbResting());
}
