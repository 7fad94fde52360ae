#include <gtest/gtest.h>

#include "engine/FileWriteProblems.h"
#include "engine/StandaloneSettingsFile.h"
#include "engine/StateAutosave.h"
#include "tests/support/ProcessorTestSupport.h"

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
    // A state that tests change by hand, and the saves it was given.
    struct FakeState
    {
        juce::String text = "a";
        int saves = 0;
        bool saveWorks = true;

        StateAutosave autosave { [this] { return text; }, [this] { ++saves; return saveWorks; } };
    };

    constexpr auto quiet = StateAutosave::quietMs;
}

TEST (StateAutosave, aChangeIsSavedOnceItHasRestedAndOnlyThen)
{
    FakeState s;
    s.autosave.markSaved (s.text);

    const struct
    {
        juce::uint32 atMs;
        const char* text;
        int savesAfter;
    } steps[] = {
        { 0, "a", 0 },                 // nothing changed
        { 100, "b", 0 },               // a change is seen
        { 100 + quiet - 1, "b", 0 },   // not yet rested
        { 100 + quiet, "b", 1 },       // saved
        { 2000, "b", 1 },              // and only once
        // A slider dragged for a second: one save, after the last step of the drag.
        { 3000, "c1", 1 }, { 3200, "c2", 1 }, { 3400, "c3", 1 }, { 3600, "c4", 1 }, { 3800, "c5", 1 },
        { 3800 + quiet, "c5", 2 },
        // Changed and changed back before it was saved: nothing to save.
        { 6000, "d", 2 }, { 6200, "c5", 2 }, { 6200 + 2 * quiet, "c5", 2 },
    };

    for (const auto& step : steps)
    {
        s.text = step.text;
        s.autosave.check (step.atMs);
        EXPECT_EQ (s.saves, step.savesAfter) << "at " << step.atMs << " ms";
    }
}

TEST (StateAutosave, looksRarelyWhileNothingChangesAndOftenWhileAChangeWaits)
{
    FakeState s;
    s.autosave.markSaved (s.text);

    const auto idle = StateAutosave::idleCheckIntervalMs, waiting = StateAutosave::checkIntervalMs;
    ASSERT_GE (idle, 5 * waiting);
    const struct { juce::uint32 atMs; const char* text; int intervalAfter; } steps[] = {
        { 0, "a", idle },                // nothing changed
        { 1000, "b", waiting },          // a change waits
        { 1200, "b", waiting },          // not yet rested
        { 1000 + quiet, "b", idle },     // saved
        { 3000, "c", waiting },
        { 3200, "b", idle },             // back to what was saved: nothing waits
    };

    for (const auto& step : steps)
    {
        s.text = step.text;
        s.autosave.check (step.atMs);
        EXPECT_EQ (s.autosave.getNextCheckIntervalMs(), step.intervalAfter) << "at " << step.atMs << " ms";
    }
}

TEST (StateAutosave, whatTheHostTookOrRestoredNeedsNoSaveAndAFailedSaveWaitsForTheNextChange)
{
    FakeState s;
    s.autosave.markSaved (s.text);

    // The host took the state (or a state was restored) while the change rested.
    s.text = "b";
    s.autosave.check (0);
    s.autosave.markSaved ("b");
    s.autosave.check (quiet);
    EXPECT_EQ (s.saves, 0);

    // A save that failed (and was reported by its writer) is not tried again five times a second.
    s.saveWorks = false;
    s.text = "c";
    s.autosave.check (1000);
    s.autosave.check (1000 + quiet);
    s.autosave.check (5000);
    EXPECT_EQ (s.saves, 1);

    s.text = "d";
    s.autosave.check (6000);
    s.autosave.check (6000 + quiet);
    EXPECT_EQ (s.saves, 2);
}

// Hosts ask for the state on threads of their own while the message thread keeps checking.
TEST (StateAutosave, aHostTakingTheStateOnItsOwnThreadMeetsTheChecksSafely)
{
    auto p = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        while (! done.load())
        {
            juce::MemoryBlock block;
            p->getStateInformation (block);
        }
    });

    for (juce::uint32 now = 0; now < 200 * StateAutosave::quietMs; now += 50)
    {
        p->metronome.numerator = 1 + (int) (now / 1000) % 16;
        p->stateAutosave.check (now);
    }

    done = true;
    host.join();
}

