/*
 * Checks how the processor turns its audio sources and video take on and off, and what it then
 * logs, reports and adds as delay. Each fixture test gets a standalone processor with a fake
 * desktop capture, and the input tests also add fake input devices. A test drives the processor's
 * public switches, then reads the mixer slot, the fake's counters, the last log line and the
 * pending source status. Fetching that status also clears it, so the order of the fetches matters.
 * Two tests at the end build a VST3 processor instead, where neither source may start.
 */
#include <gtest/gtest.h>

#include "engine/HarmoluxLog.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/FakeDesktopCapture.h"
#include "tests/support/ProcessorTestSupport.h"

using namespace ProcessorTestSupport;

namespace
{
    struct FakeVideoRecorder : VideoRecorder
    {
        bool start (void*, const VideoRecorderSettings&, AudioPullCallback, ErrorCallback, FinishedCallback) override { return true; }

        void stop() override
        {
            // The count alone serves the prepare test; the token is looked at only when a test has
            // set both pointers.
            ++stops;
            if (watchedToken != nullptr && stopSawTokenCleared != nullptr)
                *stopSawTokenCleared = ! watchedToken->load();
        }

        bool isRecording() const override { return false; }

        int stops = 0;
        // Shared ownership keeps the flag readable after the processor is gone.
        std::shared_ptr<std::atomic<bool>> watchedToken;
        // Points at a variable of the test, because the recorder is destroyed along with the
        // processor and could not be asked afterwards.
        bool* stopSawTokenCleared = nullptr;
    };

    // The trailing newline has to be trimmed first, otherwise the text after the last newline
    // would be empty. A log of a single line comes back whole.
    juce::String lastLogLine()
    {
        return getLogFile().loadFileAsString().trimEnd().fromLastOccurrenceOf ("\n", false, false).trim();
    }

    class AudioSourceControlTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
            auto owned = std::make_unique<FakeDesktopCapture>();
            // The plain pointer is taken before the move empties the unique_ptr. It is valid only
            // as long as the processor keeps this capture.
            capture = owned.get();
            p->desktopCapture = std::move (owned);
            // The delay tests build on these numbers: a block is 512 samples, and 20 ms at 48 kHz
            // are 960.
            p->prepareToPlay (48000.0, 512);
        }

        std::unique_ptr<AudioPluginAudioProcessor> p;
        FakeDesktopCapture* capture = nullptr;
    };
}

TEST_F (AudioSourceControlTest, desktopCaptureStartsOnceAndFeedsItsSlot)
{
    p->enableDesktopCapture (true);
    p->enableDesktopCapture (true); // already running: only confirms the slot

    // A count of one shows that the second enable did not restart the capture.
    EXPECT_EQ (capture->starts, 1);
    EXPECT_TRUE (p->captureMixer.isActive (CaptureMixer::desktopSlot));
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::none);

    p->enableDesktopCapture (false);
    EXPECT_FALSE (capture->running);
    EXPECT_FALSE (p->captureMixer.isActive (CaptureMixer::desktopSlot));
    EXPECT_NE (p->desktopCapture, nullptr); // kept for the next start
}

TEST_F (AudioSourceControlTest, refusedDesktopCaptureIsLoggedAndReported)
{
    capture->refuse = true;
    p->enableDesktopCapture (true);

    EXPECT_FALSE (p->captureMixer.isActive (CaptureMixer::desktopSlot));
    EXPECT_EQ (lastLogLine(), "Desktop capture: start() refused (permission denied, or no capturable output device).");
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::desktopFailed);
}

TEST_F (AudioSourceControlTest, failureWhileCapturingKeepsTheSlotAndReportsOnce)
{
    p->enableDesktopCapture (true);
    // The input failure is reported before the desktop one and not fetched in between, so the
    // desktop error is logged but does not replace the waiting status.
    p->reportAudioSourceFailure (AudioSourceStatus::inputFailed);
    capture->onError ("PulseAudio: could not start capture.");

    EXPECT_EQ (lastLogLine(), "Desktop capture failed: PulseAudio: could not start capture.");
    EXPECT_TRUE (p->captureMixer.isActive (CaptureMixer::desktopSlot));
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::inputFailed); // the first failure wins
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::none);
}

