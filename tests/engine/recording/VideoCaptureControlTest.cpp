#include <gtest/gtest.h>

#include "engine/recording/VideoSizeBudget.h"
#include "tests/support/ProcessorTestSupport.h"

using namespace ProcessorTestSupport;

namespace
{
    // Keeps what the processor gave it, so a test can play the recorder's part.
    struct RecordingFake : VideoRecorder
    {
        bool start (void* window, const VideoRecorderSettings& s, AudioPullCallback pull, ErrorCallback error,
                    FinishedCallback finished) override
        {
            ++starts;
            startedWindow = window;
            settings = s;
            if (createFile)
                s.file.create(); // a real recorder's file exists from its start on
            audioPull = std::move (pull);
            onError = std::move (error);
            onFinished = std::move (finished);
            return ! refuse;
        }

        void stop() override { ++stops; }
        bool isRecording() const override { return false; }

        bool refuse = false, createFile = false;
        int starts = 0, stops = 0;
        void* startedWindow = nullptr;
        VideoRecorderSettings settings;
        AudioPullCallback audioPull;
        ErrorCallback onError;
        FinishedCallback onFinished;
    };

    void* const someWindow = reinterpret_cast<void*> (0x1234);

    class VideoCaptureControlTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
            p->prepareToPlay (48000.0, 512);
            auto owned = std::make_unique<RecordingFake>();
            recorder = owned.get();
            p->videoRecorder = std::move (owned);
            // A folder of this test's own: test programs run side by side and clean up after themselves.
            p->videoSaveDir = juce::File::createTempFile ("harmolux-video-test").getFullPathName();
        }

        void TearDown() override { juce::File (p != nullptr ? p->videoSaveDir : juce::String()).deleteRecursively(); }

        std::unique_ptr<AudioPluginAudioProcessor> p;
        RecordingFake* recorder = nullptr;
    };
}

TEST_F (VideoCaptureControlTest, startBuildsTheSettingsFromTheVideoFields)
{
    p->videoRes = 2;
    p->videoFps = 30;
    p->videoMaxSizeMB = 100;
    p->videoTargetSeconds = 60;

    ASSERT_TRUE (p->startVideoCapture (someWindow, 28));
    EXPECT_TRUE (p->videoRecording.load());
    EXPECT_EQ (recorder->startedWindow, someWindow);
    EXPECT_EQ (recorder->settings.maxShortSide, 720);
    EXPECT_EQ (recorder->settings.cropTopPx, 28);
    EXPECT_EQ (recorder->settings.fps, 30);
    EXPECT_TRUE (recorder->settings.withAudio);
    EXPECT_DOUBLE_EQ (recorder->settings.sampleRate, 48000.0);
    EXPECT_EQ (recorder->settings.maxBytes, 97000000);
    EXPECT_EQ (recorder->settings.videoBitrate, 12138666);
    EXPECT_EQ (recorder->settings.audioBitrate, 128000);
    EXPECT_EQ (recorder->settings.file.getParentDirectory().getFullPathName(), p->videoSaveDir);
    EXPECT_TRUE (recorder->settings.file.getParentDirectory().isDirectory());

    // A second start while the take runs starts nothing new.
    EXPECT_TRUE (p->startVideoCapture (someWindow, 28));
    EXPECT_EQ (recorder->starts, 1);
}

TEST_F (VideoCaptureControlTest, startIsRefusedWithoutAWindowOrWhenTheRecorderFails)
{
    EXPECT_FALSE (p->startVideoCapture (nullptr, 0));
    recorder->refuse = true;
    EXPECT_FALSE (p->startVideoCapture (someWindow, -5));
    EXPECT_EQ (recorder->settings.cropTopPx, 0);
    EXPECT_FALSE (p->videoRecording.load());
}

