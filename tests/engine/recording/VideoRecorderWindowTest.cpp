// The video recorder on a real X server: a window of this test program is recorded and the file
// is read back with FFmpeg's tools. Runs under Xvfb (xvfb-run -a).
#include <gtest/gtest.h>

#include "engine/taps/StereoHistoryRing.h"
#include "tests/support/FakePluginFormat.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/X11Frame.h"

#include <atomic>
#include <thread>

namespace
{
    constexpr int titleRows = 30;

    using FakePlugins::pumpUntil;

    void pump (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // A top-level window with a red strip where a title bar would be and, below it, a dark body
    // with a bar that moves every frame, a picture of noise, or a white flash when asked.
    class TestWindow : public juce::Component, private juce::Timer
    {
    public:
        enum class Body { movingBar, noise, still };

        TestWindow (int w, int h, Body b) : body (b)
        {
            setOpaque (true);
            setSize (w, h);
            addToDesktop (0);
            setVisible (true);
            if (body != Body::still)
                startTimerHz (60);
            pump (300);
        }

        ~TestWindow() override { stopTimer(); }

        // The body's colour while it shows no bar, noise or flash.
        void setBodyColour (juce::Colour c)
        {
            bodyColour = c;
            repaint();
        }

        void setFlash (bool on)
        {
            flash = on;
            flashPainted = false;
            repaint();
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (bodyColour);
            if (flash)
            {
                g.fillAll (juce::Colours::white);
                if (! flashPainted && onFlashPainted)
                    onFlashPainted();
                flashPainted = true;
            }
            else if (body == Body::noise)
            {
                juce::Image picture (juce::Image::RGB, getWidth(), getHeight() - titleRows, false);
                juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
                for (int y = 0; y < data.height; ++y)
                    for (int x = 0; x < data.width * data.pixelStride; ++x)
                        data.getLinePointer (y)[x] = (juce::uint8) random.nextInt (256);
                g.drawImageAt (picture, 0, titleRows);
            }
            else if (body == Body::movingBar)
            {
                g.setColour (juce::Colours::limegreen);
                g.fillRect ((tick * 7) % juce::jmax (1, getWidth() - 40), titleRows + 20, 40, getHeight() - titleRows - 40);
            }

            g.setColour (juce::Colour (0xffff0000));
            g.fillRect (0, 0, getWidth(), titleRows);
        }

        std::function<void()> onFlashPainted;

    private:
        void timerCallback() override
        {
            ++tick;
            repaint();
        }

        Body body;
        int tick = 0;
        bool flash = false, flashPainted = false;
        juce::Colour bodyColour { 0xff202020 };
        juce::Random random { 7 };
    };

    // A stand-in for the audio device: blocks of the take's sound pushed in real time into a
    // history ring, as the processor's audio thread feeds its video ring, with a click on request
    // and a stall (no blocks at all) when asked.
    class PacedAudio
    {
    public:
        PacedAudio()
        {
            ring.prepare (rate, 2.0);
            block.setSize (2, blockSize);
            thread = std::thread ([this] { run(); });
        }

        ~PacedAudio()
        {
            running = false;
            thread.join();
        }

        // The recorder's pull, reading the ring from a cursor like the processor does.
        int pull (float* interleaved, int maxFrames)
        {
            std::vector<float> l ((size_t) maxFrames), r ((size_t) maxFrames);
            const int n = ring.readFrom (cursor, l.data(), r.data(), maxFrames);
            for (int i = 0; i < n; ++i)
            {
                interleaved[2 * i] = l[(size_t) i];
                interleaved[2 * i + 1] = r[(size_t) i];
            }
            return n;
        }

        void startCursorNow() { cursor = ring.getTotalWritten(); }

        std::atomic<bool> clickRequested { false }, stalled { false };
        static constexpr double rate = 48000.0;

    private:
        void run()
        {
            auto next = std::chrono::steady_clock::now();
            const auto period = std::chrono::microseconds ((int) (blockSize * 1.0e6 / rate));

            while (running)
            {
                next += period;
                std::this_thread::sleep_until (next);
                if (stalled)
                    continue; // a device that stops delivers nothing and does not catch up

                block.clear();
                if (clickRequested.exchange (false))
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < 48; ++i)
                            block.setSample (c, i, 0.9f);
                ring.push (block, blockSize);
            }
        }

        static constexpr int blockSize = 256;
        StereoHistoryRing ring;
        juce::AudioBuffer<float> block;
        std::int64_t cursor = 0;
        std::atomic<bool> running { true };
        std::thread thread;
    };

