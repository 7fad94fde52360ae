#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/TemporaryHome.h"

int main (int argc, char** argv)
{
    // The benchmarks write layouts, prefs and logs like the program does; keep them out of the
    // user's folders.
    useTemporaryHome ("harmolux-bench");
    juce::ScopedJuceInitialiser_GUI juceInit;
    ::benchmark::Initialize (&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