TEST (StateAutosave, thePluginTellsTheHostOfAChangeButNotOfARestoredState)
{
    struct HostListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.nonParameterStateChanged)
                ++dirty;
        }
        int dirty = 0;
    } host;

    auto p = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    p->addListener (&host);

    // Settings that only the state holds: each reaches the host.
    const std::function<void (AudioPluginAudioProcessor&)> changes[] = {
        [] (AudioPluginAudioProcessor& q) { q.metronome.bpm = 97.0; },
        [] (AudioPluginAudioProcessor& q) { q.statusBarItem[3] = false; },
        [] (AudioPluginAudioProcessor& q) { q.sustainEnabled = true; },
        [] (AudioPluginAudioProcessor& q) { q.videoFps = 30; },
        [] (AudioPluginAudioProcessor& q) { q.hardwareMidiOutId = "port-2"; },
    };

    juce::uint32 now = 1000;
    int expected = 0;
    for (const auto& change : changes)
    {
        change (*p);
        p->stateAutosave.check (now);
        p->stateAutosave.check (now += quiet);
        EXPECT_EQ (host.dirty, ++expected);
        now += 1000;
    }

    // A project the host loads is not a change of its own, nor is the state the host just saved.
    juce::MemoryBlock saved;
    p->metronome.bpm = 150.0;
    p->getStateInformation (saved);
    p->stateAutosave.check (now);
    p->stateAutosave.check (now += quiet);

    p->metronome.bpm = 60.0;
    p->setStateInformation (saved.getData(), (int) saved.getSize());
    p->stateAutosave.check (now += 1000);
    p->stateAutosave.check (now += quiet);
    EXPECT_EQ (host.dirty, expected);
    EXPECT_DOUBLE_EQ (p->metronome.bpm.load(), 150.0);

    p->removeListener (&host);
}

TEST (StateAutosave, theStandaloneWritesItsSettingsFileThroughItsHook)
{
    static int calls = 0;
    calls = 0;
    const auto previous = StandaloneSettingsFile::saveProcessorState;
    StandaloneSettingsFile::saveProcessorState = [] { ++calls; return true; };

    auto p = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    p->metronome.numerator = 7;
    p->stateAutosave.check (0);
    p->stateAutosave.check (quiet);
    EXPECT_EQ (calls, 1);

    StandaloneSettingsFile::saveProcessorState = previous;
}

//==============================================================================
TEST (StandaloneSettingsFile, isWrittenAsJuceWritesItAndReadBackByJuce)
{
    FileWriteProblems::forgetAll();
    const auto folder = juce::File::createTempFile ("standalone-settings");
    ASSERT_TRUE (folder.createDirectory());
    const auto real = folder.getChildFile ("dotfiles/Harmolux.settings");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    ASSERT_TRUE (real.replaceWithText ("<PROPERTIES/>"));
    ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0600), 0);
    const auto file = folder.getChildFile ("Harmolux.settings");
    ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);

    // A stale temporary copy that JUCE's writer left when it was killed.
    const auto leftover = folder.getChildFile ("Harmolux_temp1234abcd.settings");
    ASSERT_TRUE (leftover.replaceWithText ("x"));
    ASSERT_TRUE (leftover.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));

    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = 3000;
    juce::MemoryBlock state ("\x01\x02state", 7);
    {
        juce::PropertiesFile settings (file, options);
        settings.setValue ("filterState", state.toBase64Encoding());
        settings.setValue ("windowX", 140);
        settings.setValue ("audioSetup", juce::parseXML ("<DEVICESETUP deviceType=\"JACK\" audioDeviceRate=\"48000.0\"/>").get());
        settings.setValue ("lastStateFile", "/tmp/a <b> & \"c\".state");

        ASSERT_TRUE (StandaloneSettingsFile::write (settings));
        EXPECT_FALSE (settings.needsToBeSaved());

        // The same bytes as JUCE's own writer gives.
        const auto ours = real.loadFileAsString();
        const auto theirs = folder.getChildFile ("theirs.settings");
        {
            juce::PropertiesFile copy (theirs, options);
            copy.getAllProperties() = settings.getAllProperties();
            ASSERT_TRUE (copy.save());
        }
        EXPECT_EQ (ours, theirs.loadFileAsString());
        theirs.deleteFile();
    }

    EXPECT_TRUE (file.isSymbolicLink());
    struct stat info {};
    ASSERT_EQ (::stat (real.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    EXPECT_FALSE (leftover.exists());

    juce::PropertiesFile reread (file, options);
    juce::MemoryBlock back;
    ASSERT_TRUE (back.fromBase64Encoding (reread.getValue ("filterState")));
    EXPECT_EQ (back, state);
    EXPECT_EQ (reread.getIntValue ("windowX"), 140);
    EXPECT_EQ (reread.getValue ("lastStateFile"), "/tmp/a <b> & \"c\".state");
    const auto setup = reread.getXmlValue ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK");

    folder.deleteRecursively();
}