TEST_F (AudioSourceControlTest, prepareRestartsARunningCapture)
{
    p->enableDesktopCapture (true);
    // Comparing with a count taken here leaves out any stop made while the capture was being set
    // up.
    const int stopsBefore = capture->stops;
    p->prepareToPlay (44100.0, 256);

    EXPECT_EQ (capture->stops, stopsBefore + 1);
    EXPECT_EQ (capture->starts, 2);
    EXPECT_TRUE (capture->running);
    EXPECT_TRUE (p->captureMixer.isActive (CaptureMixer::desktopSlot));
}

TEST_F (AudioSourceControlTest, runningDesktopCaptureAddsItsLatencyToTheDelay)
{
    p->enableDesktopCapture (true);
    EXPECT_EQ (p->getCaptureLatencySamples(), 512 + 960); // one block plus 20 ms

    p->enableDesktopCapture (false);
    // The slot is switched on directly with no input device open, so only the block's 512 samples
    // remain.
    p->captureMixer.setActive (CaptureMixer::inputSlot, true);
    EXPECT_EQ (p->getCaptureLatencySamples(), 512);
}

TEST_F (AudioSourceControlTest, prepareEndsARunningVideoTake)
{
    auto owned = std::make_unique<FakeVideoRecorder>();
    auto* recorder = owned.get();
    p->videoRecorder = std::move (owned);
    // Set by hand, since the take is never started through the processor here.
    p->videoRecording = true;

    p->prepareToPlay (48000.0, 512);
    EXPECT_EQ (recorder->stops, 1);
    EXPECT_FALSE (p->videoRecording.load());
}

TEST (AudioSourceControl, destructionStopsTheVideoRecorderAfterClearingTheToken)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    auto token = p->livenessToken;
    bool stopSawTokenCleared = false;
    auto owned = std::make_unique<FakeVideoRecorder>();
    owned->watchedToken = token;
    owned->stopSawTokenCleared = &stopSawTokenCleared;
    p->videoRecorder = std::move (owned);

    // Destroys the processor, and the recorder it owns, while the test still holds the token.
    p.reset();
    EXPECT_FALSE (token->load());
    EXPECT_TRUE (stopSawTokenCleared);
}

namespace
{
    // The processor with a fake desktop capture and fake input devices in place of the platform's.
    class AudioInputControlTest : public AudioSourceControlTest
    {
    protected:
        void SetUp() override
        {
            // The base has to run first, as it creates the processor whose input tap gets the fake
            // devices.
            AudioSourceControlTest::SetUp();
            registry->inputs = { { "Built-in Mic", 48000.0, 256 }, { "USB Interface", 44100.0, 64 } };
            p->inputTap.addDeviceType (FakeAudioDevices::makeType (registry));
        }

        std::shared_ptr<FakeAudioDevices::Registry> registry = std::make_shared<FakeAudioDevices::Registry>();
    };

    const juce::String missingDevice = "Audio input: could not open device \"Gone\" (permission denied, or device unavailable).";
}

// Input alone: one block plus the device's own latency; with the desktop running its 20 ms count
// as well; a large negative user offset gives no delay at all.
TEST_F (AudioInputControlTest, captureDelayFollowsTheRunningSources)
{
    p->setInputDevice ("Built-in Mic");
    p->enableAudioInput (true);
    ASSERT_TRUE (p->captureMixer.isActive (CaptureMixer::inputSlot));

    struct Case { bool desktop; int syncMs, expected; };
    // The offset is converted at 48 kHz: 10 ms add 480 samples, giving 1248. With -100 ms the sum
    // is 1472 - 4800 = -3328, which is held at 0. With both sources running the result is 1472, so
    // the microphone's 256 are not added on top of the desktop's 960.
    const Case cases[] = { { false, 0, 512 + 256 }, { true, 0, 512 + 960 }, { true, -100, 0 }, { false, 10, 512 + 256 + 480 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.expected));
        p->enableDesktopCapture (c.desktop);
        p->captureSyncMs = c.syncMs;
        EXPECT_EQ (p->getCaptureLatencySamples(), c.expected);
    }

    p->enableDesktopCapture (false);
    p->enableAudioInput (false);
    EXPECT_EQ (p->getCaptureLatencySamples(), 0);
}