TEST_F (VideoCaptureControlTest, takePullsOnlyTheAudioMadeSinceItStarted)
{
    Block (512).run (*p); // before the take: not part of it
    ASSERT_TRUE (p->startVideoCapture (someWindow, 0));

    giveSynthConstantVoice (*p, 0.25f);
    Block b (512);
    b.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    b.run (*p);

    std::vector<float> interleaved (2 * 1000, -1.0f);
    EXPECT_EQ (recorder->audioPull (interleaved.data(), 1000), 512);
    EXPECT_FLOAT_EQ (interleaved[0], 0.25f);
    EXPECT_FLOAT_EQ (interleaved[2 * 511 + 1], 0.25f);
    EXPECT_FLOAT_EQ (interleaved[2 * 512], -1.0f);
    EXPECT_EQ (recorder->audioPull (interleaved.data(), 1000), 0); // nothing new yet
    EXPECT_EQ (recorder->audioPull (nullptr, 1000), 0);
}

TEST_F (VideoCaptureControlTest, errorIsFetchedOnceAndEndsTheTake)
{
    ASSERT_TRUE (p->startVideoCapture (someWindow, 0));
    recorder->onError ("Could not create the video file.");

    juce::String text;
    EXPECT_FALSE (p->videoRecording.load());
    EXPECT_TRUE (p->fetchVideoError (text));
    EXPECT_EQ (text, "Could not create the video file.");
    EXPECT_FALSE (p->fetchVideoError (text));
}

TEST_F (VideoCaptureControlTest, finishedTakeLeavesItsFileAndTheSizeLimitFlag)
{
    ASSERT_TRUE (p->startVideoCapture (someWindow, 0));
    p->stopVideoCapture();
    EXPECT_EQ (recorder->stops, 1);
    EXPECT_TRUE (p->videoRecording.load()); // until the recorder reports the file

    const juce::File file ("/tmp/take.mp4");
    recorder->onFinished (file, true, true);
    EXPECT_FALSE (p->videoRecording.load());
    EXPECT_EQ (p->getLastVideoFile(), file);
    EXPECT_TRUE (p->fetchVideoStoppedAtLimit());
    EXPECT_FALSE (p->fetchVideoStoppedAtLimit());
}

TEST_F (VideoCaptureControlTest, callbacksArrivingAfterTheProcessorIsGoneDoNothing)
{
    ASSERT_TRUE (p->startVideoCapture (someWindow, 0));
    auto finished = recorder->onFinished;
    auto error = recorder->onError;

    p.reset(); // the recorder goes with it; its callbacks may still be queued
    finished (juce::File ("/tmp/late.mp4"), true, false);
    error ("late");
    SUCCEED();
}

TEST (VideoCaptureControl, pluginNeverRecordsVideo)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    EXPECT_FALSE (p->startVideoCapture (someWindow, 0));
    EXPECT_EQ (p->videoRecorder, nullptr);
}

TEST_F (VideoCaptureControlTest, sizeBudgetUsesWholeNumbersWideEnoughForLargeLimits)
{
    const struct { int megabytes, seconds, videoBitrate; std::int64_t maxBytes; } cases[] = {
        { 100, 60, 12138666, 97000000 },
        { 1, 600, 200000, 970000 },           // raised to the lowest rate
        { 1000, 1, 40000000, 970000000 },     // capped at the highest
        { 1000, 600, 12138666, 970000000 },
        { 3000, 3600, 6005333, 2910000000 },  // more bytes than an int holds
        { 10, 0, 40000000, 9700000 },         // a planned length below 2 s counts as 1 s
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.megabytes) + " MB for " + juce::String (c.seconds) + " s");
        p->videoMaxSizeMB = c.megabytes;
        p->videoTargetSeconds = c.seconds;
        EXPECT_EQ (p->getVideoBitrateForSizeLimit(), c.videoBitrate);
        // The options window predicts the rate from the same budget.
        EXPECT_EQ (VideoSizeBudget::videoBitsPerSecond (c.megabytes, c.seconds), c.videoBitrate);

        ASSERT_TRUE (p->startVideoCapture (someWindow, 0));
        EXPECT_EQ (recorder->settings.videoBitrate, c.videoBitrate);
        EXPECT_EQ (recorder->settings.maxBytes, c.maxBytes);
        EXPECT_EQ (recorder->settings.audioBitrate, 128000);
        recorder->onFinished (recorder->settings.file, false, false);
    }

    p->videoMaxSizeMB = 0;
    EXPECT_EQ (p->getVideoBitrateForSizeLimit(), 0);
    ASSERT_TRUE (p->startVideoCapture (someWindow, 0));
    EXPECT_EQ (recorder->settings.maxBytes, 0);
    EXPECT_EQ (recorder->settings.videoBitrate, 0);
    EXPECT_EQ (recorder->settings.audioBitrate, 0);
}

