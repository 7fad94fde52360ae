#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>

// Records the mutexes that the calling thread waits for (pthread_mutex_lock, which juce::CriticalSection
// and std::mutex use) while a scope is alive. Try-locks never wait and are not recorded; neither are
// JUCE's spin locks. Other threads, and this thread outside a scope, are not recorded.
namespace LockRecorder
{
    struct Record
    {
        std::size_t locks = 0;   // calls, nested ones included

        static constexpr std::size_t maxDistinct = 32;
        std::array<const void*, maxDistinct> distinct {};
        std::size_t numDistinct = 0;

        // Every mutex locked is one of the given ones (compared by address).
        bool onlyLocked (std::initializer_list<const void*> allowed) const noexcept;
        std::string describe() const;
    };

    class Scope
    {
    public:
        Scope() noexcept;
        ~Scope();

        Record record() const noexcept;

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
    };

    template <typename Function>
    Record record (Function&& f)
    {
        Scope scope;
        f();
        return scope.record();
    }
}
