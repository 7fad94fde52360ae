#pragma once

// Pitch classes are ints 0..11 with C = 0. Every table indexed by a pitch class goes
// through wrapPitchClass first, so negative or large values never read outside it.
constexpr int pitchClassCount = 12;

/** The value modulo 12, made non-negative (-1 -> 11, 13 -> 1). */
constexpr int wrapPitchClass (int value) noexcept
{
    const int r = value % pitchClassCount;
    return r < 0 ? r + pitchClassCount : r;
}