    class VideoRecorderWindowTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (const auto why = MediaProbe::whyNoVideoTakes(); why.isNotEmpty())
                GTEST_SKIP() << why;

            folder = juce::File::createTempFile ("video-window");
            folder.createDirectory();
            recorder = createVideoRecorder();
        }

        void TearDown() override
        {
            recorder.reset();
            pump (50);
            folder.deleteRecursively();
        }

        VideoRecorderSettings settingsFor (const juce::String& name, int fps = 60) const
        {
            VideoRecorderSettings s;
            s.file = folder.getChildFile (name);
            s.fps = fps;
            s.cropTopPx = titleRows;
            return s;
        }

        bool start (TestWindow& window, const VideoRecorderSettings& s, VideoRecorder::AudioPullCallback pull = {})
        {
            return recorder->start (window.getWindowHandle(), s, std::move (pull),
                                    [this] (const juce::String& text) { errors.add (text); },
                                    [this] (const juce::File& f, bool written, bool atLimit)
                                    {
                                        finished.push_back ({ f, written, atLimit });
                                    });
        }

        struct Finished
        {
            juce::File file;
            bool written = false, atLimit = false;
        };

        juce::File folder;
        std::unique_ptr<VideoRecorder> recorder;
        juce::StringArray errors;
        std::vector<Finished> finished;
    };

    bool isTitleRed (juce::Colour c)
    {
        return c.getRed() > 200 && c.getGreen() < 70 && c.getBlue() < 70;
    }
}

TEST_F (VideoRecorderWindowTest, recordsTheWindowBelowItsTitleBarAtTheEncodedSize)
{
    TestWindow window (480, 300, TestWindow::Body::movingBar);
    auto s = settingsFor ("bar.mp4");
    ASSERT_TRUE (start (window, s, [] (float*, int) { return 0; }));
    EXPECT_TRUE (recorder->isRecording());
    pump (2000);
    recorder->stop();
    ASSERT_TRUE (pumpUntil ([this] { return ! finished.empty(); }, 5000));

    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("; ");
    EXPECT_TRUE (finished[0].written);
    EXPECT_FALSE (finished[0].atLimit);
    EXPECT_EQ (finished[0].file, s.file);

    const auto video = MediaProbe::streamOfType (MediaProbe::probe (s.file), "video");
    EXPECT_EQ ((int) video["width"], 480);
    EXPECT_EQ ((int) video["height"], 270);
    EXPECT_GT (MediaProbe::frameLumas (s.file).size(), 30u);

    const auto frame = MediaProbe::frameAt (s.file, 1.0);
    ASSERT_TRUE (frame.isValid());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < frame.getWidth(); x += 37)
            EXPECT_FALSE (isTitleRed (frame.getPixelAt (x, y))) << "title-bar colour at " << x << ", " << y;
}

TEST_F (VideoRecorderWindowTest, aWindowResizedDuringTheTakeKeepsMoving)
{
    TestWindow window (320, 240, TestWindow::Body::movingBar);
    const auto s = settingsFor ("resized.mp4");
    ASSERT_TRUE (start (window, s));
    pump (400);
    window.setSize (400, 300);
    pump (1000);
    recorder->stop();
    ASSERT_TRUE (pumpUntil ([this] { return ! finished.empty(); }, 5000));
    ASSERT_TRUE (finished[0].written);

    const auto video = MediaProbe::streamOfType (MediaProbe::probe (s.file), "video");
    EXPECT_EQ ((int) video["width"], 320) << "the take keeps the size it started with";

    const auto a = MediaProbe::frameAt (s.file, 0.8), b = MediaProbe::frameAt (s.file, 1.2);
    ASSERT_TRUE (a.isValid() && b.isValid());
    int differing = 0;
    for (int y = 0; y < a.getHeight(); y += 4)
        for (int x = 0; x < a.getWidth(); x += 4)
            differing += a.getPixelAt (x, y).getGreen() / 64 != b.getPixelAt (x, y).getGreen() / 64 ? 1 : 0;
    EXPECT_GT (differing, 20) << "the picture froze when the window was resized";
}

