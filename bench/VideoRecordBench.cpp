// A video take of the editor's window at 60 fps for 5 s, with the meter layout moving to a held
// chord that an audio thread plays in real time. Reports the frames written against those a
// 60 fps take should hold and the CPU time spent per second of video. Needs an X server:
// xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/HarmoluxBench --benchmark_filter=VideoRecord
#include <benchmark/benchmark.h>

#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "layouts/LayoutFiles.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
    constexpr int takeFps = 60;
    constexpr int takeSeconds = 5;
    constexpr int settleMs = 1000;     // the editor and the sound start before anything is measured
    constexpr int baselineMs = 2000;   // the same work without a take, to tell the recorder's share

    double processCpuSeconds()
    {
        rusage usage {};
        ::getrusage (RUSAGE_SELF, &usage);
        return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1.0e-6
             + (double) usage.ru_stime.tv_sec + (double) usage.ru_stime.tv_usec * 1.0e-6;
    }

    int countVideoFrames (const juce::File& file)
    {
        juce::String out;
        const auto command = "ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "
                             + file.getFullPathName().quoted();
        if (auto* pipe = ::popen (command.toRawUTF8(), "r"))
        {
            char buffer[128];
            while (std::fgets (buffer, sizeof (buffer), pipe) != nullptr)
                out << buffer;
            ::pclose (pipe);
        }
        return out.trim().getIntValue();
    }

    // Plays the processor block by block at the pace of a 48 kHz device.
    class PacedPlayer
    {
    public:
        explicit PacedPlayer (AudioPluginAudioProcessor& p) : processor (p)
        {
            thread = std::thread ([this] { run(); });
        }

        ~PacedPlayer()
        {
            running = false;
            thread.join();
        }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            for (int note : { 48, 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

            auto next = std::chrono::steady_clock::now();
            while (running)
            {
                next += std::chrono::microseconds (10667);
                std::this_thread::sleep_until (next);
                buffer.clear();
                processor.processBlock (buffer, midi);
                midi.clear();
            }
        }

        AudioPluginAudioProcessor& processor;
        std::atomic<bool> running { true };
        std::thread thread;
    };

    // Runs the steps at their times on the message thread, then ends the message loop.
    class Schedule : private juce::Timer
    {
    public:
        struct Step
        {
            int atMs;
            std::function<void()> action;
        };

        explicit Schedule (std::vector<Step> s) : steps (std::move (s))
        {
            startMs = juce::Time::getMillisecondCounterHiRes();
            startTimer (5);
        }

    private:
        void timerCallback() override
        {
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - startMs;
            while (next < steps.size() && elapsed >= steps[next].atMs)
                steps[next++].action();

            if (next == steps.size())
            {
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
            }
        }

        std::vector<Step> steps;
        size_t next = 0;
        double startMs = 0.0;
    };
}

static void BM_VideoRecordEditorWindow (benchmark::State& state)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty() || ! isVideoCaptureSupported())
    {
        state.SkipWithError ("needs an X server with Composite, DAMAGE and MIT-SHM (run under xvfb-run -a)");
        return;
    }

    AudioPluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    AudioPluginAudioProcessorEditor editor (processor);
    seedFactoryPresets();
    if (auto* canvas = editor.getCanvas())
        canvas->loadPreset ("Meter Layout");
    editor.addToDesktop (0);
    editor.setVisible (true);

    const auto folder = juce::File::createTempFile ("video-bench");
    folder.createDirectory();
    VideoRecorderSettings settings;
    settings.file = folder.getChildFile ("bench.mp4");
    settings.fps = takeFps;
    settings.sampleRate = 48000.0;

    auto recorder = createVideoRecorder();
    PacedPlayer player (processor);
    double cpuAtBaseline = 0.0, cpuAtStart = 0.0, cpuAtStop = 0.0;
    bool started = false;

    for (auto _ : state)
    {
        Schedule schedule ({
            { settleMs, [&] { cpuAtBaseline = processCpuSeconds(); } },
            { settleMs + baselineMs, [&]
              {
                  cpuAtStart = processCpuSeconds();
                  processor.videoRingCursor = processor.videoRing.getTotalWritten();
                  processor.videoRecording = true;
                  started = recorder->start (editor.getWindowHandle(), settings,
                                             [&processor] (float* d, int n) { return processor.pullVideoAudio (d, n); },
                                             [] (const juce::String& text) { std::printf ("video take failed: %s\n", text.toRawUTF8()); },
                                             {});
              } },
            { settleMs + baselineMs + takeSeconds * 1000, [&]
              {
                  recorder->stop();
                  cpuAtStop = processCpuSeconds();
                  processor.videoRecording = false;
              } },
        });

        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    const int expected = takeFps * takeSeconds;
    const int written = started ? countVideoFrames (settings.file) : 0;
    const double cpuPerVideoSecond = (cpuAtStop - cpuAtStart) / takeSeconds;
    const double baselinePerSecond = (cpuAtStart - cpuAtBaseline) / (baselineMs / 1000.0);

    state.counters["frames_written"] = written;
    state.counters["frames_expected"] = expected;
    state.counters["frames_pct"] = 100.0 * written / expected;
    state.counters["cpu_s_per_video_s"] = cpuPerVideoSecond;
    state.counters["recorder_cpu_s_per_video_s"] = cpuPerVideoSecond - baselinePerSecond;

    std::printf ("video take: %d of %d frames (%.1f %%), CPU %.3f s per second of video (%.3f s of it the recorder's)\n",
                 written, expected, 100.0 * written / expected, cpuPerVideoSecond, cpuPerVideoSecond - baselinePerSecond);

    editor.removeFromDesktop();
    folder.deleteRecursively();
    processor.releaseResources();
}
// The message loop runs once per process, so this runs once.
BENCHMARK (BM_VideoRecordEditorWindow)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
