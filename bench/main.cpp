#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

// The benchmarks write layouts, prefs and logs like the program does; keep them out of the
// user's folders.
static void useTemporaryHome()
{
    char pattern[] = "/tmp/harmolux-bench-XXXXXX";
    if (const char* dir = ::mkdtemp (pattern))
    {
        const std::string home (dir);
        ::setenv ("HOME", home.c_str(), 1);
        const auto config = home + "/.config";
        ::mkdir (config.c_str(), 0700);
        ::setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    }
}

int main (int argc, char** argv)
{
    useTemporaryHome();
    juce::ScopedJuceInitialiser_GUI juceInit;
    ::benchmark::Initialize (&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