// The server gives a window a new pixmap whenever it is shown again; a take that kept reading
// the old one would repeat the picture from before it was hidden for the rest of the take.
TEST_F (VideoRecorderWindowTest, aWindowShownAgainDuringTheTakeGoesOnChanging)
{
    struct HideCase
    {
        const char* what;
        bool byItsFrame;
    };

    const HideCase cases[] = {
        { "the window unmapped and mapped again (minimised and restored)", false },
        { "its frame unmapped and mapped again (a desktop switch)", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        finished.clear();
        TestWindow window (320, 240, TestWindow::Body::movingBar);
        window.setBodyColour (juce::Colours::darkblue);
        std::unique_ptr<X11Frame> frame;
        if (c.byItsFrame)
        {
            frame = std::make_unique<X11Frame> ((unsigned long) (std::uintptr_t) window.getWindowHandle(), 320, 240);
            ASSERT_TRUE (frame->isValid());
        }
        pump (300);

        const auto s = settingsFor (juce::String ("shown-again-") + (c.byItsFrame ? "frame" : "window") + ".mp4");
        ASSERT_TRUE (start (window, s));
        pump (500);

        const auto setShown = [&] (bool shown)
        {
            if (frame != nullptr)
                frame->setMapped (shown);
            else
                window.setVisible (shown);
        };

        setShown (false);
        pump (300);
        window.setBodyColour (juce::Colours::yellow);
        setShown (true);
        pump (1200);
        recorder->stop();
        ASSERT_TRUE (pumpUntil ([this] { return ! finished.empty(); }, 5000));
        ASSERT_TRUE (finished[0].written);

        const auto lumas = MediaProbe::frameLumas (s.file);
        ASSERT_GT (lumas.size(), 10u);
        EXPECT_LT (lumas.front().luma, 60.0) << "the take began with the dark body";
        EXPECT_GT (lumas.back().luma, 150.0) << "the take still shows the picture from before the window was hidden";
    }
}

TEST_F (VideoRecorderWindowTest, aWindowThatDoesNotExistIsReportedAndNothingIsWritten)
{
    const auto s = settingsFor ("none.mp4");
    EXPECT_FALSE (recorder->start (reinterpret_cast<void*> ((std::uintptr_t) 0x3ffffff7), s, {},
                                   [this] (const juce::String& text) { errors.add (text); },
                                   [this] (const juce::File& f, bool w, bool l) { finished.push_back ({ f, w, l }); }));
    pump (100);
    EXPECT_EQ (errors, juce::StringArray ("Could not target the Harmolux window for capture."));
    EXPECT_TRUE (finished.empty());
    EXPECT_FALSE (s.file.exists());
    EXPECT_FALSE (recorder->isRecording());
}

TEST_F (VideoRecorderWindowTest, soundStaysWithThePictureAcrossAnAudioStall)
{
    TestWindow window (320, 240, TestWindow::Body::still);
    PacedAudio audio;
    window.onFlashPainted = [&audio] { audio.clickRequested = true; };

    const auto s = settingsFor ("sync.mp4");
    audio.startCursorNow();
    ASSERT_TRUE (start (window, s, [&audio] (float* d, int n) { return audio.pull (d, n); }));

    const auto flashAt = [&window] (int holdMs)
    {
        window.setFlash (true);
        pump (holdMs);
        window.setFlash (false);
    };

    pump (500);
    flashAt (150);
    pump (200);
    audio.stalled = true;
    pump (400);
    audio.stalled = false;
    pump (400);
    flashAt (150);
    pump (300);
    recorder->stop();
    ASSERT_TRUE (pumpUntil ([this] { return ! finished.empty(); }, 5000));
    ASSERT_TRUE (finished[0].written);

    std::vector<double> flashes, clicks;
    double previous = 0.0;
    for (const auto& f : MediaProbe::frameLumas (s.file))
    {
        if (f.luma > 128.0 && previous <= 128.0)
            flashes.push_back (f.time);
        previous = f.luma;
    }

    const auto sound = MediaProbe::decodedSound (s.file);
    for (size_t i = 0, quietSince = 0; i < sound.size(); ++i)
    {
        if (std::abs (sound[i]) > 0.4f)
        {
            if (i - quietSince > 4800)
                clicks.push_back ((double) i / PacedAudio::rate);
            quietSince = i;
        }
    }

    ASSERT_EQ (flashes.size(), 2u);
    ASSERT_EQ (clicks.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_LT (std::abs (flashes[i] - clicks[i]), 1.0 / 60.0)
            << "flash " << i << " at " << flashes[i] << " s, click at " << clicks[i] << " s";
}

TEST_F (VideoRecorderWindowTest, stoppingTwiceReportsTheTakeOnce)
{
    TestWindow window (320, 240, TestWindow::Body::movingBar);
    ASSERT_TRUE (start (window, settingsFor ("twice.mp4")));
    pump (300);
    recorder->stop();
    recorder->stop();
    pump (300);
    ASSERT_EQ (finished.size(), 1u);
    EXPECT_TRUE (finished[0].written);
    EXPECT_TRUE (errors.isEmpty());
}

TEST_F (VideoRecorderWindowTest, destroyingTheRecorderMidTakeLeavesAPlayableFile)
{
    TestWindow window (320, 240, TestWindow::Body::movingBar);
    const auto s = settingsFor ("destroyed.mp4");
    ASSERT_TRUE (start (window, s));
    pump (500);
    recorder.reset();

    const auto video = MediaProbe::streamOfType (MediaProbe::probe (s.file), "video");
    EXPECT_EQ (video["codec_name"].toString(), "h264");
    EXPECT_GT (MediaProbe::frameLumas (s.file).size(), 5u);
}

TEST_F (VideoRecorderWindowTest, aStopBeforeTheFirstFrameWritesNothingAndSaysSo)
{
    TestWindow window (320, 240, TestWindow::Body::still);
    const auto s = settingsFor ("early.mp4", 30);
    ASSERT_TRUE (start (window, s));
    recorder->stop();
    ASSERT_TRUE (pumpUntil ([this] { return ! finished.empty(); }, 2000));
    EXPECT_FALSE (finished[0].written);
    EXPECT_FALSE (s.file.exists());
    EXPECT_EQ (errors, juce::StringArray ("The video take stopped before its first frame; nothing was saved."));
}

TEST_F (VideoRecorderWindowTest, aTakeStopsByItselfAtItsSizeLimit)
{
#if defined (__SANITIZE_THREAD__)
    // The size is reached only at the planned bit rate; the window's noise is painted too slowly
    // for that under ThreadSanitizer. The release pass runs it.
    GTEST_SKIP() << "needs the picture at full speed";
#endif
    using namespace ProcessorTestSupport;
    TestWindow window (640, 360, TestWindow::Body::noise);

    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    p->prepareToPlay (48000.0, 512);
    p->videoSaveDir = folder.getFullPathName();
    p->videoFormat = 1;
    p->videoMaxSizeMB = 10;
    p->videoTargetSeconds = 2;

    ASSERT_TRUE (p->startVideoCapture (window.getWindowHandle(), 0));
    ASSERT_TRUE (pumpUntil ([&p] { return ! p->videoRecording.load(); }, 40000)) << "the take did not stop by itself";

    juce::String error;
    EXPECT_FALSE (p->fetchVideoError (error)) << error;
    EXPECT_TRUE (p->fetchVideoStoppedAtLimit());
    const auto file = p->getLastVideoFile();
    ASSERT_TRUE (file.existsAsFile());
    // The take stops once the file and the pictures still queued for the encoder are projected to
    // reach 97 % of the limit; the encoder may pack those last pictures a little smaller than
    // projected (a sanitizer build, painting slowly, queues more of them), so the file ends near
    // 97 %, never over the limit.
    EXPECT_GE (file.getSize(), 9500000);
    EXPECT_LE (file.getSize(), 10000000);
    EXPECT_GT (MediaProbe::probe (file)["format"]["duration"].toString().getDoubleValue(), 0.5);
}
