// Replacement allocators for the test program. They forward to glibc's own allocator, so memory
// from any of them may be released by any other (as the C and C++ rules allow), and count only
// while a thread-local scope of AllocationCounter is active on the calling thread.

#include "tests/support/AllocationCounter.h"
#include "tests/support/Interposition.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>

extern "C"
{
    // glibc's allocator under its own names, so the replacements below do not call themselves.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
    struct ThreadState
    {
        bool active = false;
        bool trap = false;   // HARMOLUX_TRAP_ALLOCATIONS set: stop in a debugger at each counted allocation
        AllocationCounter::Counts counts;
    };

    // Constant-initialised, so reading it from inside malloc needs no allocation of its own.
    thread_local ThreadState state;

    void noteAllocation (std::size_t size) noexcept
    {
        if (! state.active)
            return;

        if (state.trap)
            ::raise (SIGTRAP);

        auto& c = state.counts;
        if (c.allocations < AllocationCounter::Counts::numSizesKept)
            c.firstSizes[c.allocations] = size;

        ++c.allocations;
        c.bytes += size;
    }

    void noteRelease (void* p) noexcept
    {
        if (state.active && p != nullptr)
            ++state.counts.releases;
    }

    void* allocate (std::size_t size) noexcept
    {
        noteAllocation (size);
        return __libc_malloc (size == 0 ? 1 : size);
    }

    void* allocateAligned (std::size_t size, std::size_t alignment) noexcept
    {
        noteAllocation (size);
        return __libc_memalign (alignment < alignof (std::max_align_t) ? alignof (std::max_align_t) : alignment,
                                size == 0 ? 1 : size);
    }

    // The replacements below use these; sanitizer builds leave the replacements out.
    [[maybe_unused]] void* allocateOrThrow (std::size_t size)
    {
        for (;;)
        {
            if (auto* p = allocate (size))
                return p;

            auto handler = std::get_new_handler();
            if (handler == nullptr)
                throw std::bad_alloc();

            handler();
        }
    }

    [[maybe_unused]] void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        for (;;)
        {
            if (auto* p = allocateAligned (size, (std::size_t) alignment))
                return p;

            auto handler = std::get_new_handler();
            if (handler == nullptr)
                throw std::bad_alloc();

            handler();
        }
    }

    [[maybe_unused]] void release (void* p) noexcept
    {
        noteRelease (p);
        __libc_free (p);
    }

    [[maybe_unused]] bool isPowerOfTwo (std::size_t x) noexcept { return x != 0 && (x & (x - 1)) == 0; }
}

//==============================================================================
namespace AllocationCounter
{
    Scope::Scope() noexcept
    {
        state.counts = {};
        state.trap = std::getenv ("HARMOLUX_TRAP_ALLOCATIONS") != nullptr;
        state.active = true;
    }

    Scope::~Scope() { state.active = false; }

    Counts Scope::counts() const noexcept { return state.counts; }

    std::string Counts::describe() const
    {
        // Built after the scope has read its counts; the test thread is then free to allocate.
        std::string text = std::to_string (allocations) + " allocations (" + std::to_string (bytes) + " bytes), "
                           + std::to_string (releases) + " releases";
        if (allocations > 0)
        {
            text += "; first sizes:";
            for (std::size_t i = 0; i < allocations && i < numSizesKept; ++i)
                text += " " + std::to_string (firstSizes[i]);
        }
        return text;
    }
}

#if HARMOLUX_CAN_INTERPOSE
//==============================================================================
// The C allocators (JUCE's HeapBlock, juce::Array and friends use these).
extern "C"
{
    void* malloc (std::size_t size) { return allocate (size); }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation (count * size);
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // Growing or shrinking may move the block: it counts as an allocation either way.
        noteAllocation (size);
        return __libc_realloc (p, size);
    }

    void free (void* p) { release (p); }

    void* memalign (std::size_t alignment, std::size_t size) { return allocateAligned (size, alignment); }

    void* aligned_alloc (std::size_t alignment, std::size_t size) { return allocateAligned (size, alignment); }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        if (! isPowerOfTwo (alignment) || alignment % sizeof (void*) != 0)
            return EINVAL;

        auto* p = allocateAligned (size, alignment);
        if (p == nullptr)
            return ENOMEM;

        *result = p;
        return 0;
    }
}

//==============================================================================
// Every replaceable form of operator new and delete.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }

void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, (std::size_t) alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, (std::size_t) alignment);
}

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }

void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
#endif
