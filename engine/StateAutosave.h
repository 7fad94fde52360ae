#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Notices changes of the processor's state and has them saved soon after they settle. Several
// settings live only in the state (the status bar's items, recording and video settings, sustain,
// the MIDI output, the metronome); without this they reached disk only when the standalone quit
// normally, and a host never heard that its project had changed. The state is compared as text,
// so that no change is missed, wherever it was made. While nothing has changed it looks once a
// second (it wakes an idle program, and builds the whole state as text each time); once a
// change is seen it looks five times a second until the change is saved. Message thread, apart
// from markSaved.
class StateAutosave : private juce::Timer
{
public:
    static constexpr int checkIntervalMs = 200;
    static constexpr int idleCheckIntervalMs = 1000;
    // A change is saved once nothing more has changed for this long (a slider's drag is one save).
    static constexpr juce::uint32 quietMs = 500;

    // snapshot: the state as text; save: has it saved (or tells the host), true when that worked.
    StateAutosave (std::function<juce::String()> snapshot, std::function<bool()> save);
    ~StateAutosave() override;

    // Checks from now on; the state as it is counts as saved.
    void start();
    void stop();

    // The state with this text counts as saved: the host or the wrapper has just taken it, or it
    // was just restored. Any thread (hosts ask for the state on threads of their own).
    void markSaved (const juce::String& snapshotText);

    // One check at the given millisecond counter (the timer passes its own).
    void check (juce::uint32 nowMs);

    // How long until the next check: short while a change waits to be saved.
    int getNextCheckIntervalMs() const noexcept { return changeWaiting ? checkIntervalMs : idleCheckIntervalMs; }

private:
    void timerCallback() override;

    std::function<juce::String()> snapshot;
    std::function<bool()> save;

    juce::CriticalSection lock;
    juce::String savedText;      // under lock
    juce::String lastSeenText;
    juce::uint32 lastChangeMs = 0;
    bool changeWaiting = false;

    JUCE_DECLARE_NON_COPYABLE (StateAutosave)
};
