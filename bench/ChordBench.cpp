#include <benchmark/benchmark.h>

#include "theory/ChordRecognition.h"

namespace
{
    void recognize (benchmark::State& state, std::vector<int> notes)
    {
        getChordTemplates();  // the one-time table build is not part of a call

        for (auto _ : state)
        {
            auto match = recognizeChord (notes);
            benchmark::DoNotOptimize (match);
        }

        state.SetItemsProcessed (state.iterations());
    }
}

// A seventh chord, a six-note extended voicing, and a ten-note cluster that only the
// added-tone fallback can name (the slowest path).
BENCHMARK_CAPTURE (recognize, fourNotes, std::vector<int> { 55, 59, 62, 65 })->Unit (benchmark::kNanosecond);
BENCHMARK_CAPTURE (recognize, sixNotes, std::vector<int> { 48, 64, 67, 70, 74, 81 })->Unit (benchmark::kNanosecond);
BENCHMARK_CAPTURE (recognize, tenNotes, std::vector<int> { 48, 50, 51, 53, 55, 56, 58, 59, 61, 64 })->Unit (benchmark::kNanosecond);
