/*
 * Debounces saves by polling: each timer tick takes a text snapshot, compares it with the last
 * saved text, and calls save once the same unsaved text has been seen for at least quietMs. The
 * lock guards savedText alone, since markSaved may come from other threads. The rest of the
 * bookkeeping has no guard and belongs to the thread that runs check.
 */
#include "engine/StateAutosave.h"

StateAutosave::StateAutosave (std::function<juce::String()> snapshotToUse, std::function<bool()> saveToUse)
    : snapshot (std::move (snapshotToUse)), save (std::move (saveToUse))
{
}

StateAutosave::~StateAutosave()
{
    stopTimer();
}

void StateAutosave::start()
{
    markSaved (snapshot());
    changeWaiting = false;
    startTimer (getNextCheckIntervalMs());
}

void StateAutosave::stop()
{
    stopTimer();
}

void StateAutosave::markSaved (const juce::String& snapshotText)
{
    const juce::ScopedLock sl (lock);
    savedText = snapshotText;
}

void StateAutosave::check (juce::uint32 nowMs)
{
    const auto current = snapshot();

    {
        const juce::ScopedLock sl (lock);
        if (current == savedText)
        {
            changeWaiting = false;
            lastSeenText = current;
            return;
        }
    }

    if (! changeWaiting || current != lastSeenText)
    {
        changeWaiting = true;
        lastSeenText = current;
        lastChangeMs = nowMs;
        return;
    }

    // Unsigned subtraction stays right when the millisecond counter wraps: 200 minus 4294967196
    // gives 300, still below 500.
    if (nowMs - lastChangeMs < quietMs)
        return;

    changeWaiting = false;
    save();

    // Also after a failed save (which its writer reported): the next change tries again, and a
    // folder that refuses is not asked again and again.
    markSaved (current);
}

void StateAutosave::timerCallback()
{
    check (juce::Time::getMillisecondCounter());

    if (const auto interval = getNextCheckIntervalMs(); getTimerInterval() != interval)
        startTimer (interval);
}
