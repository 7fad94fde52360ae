#pragma once

// What the processor running the program offers beyond the SSE2 every x86-64 build may assume,
// asked once. Code compiled for a wider instruction set (a function marked
// __attribute__ ((target ("avx2")))) runs only where this says it can.
namespace CpuFeatures
{
    inline bool hasAvx2() noexcept
    {
       #if defined (__x86_64__) || defined (__i386__)
        static const bool available = __builtin_cpu_supports ("avx2") != 0;
        return available;
       #else
        return false;
       #endif
    }
}
