// Replaces pthread_mutex_lock for the test program: it forwards to glibc's own and notes the
// mutex while a thread-local scope of LockRecorder is active on the calling thread.

#include "tests/support/LockRecorder.h"
#include "tests/support/Interposition.h"

#include <pthread.h>

extern "C" int harmoluxRealMutexLock (pthread_mutex_t*);
// glibc's implementation under its second exported name, so the replacement does not call itself.
__asm__ (".symver harmoluxRealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

namespace
{
    struct ThreadState
    {
        bool active = false;
        LockRecorder::Record record;
    };

    thread_local ThreadState state;

    // Used by the replacement below, which sanitizer builds leave out.
    [[maybe_unused]] void note (const void* mutex) noexcept
    {
        auto& r = state.record;
        ++r.locks;

        for (std::size_t i = 0; i < r.numDistinct; ++i)
            if (r.distinct[i] == mutex)
                return;

        if (r.numDistinct < LockRecorder::Record::maxDistinct)
            r.distinct[r.numDistinct++] = mutex;
    }
}

#if HARMOLUX_CAN_INTERPOSE
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (state.active)
        note (mutex);

    return harmoluxRealMutexLock (mutex);
}
#endif

namespace LockRecorder
{
    Scope::Scope() noexcept
    {
        state.record = {};
        state.active = true;
    }

    Scope::~Scope() { state.active = false; }

    Record Scope::record() const noexcept { return state.record; }

    bool Record::onlyLocked (std::initializer_list<const void*> allowed) const noexcept
    {
        for (std::size_t i = 0; i < numDistinct; ++i)
        {
            bool found = false;
            for (const auto* a : allowed)
                found = found || a == distinct[i];

            if (! found)
                return false;
        }
        return true;
    }

    std::string Record::describe() const
    {
        std::string text = std::to_string (locks) + " waiting locks on " + std::to_string (numDistinct) + " mutexes:";
        for (std::size_t i = 0; i < numDistinct; ++i)
            text += " " + std::to_string (reinterpret_cast<std::size_t> (distinct[i]));
        return text;
    }
}