TEST_F (VideoCaptureControlTest, takesAreNamedByTheirSecondWithoutReplacingEarlierOnes)
{
    recorder->createFile = true;
    p->videoNameClock = [] { return juce::Time (2026, 2, 14, 9, 5, 7); }; // 14 March, local time

    const struct { int format; const char* first; const char* second; } cases[] = {
        { 1, "Harmolux_20260314_090507.mp4", "Harmolux_20260314_090507 (2).mp4" },
        { 0, "Harmolux_20260314_090507.mov", "Harmolux_20260314_090507 (2).mov" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.first);
        p->videoFormat = c.format;
        for (auto* expected : { c.first, c.second })
        {
            ASSERT_TRUE (p->startVideoCapture (someWindow, 0));
            EXPECT_EQ (recorder->settings.file.getFileName(), juce::String (expected));
            recorder->onFinished (recorder->settings.file, true, false);
        }
    }
}

TEST_F (VideoCaptureControlTest, onlyThisTakesWrittenFileIsAnnounced)
{
    ASSERT_TRUE (p->startVideoCapture (someWindow, 0));
    const juce::File first ("/tmp/first.mp4");
    recorder->onFinished (first, true, false);
    ASSERT_EQ (p->getLastVideoFile(), first);

    ASSERT_TRUE (p->startVideoCapture (someWindow, 0));
    EXPECT_EQ (p->getLastVideoFile(), juce::File()) << "the previous take is not announced again";
    recorder->onFinished (recorder->settings.file, false, true); // finishing failed
    EXPECT_EQ (p->getLastVideoFile(), juce::File());
    EXPECT_FALSE (p->fetchVideoStoppedAtLimit());
    EXPECT_FALSE (p->videoRecording.load());
}

TEST_F (VideoCaptureControlTest, pullGivesNothingForBadRequestsAndSkipsOverwrittenSound)
{
    ASSERT_TRUE (p->startVideoCapture (someWindow, 0));
    std::vector<float> interleaved (2 * 1024);

    const struct { const char* what; float* destination; int maxFrames; } refused[] = {
        { "no destination", nullptr, 512 },
        { "no room", interleaved.data(), 0 },
        { "negative room", interleaved.data(), -3 },
    };

    Block (512).run (*p);
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (recorder->audioPull (c.destination, c.maxFrames), 0);
    }

    // Far more than the ring holds arrives before the next pull: only what is still there comes.
    const int capacity = p->videoRing.getCapacity();
    for (int written = 0; written < 3 * capacity; written += 512)
        Block (512).run (*p);

    std::int64_t pulled = 0;
    for (int n; (n = recorder->audioPull (interleaved.data(), 1024)) > 0;)
        pulled += n;
    EXPECT_GT (pulled, 0);
    EXPECT_LE (pulled, capacity);
}

TEST (VideoCaptureControl, videoIsOfferedOnlyInTheStandaloneOnADisplayThatAllowsIt)
{
    EXPECT_FALSE (makeProcessor (juce::AudioProcessor::wrapperType_VST3)->isVideoCaptureAvailable());
    EXPECT_EQ (makeProcessor (juce::AudioProcessor::wrapperType_Standalone)->isVideoCaptureAvailable(),
               isVideoCaptureSupported());
}
