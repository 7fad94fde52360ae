#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <thread>
#include <vector>

// The PulseAudio server that the test command starts for the tests (PULSE_SERVER), and the tools
// the tests drive it with: pactl for sinks and sources, sox for tone files, paplay to play them.
// Only a server named by PULSE_SERVER is used, so a test never plays into a real desktop.
namespace PulseTestServer
{
    inline juce::String run (const juce::StringArray& args, int* exitCode = nullptr)
    {
        juce::ChildProcess process;
        if (! process.start (args))
        {
            if (exitCode != nullptr)
                *exitCode = -1;
            return {};
        }

        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (10000);
        if (exitCode != nullptr)
            *exitCode = (int) process.getExitCode();
        return output;
    }

    inline juce::String pactl (const juce::StringArray& args, int* exitCode = nullptr)
    {
        juce::StringArray all { "pactl" };
        all.addArray (args);
        return run (all, exitCode);
    }

    // Why the server cannot be used, or empty when it answers.
    inline juce::String whyUnavailable()
    {
        if (juce::SystemStats::getEnvironmentVariable ("PULSE_SERVER", {}).isEmpty())
            return "no PulseAudio server for the tests: PULSE_SERVER is not set (scripts/test.sh starts one)";

        int code = -1;
        pactl ({ "info" }, &code);
        return code == 0 ? juce::String() : "the PulseAudio server in PULSE_SERVER does not answer";
    }

    inline juce::String defaultSink() { return pactl ({ "get-default-sink" }).trim(); }
    inline juce::String defaultSource() { return pactl ({ "get-default-source" }).trim(); }

    // A module loaded for one test and unloaded after it, putting back the default it changed.
    class ScopedModule
    {
    public:
        ScopedModule (const juce::StringArray& moduleArgs, const juce::String& makeDefaultSink,
                      const juce::String& makeDefaultSource = {})
            : previousSink (defaultSink()), previousSource (defaultSource())
        {
            juce::StringArray args { "load-module" };
            args.addArray (moduleArgs);
            index = pactl (args).trim();

            if (makeDefaultSink.isNotEmpty())
                pactl ({ "set-default-sink", makeDefaultSink });
            if (makeDefaultSource.isNotEmpty())
                pactl ({ "set-default-source", makeDefaultSource });
        }

        ~ScopedModule()
        {
            unload();
            if (previousSink.isNotEmpty())
                pactl ({ "set-default-sink", previousSink });
            if (previousSource.isNotEmpty())
                pactl ({ "set-default-source", previousSource });
        }

        bool loaded() const { return index.containsOnly ("0123456789") && index.isNotEmpty(); }

        void unload()
        {
            if (loaded())
                pactl ({ "unload-module", index });
            index = {};
        }

    private:
        juce::String previousSink, previousSource, index;
    };

    // The channel order the tests give sinks and the files played into them, so that the server
    // remaps nothing on the way.
    inline juce::String channelMapFor (int channels)
    {
        juce::StringArray names;
        for (int i = 0; i < channels; ++i)
            names.add ("aux" + juce::String (i));
        return channels == 1 ? juce::String ("mono") : names.joinIntoString (",");
    }

    // A null sink of the given shape, made the default output for the test's length.
    struct ScopedNullSink : ScopedModule
    {
        ScopedNullSink (const juce::String& name, int channels, int rate = 48000)
            : ScopedModule ({ "module-null-sink", "sink_name=" + name, "channels=" + juce::String (channels),
                              "channel_map=" + channelMapFor (channels), "rate=" + juce::String (rate) },
                            name)
        {
        }
    };

    // A 16-bit WAV file of sines made by sox, one frequency per channel, at the given level.
    inline bool makeToneFile (const juce::File& file, int rate, const std::vector<double>& frequencies,
                              double seconds, double gainDb)
    {
        juce::StringArray args { "sox", "-n", "-r", juce::String (rate), "-c", juce::String ((int) frequencies.size()),
                                 "-b", "16", file.getFullPathName(), "synth", juce::String (seconds) };
        for (auto f : frequencies)
            args.addArray (juce::StringArray { "sine", juce::String (f) });
        args.addArray (juce::StringArray { "gain", juce::String (gainDb) });

        int code = -1;
        run (args, &code);
        return code == 0 && file.existsAsFile();
    }

    // paplay of a file into a sink, stopped with the object when it still plays.
    class Player
    {
    public:
        Player (const juce::File& file, const juce::String& sink, int channels = 2)
        {
            process.start (juce::StringArray { "paplay", "-d", sink, "--channel-map=" + channelMapFor (channels),
                                               file.getFullPathName() });
        }

        ~Player()
        {
            if (process.isRunning())
                process.kill();
        }

    private:
        juce::ChildProcess process;
    };

    // Waits for a condition a capture thread will make true, up to a time limit.
    template <typename Condition>
    bool waitUntil (Condition condition, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return true;
    }
}