TEST_F (AudioInputControlTest, failedInputIsLoggedWithItsNameAndTheFirstFailureWins)
{
    struct Case { juce::String device, logged; };
    const Case cases[] = {
        { "Gone", missingDevice },
        { {}, "Audio input: could not open device \"<system default>\" (permission denied, or device unavailable)." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.logged);
        // An empty name asks for the default input, which exists until the list is emptied. The
        // list is not refilled, so this case has to come last.
        if (c.device.isEmpty())
            registry->inputs.clear();

        p->setInputDevice (c.device);
        p->enableAudioInput (true);
        capture->refuse = true;
        p->enableDesktopCapture (true); // a second failure before the editor looks

        // The whole log is searched because the refused desktop capture writes its own line after
        // this one.
        EXPECT_NE (getLogFile().loadFileAsString().indexOf (c.logged), -1);
        EXPECT_FALSE (p->captureMixer.isActive (CaptureMixer::inputSlot));
        EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::inputFailed);
        EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::none);
        capture->refuse = false;
    }
}

TEST_F (AudioInputControlTest, deviceChoiceWhileClosedIsKeptForTheNextEnable)
{
    // False because no input is open to switch; the name is still remembered, as the enable below
    // shows.
    EXPECT_FALSE (p->setInputDevice ("USB Interface"));
    EXPECT_FALSE (p->inputTap.wasOpened());

    p->enableAudioInput (true);
    EXPECT_TRUE (p->inputTap.isDeviceOpen());
    EXPECT_EQ (p->inputTap.getDeviceName(), "USB Interface");
    EXPECT_EQ (p->inputTap.getDeviceSampleRate(), 44100.0);
}

// Switching to an input that cannot be opened leaves the user with none: it is reported like a
// failed enable.
TEST_F (AudioInputControlTest, failedSwitchOfTheOpenInputIsReported)
{
    // No name was chosen, so this opens the default input.
    p->enableAudioInput (true);
    ASSERT_TRUE (p->inputTap.isDeviceOpen());

    EXPECT_TRUE (p->setInputDevice ("USB Interface"));
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::none);

    EXPECT_FALSE (p->setInputDevice ("Gone"));
    EXPECT_EQ (lastLogLine(), missingDevice);
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::inputFailed);
}

// After an unplug the user picks the same input again: it is opened afresh, and a device change
// (prepareToPlay) tries it again too.
TEST_F (AudioInputControlTest, unpluggedInputComesBackWhenChosenAgain)
{
    p->setInputDevice ("USB Interface");
    p->enableAudioInput (true);
    registry->current->unplug();
    EXPECT_FALSE (p->inputTap.isDeviceOpen());
    EXPECT_EQ (p->getCaptureLatencySamples(), 512); // the stopped device adds no latency

    // Unplugging took the device off the list, so it has to be listed again before it can be
    // opened.
    registry->inputs.push_back ({ "USB Interface", 44100.0, 64 });
    EXPECT_TRUE (p->setInputDevice ("USB Interface"));
    EXPECT_TRUE (p->inputTap.isDeviceOpen());

    // This time the device is not put back, so the failure fetched below can only come from
    // prepareToPlay trying to open it again.
    registry->current->unplug();
    p->prepareToPlay (48000.0, 512);
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::inputFailed);
}

TEST (AudioSourceControl, pluginNeverOpensTheInput)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    auto registry = std::make_shared<FakeAudioDevices::Registry>();
    // With an input on offer, zero opens means that the plug-in did not try, not that nothing was
    // there.
    registry->inputs = { { "Built-in Mic" } };
    p->inputTap.addDeviceType (FakeAudioDevices::makeType (registry));
    p->prepareToPlay (48000.0, 512);
    // Taken after preparing, so that the comparison covers only the enable call.
    const auto logBefore = getLogFile().loadFileAsString();

    p->enableAudioInput (true);

    EXPECT_EQ (registry->opens, 0);
    EXPECT_FALSE (p->captureMixer.isActive (CaptureMixer::inputSlot));
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::none);
    EXPECT_EQ (getLogFile().loadFileAsString(), logBefore);
}

TEST (AudioSourceControl, pluginRefusesDesktopCaptureWithItsSentence)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    p->prepareToPlay (48000.0, 512);

    p->enableDesktopCapture (true);

    EXPECT_EQ (lastLogLine(), "Desktop capture unavailable (not Standalone, or the OS backend reports unsupported).");
    EXPECT_EQ (p->desktopCapture, nullptr); // never created in the plug-in
    EXPECT_FALSE (p->captureMixer.isActive (CaptureMixer::desktopSlot));
    // Unlike a refused start in the standalone program, this is only logged and leaves no failure
    // status.
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::none);
}
