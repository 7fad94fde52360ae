#pragma once

#include <array>
#include <cstddef>
#include <string>

// Counts the heap allocations and releases made on the calling thread while a scope is alive.
// Every form of operator new and delete is replaced (AllocationCounter.cpp), and so are malloc,
// calloc, realloc and the aligned C allocators, because JUCE's buffers and arrays allocate with
// malloc. Outside a scope, and on every other thread, nothing is counted, so other tests are
// untouched. With HARMOLUX_TRAP_ALLOCATIONS set in the environment, every counted allocation
// raises SIGTRAP, so a debugger shows where it came from.
namespace AllocationCounter
{
    struct Counts
    {
        std::size_t allocations = 0;
        std::size_t bytes = 0;
        std::size_t releases = 0;

        // The sizes of the first allocations, to say what was allocated when a test fails.
        static constexpr std::size_t numSizesKept = 16;
        std::array<std::size_t, numSizesKept> firstSizes {};

        bool isClean() const noexcept { return allocations == 0 && releases == 0; }
        std::string describe() const;
    };

    // Counting runs on this thread from construction until destruction; scopes do not nest.
    class Scope
    {
    public:
        Scope() noexcept;
        ~Scope();

        // What was counted so far.
        Counts counts() const noexcept;

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
    };

    // Runs f under a scope and returns what it allocated and released.
    template <typename Function>
    Counts count (Function&& f)
    {
        Scope scope;
        f();
        return scope.counts();
    }
}
